/*
 * Lets QMenu paint itself, then draws the side picture over its left edge, stretched to the menu's
 * height and cached until that changes.
 */
#include "ui/PopupMenuEx.h"

#include <QPainter>
#include <QPaintEvent>

TPopupMenuEx::TPopupMenuEx(QWidget* parent) : QMenu(parent) {}

TPopupMenuEx::TPopupMenuEx(const QString& title, QWidget* parent) : QMenu(title, parent) {}

void TPopupMenuEx::SetSideBar(const QImage& picture)
{
    sideBar_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The cache is checked by height alone, so a new picture must clear it.
    scaled_ = QImage();
    updateGeometry();
    update();
}

const QImage& TPopupMenuEx::ScaledSideBar(int height) const
{
    if (sideBar_.isNull() || height <= 0) {
        scaled_ = QImage();
    } else if (scaled_.height() != height) {
        scaled_ = sideBar_.scaled(sideBar_.width(), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return scaled_;
}

void TPopupMenuEx::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    if (!HasSideBar())
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // One pixel is left free at top and bottom: a height of 200 draws 198.
    painter.drawImage(QPoint(1, 1), ScaledSideBar(height() - 2));
}
