#pragma once
// The suite's text settings in QPainter terms: alignment, trimming and
// wrapping of anti-aliased text, and the small conversions around them.
#include "ui/ColorUtils.h"

#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <Qt>

class QFontMetrics;
class QPainter;

// Horizontal alignment 0 left, 1 right, 2 centre; vertical 0 top, 1 centre,
// 2 bottom; trimming 0 none, 1 path ellipsis, 2 character ellipsis, 3 word
// ellipsis.
struct TStringFormat {
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    int trimming = 0;
    bool wordWrap = true;
};

// Nothing for a null format.
void SetGdipStringFormat(TStringFormat* format, int horizontalAlignment, int trimming, int verticalAlignment,
                         bool wordWrap);
// Draws the text into the rectangle as the format says.
void DrawFormattedText(QPainter& painter, const QRectF& rect, const QString& text, const TStringFormat& format);

// Left, top, width, height as reals.
inline QRectF RectToFloatRect(const QRect& rect) { return QRectF(rect); }
// The colour (system colours resolved) as opaque ARGB.
QRgb ColorToGdipArgb(TColor color);
// Font style bits (bold 1, italic 2, underline 4, strike-out 8) of the
// suite's settings, kept as they are; other bits dropped.
inline int NormalizeTextFlags(int fontStyle) { return fontStyle & 0xF; }

// The text with a path ellipsis: the start elided so that the last path
// part ("\" or "/" separated) stays visible; a plain end ellipsis when even
// that part is too wide.
QString PathEllipsisText(const QFontMetrics& metrics, const QString& text, int width);
