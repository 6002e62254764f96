/*
 * Three containers share one background rule: each paintEvent first calls PaintBackground, which
 * fills the exposed area or leaves the parent's pixels showing, and then draws its own parts on
 * top. The property setters store the value and request a repaint.
 */
#include "ui/TransparentContainers.h"

#include "ui/SkinManager.h"

#include <QPainter>
#include <QPaintEvent>

bool PaintsOwnBackground(bool parentBackground) { return !TransparentBackgrounds || !parentBackground; }

namespace {

void PaintBackground(QWidget* widget, bool parentBackground, const QRect& rect)
{
    if (!PaintsOwnBackground(parentBackground))
        return;
    // This painter ends on return, before the base class paintEvent opens its own; a widget
    // accepts only one active painter at a time.
    QPainter painter(widget);
    painter.fillRect(rect, widget->palette().window());
}

} // namespace

TTransparentPanel::TTransparentPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TTransparentPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TTransparentPanel::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TTransparentPanel::SetParentBackground(bool on)
{
    parentBackground_ = on;
    update();
}

void TTransparentPanel::paintEvent(QPaintEvent* event)
{
    // The order matters: filling after the frame or caption would cover them.
    PaintBackground(this, parentBackground_, event->rect());
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The caption stays inside the frame with two pixels free on each side, so a contents width of
    // 100 leaves 96 for text.
    painter.drawText(contentsRect().adjusted(2, 0, -2, 0), int(alignment_) | Qt::TextSingleLine | Qt::TextExpandTabs,
                     caption_);
}

TTrensparentPage::TTrensparentPage(QWidget* parent) : QWidget(parent) {}

void TTrensparentPage::SetParentBackground(bool on)
{
    parentBackground_ = on;
    update();
}

void TTrensparentPage::paintEvent(QPaintEvent* event)
{
    PaintBackground(this, parentBackground_, event->rect());
}

TTransparentGroupBox::TTransparentGroupBox(QWidget* parent) : QGroupBox(parent) {}

TTransparentGroupBox::TTransparentGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void TTransparentGroupBox::SetParentBackground(bool on)
{
    parentBackground_ = on;
    update();
}

void TTransparentGroupBox::paintEvent(QPaintEvent* event)
{
    PaintBackground(this, parentBackground_, event->rect());
    QGroupBox::paintEvent(event);
}
