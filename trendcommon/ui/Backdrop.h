#pragma once
// A panel that paints a two-colour gradient behind its children, in one
// of eight directions: top to bottom or the reverse, left to right or the
// reverse, or mirrored about the middle line (the "In" and "Out" kinds).
#include "ui/ColorUtils.h"

#include <QWidget>

#include <functional>

class QPainter;

enum TDirection { bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut };

// The gradient of a direction over Rect: 256 bands (128 for mirrored
// kinds, each drawn twice) along the axis, band i from MulDiv(i, L, 256)
// to MulDiv(i + 1, L, 256), coloured C1 + MulDiv(i, C2 - C1, steps) per
// channel.
void PaintBackdrop(QPainter& painter, const QRect& rect, TDirection direction, TColor startColor, TColor endColor);

class TBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit TBackdrop(QWidget* parent = nullptr);

    TDirection Direction() const { return direction_; }
    void SetDirection(TDirection direction);
    TColor StartColor() const { return startColor_; }
    void SetStartColor(TColor color);
    TColor EndColor() const { return endColor_; }
    void SetEndColor(TColor color);
    // Direction, colours and the size policy (how it fills its place) from
    // another backdrop.
    void Assign(const TBackdrop& other);

    // When set, called to paint instead of the gradient.
    using TPaintHandler = std::function<void(TBackdrop* sender, QPainter& painter)>;
    void SetOnPaint(TPaintHandler handler);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDirection direction_ = bdUp;
    TColor startColor_ = clBlue;
    TColor endColor_ = clBlack;
    TPaintHandler onPaint_;
};
