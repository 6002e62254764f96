/*
 * Paints a framed panel in three layers: background, the frame drawn by QFrame, then the caption.
 * Setters store their value and ask for a repaint.
 */
#include "ui/Boxes.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>

// Qt reports no active window while another program's window is in front.
bool ActiveWindowIsOwn() { return QApplication::activeWindow() != nullptr; }

TBox::TBox(QWidget* parent) : QFrame(parent)
{
    resize(320, 240);
    SetBevelOuter(bvRaised);
}

void TBox::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TBox::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TBox::SetBevelOuter(TBevel bevel)
{
    bevelOuter_ = bevel;
    switch (bevel) {
    case bvNone: setFrameStyle(QFrame::NoFrame); break;
    case bvLowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case bvRaised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    setLineWidth(1);
}

void TBox::SetTransparent(bool on)
{
    transparent_ = on;
    update();
}

void TBox::paintEvent(QPaintEvent* event)
{
    // This painter lives in its own scope because QFrame's paintEvent opens another on the same
    // widget, and two may not be active at once.
    if (!transparent_) {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
    }
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, caption_);
}
