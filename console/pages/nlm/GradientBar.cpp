/*
 * Draws a value as a bar of coloured strips: the value is first turned into a length in pixels,
 * then each strip gets its own tint by position.
 */
#include "console/pages/nlm/GradientBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QColor TintColor(const QColor& from, const QColor& to, int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Integer steps that drop the fraction: 0 to 255 at 50 percent gives 127.
    auto mix = [percent](int a, int b) { return a + (b - a) * percent / 100; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

QColor LightenColor(const QColor& color, int percent)
{
    return TintColor(color, Qt::white, percent);
}

int GradientBarLength(const QRect& rect, double max, double value)
{
    if (max <= 0 || value <= 0)
        return 0;
    // A value past the maximum fills the cell, never more.
    return int(std::lround(std::min(value, max) / max * rect.width()));
}

void DrawGradientBar(QPainter& painter, const QRect& rect, const QColor& fromColor, const QColor& toColor, double max,
                     double value, int gap, int step)
{
    if (step <= 0 || max <= 0)
        return;
    const int length = GradientBarLength(rect, max, value);
    for (int x = 0; x < length; x += step) {
        // Position counts against the filled length, not the cell, so short bars run through the
        // colours too.
        const QColor c = TintColor(fromColor, toColor, int(std::lround(double(x) / length * 100.0)));
        // The last strip is cut at the bar's end.
        const int width = std::min(step - gap, length - x);
        if (width > 0)
            painter.fillRect(QRect(rect.left() + x, rect.top(), width, rect.height()), c);
    }
}
