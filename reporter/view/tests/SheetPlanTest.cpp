// The sheet plan and the sheet geometry, without widgets.
#include "reporter/view/SheetPlan.h"

#include "reporter/model/PgvReport.h"
#include "reporter/model/PgvReportEvents.h"

#include <gtest/gtest.h>

namespace {

// A report of pages with the given chart counts; page views break where
// asked, with a layout of their own when given (view layout = layout + 1).
std::unique_ptr<TPgvReport> MakeReport(const std::vector<int>& charts, const std::vector<bool>& breaks = {},
                                       int layout = sheet::pl2x2)
{
    auto report = std::make_unique<TPgvReport>();
    report->SetLayout(quint8(layout));
    for (std::size_t p = 0; p < charts.size(); ++p) {
        TPgvChartPageView view;
        view.PageBreak = p < breaks.size() && breaks[p];
        TPgvReportPage* page = report->Pages().AddOwnedPage(&view);
        for (int c = 0; c < charts[p]; ++c)
            report->AddChartOn(page);
    }
    return report;
}

std::vector<int> CellCounts(const std::vector<sheet::TPlannedSheet>& plan)
{
    std::vector<int> counts;
    for (const auto& s : plan)
        counts.push_back(int(s.charts.size()));
    return counts;
}

TEST(SheetPlan, PagesRunTogetherUntilABreakOrAFullSheet)
{
    EXPECT_EQ(CellCounts(sheet::PlanSheets(MakeReport({3, 3, 2}).get())), (std::vector<int>{4, 4}));
    // A break on the second page starts a sheet there; the third page,
    // without a break of its own, runs on after it.
    EXPECT_EQ(CellCounts(sheet::PlanSheets(MakeReport({3, 3, 2}, {false, true, false}).get())),
              (std::vector<int>{3, 4, 1}));
    EXPECT_EQ(CellCounts(sheet::PlanSheets(MakeReport({3, 3, 2}, {false, true, true}).get())),
              (std::vector<int>{3, 3, 2}));
    // The second sheet starts with the second page's second chart and takes
    // that page's settings.
    const auto plan = sheet::PlanSheets(MakeReport({3, 3, 2}).get());
    EXPECT_EQ(plan[1].firstPage, 1);
    EXPECT_EQ(plan[1].charts.front(), std::make_pair(1, 1));

    // A page of its own layout ("2 x 3" = view layout 6) breaks.
    auto own = MakeReport({5, 2}, {false, true});
    own->Pages().Page(1)->View()->Layout = 6;
    const auto ownPlan = sheet::PlanSheets(own.get());
    EXPECT_EQ(CellCounts(ownPlan), (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(ownPlan[2].layout, sheet::pl2x3);
    // Layout 1 holds one chart a sheet; an unknown layout holds none, and
    // each chart gets a sheet of its own.
    EXPECT_EQ(CellCounts(sheet::PlanSheets(MakeReport({3}, {}, sheet::plSingleRotated).get())),
              (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ChartsPerSheet(9), 0);
    EXPECT_EQ(CellCounts(sheet::PlanSheets(MakeReport({2}, {}, 9).get())), (std::vector<int>{0, 1, 1}));

    // No charts: one empty sheet of the report's layout; none at all too.
    const auto empty = sheet::PlanSheets(MakeReport({}, {}, sheet::pl1x2).get());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].firstPage, -1);
    EXPECT_EQ(empty[0].layout, sheet::pl1x2);
    EXPECT_EQ(sheet::PlanSheets(nullptr).at(0).layout, sheet::pl2x2);
}

TEST(SheetPlan, GeometryAtAZoom)
{
    EXPECT_EQ(sheet::SheetSize(1, true), QSize(1014, 719));
    EXPECT_EQ(sheet::ManagerWidth(1, true, 0), 1014 + 4 + 16);
    EXPECT_EQ(sheet::ManagerWidth(1, false, 900), 900);
    EXPECT_EQ(sheet::SheetSize(0.5, false), QSize(359, 507)) << "lengths are truncated";

    const auto g = sheet::LayOutSheet(1, false, sheet::pl2x2, 0);
    EXPECT_EQ(g.content, QRect(8, 8, 703, 998));
    EXPECT_EQ(g.pageText, QRect(8, 8, 703, 20));
    EXPECT_EQ(g.title, QRect(8, 28, 703, 40));
    EXPECT_EQ(g.footer, QRect(8, 986, 703, 20));
    EXPECT_EQ(g.chartArea, QRect(8, 68, 703, 918));
    EXPECT_EQ(g.cell, QSize(351, 459));
    const struct {
        int layout;
        int chartHeight;
        QSize cell;
    } cells[] = {{sheet::plSingle, 0, {703, 918}}, {sheet::plSingle, 300, {703, 300}},
                 {sheet::plSingleRotated, 0, {703, 918}}, {sheet::pl1x2, 0, {703, 459}},
                 {sheet::pl2x1, 0, {351, 918}}, {sheet::pl2x3, 0, {351, 306}}};
    for (const auto& c : cells)
        EXPECT_EQ(sheet::LayOutSheet(1, false, c.layout, c.chartHeight).cell, c.cell) << c.layout;

    // A single chart is centred in the chart area; others fill rows.
    const auto single = sheet::LayOutSheet(1, false, sheet::plSingle, 300);
    EXPECT_EQ(sheet::PlaceCells(single, sheet::plSingle, 1).at(0), QRect(8, 68 + (918 - 300) / 2, 703, 300));
    const auto places = sheet::PlaceCells(g, sheet::pl2x2, 4);
    EXPECT_EQ(places, (std::vector<QRect>{{8, 68, 351, 459}, {359, 68, 351, 459}, {8, 527, 351, 459},
                                          {359, 527, 351, 459}}));
}

TEST(SheetPlan, FittingAndClampBounds)
{
    EXPECT_DOUBLE_EQ(sheet::FitWidthZoom(1000 - 17, false), (1000.0 - 17 - 20) / 719);
    EXPECT_DOUBLE_EQ(sheet::FitWidthZoom(1000 - 17, true), (1000.0 - 17 - 20) / 1014);
    EXPECT_DOUBLE_EQ(sheet::FitPageZoom(740, false), 720.0 / 1014);
    EXPECT_DOUBLE_EQ(sheet::FitPageZoom(740, true), 720.0 / 719);
}

TEST(SheetPlan, ReadingOrderBandsByTheCellHeight)
{
    // A landscape "2 x 3" sheet whose cells stand in column order: the
    // lower four must come back row by row, left before right.
    const auto g = sheet::LayOutSheet(1, true, sheet::pl2x3, 0);
    const QSize cell = g.cell;
    ASSERT_EQ(cell, QSize(499, 207));
    const int left = g.chartArea.left();
    const int top = g.chartArea.top();
    std::vector<QPoint> columnOrder;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            columnOrder.emplace_back(left + column * cell.width(), top + row * cell.height());
    const std::vector<int> order = sheet::ReadingOrder(columnOrder, std::vector<bool>(6, false), cell);
    EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 4, 2, 5}));

    // Hidden cells go last.
    std::vector<bool> hidden(6, false);
    hidden[0] = true;
    EXPECT_EQ(sheet::ReadingOrder(columnOrder, hidden, cell), (std::vector<int>{3, 1, 4, 2, 5, 0}));
}

} // namespace
