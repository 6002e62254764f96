// The connection list as the grid's model: merges, sweeps, the scan depth,
// the totals and the shares, and the grid keeping its state across merges.
#include "ConnTestSupport.h"

#include "console/pages/connections/NWConnShares.h"
#include "console/pages/connections/NWConnView.h"
#include "ui/GridView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using conntest::ApplyScan;
using conntest::Record;

TEST(ConnList, MergeSweepAndScanDepth)
{
    TNWConnObjList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    ApplyScan(list, {Record(1, "ADMIN", 1), Record(2, "JSMITH", 2), Record(3, "MKELLER", 3)});
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_FALSE(list.IsScanning());
    TNWConnObject* kept = list.FindRow("fs1", 2); // the server ignoring case
    ASSERT_NE(kept, nullptr);

    // Connection 1 vanished, 4 is new: 1 is swept, 2 stays the same row.
    ApplyScan(list, {Record(2, "JSMITH", 2), Record(3, "MKELLER", 3), Record(4, "GUEST", 4)});
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.FindRow("FS1", 1), nullptr);
    EXPECT_EQ(list.FindRow("FS1", 2), kept);
    EXPECT_NE(list.FindRow("FS1", 4), nullptr);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);

    // Rows of another server are not swept by a scan of FS1.
    ApplyScan(list, {Record(1, "ADMIN", 1)}, "APPS");
    ApplyScan(list, {Record(2, "JSMITH", 2)});
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_NE(list.FindRow("APPS", 1), nullptr);

    // While a scan runs a refresh of the same reference does nothing.
    list.MarkServer("FS1");
    EXPECT_TRUE(list.IsScanning());
    list.Refresh(0);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_TRUE(list.IsScanning());
    list.SweepServer(QString()); // nothing marked but FS1's rows: all of them go
    EXPECT_FALSE(list.IsScanning());
    EXPECT_EQ(list.FindRow("FS1", 2), nullptr);
    EXPECT_NE(list.FindRow("APPS", 1), nullptr);

    // Another reference empties the list at once, also while a scan of the
    // server left runs (its result would land under the new server's name);
    // 0 and -1 then only store it.
    list.MarkServer("APPS");
    EXPECT_TRUE(list.IsScanning());
    const std::uint64_t generation = list.Generation();
    list.Refresh(-1);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(list.IsScanning());
    EXPECT_EQ(list.ConnRef(), -1);
    EXPECT_GT(list.Generation(), generation) << "a result of the old scan is dropped";
}

TEST(ConnList, TotalsAndDisplayTexts)
{
    TNWConnObjList list;
    TConnScanRecord a = Record(1, "ADMIN", 1, 1000);
    TConnScanRecord b = Record(2, "JSMITH", 2, 1000);
    ApplyScan(list, {a, b});
    a.sampleMs = b.sampleMs = 2000;
    a.info.bytesRead = 4096;
    b.info.bytesRead = 1024;
    b.info.totalRequests = 10;
    ApplyScan(list, {a, b});
    EXPECT_EQ(list.TotalReadPerSec(), 5120);
    EXPECT_EQ(list.TotalRequestsPerSec(), 10);
    EXPECT_EQ(TNWConnObjList::DisplayText(conncol::OpenFiles, 0), QString());
    EXPECT_EQ(TNWConnObjList::DisplayText(conncol::totalRequests, 1234567), "1,234,567");
    EXPECT_EQ(TNWConnObjList::DisplayText(conncol::totalBytesRead, 0), QString());
    EXPECT_FALSE(TNWConnObjList::DisplayText(conncol::totalBytesRead, 2048).isEmpty());
    EXPECT_EQ(TNWConnObjList::DisplayText(conncol::Address, QString()), "<no address available>");
    EXPECT_EQ(TNWConnObjList::DisplayText(conncol::Utilization, 0), QString());
    // The grid reads raw values for sorting and sums, texts for showing.
    EXPECT_EQ(list.index(0, conncol::totalBytesRead).data(Qt::EditRole).toLongLong(), 4096);
    EXPECT_EQ(list.headerData(conncol::ObjectName, Qt::Horizontal).toString(), "User");
    EXPECT_EQ(list.headerData(conncol::BytesReadPerSec, Qt::Horizontal).toString(), "Read/Sec");
}

TEST(ConnList, Shares)
{
    struct Row {
        qint64 read, written;
        std::int32_t requests;
    };
    struct Expect {
        int utilization, total, read, write, requests;
    };
    struct Case {
        const char* what;
        TConnViewType view;
        std::vector<Row> rows;
        std::vector<Expect> expected;
    };
    const std::vector<Case> cases{
        {"summary: the largest reader", TConnViewType::Overall,
         {{1048576, 0, 0}, {524288, 0, 0}},
         {{67, 100, 100, 0, 0}, {33, 49, 50, 0, 0}}},
        {"one connection", TConnViewType::Overall, {{100, 100, 1}}, {{100, 100, 100, 100, 100}}},
        {"10 requests weigh as 5000 bytes", TConnViewType::Overall,
         {{0, 0, 10}, {5000, 0, 0}},
         {{50, 100, 0, 0, 100}, {50, 100, 100, 0, 0}}},
        {"no activity", TConnViewType::Overall, {{0, 0, 0}}, {{0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        TNWConnObjList list;
        QList<TConnScanRecord> records;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            TConnScanRecord r = Record(std::uint32_t(i + 1), "U", std::uint32_t(i + 1));
            r.info.bytesRead = quint64(c.rows[i].read);
            r.info.bytesWritten = quint64(c.rows[i].written);
            r.info.totalRequests = std::uint32_t(c.rows[i].requests);
            records << r;
        }
        ApplyScan(list, records);
        ComputeConnShares(list, "FS1", c.view);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const TNWConnObject& row = *list.FindRow("FS1", int(i + 1));
            EXPECT_EQ(row.Utilization, c.expected[i].utilization) << c.what << " row " << i;
            EXPECT_EQ(row.TotalUtilization, c.expected[i].total) << c.what << " row " << i;
            EXPECT_EQ(row.ReadUtilization, c.expected[i].read) << c.what << " row " << i;
            EXPECT_EQ(row.WriteUtilization, c.expected[i].write) << c.what << " row " << i;
            EXPECT_EQ(row.RequestUtilization, c.expected[i].requests) << c.what << " row " << i;
        }
    }
}

TEST(ConnList, GridKeepsSelectionAndGroupsAcrossMerges)
{
    TNWConnView view;
    view.resize(900, 500);
    view.show();
    TNWConnObjList& list = *view.List();
    TGridView& grid = *view.Grid();
    grid.SetGroupColumns({conncol::ObjectName});
    QList<TConnScanRecord> records;
    for (std::uint32_t n = 1; n <= 9; ++n)
        records << Record(n, QStringLiteral("USER%1").arg(n % 3), n);
    ApplyScan(list, records);
    ASSERT_EQ(grid.GroupModel()->rowCount(), 3);
    const QModelIndex user1 = grid.GroupModel()->index(1, 0);
    ASSERT_TRUE(grid.GroupModel()->IsGroupRow(user1));
    grid.expand(user1);
    ASSERT_TRUE(view.FocusConnection(4));
    ASSERT_EQ(view.Selected()->ConnNo, 4);

    // A new scan: 9 went, 10 came, every row's values changed.
    records.removeLast();
    records << Record(10, "USER2", 10);
    for (TConnScanRecord& r : records)
        r.info.totalRequests += 5;
    ApplyScan(list, records);
    ASSERT_EQ(list.RowCount(), 9);
    ASSERT_NE(view.Selected(), nullptr);
    EXPECT_EQ(view.Selected()->ConnNo, 4);
    EXPECT_EQ(view.SelectedRows().size(), 1);
    bool expanded = false;
    for (int r = 0; r < grid.GroupModel()->rowCount(); ++r) {
        const QModelIndex group = grid.GroupModel()->index(r, 0);
        if (group.data(TGridGroupModel::GroupTextRole).toString() == "USER1")
            expanded = grid.isExpanded(group);
        else
            EXPECT_FALSE(grid.isExpanded(group)) << r;
    }
    EXPECT_TRUE(expanded);
}

TEST(ConnList, FindWrapsAroundToTheFocusedRow)
{
    TNWConnView view;
    view.show();
    ApplyScan(*view.List(), {Record(1, "ADMIN", 1), Record(2, "JSMITH", 2), Record(3, "MADMIN", 3),
                             Record(4, "GUEST", 4)});
    EXPECT_EQ(view.Grid()->FooterText(conncol::ConnNo), "Total");
    EXPECT_EQ(view.Grid()->FooterText(conncol::ObjectName), "4 Connections");
    // Rows are searched in the list's order.
    EXPECT_TRUE(view.FindText("ADMIN", false));
    EXPECT_EQ(view.Selected()->ConnNo, 1);
    EXPECT_TRUE(view.FindText("ADMIN", true));
    EXPECT_EQ(view.Selected()->ConnNo, 3);
    // On past the last row to the first ones.
    EXPECT_TRUE(view.FindText("ADMIN", true));
    EXPECT_EQ(view.Selected()->ConnNo, 1);
    // The focused row itself is the last one tried.
    EXPECT_TRUE(view.FindText("JSMITH", true));
    EXPECT_EQ(view.Selected()->ConnNo, 2);
    EXPECT_TRUE(view.FindText("JSMITH", true));
    EXPECT_EQ(view.Selected()->ConnNo, 2);
    // No match changes nothing.
    EXPECT_FALSE(view.FindText("NOBODY", true));
    EXPECT_EQ(view.Selected()->ConnNo, 2);
}
