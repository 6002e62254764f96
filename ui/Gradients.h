#pragma once
// Two-colour gradient fills, drawn in runs of equal colour.
#include "ui/ColorUtils.h"

#include <QRect>
#include <QRgb>

class QPainter;

// Kinds of GradientFillCanvas.
enum TGradientKind {
    gkTopToBottom = 0,  // Color1 at the top, Color2 at the bottom
    gkBottomToTop = 1,  // Color2 at the top
    gkLeftToRight = 2,  // Color1 on the left
    gkRightToLeft = 3,  // Color2 on the left
    // FillGradientRect32 only: to the middle and back.
    gkVerticalMirror = 4,
    gkHorizontalMirror = 5,
};

// Windows' MulDiv: a x b / c rounded half away from zero.
int MulDiv(int a, int b, int c);

// Fills the rectangle with a gradient of kind 0..3 between the two colours
// (system colours resolved). Line i of n gets start + MulDiv(i, end - start,
// n) per channel. Other kinds and empty rectangles draw nothing.
void GradientFillCanvas(QPainter& painter, const QRect& rect, TColor color1, int kind, TColor color2);

// The same for ARGB colours with alpha, kinds 0..5; 4 and 5 run from Color1
// to Color2 over the first half (size div 2) and back over the rest.
// Opaque colours replace the pixels, translucent ones blend onto them.
void FillGradientRect32(QPainter& painter, const QRect& rect, QRgb color1, int kind, QRgb color2);
