/*
 * Paints a two-colour gradient as a row of filled bands and wraps it in a widget. A direction is
 * first turned into a plan of axis, mirroring and colour order, and the same band loop then serves
 * all eight. The setters for direction and colours store a value and ask for a repaint only when
 * it changed; painting reads those fields, unless a paint handler is set and takes its place.
 */
#include "trendcommon/ui/Backdrop.h"

#include "ui/Gradients.h"

#include <QPainter>

namespace {

struct TBandPlan {
    bool vertical;  // bands stacked from the top
    bool mirrored;
    bool startFirst;  // C1 is the start colour
};

// bdUp puts the start colour at the top; bdHorzIn puts the end colour at both edges and the start
// colour in the middle.
TBandPlan PlanOf(TDirection direction)
{
    switch (direction) {
    case bdUp: return {true, false, true};
    case bdDown: return {true, false, false};
    case bdLeft: return {false, false, true};
    case bdRight: return {false, false, false};
    case bdHorzIn: return {true, true, false};
    case bdHorzOut: return {true, true, true};
    case bdVertIn: return {false, true, true};
    case bdVertOut: return {false, true, false};
    }
    return {true, false, true};
}

} // namespace

void PaintBackdrop(QPainter& painter, const QRect& rect, TDirection direction, TColor startColor, TColor endColor)
{
    const TBandPlan plan = PlanOf(direction);
    const TColor c1 = ColorToRGB(plan.startFirst ? startColor : endColor);
    const TColor c2 = ColorToRGB(plan.startFirst ? endColor : startColor);
    // Mirrored kinds reach the second colour at i = 127, in the middle, as each step also paints
    // its twin from the far edge.
    const int steps = plan.mirrored ? 127 : 255;
    const int length = plan.vertical ? rect.height() : rect.width();
    auto channel = [steps](int i, int from, int to) { return (from + MulDiv(i, to - from, steps)) & 0xFF; };
    auto fillBand = [&](int from, int to, const QColor& color) {
        // Below 256 pixels some bands are empty: at length 100 band 0 runs from 0 to 0, as 100 /
        // 256 rounds to 0.
        if (to <= from)
            return;
        const QRect band = plan.vertical ? QRect(rect.left(), rect.top() + from, rect.width(), to - from)
                                         : QRect(rect.left() + from, rect.top(), to - from, rect.height());
        painter.fillRect(band, color);
    };
    for (int i = 0; i <= steps; ++i) {
        const QColor color(channel(i, GetRValue(c1), GetRValue(c2)), channel(i, GetGValue(c1), GetGValue(c2)),
                           channel(i, GetBValue(c1), GetBValue(c2)));
        fillBand(MulDiv(i, length, 256), MulDiv(i + 1, length, 256), color);
        if (plan.mirrored)
            fillBand(MulDiv(255 - i, length, 256), MulDiv(256 - i, length, 256), color);
    }
}

TBackdrop::TBackdrop(QWidget* parent) : QWidget(parent)
{
    // Children stand on the gradient; nothing else fills the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBackdrop::SetDirection(TDirection direction)
{
    if (direction == direction_)
        return;
    direction_ = direction;
    update();
}

void TBackdrop::SetStartColor(TColor color)
{
    if (color == startColor_)
        return;
    startColor_ = color;
    update();
}

void TBackdrop::SetEndColor(TColor color)
{
    if (color == endColor_)
        return;
    endColor_ = color;
    update();
}

void TBackdrop::Assign(const TBackdrop& other)
{
    // The paint handler is not taken over.
    direction_ = other.direction_;
    endColor_ = other.endColor_;
    startColor_ = other.startColor_;
    // How it fills its place: the size policy stands for the alignment.
    setSizePolicy(other.sizePolicy());
    update();
}

void TBackdrop::SetOnPaint(TPaintHandler handler)
{
    onPaint_ = std::move(handler);
    update();
}

void TBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (onPaint_) {
        // The handler has to fill the whole area, since Qt does not clear the background of a
        // widget marked opaque.
        onPaint_(this, painter);
        return;
    }
    PaintBackdrop(painter, rect(), direction_, startColor_, endColor_);
}
