/*
 * Paints two-colour gradients line by line, joining neighbouring lines of equal colour into one
 * fillRect call. Both public fills reduce their kind to a direction, a colour order and a line
 * count, then hand FillRuns one function that computes a line's colour and one that paints a run.
 */
#include "ui/Gradients.h"

#include <QPainter>

#include <cstdlib>
#include <functional>

// Works on magnitudes and puts the sign back last, so halves round away from zero on both sides:
// MulDiv(-5, 1, 2) computes (5 + 1) / 2 = 3 and returns -3. The product is formed in 64 bits,
// since two ints can overflow 32. A zero divisor gives -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return int(negative ? -magnitude : magnitude);
}

namespace {

// Walks lines 0..count-1 and calls fill(first, last, colour) for each run
// of lines of one colour.
void FillRuns(int count, const std::function<QRgb(int)>& colorAt,
              const std::function<void(int, int, QRgb)>& fill)
{
    if (count <= 0)
        return;
    int runStart = 0;
    QRgb runColor = colorAt(0);
    for (int i = 1; i < count; ++i) {
        const QRgb color = colorAt(i);
        if (color != runColor) {
            fill(runStart, i - 1, runColor);
            runStart = i;
            runColor = color;
        }
    }
    // The last run has no colour change after it to trigger its fill, so it is painted here.
    fill(runStart, count - 1, runColor);
}

// With i running from 0 to n - 1 the line at i = n is never drawn: from 0 to 100 over 4 lines
// gives 0, 25, 50, 75.
QRgb Interpolate(QRgb from, QRgb to, int i, int n)
{
    auto channel = [&](int a, int b) { return a + MulDiv(i, b - a, n); };
    return qRgba(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                 channel(qBlue(from), qBlue(to)), channel(qAlpha(from), qAlpha(to)));
}

QRgb ToRgb(TColor color)
{
    const TColor c = ColorToRGB(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Both first and last belong to the run, hence the + 1 in its extent.
void FillLines(QPainter& painter, const QRect& rect, bool vertical, int first, int last, QRgb color)
{
    const QColor c = QColor::fromRgba(color);
    if (vertical)
        painter.fillRect(QRect(rect.left(), rect.top() + first, rect.width(), last - first + 1), c);
    else
        painter.fillRect(QRect(rect.left() + first, rect.top(), last - first + 1, rect.height()), c);
}

} // namespace

void GradientFillCanvas(QPainter& painter, const QRect& rect, TColor color1, int kind, TColor color2)
{
    if (rect.isEmpty() || kind < gkTopToBottom || kind > gkRightToLeft)
        return;
    QRgb start = ToRgb(color1);
    QRgb end = ToRgb(color2);
    if (kind == gkBottomToTop || kind == gkRightToLeft)
        std::swap(start, end);
    const bool vertical = kind <= gkBottomToTop;
    const int n = vertical ? rect.height() : rect.width();
    FillRuns(
        n, [&](int i) { return Interpolate(start, end, i, n); },
        [&](int first, int last, QRgb color) { FillLines(painter, rect, vertical, first, last, color); });
}

void FillGradientRect32(QPainter& painter, const QRect& rect, QRgb color1, int kind, QRgb color2)
{
    if (rect.isEmpty() || kind < gkTopToBottom || kind > gkHorizontalMirror)
        return;
    QRgb start = color1;
    QRgb end = color2;
    if (kind == gkBottomToTop || kind == gkRightToLeft)
        std::swap(start, end);
    const bool vertical = kind == gkTopToBottom || kind == gkBottomToTop || kind == gkVerticalMirror;
    const bool mirror = kind >= gkVerticalMirror;
    const int n = vertical ? rect.height() : rect.width();
    const int half = n / 2;
    auto colorAt = [&](int i) {
        if (!mirror)
            return Interpolate(start, end, i, n);
        if (i < half)
            return Interpolate(start, end, i, half);
        // The second half takes the odd line. For 5 lines and a channel from 0 to 90, half is 2
        // and the lines get 0, 45, 90, 60, 30. With a single line half is 0 and this branch is
        // taken, so Interpolate doesn't divide by zero.
        return Interpolate(end, start, i - half, n - half);
    };
    const bool opaque = qAlpha(start) == 255 && qAlpha(end) == 255;
    painter.save();
    // The mode is changed on the caller's painter, so it is set between save and restore.
    painter.setCompositionMode(opaque ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    FillRuns(n, colorAt,
             [&](int first, int last, QRgb color) { FillLines(painter, rect, vertical, first, last, color); });
    painter.restore();
}
