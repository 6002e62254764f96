#pragma once
// Arcs as cubic Bezier curves and styled polylines and polygons.
//
// Coordinates are in pixels (y grows downwards, so positive angles turn
// anticlockwise on screen); angles in radians.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>

#include <Qt>

class QPainter;
class QPainterPath;

// Line flags of the drawing routines.
enum TPolyLineFlag {
    plAntialiased = 1,
    plSubPixel = 2,  // with plAntialiased: sub-pixel precision
    plFilled = 4,
    plOutlined = 8,  // all four: filled, then a closed anti-aliased outline
};

// Appends the Bezier segments that approximate the arc from angle B to
// angle A: the start point (only while the list is empty), then two control
// points and the end point per segment. Spans of pi or more are halved
// (the half from B first); arcs shorter than a thousandth of a pixel add
// nothing.
void ArcToBeziers(QList<QPointF>& points, QPointF centre, double radiusX, double radiusY, double angleA,
                  double angleB);

// The path through a list of 1 + 3n Bezier points; empty for other counts.
QPainterPath BezierPath(const QList<QPointF>& points);

// The arc from B to A drawn as an open curve in the colour.
void DrawArc32(QPainter& painter, QPointF centre, double radius, int lineFlags, const QColor& color, double angleA,
               double angleB);
void DrawEllipseArc32(QPainter& painter, QPointF centre, double radiusX, int lineFlags, const QColor& color,
                      double angleA, double angleB, double radiusY);
// Draws the Bezier points (1 + 3n of them) as an open curve.
void DrawBezier32(QPainter& painter, const QList<QPointF>& points, int lineFlags, const QColor& color);

// Polyline or polygon by the line flags: filled (plFilled) with the fill
// rule, else an outline, closed when asked; anti-aliased with
// plAntialiased; plAntialiased | plSubPixel | plFilled | plOutlined fills
// plainly and adds a closed anti-aliased outline.
void DrawPolyStyled(QPainter& painter, const QPolygonF& points, const QColor& color, bool closed,
                    Qt::FillRule fillMode, int lineFlags);
void DrawPathStyled(QPainter& painter, const QPainterPath& path, const QColor& color, bool closed,
                    Qt::FillRule fillMode, int lineFlags);
