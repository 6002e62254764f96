/*
 * Wraps a chart in a drawing item whose callback holds a guarded pointer, so a chart destroyed
 * before drawing leaves its area blank.
 */
#include "ui/report/preview/ChartItem.h"

#include "ui/Chart.h"

#include <QPainter>
#include <QPointer>

TReportItem ChartItem(const QRectF& rectMm, TChart* chart, bool rotated)
{
    QPointer<TChart> guard(chart);
    return TReportItem::Drawing(
        rectMm,
        [guard](QPainter& painter, const QRectF& target) {
            if (guard)
                guard->Draw(painter, target.toRect());
        },
        rotated);
}
