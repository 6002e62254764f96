/*
 * Turns the trend viewer's content into report bands in two steps. The constructor copies the
 * trend list into plain strings and colours and the chart into a TChart of its own; Build later
 * reads the value table straight from the frame, so the frame must still exist then. The grid
 * report is built first, with chart and table, and Build then fills the title band by hand,
 * stepping down in millimetres. PrintTrendbook ties the lifetime of the copies to the report that
 * draws them.
 */
#include "trendviewer/TrendbookPrint.h"

#include "trendcommon/ui/ExChart.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendbookFrame.h"
#include "ui/Chart.h"
#include "ui/ChartCopy.h"
#include "ui/GridView.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QPainter>

namespace {

constexpr double TitleLineMm = 7;
constexpr double RowMm = 5;
// Widths of the list's columns. The counter takes what is left of 190 mm: 190 - 54 - 40 = 96 with
// three colour columns, 190 - 18 - 40 = 132 with one.
constexpr double ColorColumnMm = 18;
constexpr double NodeColumnMm = 40;
// The chart and the table begin 16 and 24 pixels (at 96 dpi) below the list.
constexpr double ChartGapMm = 16 * 25.4 / 96;
constexpr double ChartHeightMm = 100;

} // namespace

QRectF TTrendbookPrint::ColorCellRect(const QRectF& cell)
{
    // A cell 60 units high gives 2 x round(3) = 6. Below a height of 10 the rounding gives 0 and
    // the fill covers the whole cell.
    const double inset = 2.0 * qRound(cell.height() / 20.0);
    return cell.adjusted(inset, inset, -inset, -inset);
}

void TTrendbookPrint::CopyChartForPrint(const TChart& source, TChart& copy)
{
    TChartLook look = source.Look();
    look.Gradient.Visible = false;
    look.BackWall.Color = clWhite;
    look.Color = clWhite;
    copy.SetLook(look);
    CopyChartSeries(source, copy);
}

TTrendbookPrint::TTrendbookPrint(const QString& title, const TTrendSeriesDataSource& trendList,
                                 TTrendbookFrame& frame)
    : title_(title), chart_(std::make_unique<TChart>()), grid_(std::make_unique<TGridReport>()), frame_(frame)
{
    // The colour columns the list shows: all three in min/max mode.
    std::vector<int> columns;
    // This order is also that of the captions and of the colours in each row, which keeps every
    // caption above its own cells in Build.
    if (trendList.ShowMinMax())
        columns = {tlcMinColor, tlcAvgColor, tlcMaxColor};
    else
        columns = {tlcAvgColor};
    for (int column : columns)
        colorCaptions_ << trendList.headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < trendList.rowCount(); ++row) {
        ListRow line;
        for (int column : columns)
            line.colors.push_back(trendList.index(row, column).data(Qt::BackgroundRole).value<QColor>());
        line.node = trendList.index(row, tlcNode).data().toString();
        line.counter = trendList.index(row, tlcCounter).data().toString();
        rows_.push_back(std::move(line));
    }
    // A chart that has no width or no height yet is copied at 715 x 400.
    chart_->resize(frame.Chart()->size().isEmpty() ? QSize(715, 400) : frame.Chart()->size());
    CopyChartForPrint(*frame.Chart(), *chart_);
}

// Defaulted here because the header only declares TChart and TGridReport, and unique_ptr needs the
// full types to delete them. grid_ is declared after chart_ and so is destroyed first, before the
// chart it holds by pointer.
TTrendbookPrint::~TTrendbookPrint() = default;

void TTrendbookPrint::Build(TReport& report)
{
    report.title = title_;
    report.page.paper = QPageSize(QPageSize::Letter);
    report.page.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);

    grid_->AddChart(chart_.get(), ChartHeightMm);
    grid_->AddGrid(*frame_.TableView());
    // For "A\r\nB\r\nC", A goes to the grid report, B and C become labels at y = 0 and 7, and the
    // list's captions start at 14.
    const QStringList lines = title_.split(QStringLiteral("\r\n"));
    grid_->Build(report, TGridPrintTitles{QString(), lines.value(0), QString()});
    // Header and footer a fifth of an inch.
    report.PageHeader().SetHeight(5.08);
    report.PageFooter().SetHeight(7);

    TReportBand& band = report.Title();
    // Has to stay after grid_->Build, so that the title band holds just the items added below.
    band.ClearItems();
    QFont bold = report.font;
    bold.setBold(true);
    double y = 0;
    for (const QString& line : lines.mid(1)) {
        band.Add(TReportItem::Label(QRectF(0, y, 190, TitleLineMm), line).WithFont(bold));
        y += TitleLineMm;
    }
    // The trend list: colour captions, node and counter.
    double x = 0;
    for (const QString& caption : colorCaptions_) {
        band.Add(TReportItem::Label(QRectF(x, y, ColorColumnMm, RowMm), caption).WithFont(bold));
        x += ColorColumnMm;
    }
    band.Add(TReportItem::Label(QRectF(x, y, NodeColumnMm, RowMm), QStringLiteral("Node")).WithFont(bold));
    band.Add(TReportItem::Label(QRectF(x + NodeColumnMm, y, 190 - x - NodeColumnMm, RowMm), QStringLiteral("Counter"))
                 .WithFont(bold));
    y += RowMm;
    for (const ListRow& row : rows_) {
        x = 0;
        for (const QColor& color : row.colors) {
            const QRectF cell(x, y, ColorColumnMm, RowMm);
            // The colour is captured by value and ColorCellRect is static, so the drawing needs
            // neither the loop variable nor this object when it is painted. The frame is drawn
            // after the fill to stay on top; a pen of width 0 is one pixel at any scale.
            band.Add(TReportItem::Drawing(cell, [color](QPainter& painter, const QRectF& target) {
                painter.fillRect(ColorCellRect(target), color);
                painter.setPen(QPen(Qt::gray, 0));
                painter.drawRect(target);
            }));
            x += ColorColumnMm;
        }
        band.Add(TReportItem::Label(QRectF(x, y, NodeColumnMm, RowMm), row.node));
        band.Add(TReportItem::Label(QRectF(x + NodeColumnMm, y, 190 - x - NodeColumnMm, RowMm), row.counter));
        y += RowMm;
    }
    band.SetHeight(y + ChartGapMm);
}

TReportDocument TTrendbookPrint::LayOut()
{
    TReport report;
    Build(report);
    return LayOutReport(report);
}

void PrintTrendbook(const QString& title, const TTrendSeriesDataSource& trendList, TTrendbookFrame& frame,
                    const std::function<void(TReport&)>& show)
{
    auto print = std::make_shared<TTrendbookPrint>(title, trendList, frame);
    TReport report;
    // The report draws from the chart and grid that print owns, so it holds a share of print for
    // as long as it lives.
    report.keepAlive.push_back(print);
    print->Build(report);
    if (show) {
        show(report);
        return;
    }
    TReportPreview* preview = TReportPreview::Open(report, frame.window());
    preview->WaitClosed();
}
