/*
 * Turns a manager's sheets into a report for the layout engine, one pass of the detail band per
 * sheet. BuildReportPrint sets up the paper and hangs two callbacks on the band: NeedData refills
 * it with the next sheet's texts and charts, and BeforePrint asks for a page break while sheets
 * remain. Both share one counter, which NeedData must have advanced before BeforePrint reads it.
 * Sheets are read while the layout runs, not when the report is filled, so they must still exist
 * then.
 */
#include "reporter/view/ReportPrint.h"

#include "reporter/model/PgvReport.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/TrendChartWin.h"
#include "ui/Chart.h"
#include "ui/ChartCopy.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/ChartItem.h"

namespace {

// A chart of the print: the window's look at zoom 1 and its series.
std::shared_ptr<TChart> PrintCopy(const TPgvChartPanel& cell)
{
    auto copy = std::make_shared<TChart>();
    TChartLook look = cell.UnzoomedLook();
    copy->SetLook(look);
    // ChartWindow makes the window on first use, so a chart that never came into view prints too.
    const TChart* source = cell.ChartWindow()->GetChart();
    copy->SetTitleLines(source->TitleLines());
    copy->SetFootLines(source->FootLines());
    CopyChartSeries(*source, *copy);
    return copy;
}

Qt::Alignment PrintAlignment(quint8 alignment)
{
    switch (alignment) {
    case taRight: return Qt::AlignRight | Qt::AlignTop;
    case taCenter: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

// The sheets by plain pointer, and the index of the next one to print. The index is never set
// back, so one filled report serves one layout run.
struct TPrintState {
    std::vector<TPgvPagePanel*> sheets;
    int next = 0;
};

} // namespace

void BuildReportPrint(const TPgvReportChartManager& manager, TReport& report)
{
    const TPgvCustomReport* source = manager.Report();
    if (!source || manager.SheetCount() == 0)
        return;
    const bool landscape = source->Orientation() == 1;
    report.title = source->Name();
    report.page.paper = QPageSize(QPageSize::A4);
    report.page.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    report.page.marginsMm = QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm);
    report.PageHeader().SetHeight(kPrintHeaderMm);
    report.PageFooter().SetHeight(kPrintHeaderMm);

    const QSizeF paper = report.page.SizeMm();
    // On A4 portrait this leaves 210 - 25.4 = 184.6 mm across, and 297 - 25.4 - 10.16 - 0.5 =
    // 260.94 mm down.
    const double printableW = paper.width() - 2 * kPrintMarginMm;
    // Less a little so that the sheet's band always fits its page.
    const double printableH = paper.height() - 2 * kPrintMarginMm - 2 * kPrintHeaderMm - 0.5;

    auto state = std::make_shared<TPrintState>();
    for (int i = 0; i < manager.SheetCount(); ++i)
        state->sheets.push_back(manager.Sheet(i));
    report.keepAlive.push_back(state);

    TReportBand& band = report.Detail();
    band.SetHeight(printableH);
    TReportBand* bandPtr = &band;
    TReport* reportPtr = &report;
    // The captured band and report are bare pointers, so the report has to stay in place until the
    // layout is done.
    band.NeedData = [state, bandPtr, reportPtr, printableW, printableH]() {
        if (state->next >= int(state->sheets.size()))
            return false;
        TPgvPagePanel* sheetPanel = state->sheets[std::size_t(state->next++)];
        bandPtr->ClearItems();
        // The sheet at zoom 1, whatever the window's zoom.
        const sheet::TSheetGeometry unzoomed =
            sheet::LayOutSheet(1.0, sheetPanel->Landscape(), sheetPanel->Layout(), sheetPanel->ChartHeight());
        // Each axis has its own factor, so the sheet fills the printable area exactly: 184.6 / 719
        // across and 260.94 / 1014 down in portrait.
        const double sx = printableW / unzoomed.sheet.width();
        const double sy = printableH / unzoomed.sheet.height();
        auto mm = [sx, sy](const QRect& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
        const TPgvCustomReport* rep = sheetPanel->Manager().Report();
        if (sheetPanel->TitleVisible() && rep && !rep->Title().Text.isEmpty()) {
            bandPtr->Add(TReportItem::Memo(mm(unzoomed.title), rep->Title().Text)
                             .WithFont(ReportTextFont(rep->Title()))
                             .Aligned(PrintAlignment(rep->Title().Alignment)));
        }
        if (sheetPanel->PageTextVisible()) {
            const TPgvReportText& text = sheetPanel->PageText();
            bandPtr->Add(TReportItem::Memo(mm(unzoomed.pageText), text.Text)
                             .WithFont(ReportTextFont(text))
                             .Aligned(PrintAlignment(text.Alignment)));
        }
        // The cells at zoom 1, in the order the sheet shows them.
        std::vector<TPgvChartPanel*> cells;
        // isHidden is true only for a cell hidden itself, not for one whose parents are not shown,
        // so printing does not depend on what is on screen.
        for (TPgvChartPanel* cell : sheetPanel->Cells())
            if (!cell->isHidden() && cell->ChartWindow())
                cells.push_back(cell);
        // Only the printed cells are counted, so the places close up over hidden ones.
        const std::vector<QRect> places = sheet::PlaceCells(unzoomed, sheetPanel->Layout(), int(cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            TPgvChartPanel* cell = cells[i];
            const int b = TPgvChartPanel::kBorder;
            const QRect place = places[i].adjusted(b, b, -b, -b);
            auto copy = PrintCopy(*cell);
            // The chart item gets a bare pointer, so the report must own the copy.
            reportPtr->keepAlive.push_back(copy);
            const bool rotated = sheetPanel->Layout() == sheet::plSingleRotated;
            // A turned chart is sized with its sides swapped: a 695 x 910 place gives a 910 x 695
            // chart, while the item's rectangle stays upright.
            if (rotated)
                copy->resize(place.height(), place.width());
            else
                copy->resize(place.size());
            bandPtr->Add(ChartItem(mm(place), copy.get(), rotated));
        }
        return true;
    };
    band.BeforePrint = [state](TBandPrintChoice& choice) {
        // With three sheets the index is 1, 2 and 3 here, so the last sheet adds no empty page.
        choice.newPageAfter = state->next < int(state->sheets.size());
    };
}

TReportDocument LayOutReportPrint(const TPgvReportChartManager& manager)
{
    TReport report;
    BuildReportPrint(manager, report);
    // The same conditions under which BuildReportPrint leaves the report unfilled; laying it out
    // would run a band without callbacks.
    if (manager.SheetCount() == 0 || !manager.Report())
        return TReportDocument();
    return LayOutReport(report);
}
