/*
 * Draws arcs, Bezier curves and polygons in one colour, with flags that choose fill, outline and
 * antialiasing. Arcs become a list of Bezier points, the list becomes a path, and paths and
 * polygons both end in DrawPathStyled, which does the painting and restores the painter's state.
 */
#include "ui/PolyDraw.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

// Appends the arc from angleB to angleA, in radians, counter-clockwise on screen when angleA is
// larger. The start point is added only to an empty list; otherwise the last point must already be
// the arc's start.
void ArcToBeziers(QList<QPointF>& points, QPointF centre, double radiusX, double radiusY, double angleA,
                  double angleB)
{
    const double d = angleA - angleB;
    // 100 units of 1/65536 pixel: arcs this short vanish.
    if (std::abs(d) * (radiusX + radiusY) < 100.0 / 65536.0)
        return;
    // One curve fits a short arc well but not a half circle. A full circle halves twice into four
    // quarters, which gives 13 points; the half at angleB goes first to keep the points in order.
    if (std::abs(d) >= std::numbers::pi) {
        const double middle = angleB + d / 2;
        ArcToBeziers(points, centre, radiusX, radiusY, middle, angleB);
        ArcToBeziers(points, centre, radiusX, radiusY, angleA, middle);
        return;
    }
    // Distance of the control points along the tangent: about 0.5523 for a quarter. With radius
    // 100 around 0,0 from angle 0, the points are (100,0), (100,-55.2), (55.2,-100) and (0,-100).
    const double k = 4.0 / 3.0 * (1 - std::cos(d / 2)) / std::sin(d / 2);
    const double cx = centre.x();
    const double cy = centre.y();
    const double cosA = std::cos(angleA), sinA = std::sin(angleA);
    const double cosB = std::cos(angleB), sinB = std::sin(angleB);
    if (points.isEmpty())
        points.append(QPointF(cx + cosB * radiusX, cy - sinB * radiusY));
    points.append(QPointF(cx + radiusX * (cosB - sinB * k), cy - radiusY * (sinB + cosB * k)));
    points.append(QPointF(cx + radiusX * (cosA + sinA * k), cy - radiusY * (sinA - cosA * k)));
    points.append(QPointF(cx + radiusX * cosA, cy - radiusY * sinA));
}

QPainterPath BezierPath(const QList<QPointF>& points)
{
    QPainterPath path;
    // Needs one start point plus three per curve: 7 points give two curves that share points[3],
    // while 6 give an empty path.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0)
        return path;
    path.moveTo(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    return path;
}

void DrawBezier32(QPainter& painter, const QList<QPointF>& points, int lineFlags, const QColor& color)
{
    const QPainterPath path = BezierPath(points);
    if (!path.isEmpty())
        DrawPathStyled(painter, path, color, false, Qt::OddEvenFill, lineFlags);
}

void DrawEllipseArc32(QPainter& painter, QPointF centre, double radiusX, int lineFlags, const QColor& color,
                      double angleA, double angleB, double radiusY)
{
    QList<QPointF> points;
    ArcToBeziers(points, centre, radiusX, radiusY, angleA, angleB);
    DrawBezier32(painter, points, lineFlags, color);
}

void DrawArc32(QPainter& painter, QPointF centre, double radius, int lineFlags, const QColor& color, double angleA,
               double angleB)
{
    DrawEllipseArc32(painter, centre, radius, lineFlags, color, angleA, angleB, radius);
}

void DrawPathStyled(QPainter& painter, const QPainterPath& source, const QColor& color, bool closed,
                    Qt::FillRule fillMode, int lineFlags)
{
    // A copy, because the fill rule and closeSubpath change the path.
    QPainterPath path = source;
    path.setFillRule(fillMode);
    const bool antialiased = lineFlags & plAntialiased;
    const bool filled = lineFlags & plFilled;
    const int all = plAntialiased | plSubPixel | plFilled | plOutlined;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    // Tested before plFilled, which this set includes. The hard-edged fill is covered by a smooth
    // outline that is closed whatever the closed argument says.
    if ((lineFlags & all) == all) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, color);
        painter.setRenderHint(QPainter::Antialiasing, true);
        path.closeSubpath();
        painter.strokePath(path, QPen(color, 1));
    } else if (filled) {
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.fillPath(path, color);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        if (closed)
            path.closeSubpath();
        painter.strokePath(path, QPen(color, 1));
    }
    painter.restore();
}

void DrawPolyStyled(QPainter& painter, const QPolygonF& points, const QColor& color, bool closed,
                    Qt::FillRule fillMode, int lineFlags)
{
    if (points.isEmpty())
        return;
    QPainterPath path;
    // addPolygon leaves the outline open, so DrawPathStyled decides whether to close it.
    path.addPolygon(points);
    DrawPathStyled(painter, path, color, closed, fillMode, lineFlags);
}
