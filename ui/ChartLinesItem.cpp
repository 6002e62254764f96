/*
 * Draws many polylines and their point markers as a single item laid over a chart. SetLines and
 * Clear swap the stored lines and the anchor series, then call Relayout, which takes the chart's
 * size as the new bounds and asks for a repaint. Painting works out the value-to-pixel scale
 * afresh from the plot area and the anchor, so no pixel positions are stored between paints.
 */
#include "ui/ChartLinesItem.h"

#include <QAbstractSeries>
#include <QChart>
#include <QPainter>

TChartLinesItem::TChartLinesItem(QChart* chart) : QGraphicsItem(chart), chart_(chart)
{
    // Over the plot's background and grid, as the chart's own series.
    setZValue(4);
}

void TChartLinesItem::SetLines(std::vector<Line> lines, QAbstractSeries* anchor)
{
    lines_ = std::move(lines);
    anchor_ = anchor;
    Relayout();
}

void TChartLinesItem::Clear()
{
    if (lines_.empty() && !anchor_)
        return;
    lines_.clear();
    anchor_ = nullptr;
    Relayout();
}

void TChartLinesItem::Relayout()
{
    // Must come before bounds_ changes, because the scene still has the item indexed by its old
    // rectangle.
    prepareGeometryChange();
    bounds_ = QRectF(QPointF(0, 0), chart_->size());
    update();
}

QRectF TChartLinesItem::boundingRect() const { return bounds_; }

void TChartLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (lines_.empty() || !anchor_)
        return;
    // The axes are linear: three mapped corners give the whole mapping.
    const QRectF plot = chart_->plotArea();
    const QPointF origin = chart_->mapToValue(plot.bottomLeft(), anchor_);
    const QPointF across = chart_->mapToValue(plot.bottomRight(), anchor_);
    const QPointF up = chart_->mapToValue(plot.topLeft(), anchor_);
    const double dx = across.x() - origin.x();
    const double dy = up.y() - origin.y();
    if (dx == 0 || dy == 0)
        return;
    const double sx = plot.width() / dx;
    // Pixel y grows downwards, hence the minus: a plot 200 pixels high over values 0 to 50 gives
    // -4, so value 10 lands 40 pixels above the bottom.
    const double sy = -plot.height() / dy;
    const auto toPosition = [&](const QPointF& value) {
        return QPointF(plot.left() + (value.x() - origin.x()) * sx, plot.bottom() + (value.y() - origin.y()) * sy);
    };
    painter->save();
    QPolygonF shown;
    for (const Line& line : lines_) {
        shown.resize(line.values.size());
        for (qsizetype i = 0; i < line.values.size(); ++i)
            shown[i] = toPosition(line.values[i]);
        // A single point makes no line but can still get its marker below.
        if (shown.size() > 1 && line.pen.style() != Qt::NoPen) {
            painter->setClipRect(plot);
            painter->setPen(line.pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(shown);
        }
        if (!line.marker.isNull() && line.markerSide > 0) {
            // A marker on the plot's edge shows whole.
            const double half = line.markerSide / 2.0;
            painter->setClipRect(plot.adjusted(-half, -half, half, half));
            for (const QPointF& at : shown)
                painter->drawImage(QRectF(at.x() - half, at.y() - half, line.markerSide, line.markerSide),
                                   line.marker);
        }
    }
    painter->restore();
}
