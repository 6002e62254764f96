// The object browser on the simulator's demo tree and its bindery server.
#include "shell/directory/NDSObjectwin.h"
#include "SimFixture.h"

#include "testsupport/TestSupport.h"
#include "ui/ExLabel.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The constructor connects the window before a test body runs, so each test that uses Browser
// starts on the demo tree. Tests that need another server or a mode set before connecting build
// the window themselves.
struct Browser {
    TNDSObjectwin win{nullptr};
    Browser() { win.SetConnRef(dirtest::treeServer()); }
    // The context has to change before the names are picked, because SelectByName works on the
    // list shown for the current container. An empty list of names only moves to the container.
    void select(const QString& context, const QStringList& names)
    {
        win.ObjectsTree()->SetDSContext(context);
        for (const QString& n : names)
            win.ObjectsView()->SelectByName(n);
    }
};

// Drops the kind of each pair and sorts, so the expected lists do not depend on the order in which
// the window reports its selection. The sort is by character code: "Jsmith.Sales.Corp" comes
// before "[Supervisor]" because J is below the bracket.
QStringList names(const QList<std::pair<QString, int>>& objects)
{
    QStringList list;
    for (const auto& o : objects)
        list << o.first;
    list.sort();
    return list;
}

} // namespace

TEST(NDSObjectwin, SplitViewListsTheSelectedContainer)
{
    Browser b;
    EXPECT_EQ(b.win.DisplayMode(), TDSDisplayMode::dsdmDirectory);
    EXPECT_TRUE(b.win.ToolBarShown());
    b.win.ObjectsTree()->SetDSContext("sales.corp");
    // The context comes back in the directory's spelling with a leading dot, whatever case was
    // passed in.
    EXPECT_EQ(b.win.CurrentContext(), ".Sales.Corp");
    EXPECT_EQ(b.win.ContextLabel()->text(), ".Sales.Corp");
    QStringList items = b.win.ObjectsView()->ItemNames();
    EXPECT_TRUE(items.contains("Jsmith"));
    // The two leading blanks belong to the status text.
    EXPECT_EQ(b.win.ViewStatus()->text(), QStringLiteral("  Objects: %1").arg(items.size()));
}

TEST(NDSObjectwin, SplitViewToSingleTreeKeepsTheContext)
{
    Browser b;
    b.win.ObjectsTree()->SetDSContext("it.corp");
    ASSERT_EQ(b.win.CurrentContext(), ".It.Corp");
    b.win.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    EXPECT_EQ(b.win.DisplayMode(), TDSDisplayMode::dsdmTree);
    ASSERT_TRUE(b.win.ObjectsTree()->SelectedNode());
    EXPECT_EQ(b.win.ObjectsTree()->PathOf(b.win.ObjectsTree()->SelectedNode()), ".It.Corp");
    EXPECT_TRUE(b.win.ObjectsTree()->isExpanded(
        b.win.ObjectsTree()->Model()->indexOf(b.win.ObjectsTree()->SelectedNode())));
    // The window is not shown in this test, so isVisibleTo asks whether the view would appear with
    // it. This also covers a view that is hidden through a parent.
    EXPECT_TRUE(b.win.ObjectsView()->isHidden() || !b.win.ObjectsView()->isVisibleTo(&b.win));
}

TEST(NDSObjectwin, SelectionsOfSeveralContainersComeBackWithTheirPaths)
{
    Browser b;
    b.win.SetMultiContainer(true);
    b.select("[Root]", {});
    // [Root] holds Corp only: its objects are picked in the list of "*".
    b.win.ObjectsView()->SetDSContext("*");
    b.win.ObjectsView()->SelectByName("[Supervisor]");
    b.win.GetSelectedObjects(); // keeps [Root]'s selection
    b.select("sales.corp", {"Jsmith"});
    QStringList got = names(b.win.GetSelectedObjects());
    EXPECT_EQ(got, (QStringList{"Jsmith.Sales.Corp", "[Supervisor]"}));
    EXPECT_EQ(b.win.SelectedCount(), 2);
    EXPECT_EQ(b.win.StatusLabel()->text(), "2 objects selected");

    // The new selection replaces the kept one: neither Jsmith nor [Supervisor] is in the result.
    // The view still stands on sales.corp, so only Jmueller is marked there, while Admin is
    // reported from the selection kept for other containers.
    b.win.SetSelectedObjects({{"Admin", 5}, {"Jmueller.Sales.Corp", 5}});
    EXPECT_EQ(b.win.ObjectsView()->SelectedNames(), QStringList{"Jmueller"});
    EXPECT_EQ(names(b.win.GetSelectedObjects()), (QStringList{"Admin", "Jmueller.Sales.Corp"}))
        << "an entry without a dot lies under the empty key";
}

TEST(NDSObjectwin, ExclusionsAreNormalisedAndHideTheirObjects)
{
    Browser b;
    b.win.SetExcludeObjects({".ADMIN.CORP", "Jsmith.sales.corp"});
    // The leading dot is dropped and only the first letter stays a capital, so ".ADMIN.CORP"
    // becomes "Admin.corp".
    EXPECT_EQ(b.win.ExcludeObjects(), (QStringList{"Admin.corp", "Jsmith.sales.corp"}));
    b.win.ObjectsTree()->SetDSContext("sales.corp");
    b.win.ObjectsTree()->SetDSContext("corp");
    // The tree in split view lists containers; the view the corp level.
    b.win.ObjectsView()->SetDSContext("corp");
    EXPECT_FALSE(b.win.ObjectsView()->ItemNames().contains("Admin")) << "Admin.Corp is excluded";
    b.win.ObjectsView()->SetDSContext("sales.corp");
    EXPECT_FALSE(b.win.ObjectsView()->ItemNames().contains("Jsmith"));
    // Shows that the list was really read; the two negative checks above would also pass on an
    // empty list.
    EXPECT_TRUE(b.win.ObjectsView()->ItemNames().contains("Jmueller"));
}

TEST(NDSObjectwin, SingleTreeChecksLeaveOutContainers)
{
    Browser b;
    b.win.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    TNWObjectsTree* tree = b.win.ObjectsTree();
    tree->SelectAndCheck("sales.corp");
    QStringList got = names(b.win.GetSelectedObjects());
    EXPECT_TRUE(got.contains("Jsmith.Sales.Corp")) << "the descendants are checked";
    EXPECT_TRUE(got.contains("Jmueller.Sales.Corp"));
    EXPECT_FALSE(got.contains("Sales.Corp")) << "the container itself is left out";
    EXPECT_EQ(b.win.SelectedCount(), got.size() + 1) << "the tree counts the container's mark too";
}

TEST(NDSObjectwin, BinderyServerShowsItsObjectsWithoutTreeOrModeButtons)
{
    TNDSObjectwin win(nullptr);
    // The preference is set before connecting to show that the bindery connection overrides it.
    win.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    win.SetConnRef(dirtest::legacyServer());
    EXPECT_EQ(win.DisplayMode(), TDSDisplayMode::dsdmBindery);
    EXPECT_EQ(win.ContextLabel()->text(), "Bindery objects");
    EXPECT_TRUE(win.ObjectsTree()->isHidden());
    EXPECT_FALSE(win.ToolBarShown());
    win.SelectAllObjects(); // deferred while the listing runs
    ASSERT_TRUE(testsupport::waitUntil([&] { return !win.ObjectsView()->IsScanning(); }));
    // The deferred selection may follow the end of the scan, so it gets up to two seconds more.
    // The result is not tested here, since the comparison of the counts below decides.
    testsupport::waitUntil([&] { return win.ObjectsView()->SelectedCount() > 0; }, 2000);
    // Without a lower bound, the next comparison would also hold for an empty list with nothing
    // selected.
    EXPECT_GT(win.ObjectsView()->ItemCount(), 4);
    EXPECT_EQ(win.ObjectsView()->SelectedCount(), win.ObjectsView()->ItemCount());
}
