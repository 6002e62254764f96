#pragma once
// The bar cells of the NLM and connection lists: a bar of thin strips
// whose colour runs from one colour toward another.
#include <QColor>
#include <QRect>

class QPainter;

// from moved toward to by percent (0: from, 100: to).
QColor TintColor(const QColor& from, const QColor& to, int percent);
// from lightened toward white by percent.
QColor LightenColor(const QColor& color, int percent);

// Fills rect from the left for value / max of its width in strips of step
// pixels with gap pixels between them; nothing for step or max below 1, a
// full bar (never more) for a value above max.
void DrawGradientBar(QPainter& painter, const QRect& rect, const QColor& fromColor, const QColor& toColor, double max,
                     double value, int gap, int step);
// The length in pixels DrawGradientBar fills.
int GradientBarLength(const QRect& rect, double max, double value);
