// The volume tree on a source of the test's own (the worker still opens
// its handles on the real simulator's FS1).
#include "shell/files/views/NWDisksView.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "platform/Ticks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

#include <mutex>

using namespace disktest;

namespace {

class FakeDisks : public TDiskTreeAccess {
public:
    QStringList Volumes(ConnHandle) override
    {
        std::lock_guard guard(lock);
        return volumes;
    }
    QStringList Subdirectories(ConnHandle, const QString& path) override
    {
        std::lock_guard guard(lock);
        ++reads[path];
        return folders.value(path);
    }
    bool HasSubdirectories(ConnHandle, const QString& path) override
    {
        std::lock_guard guard(lock);
        ++probes;
        if (probeMs)
            clock->advance(probeMs);
        return !folders.value(path).isEmpty();
    }
    void Set(const QString& path, const QStringList& names)
    {
        std::lock_guard guard(lock);
        folders[path] = names;
    }
    int Reads(const QString& path)
    {
        std::lock_guard guard(lock);
        return reads.value(path);
    }

    std::mutex lock;
    QStringList volumes{"SYS", "DATA"};
    QMap<QString, QStringList> folders{{"DATA:", {"Apps", "Docs"}}, {"DATA:Apps", {"Tools"}}};
    QMap<QString, int> reads;
    int probes = 0;
    std::uint32_t probeMs = 0;
    platform::ticks::TestClock* clock = nullptr;
};

struct Tree {
    Tree()
    {
        view.SetAccess(fake);
        view.SetConnection(refOf("FS1"));
    }
    QStringList Texts(const QModelIndex& parent = {}) const
    {
        QStringList texts;
        TDisksTreeModel* m = view.TreeModel();
        for (int row = 0; row < m->rowCount(parent); ++row)
            texts << m->Text(m->index(row, 0, parent));
        return texts;
    }
    // Finding by path reads the folders on the way (and so replaces their
    // marks); Child only looks.
    QModelIndex Node(const QString& path) { return view.FindNodeByPath(path); }
    QModelIndex Child(const QModelIndex& parent, const QString& text) const
    {
        TDisksTreeModel* m = view.TreeModel();
        for (int row = 0; row < m->rowCount(parent); ++row)
            if (m->Text(m->index(row, 0, parent)) == text)
                return m->index(row, 0, parent);
        return {};
    }

    std::shared_ptr<FakeDisks> fake = std::make_shared<FakeDisks>();
    TNWDisksView view;
};

} // namespace

TEST(DisksTree, VolumesFoldersMarksAndARenameByCase)
{
    Tree tree;
    EXPECT_EQ(tree.Texts(), (QStringList{"SYS", "DATA"}));
    EXPECT_EQ(tree.view.GetSelectedPath(), QStringLiteral("SYS:"));
    TDisksTreeModel* m = tree.view.TreeModel();
    const QModelIndex data = m->index(1, 0);
    EXPECT_TRUE(m->HasPlaceholder(data)); // DATA has folders
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 0); // SYS has none: no mark

    tree.view.expand(data);
    tree.view.WaitForUpdate();
    EXPECT_EQ(tree.Texts(data), (QStringList{"Apps", "Docs"}));
    EXPECT_TRUE(m->HasPlaceholder(tree.Child(data, "Apps")));
    EXPECT_FALSE(m->HasPlaceholder(tree.Child(data, "Docs")));
    EXPECT_EQ(tree.view.NodePath(tree.Node("data:apps")), QStringLiteral("DATA:Apps"));
    EXPECT_EQ(tree.Texts(tree.Child(data, "Apps")), (QStringList{"Tools"}));

    // Docs became DOCS: another node, the old one goes.
    const QPersistentModelIndex oldDocs = tree.Child(data, "Docs");
    ASSERT_TRUE(oldDocs.isValid());
    tree.fake->Set("DATA:", {"Apps", "DOCS"});
    tree.view.RefreshTree(true);
    EXPECT_EQ(tree.Texts(data), (QStringList{"Apps", "DOCS"}));
    EXPECT_FALSE(oldDocs.isValid());

    // A folder that gains a subfolder gets its mark on the next refresh.
    tree.fake->Set("DATA:DOCS", {"Letters"});
    tree.view.RefreshTree(true);
    EXPECT_TRUE(m->HasPlaceholder(tree.Child(data, "DOCS")));
}

TEST(DisksTree, AWrongMarkIsTakenAwayAndTheExpansionRefused)
{
    Tree tree;
    TDisksTreeModel* m = tree.view.TreeModel();
    tree.view.expand(m->index(1, 0));
    tree.view.WaitForUpdate();
    const QModelIndex apps = tree.Child(m->index(1, 0), "Apps");
    ASSERT_TRUE(m->HasPlaceholder(apps));
    tree.fake->Set("DATA:Apps", {});
    tree.view.expand(apps);
    tree.view.WaitForUpdate();
    EXPECT_EQ(m->rowCount(apps), 0);
    EXPECT_FALSE(tree.view.isExpanded(apps));
}

TEST(DisksTree, ListVolumeAndSelectPath)
{
    Tree tree;
    tree.view.SetListVolume(QStringLiteral("SYS"));
    EXPECT_EQ(tree.Texts(), (QStringList{"SYS"}));
    tree.view.SetListVolume(QStringLiteral("*"));
    EXPECT_EQ(tree.Texts(), (QStringList{"SYS", "DATA"}));

    // A path below a volume not in the tree selects nothing and reads
    // nothing.
    const int reads = tree.fake->Reads("DATA:");
    EXPECT_FALSE(tree.view.SelectPath(QStringLiteral("VOL1:APPS")));
    EXPECT_FALSE(tree.view.IsUpdating());
    EXPECT_EQ(tree.view.GetSelectedPath(), QStringLiteral("SYS:"));

    // Selecting a deep path reads the folders on the way.
    EXPECT_TRUE(tree.view.SelectPath(QStringLiteral("data:apps\\TOOLS")));
    EXPECT_EQ(tree.view.GetSelectedPath(), QStringLiteral("DATA:Apps\\Tools"));
    EXPECT_GT(tree.fake->Reads("DATA:"), reads);
    tree.view.WaitForUpdate();
}

TEST(DisksTree, RequestsDuringARunLeaveOnlyTheLastOne)
{
    Tree tree;
    TDisksTreeModel* m = tree.view.TreeModel();
    tree.view.expand(m->index(1, 0));
    tree.view.WaitForUpdate();
    const int before = tree.fake->Reads("DATA:");
    tree.view.RefreshTree(false);
    tree.view.RefreshNode(m->index(0, 0)); // SYS, dropped for the next
    tree.view.RefreshNode(m->index(1, 0)); // DATA
    tree.view.WaitForUpdate();
    EXPECT_FALSE(tree.view.IsUpdating());
    EXPECT_GE(tree.fake->Reads("DATA:"), before + 1);
    EXPECT_EQ(tree.fake->Reads("SYS:"), 0);
    EXPECT_EQ(tree.Texts(m->index(1, 0)), (QStringList{"Apps", "Docs"}));
}

TEST(DisksTree, RefreshesAskedForRightAfterARunAlwaysEnd)
{
    // A refresh asked for while the worker is still closing the run before
    // (and then interrupted by the next request) once never began its work,
    // and the tree stayed busy for good. The window is short: many rounds,
    // each waiting a bounded time, so that a lost run fails instead of
    // hanging the test.
    Tree tree;
    TDisksTreeModel* m = tree.view.TreeModel();
    tree.view.expand(m->index(1, 0));
    tree.view.WaitForUpdate();
    for (int round = 0; round < 300; ++round) {
        tree.view.RefreshTree(false);
        tree.view.RefreshNode(m->index(round % 2, 0));
        tree.view.RefreshNode(m->index(1, 0));
        ASSERT_TRUE(WaitForCondition([&] { return !tree.view.IsUpdating(); }, 30000)) << "round " << round;
        if (round % 3 == 0) {
            // Straight after the end, while the worker may still be closing.
            tree.view.RefreshNode(m->index(1, 0));
            m->StopLoad();
            ASSERT_TRUE(WaitForCondition([&] { return !tree.view.IsUpdating(); }, 30000)) << "stopped " << round;
        }
    }
    tree.view.RefreshTree(true);
    EXPECT_EQ(tree.Texts(m->index(1, 0)), (QStringList{"Apps", "Docs"}));
}

TEST(DisksTree, OneSlowProbeMarksTheServerSlow)
{
    platform::ticks::TestClock clock(1000);
    Tree tree;
    tree.fake->clock = &clock;
    EXPECT_FALSE(tree.view.SlowServer());
    tree.fake->probeMs = 1000; // not more than a second
    EXPECT_FALSE(tree.view.ProbeSubdirectories(QStringLiteral("SYS:")));
    EXPECT_FALSE(tree.view.SlowServer());
    tree.fake->probeMs = 1001;
    EXPECT_FALSE(tree.view.ProbeSubdirectories(QStringLiteral("SYS:")));
    EXPECT_TRUE(tree.view.SlowServer());
    // From now on every folder counts as expandable without asking.
    const int probes = tree.fake->probes;
    EXPECT_TRUE(tree.view.ProbeSubdirectories(QStringLiteral("SYS:")));
    EXPECT_EQ(tree.fake->probes, probes);
    // Another server starts trusted again.
    tree.view.SetConnection(ConnRef(-1));
    EXPECT_EQ(tree.view.TreeModel()->rowCount(), 0);
    EXPECT_FALSE(tree.view.SlowServer());
}

TEST(DisksTree, KeypadStarExpandsTheSelectedNodeWithAllBelowIt)
{
    Tree tree;
    TDisksTreeModel* m = tree.view.TreeModel();
    const QModelIndex data = m->index(1, 0);
    tree.view.setCurrentIndex(data);
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    QApplication::sendEvent(&tree.view, &star);
    tree.view.WaitForUpdate();
    EXPECT_TRUE(tree.view.isExpanded(data));
    const QModelIndex apps = tree.Child(data, "Apps");
    EXPECT_TRUE(tree.view.isExpanded(apps));
    EXPECT_EQ(tree.Texts(apps), (QStringList{"Tools"}));
    EXPECT_TRUE(tree.view.FastExpand()); // back on afterwards
}
