// Printing grids as shown: titles, group rows, footer sums, bars, shrinking.
#include "ReportFixture.h"

#include "ui/Chart.h"
#include "ui/GridView.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/GridReport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardItemModel>

using namespace reporttest;

namespace {

// Connections of two servers: user, server, open files (also as a bar).
void FillConnections(QStandardItemModel& model, int rows)
{
    model.setHorizontalHeaderLabels({QStringLiteral("User"), QStringLiteral("Server"), QStringLiteral("Files"),
                                     QStringLiteral("Load")});
    for (int i = 0; i < rows; ++i) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QStringLiteral("user%1").arg(i + 1));
        // Even indexes go to FS1, so with six rows it holds users 1, 3 and 5, and FS2 holds users
        // 2, 4 and 6.
        row << new QStandardItem(i % 2 ? QStringLiteral("FS2") : QStringLiteral("FS1"));
        auto* files = new QStandardItem;
        // Set as a number rather than text, so the sum has values to add.
        files->setData(i + 1, Qt::EditRole);
        row << files;
        auto* load = new QStandardItem;
        // Cycles through 0, 10 up to 90, which stays within the bar scale of 100 used below.
        load->setData(10 * (i % 10), Qt::EditRole);
        row << load;
        // The model takes ownership of the items here, so nothing has to delete them.
        model.appendRow(row);
    }
}

// Collects the items page by page in their stored order. The pointers lead into the document, so
// it must outlive the result and keep its pages unchanged.
std::vector<const TPlacedItem*> AllItems(const TReportDocument& doc)
{
    std::vector<const TPlacedItem*> items;
    for (const TReportPage& page : doc.pages)
        for (const TPlacedItem& item : page.items)
            items.push_back(&item);
    return items;
}

} // namespace

TEST(GridReport, AGroupedGridWithSumsPrintsWithItsTitlesShrunkToTheWidth)
{
    QStandardItemModel model;
    FillConnections(model, 6);
    TGridView grid;
    grid.SetSourceModel(&model);
    grid.SetGroupColumns({1});
    grid.SetSummary(2, TSummaryKind::Sum);
    grid.SetBarColumn(3, 100);
    // The grid prints as shown, so the groups are opened for their rows to reach the page.
    grid.expandAll();
    for (int c = 0; c < 4; ++c)
        grid.setColumnWidth(c, 400);  // about 423 mm at 96 dpi: wider than A4

    TReport report;
    // The three texts go to the page header: the checks below find the second centred and the
    // third at the right.
    BuildGridReport(report, grid, {QString(), QStringLiteral("List of Connections"), QStringLiteral("FS1")});
    const TReportDocument doc = LayOutReport(report);
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(doc.title, QStringLiteral("List of Connections"));
    const TReportPage& page = doc.pages[0];

    const TPlacedItem* centre = FindText(page, QStringLiteral("List of Connections"));
    const TPlacedItem* right = FindText(page, QStringLiteral("FS1"));
    ASSERT_TRUE(centre && right);
    EXPECT_EQ(centre->band, TBandKind::PageHeader);
    EXPECT_TRUE(centre->alignment & Qt::AlignHCenter);
    EXPECT_EQ(right->band, TBandKind::PageHeader);
    EXPECT_TRUE(right->alignment & Qt::AlignRight);

    // Captions of the visible columns, group rows, rows and the footer sum.
    const QStringList texts = PageTexts(doc, 0);
    for (const char* caption : {"User", "Server", "Files", "Load"})
        EXPECT_TRUE(texts.contains(QLatin1String(caption))) << caption;
    // The anchors demand the whole text, so a group row is the caption, a colon and the value with
    // nothing behind it, one row for each server.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^Server: FS[12]$"))).size(), 2)
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("user6")));
    // 1 + 2 + 3 + 4 + 5 + 6 = 21.
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("21"));
    // No cell can be mistaken for the footer sum: files run from 1 to 6, loads are multiples of
    // 10, and the groups sum to 9 and 12.
    const TPlacedItem* sum = nullptr;
    for (const TPlacedItem* item : AllItems(doc))
        if (item->text == QLatin1String("21"))
            sum = item;
    ASSERT_NE(sum, nullptr);
    // The group of FS1 (users 1, 3, 5) sums 9 files on its row.
    EXPECT_TRUE(texts.contains(QStringLiteral("9")));

    // Everything fits the page width; the grid was shrunk to do so.
    const double right_edge = 210 - report.page.marginsMm.right();
    int bars = 0;
    for (const TPlacedItem* item : AllItems(doc)) {
        // A4 is 210 mm wide, so the edge is 210 less the right margin; the 0.01 mm allows for
        // rounding.
        EXPECT_LE(item->rectMm.right(), right_edge + 0.01) << item->text.toStdString();
        if (item->kind == TReportItemKind::Bar) {
            ++bars;
            // The six loads are 0 to 50 on a scale of 100, so the fractions have to stay between 0
            // and 1.
            EXPECT_GE(item->fraction, 0.0);
            EXPECT_LE(item->fraction, 1.0);
        }
        // Shrinking applies to the text as well as the columns, so a cell's font must be smaller
        // than the report's own.
        if (item->text == QLatin1String("user1"))
            EXPECT_LT(item->font.pointSizeF(), report.font.pointSizeF());
    }
    // One bar for each data row; group rows and the footer add none.
    EXPECT_EQ(bars, 6);
    // The CSV export has the data rows' cells under the column captions.
    const QString csv = ReportToCsv(doc);
    EXPECT_TRUE(csv.startsWith(QStringLiteral("User,Server,Files,Load\r\n"))) << csv.toStdString();
    // One caption line and six data rows make seven line ends, so the group rows and the footer
    // sum stay out of the CSV.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 7);
}

TEST(GridReport, TwoGridsAndAChartComposeOneReport)
{
    QStandardItemModel first, second;
    FillConnections(first, 80);
    FillConnections(second, 60);
    // Replaces the captions set by the helper, so that each grid's captions can be told apart on
    // the pages.
    second.setHorizontalHeaderLabels({QStringLiteral("Counter"), QStringLiteral("Node"), QStringLiteral("Min"),
                                      QStringLiteral("Max")});
    TGridView top, bottom;
    top.SetSourceModel(&first);
    bottom.SetSourceModel(&second);
    TChart chart;
    chart.resize(600, 300);
    TChartSeries* series = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("Load"));
    for (int i = 0; i < 10; ++i)
        series->Add(i * i);

    TGridReport composer;
    // The parts print in the order they are added: grid, chart, grid.
    composer.AddGrid(top, QStringLiteral("Trends"));
    composer.AddChart(&chart, 80);
    composer.AddGrid(bottom, QStringLiteral("Values"));
    TReport report;
    report.title = QStringLiteral("Trendbook Reader");
    composer.Build(report, {QString(), report.title, QString()});
    const TReportDocument doc = LayOutReport(report);
    ASSERT_GE(doc.PageCount(), 2);
    // At their default widths the four columns fit the page, so the first part is not shrunk,
    // unlike the 400-pixel columns in the test above.
    EXPECT_DOUBLE_EQ(composer.Scale(0), 1.0);

    // The first grid's captions repeat on its second page; the chart and the
    // second grid follow with the second grid's captions.
    const QStringList page2 = PageTexts(doc, 1);
    EXPECT_TRUE(page2.contains(QStringLiteral("User")));
    int charts = 0;
    for (const TPlacedItem* item : AllItems(doc))
        charts += item->kind == TReportItemKind::Drawing ? 1 : 0;
    EXPECT_EQ(charts, 1);
    const int lastPage = doc.PageCount() - 1;
    // The second grid's captions print once under its caption, and again
    // at the top of the page it runs on to.
    const auto valuesPage = std::find_if(doc.pages.begin(), doc.pages.end(), [](const TReportPage& page) {
        return FindText(page, QStringLiteral("Values")) != nullptr;
    });
    // The page index below is computed from this iterator, so a missing caption has to stop the
    // test here.
    ASSERT_NE(valuesPage, doc.pages.end());
    const int at = int(valuesPage - doc.pages.begin());
    const QStringList values = PageTexts(doc, at);
    EXPECT_EQ(values.count(QStringLiteral("Counter")), 1) << values.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(values.indexOf(QStringLiteral("Counter")), values.indexOf(QStringLiteral("Values")) + 1);
    // The second grid must run on to exactly one more page, which the checks below then read as
    // its continuation.
    ASSERT_EQ(lastPage, at + 1);
    const QStringList after = PageTexts(doc, lastPage);
    // The continuation opens with the page header and goes straight to the column captions; the
    // grid's own caption "Values" is not repeated.
    EXPECT_EQ(after.mid(0, 3), QStringList({"Trendbook Reader", "Counter", "Node"}));
    // Both grids have a user60, but the first grid ended before the chart, so on the last page
    // this is the final row of the second.
    EXPECT_TRUE(after.contains(QStringLiteral("user60")));
}
