// Detail rows fed from an item model, and the plain table report.
#include "ReportFixture.h"

#include "ui/report/ReportLayout.h"
#include "ui/report/ReportTableFeed.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

using namespace reporttest;

// Feeds a three-column model through BuildTable, adds a group on top, and lays the report out
// twice to show that the feed starts again from the first row.
TEST(ReportTableFeed, RowsOfTheModelFillTheDetailBandEveryTimeTheReportIsLaidOut)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("Version"), QStringLiteral("Size")});
    const QList<QStringList> rows = {{"CLIB.NLM", "5.90", "1024"}, {"TCPIP.NLM", "6.20", "2048"}, {"DS.NLM", "20217", "512"}};
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& cell : row)
            items << new QStandardItem(cell);
        // Replaces the text by an integer. The alignment checks below depend on it: the size
        // column stands right, while the version "20217" stays a text although it looks like a
        // number.
        items.last()->setData(row.last().toInt(), Qt::DisplayRole);
        model.appendRow(items);
    }
    TReport report;
    report.title = QStringLiteral("Loaded NLM's on server FS1");
    TReportTableFeed feed(&model);
    feed.BuildTable(report);
    // A group over the feed's current row: each module its own group.
    TReportGroup& group = report.AddGroup([&] { return feed.Value(0); });
    group.header->Add(TReportItem::Label(QRectF(0, 0, 80, 6), QString(), QStringLiteral("head")));
    group.header->BeforePrint = [&](TBandPrintChoice&) {
        group.header->SetText(QStringLiteral("head"), QStringLiteral("Module ") + feed.Value(0).toString());
    };

    for (int run = 0; run < 2; ++run) {
        const TReportDocument doc = LayOutReport(report);
        ASSERT_EQ(doc.PageCount(), 1);
        // Covers order as well as content: a group header comes before its row, and the column
        // titles appear once, above the first group.
        EXPECT_EQ(PageTexts(doc, 0),
                  QStringList({"Loaded NLM's on server FS1", "Module", "Version", "Size", "Module CLIB.NLM", "CLIB.NLM",
                               "5.90", "1024", "Module TCPIP.NLM", "TCPIP.NLM", "6.20", "2048", "Module DS.NLM", "DS.NLM",
                               "20217", "512", "Page 1 of 1"}))
            << run;
        // Has to hold before the third row is indexed below.
        ASSERT_EQ(doc.detailRows.size(), 3u);
        // Items made by BuildTable are named by column, counted from 0, so "col0" is the module
        // name.
        EXPECT_EQ(doc.detailRows[2][0], std::make_pair(QStringLiteral("col0"), QStringLiteral("DS.NLM")));
        // Numbers stand right in their column, texts left.
        const TPlacedItem* size = FindText(doc.pages[0], QStringLiteral("512"));
        const TPlacedItem* name = FindText(doc.pages[0], QStringLiteral("DS.NLM"));
        ASSERT_TRUE(size && name);
        EXPECT_TRUE(size->alignment & Qt::AlignRight);
        EXPECT_TRUE(name->alignment & Qt::AlignLeft);
    }
    // Rows count from 0, and the feed stays on the last one after the rows have run out.
    EXPECT_EQ(feed.Row(), 2);

    // A model that goes away ends the rows instead of failing.
    auto gone = std::make_unique<QStandardItemModel>(2, 1);
    TReport other;
    TReportTableFeed lost(gone.get());
    lost.Attach(other, {{0, QStringLiteral("x")}});
    // Destroys the model after the feed was attached but before the layout asks for rows. The feed
    // must notice this by itself, as nothing tells it here; it then gives no rows and an invalid
    // value.
    gone.reset();
    const TReportDocument doc = LayOutReport(other);
    EXPECT_TRUE(doc.detailRows.empty());
    EXPECT_FALSE(lost.Value(0).isValid());
}
