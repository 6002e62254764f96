/*
 * Paints a rectangle, rounded rectangle or ellipse that fills the widget. The setters store a
 * value and schedule a repaint when it changes; paintEvent works from the stored fields.
 */
#include "ui/Shape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetShape(TShapeType shape)
{
    if (shape_ != shape) {
        shape_ = shape;
        update();
    }
}

void TShape::SetBrushColor(TColor color)
{
    if (brushColor_ != color) {
        brushColor_ = color;
        update();
    }
}

void TShape::SetPenColor(TColor color)
{
    if (penColor_ != color) {
        penColor_ = color;
        update();
    }
}

void TShape::SetPenWidth(int width)
{
    if (penWidth_ != width && width >= 0) {
        penWidth_ = width;
        update();
    }
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(ColorToQColor(penColor_), penWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    // A Qt pen of width 0 still draws a one-pixel line, so having no outline takes NoPen.
    painter.setPen(penWidth_ > 0 ? pen : QPen(Qt::NoPen));
    painter.setBrush(ColorToQColor(brushColor_));
    // Inside the widget whatever the pen's width.
    const int inset = penWidth_ / 2;
    // Qt's outline reaches one pixel past the rectangle's size: at 65 by 65 with pen 3 the area
    // starts at 1 and is 62 wide, covering pixels 0 to 64.
    const QRect area = rect().adjusted(inset, inset, -inset - (penWidth_ > 0 ? 1 : 0), -inset - (penWidth_ > 0 ? 1 : 0));
    switch (shape_) {
    case stRoundRect:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(area, 4, 4);
        break;
    case stEllipse:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(area);
        break;
    default: painter.drawRect(area); break;
    }
}
