// The objects tree on the simulator's demo tree and its bindery server.
#include "shell/directory/NWObjectsTree.h"
#include "SimFixture.h"

#include "foundation/MessageLog.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/Roles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Node = TNWObjectsTree::Node;

// Looks at direct children only and compares case exactly. The node stays owned by its parent's
// list, so the pointer must not outlive that level; the result is null when nothing matches, which
// the tests assert before going on.
Node* child(Node* parent, const QString& text)
{
    for (auto& c : parent->children)
        if (c->text == text)
            return c.get();
    return nullptr;
}

// Keeps the order of the level and includes a placeholder, so a test can tell an unread level from
// an empty one.
QStringList texts(Node* parent)
{
    QStringList list;
    for (auto& c : parent->children)
        list << c->text;
    return list;
}

// A tree of the demo tree's objects, built without a connection.
struct DemoTree {
    TNWObjectsTree tree;
    explicit DemoTree(bool containersOnly = false)
    {
        // The filter comes before the tree name, because setting the name already fills the top
        // level, where corp() finds its node.
        tree.SetShowOnlyCx(containersOnly);
        tree.SetTreeName(QStringLiteral("DEMO_TREE"));
    }
    Node* corp() { return child(tree.Model()->root(), "Corp"); }
};

} // namespace

TEST(NWObjectsTree, ReadsLevelsLazilyWithPlaceholdersOnlyWhereThereIsMore)
{
    DemoTree t;
    Node* corp = t.corp();
    ASSERT_TRUE(corp);
    // The children can be looked up only after this call; until then Corp holds just its
    // placeholder.
    ASSERT_TRUE(t.tree.ReadNode(corp));
    Node* sales = child(corp, "Sales");
    Node* admin = child(corp, "Admin");
    ASSERT_TRUE(sales && admin);
    EXPECT_EQ(texts(sales), QStringList{"!"}) << "an unread level holds the placeholder";
    // The kind marks the placeholder, so an object whose name happened to be "!" could still be
    // told apart.
    EXPECT_EQ(sales->children.front()->kind, TNWObjectsModel::PlaceholderKind);
    EXPECT_TRUE(admin->children.empty()) << "no placeholder without subordinates";
    EXPECT_EQ(admin->kind, 5);
    EXPECT_EQ(sales->kind, 3);

    // The default kinds hide volumes (17); a Bindery Object (7) and a File
    // (15) are not in the set either.
    QSet<int> kinds = TNWObjectsTree::DefaultKinds();
    for (int hidden : {7, 15, 17})
        EXPECT_FALSE(kinds.contains(hidden)) << hidden;
    EXPECT_FALSE(child(corp, "Fs1_sys")) << "a volume";
    EXPECT_TRUE(child(corp, "Fs1")) << "an NCP server (8)";

    EXPECT_EQ(t.tree.PathOf(sales), ".Sales.Corp");
    ASSERT_TRUE(t.tree.ReadNode(sales));
    // The path is put together from the node upwards: Jsmith, then Sales, then Corp, with a dot in
    // front.
    EXPECT_EQ(t.tree.PathOf(child(sales, "Jsmith")), ".Jsmith.Sales.Corp");

    DemoTree all;
    all.tree.SetShowAll(true);
    ASSERT_TRUE(all.tree.ReadNode(all.corp()));
    EXPECT_TRUE(child(all.corp(), "Fs1_sys")) << "ShowAll keeps every kind";
}

TEST(NWObjectsTree, SelectPathIgnoresCaseAndDSContextNamesTheContainer)
{
    DemoTree t;
    for (const char* path : {"sales.corp", "SALES.CORP", ".Sales.Corp"}) {
        // Clearing the selection each round makes sure the node found below comes from this path
        // and not from the one before.
        t.tree.setCurrentIndex({});
        t.tree.SelectPath(path);
        Node* n = t.tree.SelectedNode();
        ASSERT_TRUE(n) << path;
        EXPECT_EQ(n->text, "Sales") << path;
        EXPECT_EQ(t.tree.DSContext(), ".Sales.Corp");
    }
    t.tree.setCurrentIndex({});
    t.tree.SelectPath("nobody.sales.corp");
    EXPECT_EQ(t.tree.SelectedNode(), nullptr) << "a missing last component selects nothing";
    // Here the container part is what is missing: names run from the object on the left to the top
    // on the right, so the search already fails at "nowhere".
    t.tree.SelectPath("sales.nowhere");
    EXPECT_EQ(t.tree.SelectedNode(), nullptr);

    t.tree.SelectPath("jsmith.sales.corp");
    ASSERT_TRUE(t.tree.SelectedNode());
    EXPECT_EQ(t.tree.SelectedNode()->kind, 5);
    EXPECT_EQ(t.tree.DSContext(), ".Sales.Corp") << "a user's context is its container";

    // With the tree's own node on top the path is found below it.
    TNWObjectsTree withTree;
    withTree.SetShowTree(true);
    withTree.SetTreeName("DEMO_TREE");
    withTree.setCurrentIndex({});
    withTree.SelectPath("it.corp");
    ASSERT_TRUE(withTree.SelectedNode());
    // The tree's own node is above Corp here but does not become part of the path.
    EXPECT_EQ(withTree.PathOf(withTree.SelectedNode()), ".It.Corp");
}

TEST(NWObjectsTree, FailedReadIsRetriedOnTheNextExpansionAndLogged)
{
    DemoTree t;
    QStringList logged;
    // The sink refers to the local list, which is why the earlier sink is put back at the end of
    // the test.
    auto previous = SetMessageSink([&](TMessageLevel, const QString&, const QString& text) { logged << text; });
    Node* corp = t.corp();
    ASSERT_TRUE(corp);
    // Corp is read before the fault is set, so that the single failure hits the read of Hq.
    t.tree.ReadNode(corp);
    Node* hq = child(corp, "Hq");
    ASSERT_TRUE(hq && hq->hasPlaceholder());
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, -601, 0, false, 1), 0);
    t.tree.ReadNode(hq);
    EXPECT_TRUE(hq->hasPlaceholder()) << "the level does not look complete";
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("NDS: NWDSLIst code FFFFFDA7")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith("CX=Hq.corp")) << logged[0].toStdString();

    ASSERT_TRUE(t.tree.ReadNode(hq));
    EXPECT_FALSE(hq->hasPlaceholder());
    // One entry shows that the failed attempt left nothing behind that the second read would
    // double.
    EXPECT_EQ(texts(hq), QStringList{"Accounts"}) << "read again, once";
    nwclient::SimClearFaults();
    SetMessageSink(previous);
}

TEST(NWObjectsTree, ChecksCountAndReportPaths)
{
    // With containers only, checking a container adds just its own mark, so two containers make a
    // count of 2.
    DemoTree t(true);
    t.tree.SetCheckSupport(true);
    EXPECT_EQ(t.tree.SelCount(), 0);
    t.tree.SelectPath("sales.corp");
    ASSERT_TRUE(t.tree.SelectedNode()) << texts(t.tree.Model()->root()).join(',').toStdString();
    t.tree.SelectAndCheck("sales.corp");
    t.tree.SelectAndCheck("it.corp");
    // An unknown path checks nothing and leaves the count at 2.
    t.tree.SelectAndCheck("nowhere.corp");
    EXPECT_EQ(t.tree.SelCount(), 2);
    auto paths = t.tree.GetSelectedPaths();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0].first, ".Sales.Corp");
    EXPECT_EQ(paths[0].second, 3);
    t.tree.InvertChecks();
    int all = 0;
    // Counts the nodes the model holds at this moment. Two of them were checked before the
    // inversion, so all - 2 are checked after it; 6 nodes would give 4.
    t.tree.Model()->forEach([&](Node&) { ++all; });
    EXPECT_EQ(t.tree.SelCount(), all - 2);
    t.tree.CheckAll();
    EXPECT_EQ(t.tree.SelCount(), all);
    t.tree.ClearChecks();
    EXPECT_EQ(t.tree.SelCount(), 0);
    EXPECT_GE(t.tree.VisibleCount(), 1);
}

TEST(NWObjectsTree, BinderyServerGivesAFlatListOfUsersAndGroups)
{
    TNWObjectsTree tree;
    tree.SetConnRef(dirtest::legacyServer());
    EXPECT_FALSE(tree.IsDirectoryMode());
    QStringList names = texts(tree.Model()->root());
    // The list is complete when SetConnRef returns, unlike in the list view, which scans in the
    // background. The names keep their upper case and are not sorted, and the server object
    // "Legacy", which the list view shows, is left out.
    EXPECT_EQ(names, (QStringList{"SUPERVISOR", "GUEST", "JSMITH", "EVERYONE", "ACCOUNTING"}));
    tree.SelectPath("jsmith");
    ASSERT_TRUE(tree.SelectedNode());
    // A bindery object has no container, so its path is the bare name without a leading dot.
    EXPECT_EQ(tree.PathOf(tree.SelectedNode()), "JSMITH");

    TNWObjectsTree directory;
    directory.SetConnRef(dirtest::treeServer());
    EXPECT_TRUE(directory.IsDirectoryMode());
    // The tree's name was never set here; it is learnt from the connection.
    EXPECT_EQ(directory.TreeName(), "DEMO_TREE");
    EXPECT_TRUE(child(directory.Model()->root(), "Corp"));
}

TEST(NWObjectsTree, DropDownIsCancelledByAClickElsewhereOrTheLossOfFocus)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* tree = new TNWObjectsTree(&form);
    auto* opener = new QPushButton(QStringLiteral("v"), &form);
    opener->setFocusPolicy(Qt::NoFocus); // a drop-down button keeps the focus where it is
    auto* other = new QLineEdit(&form);
    layout->addWidget(tree);
    layout->addWidget(opener);
    layout->addWidget(other);
    tree->SetTreeName(QStringLiteral("DEMO_TREE"));
    // The tree has to know its button, since a click on it must not count as a click elsewhere.
    tree->SetPopUpButt(opener);
    int cancels = 0;
    tree->OnCancel = [&](TNWObjectsTree&) { ++cancels; };
    form.show();
    form.activateWindow();
    // Focus can only move as expected in an active window, so the cases make no sense without
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    struct Case {
        const char* what;
        std::function<void()> act;
        bool cancels;
    } cases[] = {
        {"a click in the tree", [&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton); }, false},
        {"a click on the drop-down button", [&] { QTest::mouseClick(opener, Qt::LeftButton); }, false},
        {"a click on another control", [&] { QTest::mouseClick(other, Qt::LeftButton); }, true},
        {"the focus going elsewhere", [&] { other->setFocus(); }, true},
    };
    for (const Case& c : cases) {
        // Each case starts with the focus back in the tree, because the case before may have moved
        // it away.
        tree->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(tree->hasFocus()) << c.what;
        // Reset only after the focus has settled, so that cancels caused by the preparation are
        // not counted.
        cancels = 0;
        c.act();
        QCoreApplication::processEvents();
        // Only whether a cancel came is compared, not how many: a click on the line edit is a
        // click elsewhere and also takes the focus.
        EXPECT_EQ(cancels > 0, c.cancels) << c.what;
    }
}
