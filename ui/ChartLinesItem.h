#pragma once
// The plain line series of a chart drawn as one item of its scene: each
// line a pen over its runs of points and, where its pointer shows, a
// marker picture stamped on every point. Qt Charts keeps a legend marker,
// theme entry, axis bindings and a graphics item per series, which for
// thousands of trends costs far more than drawing their lines; this item
// maps values through one empty series bound to the chart's two axes.
#include <QGraphicsItem>
#include <QImage>
#include <QPen>
#include <QPolygonF>

#include <vector>

class QAbstractSeries;
class QChart;

class TChartLinesItem : public QGraphicsItem {
public:
    struct Line {
        QPolygonF values;  // one unbroken run, in the axes' values
        QPen pen;
        QImage marker;     // none: no markers
        int markerSide = 0;
    };

    explicit TChartLinesItem(QChart* chart);

    // The lines in drawing order, mapped through the anchor's axes.
    void SetLines(std::vector<Line> lines, QAbstractSeries* anchor);
    void Clear();
    // Called when the chart's layout changed: the plot area moved.
    void Relayout();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    QAbstractSeries* anchor_ = nullptr;
    std::vector<Line> lines_;
    QRectF bounds_;
};
