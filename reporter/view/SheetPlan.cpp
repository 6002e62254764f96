/*
 * Works out sheets and cells in plain numbers, without widgets. PlanSheets deals the report's
 * charts out to sheets. LayOutSheet cuts one sheet into strips, chart area and cell size, and
 * PlaceCells turns that geometry into cell rectangles, which ReadingOrder can assign to cells by
 * their current positions. The zoom functions go the other way, from a box to a zoom. Nothing is
 * kept between calls.
 */
#include "reporter/view/SheetPlan.h"

#include "reporter/model/PgvReport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sheet {

int Scaled(int length, double zoom)
{
    // Lengths are truncated one by one, so scaled parts may fall short of the scaled whole: 719 at
    // zoom 0.5 gives 359.
    return int(length * zoom);
}

std::vector<TPlannedSheet> PlanSheets(const TPgvCustomReport* report)
{
    std::vector<TPlannedSheet> plan;
    if (report) {
        int orientation = -1;
        const TPgvReportPageList& pages = report->Pages();
        for (int p = 0; p < pages.PageCount(); ++p) {
            const TPgvReportPage& page = *pages.Page(p);
            const int layout = report->PageLayout(&page);
            // Otherwise the page goes on filling the last sheet. With four charts to a sheet, two
            // pages of three charts give a first sheet of (0,0), (0,1), (0,2), (1,0) and a second
            // of (1,1), (1,2).
            if (plan.empty() || plan.back().layout != layout || orientation != report->Orientation()
                || page.View()->PageBreak) {
                plan.push_back({p, layout, {}});
                orientation = report->Orientation();
            }
            for (int c = 0; c < page.ChartCount(); ++c) {
                // Tested before adding, so a page that exactly fills a sheet leaves no empty one
                // behind it.
                if (int(plan.back().charts.size()) >= ::ChartsPerSheet(plan.back().layout))
                    plan.push_back({p, layout, {}});
                plan.back().charts.emplace_back(p, c);
            }
        }
    }
    // Reached without a report or without pages; callers can rely on at least one sheet.
    if (plan.empty())
        plan.push_back({-1, report ? int(report->Layout()) : int(pl2x2), {}});
    return plan;
}

QSize SheetSize(double zoom, bool landscape)
{
    const int w = Scaled(kWidth, zoom);
    const int h = Scaled(kHeight, zoom);
    return landscape ? QSize(h, w) : QSize(w, h);
}

TSheetGeometry LayOutSheet(double zoom, bool landscape, int layout, int chartHeight)
{
    TSheetGeometry g;
    g.sheet = QRect(QPoint(0, 0), SheetSize(zoom, landscape));
    const int m = Scaled(kMargin, zoom);
    g.content = g.sheet.adjusted(m, m, -m, -m);
    const int textH = Scaled(kPageTextStrip, zoom);
    const int titleH = Scaled(kTitleStrip, zoom);
    const int footH = Scaled(kFooterStrip, zoom);
    g.pageText = QRect(g.content.left(), g.content.top(), g.content.width(), textH);
    g.title = QRect(g.content.left(), g.content.top() + textH, g.content.width(), titleH);
    // QRect::bottom() is the last row inside, hence the + 1 here and the - 1 in the area's height.
    // At zoom 1 in portrait the title ends at row 67 and the footer starts at 986, leaving 918
    // rows.
    g.footer = QRect(g.content.left(), g.content.bottom() + 1 - footH, g.content.width(), footH);
    // The two upper strips keep their room on every sheet, shown or not.
    g.chartArea = QRect(g.content.left(), g.title.bottom() + 1, g.content.width(),
                        std::max(0, g.footer.top() - g.title.bottom() - 1));
    const int w = g.content.width();
    const int a = g.chartArea.height();
    switch (layout) {
    // Only this layout heeds chartHeight, and the result may be taller than the chart area.
    case plSingle: g.cell = QSize(w, chartHeight > 0 ? Scaled(chartHeight, zoom) : a); break;
    case plSingleRotated: g.cell = QSize(w, a); break;
    case pl1x2: g.cell = QSize(w, a / 2); break;
    case pl2x1: g.cell = QSize(w / 2, a); break;
    case pl2x2: g.cell = QSize(w / 2, a / 2); break;
    case pl2x3: g.cell = QSize(w / 2, a / 3); break;
    default: g.cell = QSize(w, a); break;
    }
    return g;
}

std::vector<int> ReadingOrder(const std::vector<QPoint>& positions, const std::vector<bool>& hidden,
                              const QSize& cell)
{
    std::vector<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    // Keeps the band division defined when the cell has no height.
    const int height = std::max(1, cell.height());
    // A cell changes row once it is about half a cell down: at height 459, y = 200 rounds to band
    // 0 and y = 250 to band 1.
    auto band = [height](const QPoint& p) { return int(std::lround(double(p.y() + 1) / height)); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // A cell beyond the end of the hidden list counts as shown.
        const bool ha = a < int(hidden.size()) && hidden[std::size_t(a)];
        const bool hb = b < int(hidden.size()) && hidden[std::size_t(b)];
        if (ha != hb)
            return hb;
        const QPoint& pa = positions[std::size_t(a)];
        const QPoint& pb = positions[std::size_t(b)];
        if (band(pa) != band(pb))
            return band(pa) < band(pb);
        if (pa.x() != pb.x())
            return pa.x() < pb.x();
        // Cells at the same point compare equal, and the stable sort keeps their given order.
        return pa.y() < pb.y();
    });
    return order;
}

std::vector<QRect> PlaceCells(const TSheetGeometry& g, int layout, int count)
{
    std::vector<QRect> places;
    if (count <= 0)
        return places;
    if (layout == plSingle) {
        // Centred in the area: height 500 in 918 starts 209 below its top. A taller cell sticks
        // out above and below alike, and further cells get the same place.
        const int top = g.chartArea.top() + (g.chartArea.height() - g.cell.height()) / 2;
        places.emplace_back(QPoint(g.content.left(), top), g.cell);
        for (int i = 1; i < count; ++i)
            places.emplace_back(QPoint(g.content.left(), top), g.cell);
        return places;
    }
    int x = g.chartArea.left();
    int y = g.chartArea.top();
    for (int i = 0; i < count; ++i) {
        // The first test keeps a cell wider than the sheet from skipping a row. In 2x2 at zoom 1
        // cells start at x = 8 and 359; a third at 710 would pass 719 and wraps. Rows are not
        // checked against the footer, so the caller limits the count.
        if (x > g.chartArea.left() && x + g.cell.width() > g.sheet.width()) {
            x = g.chartArea.left();
            y += g.cell.height();
        }
        places.emplace_back(QPoint(x, y), g.cell);
        x += g.cell.width();
    }
    return places;
}

double FitWidthZoom(int boxWidth, bool landscape)
{
    // A 739 pixel box gives zoom 1 in portrait; a box under 20 pixels gives a negative zoom.
    return double(boxWidth - kFitSlack) / (landscape ? kHeight : kWidth);
}

double FitPageZoom(int boxHeight, bool landscape)
{
    return double(boxHeight - kFitSlack) / (landscape ? kWidth : kHeight);
}

int ManagerWidth(double zoom, bool landscape, int boxWidth)
{
    // kExtraWidth equals kFitSlack, so at the fit-width zoom the sheet and its extra room stay
    // within the box.
    return std::max(SheetSize(zoom, landscape).width() + kExtraWidth, boxWidth);
}

} // namespace sheet
