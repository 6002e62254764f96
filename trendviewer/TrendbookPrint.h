#pragma once
// The print-out of the trend viewer as one report: the title, the trend
// list (colour cells, node and counter; no check columns), a copy of the
// chart on white and the value table below it; Letter paper with margins
// of half an inch. The copies are taken when the report is built, so the
// window keeps its list, chart and table throughout.
#include "ui/report/Report.h"
#include "ui/report/ReportDocument.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class TChart;
class TGridReport;
class TTrendbookFrame;
class TTrendSeriesDataSource;

class TTrendbookPrint {
public:
    TTrendbookPrint(const QString& title, const TTrendSeriesDataSource& trendList, TTrendbookFrame& frame);
    ~TTrendbookPrint();

    // Lays the bands of the report out; this object must outlive it.
    void Build(TReport& report);
    TReportDocument LayOut();
    TChart* ChartCopy() const { return chart_.get(); }

    // A colour cell's fill: the cell shrunk on every side by 2 x round(h / 20).
    static QRectF ColorCellRect(const QRectF& cell);
    // The chart drawn for print: no gradient, white back wall and background.
    static void CopyChartForPrint(const TChart& source, TChart& copy);

private:
    struct ListRow {
        std::vector<QColor> colors;
        QString node;
        QString counter;
    };
    QString title_;
    QStringList colorCaptions_;
    std::vector<ListRow> rows_;
    std::unique_ptr<TChart> chart_;
    std::unique_ptr<TGridReport> grid_;
    TTrendbookFrame& frame_;
};

// Builds the print-out and hands it to show (the preview unless given).
void PrintTrendbook(const QString& title, const TTrendSeriesDataSource& trendList, TTrendbookFrame& frame,
                    const std::function<void(TReport&)>& show = {});
