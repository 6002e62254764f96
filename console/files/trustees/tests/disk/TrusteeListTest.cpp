// The trustee list on the demo's tree: the buttons of its rows, clicks on
// one and on several rows, changes, deletions and additions written to
// the server and taken back by Undo, and the paths of trustee rows.
#include "console/files/core/tests/disk/DiskTestSupport.h"
#include "console/files/trustees/TrusteeList.h"
#include "netware/DirEntries.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

constexpr std::uint32_t AdminId = 0x01000010; // admin.corp

struct ListFixture {
    TNWTrusteeList list;
    bool ended = false;
    QStringList errors;

    ListFixture()
    {
        list.resize(600, 300);
        list.show();
        list.OnTerminated = [this] { ended = true; };
        list.OnError = [this](const QString& m) { errors << m; };
    }
    void scan(const QString& path, int options)
    {
        ended = false;
        list.SetScanOptions(options);
        list.SetPath(path);
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended && !list.Scanner().Active(); }, 20000));
    }
    int rowNamed(const QString& name) const
    {
        for (int r = 0; r < list.Count(); ++r)
            if (list.ItemNode(r)->Name.compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    void select(const QList<int>& rows)
    {
        list.clearSelection();
        for (int r : rows)
            list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select);
    }
    void clickButton(int row, int button)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.ButtonRect(row, button).center());
    }
};

// The rights of a trustee on the server; -1 when it is none there.
int serverRights(const QString& path, std::uint32_t id)
{
    TTrusteeList trustees;
    ListTrusteesByRef(refOf("FS1"), path, trustees);
    for (const TRightsObject& t : trustees)
        if (t.ObjectID == id)
            return int(t.Rights);
    return -1;
}

} // namespace

TEST(TrusteeList, ButtonsAndClicksOnOneAndOnSeveralRows)
{
    ListFixture f;
    f.scan("FS1/SYS:DATA\\PROJECTS\\PLANS", 0);
    ASSERT_EQ(f.list.Count(), 2);
    const int folder = 0, trustee = 1;
    EXPECT_EQ(f.list.ButtonCount(trustee), 8);
    EXPECT_EQ(f.list.ButtonCount(folder), 7);
    // Where a folder row's eighth button would be, there is none.
    EXPECT_EQ(f.list.ButtonAt(folder, f.list.ButtonRect(folder, 7).center()), -1);
    EXPECT_EQ(f.list.ButtonAt(trustee, f.list.ButtonRect(trustee, 7).center()), 7);
    const std::uint32_t jsmith = f.list.ItemNode(trustee)->ObjectID;
    const QString plans = "SYS:DATA\\PROJECTS\\PLANS";
    ASSERT_EQ(serverRights(plans, jsmith), 0xDB);

    // Both rows selected, a click on the trustee's A (which it lacks): A is
    // set on the trustee only, the folder's mask stays.
    f.select({folder, trustee});
    const std::uint16_t mask = f.list.ItemNode(folder)->Rights;
    f.clickButton(trustee, 6);
    EXPECT_EQ(f.list.SelectedRows(), (QList<int>{0, 1})); // a press on the buttons keeps the selection
    EXPECT_EQ(f.list.ItemNode(trustee)->Rights, 0xFB);
    EXPECT_EQ(serverRights(plans, jsmith), 0xFB);
    EXPECT_EQ(f.list.ItemNode(folder)->Rights, mask);
    EXPECT_TRUE(f.list.Modified());

    // One row: a click flips its right alone.
    f.select({});
    f.clickButton(trustee, 1);
    EXPECT_EQ(serverRights(plans, jsmith), 0xF9);

    // Delete the changed trustee, then Undo: it returns with the rights it
    // had when listed.
    f.select({trustee});
    f.list.DeleteSelected();
    EXPECT_EQ(f.list.Count(), 1);
    EXPECT_EQ(serverRights(plans, jsmith), -1);
    f.list.Undo();
    EXPECT_EQ(serverRights(plans, jsmith), 0xDB);
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_EQ(f.list.ItemNode(1)->Rights, 0xDB);
    EXPECT_FALSE(f.list.Modified());
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(" | ").toStdString();
}

TEST(TrusteeList, AddThenUndoAndThePathsOfTrusteeRows)
{
    ListFixture f;
    f.scan("FS1/SYS:DATA\\BARE", TTrusteeScanner::tsoAncestors);
    const int root = f.rowNamed("SYS:");
    const int data = f.rowNamed("DATA");
    ASSERT_GE(root, 0);
    ASSERT_GE(data, 0);
    EXPECT_EQ(f.list.ItemPath(root), "SYS:");
    EXPECT_EQ(f.list.ItemPath(data), "SYS:DATA");
    EXPECT_EQ(f.list.ItemPath(data + 1), "SYS:DATA"); // staff's row: the folder it is assigned on

    // A trustee added on the volume root: its row's path is "SYS:".
    const int before = f.list.Count();
    f.list.AddTrustee("SYS:", AdminId, true, 0x41);
    ASSERT_EQ(f.list.Count(), before + 1);
    EXPECT_EQ(f.list.ItemNode(root + 1)->ObjectID, AdminId);
    EXPECT_EQ(f.list.ItemPath(root + 1), "SYS:");
    EXPECT_EQ(serverRights("SYS:", AdminId), 0x41);
    f.list.Undo();
    EXPECT_EQ(f.list.Count(), before);
    EXPECT_EQ(serverRights("SYS:", AdminId), -1);

    QStringList paths;
    f.list.GetPaths(paths);
    EXPECT_EQ(paths, (QStringList{"SYS:", "SYS:DATA", "SYS:DATA\\BARE"}));
}
