// The object browser's settings, pop-up menus, images and handlers on the
// simulator's demo tree.
#include "shell/directory/NDSObjectwin.h"
#include "SimFixture.h"

#include "shell/ConsoleOptions.h"
#include "shell/KLViewPlugin.h"
#include "shell/parts/ImagesModule.h"
#include "foundation/MessageLog.h"
#include "platform/Registry.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/Roles.h"
#include "testsupport/TestSupport.h"

#include "ui/ColorUtils.h"
#include "ui/ExLabel.h"

#include <QAction>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Node = TNWObjectsTree::Node;
const QString DSViewKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DSView");

// Finds a command by its exact text and gives null when it is missing or hidden. Callers use the
// result unchecked, so the command has to be visible in the current display mode.
QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text && a->isVisible())
            return a;
    return nullptr;
}

// Commands that do not apply in a display mode stay in the menu but are hidden, so the menu's
// plain action list would give too many.
QStringList visibleActions(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            texts << a->text();
    return texts;
}

// Both overloads convert to the same format because QImage treats images of different formats as
// unequal, even when they look the same.
QImage pictureOf(const QVariant& decoration, QIcon::Mode mode = QIcon::Normal)
{
    return decoration.value<QIcon>().pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage pictureOf(const ImageList& list, int index)
{
    return list.pixmap(index).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The number of marks that "Select All" is expected to set in the single tree: one for every node
// the model visits.
int allNodes(TNWObjectsTree* tree)
{
    int n = 0;
    tree->Model()->forEach([&](Node&) { ++n; });
    return n;
}

} // namespace

TEST(BrowserSettings, PopUpCommandsActOnTheListOrOnTheTreesChecks)
{
    TNDSObjectwin win(nullptr);
    win.SetConnRef(dirtest::treeServer());
    win.ObjectsTree()->SetDSContext("sales.corp");
    TNWDSView* view = win.ObjectsView();
    const int items = view->ItemCount();
    // More than two items keep the expected counts for all, all but one and none well apart.
    ASSERT_GT(items, 2);
    EXPECT_EQ(visibleActions(win.ListMenu()), (QStringList{"Select All", "Clear Selection", "Invert Selection"}));
    EXPECT_EQ(visibleActions(win.TreeMenu()), QStringList{"Clear Selection"}) << "split view";
    EXPECT_EQ(action(win.TreeMenu(), "Clear Selection")->toolTip(), "Clear all selected objects");

    // In the split view the list's selection.
    struct Case {
        const char* command;
        const char* preselected; // nullptr: none
        int selected;            // -1: all items, -2: all but one
    } listCases[] = {
        {"Select All", nullptr, -1},
        {"Invert Selection", "Jsmith", -2},
        {"Clear Selection", "Jsmith", 0},
        {"Invert Selection", nullptr, -1},
    };
    for (const Case& c : listCases) {
        // Each case starts from an empty selection, so its result does not depend on the case
        // before it.
        view->ClearSelection();
        if (c.preselected)
            view->SelectByName(c.preselected);
        action(win.ListMenu(), c.command)->trigger();
        // With 6 items, inverting after "Jsmith" was selected leaves 5, and inverting an empty
        // selection gives all 6.
        int expected = c.selected == -1 ? items : c.selected == -2 ? items - 1 : c.selected;
        EXPECT_EQ(view->SelectedCount(), expected) << c.command;
        EXPECT_EQ(win.StatusLabel()->text(), QStringLiteral("%1 objects selected").arg(expected)) << c.command;
    }

    // In the single tree the tree's check marks, from either menu.
    win.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    TNWObjectsTree* tree = win.ObjectsTree();
    EXPECT_EQ(visibleActions(win.TreeMenu()), (QStringList{"Select All", "Clear Selection", "Invert Selection"}));
    action(win.TreeMenu(), "Select All")->trigger();
    EXPECT_EQ(tree->SelCount(), allNodes(tree));
    EXPECT_EQ(win.StatusLabel()->text(), QStringLiteral("%1 objects selected").arg(allNodes(tree)));
    // Inverting from the other menu takes the marks from all to none, which shows that both menus
    // act on the same marks.
    action(win.ListMenu(), "Invert Selection")->trigger();
    EXPECT_EQ(tree->SelCount(), 0);
    // Marks everything again, so that the clearing that follows has something to clear.
    action(win.ListMenu(), "Select All")->trigger();
    action(win.TreeMenu(), "Clear Selection")->trigger();
    EXPECT_EQ(tree->SelCount(), 0);
    EXPECT_EQ(win.StatusLabel()->text(), "0 objects selected");
}

// The first window stands in a scope of its own and is gone before the registry is read, so the
// check holds whether the order is written at the click or on closing. A second window must then
// start with the stored order.
TEST(BrowserSettings, ColumnSettingsAreKeptUnderDSView)
{
    {
        TNDSObjectwin win(nullptr);
        win.SetConnRef(dirtest::treeServer());
        win.ObjectsTree()->SetDSContext("sales.corp");
        win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        // The user's click on the column header turns the order round.
        QHeaderView* header = win.ObjectsView()->header();
        // The section's position is in viewport coordinates, and the viewport is what receives the
        // mouse in a Qt item view, so the click goes there and not to the header itself.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        EXPECT_EQ(win.ObjectsView()->SortOrder(), Qt::DescendingOrder);
    }
    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, DSViewKey);
    ASSERT_TRUE(key);
    // The number stored is the value of Qt::DescendingOrder, which is 1; column 0 is the one
    // clicked.
    EXPECT_EQ(key->readInteger("SortOrder"), 1);
    EXPECT_EQ(key->readInteger("SortColumn"), 0);
    {
        TNDSObjectwin win(nullptr);
        win.SetConnRef(dirtest::treeServer());
        win.ObjectsTree()->SetDSContext("sales.corp");
        EXPECT_EQ(win.ObjectsView()->SortOrder(), Qt::DescendingOrder) << "restored";
        QStringList names = win.ObjectsView()->ItemNames();
        QStringList sorted = names;
        // The greater name comes first, case ignored, so the comparison gives the descending order
        // the list should show.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
        EXPECT_EQ(names, sorted);
    }

    // Settings that make no sense are passed over, with a note in the log.
    QStringList logged;
    // The sink refers to the local list, so the previous sink has to be put back before this test
    // returns.
    auto previous = SetMessageSink([&](TMessageLevel, const QString&, const QString& text) { logged << text; });
    struct Case {
        const char* what;
        std::function<void(platform::RegistryKey&)> write;
        // Only a value of the wrong type is noted in the log; a number that is merely out of range
        // is passed over silently.
        bool noted;
    } cases[] = {
        {"a text for a number", [](platform::RegistryKey& k) { k.writeString("SortOrder", "sideways"); }, true},
        {"an unknown order", [](platform::RegistryKey& k) { k.writeInteger("SortOrder", 7); }, false},
        {"a column that is not there",
         [](platform::RegistryKey& k) {
             // The order alone would be valid, yet ascending is expected: a column that does not
             // exist makes the stored order count for nothing as well.
             k.writeInteger("SortOrder", 1);
             k.writeInteger("SortColumn", 5);
         },
         false},
    };
    for (const Case& c : cases) {
        // Both values go first, so a case sees only what it writes itself and nothing left by the
        // case before it.
        key->deleteValue("SortOrder");
        key->deleteValue("SortColumn");
        c.write(*key);
        logged.clear();
        // No server is bound here: the stored settings are already applied when the window has
        // been constructed.
        TNDSObjectwin win(nullptr);
        EXPECT_EQ(win.ObjectsView()->SortOrder(), Qt::AscendingOrder) << c.what;
        EXPECT_EQ(!logged.isEmpty(), c.noted) << c.what;
    }
    SetMessageSink(previous);
}

TEST(BrowserSettings, ColumnsAreKeptUnderTheShellsStorageKey)
{
    // A shell hands its options' key; without a shell the console's key.
    TConsoleOptions otherRun(QStringLiteral("Software\\Tovik\\KalmoraTest\\Other"));
    auto shell = TKlViewPlugin::Create();
    // The shell is given only the address of the options; they are declared before it and so
    // outlive it.
    shell->SetOptions(&otherRun);
    struct Case {
        const char* what;
        IKLShell* shell;
        QString key;
    } cases[] = {
        {"the shell's options", shell.get(), QStringLiteral("Software\\Tovik\\KalmoraTest\\Other\\DSView")},
        {"no shell", nullptr, QString::fromLatin1(TConsoleOptions::kStorageKey) + QStringLiteral("\\DSView")},
    };
    for (const Case& c : cases) {
        {
            TNDSObjectwin win(c.shell);
            EXPECT_EQ(win.ObjectsView()->SettingsKey(), c.key) << c.what;
            // Descending differs from the ascending default, so the 1 read back below stands for a
            // setting that was really stored.
            win.ObjectsView()->Sort(Qt::DescendingOrder);
        }
        auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, c.key);
        ASSERT_TRUE(key) << c.what;
        EXPECT_EQ(key->readInteger("SortOrder"), 1) << c.what;
    }
}

TEST(BrowserSettings, StatusLineSplitterAndTopNodes)
{
    TNDSObjectwin win(nullptr);
    win.SetConnRef(dirtest::treeServer());
    win.resize(600, 400);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    EXPECT_TRUE(win.ShowStatusLine());
    EXPECT_TRUE(win.StatusLineShown());
    EXPECT_EQ(win.ContextLabel()->TrackStyle(), exl_TrackName);
    EXPECT_EQ(win.ContextLabel()->TrackColor(), clBlue);
    EXPECT_TRUE(win.ContextLabel()->TrackBold() && win.ContextLabel()->TrackUnderline());
    // The two switches are not alike: hiding the status line takes the mode buttons with it, while
    // hiding the buttons further down leaves the status line in place.
    win.SetShowStatusLine(false);
    EXPECT_FALSE(win.StatusLineShown());
    EXPECT_FALSE(win.ToolBarShown()) << "the mode buttons are on the status line";
    win.SetShowStatusLine(true);
    EXPECT_TRUE(win.ToolBarShown());
    win.SetShowDisplayBar(false);
    EXPECT_FALSE(win.ToolBarShown());
    EXPECT_TRUE(win.StatusLineShown());

    // 600 / 3 = 200; the tolerance of 5 leaves room for the splitter's handle and frame.
    EXPECT_NEAR(win.SplitterPos(), 200, 5) << "a third of the width";
    win.SetSplitterPos(260);
    EXPECT_EQ(win.SplitterPos(), 260);
    // The limit is 600 - 50 = 550, so 560 is refused, and the old 260 stays instead of being cut
    // to 550.
    win.SetSplitterPos(560);
    EXPECT_EQ(win.SplitterPos(), 260) << "no closer than 50 to the right edge";
    // The new width gives 900 / 3 = 300, so a position that was set by hand does not survive a
    // change of width.
    win.resize(900, 400);
    QCoreApplication::processEvents();
    EXPECT_NEAR(win.SplitterPos(), 300, 5) << "back to a third when the width changes";

    // Top nodes stay open; those below them collapse.
    TNWObjectsTree* tree = win.ObjectsTree();
    Node* corp = tree->Model()->root()->children.front().get();
    ASSERT_EQ(corp->text, "Corp");
    QModelIndex corpIndex = tree->Model()->indexOf(corp);
    tree->expand(corpIndex);
    // This collapse must have no effect, because Corp is a top node; the same call on the node
    // below it does close it.
    tree->collapse(corpIndex);
    EXPECT_TRUE(tree->isExpanded(corpIndex));
    tree->SelectPath("accounts.hq.corp");
    // Selecting the path opens the levels above the target, so the parent of the selected node is
    // known to be expanded before it is collapsed.
    QModelIndex hq = tree->Model()->indexOf(tree->SelectedNode()->parent);
    ASSERT_TRUE(tree->isExpanded(hq));
    tree->collapse(hq);
    EXPECT_FALSE(tree->isExpanded(hq));

    // Entering the browser enters the list; a double click there is the
    // browser's, with the list as sender.
    win.setFocus();
    EXPECT_EQ(win.focusProxy(), win.ObjectsView());
    QWidget* sender = nullptr;
    win.OnDblClick = [&](QWidget& s) { sender = &s; };
    tree->SetDSContext("sales.corp");
    ASSERT_GT(win.ObjectsView()->ItemCount(), 0);
    QCoreApplication::processEvents(); // the list lays out its items
    // The row's rectangle serves as the target of the clicks, so it has to be valid, which needs
    // the layout to have run.
    QRect first = win.ObjectsView()->visualRect(win.ObjectsView()->List()->index(0));
    ASSERT_TRUE(first.isValid());
    // The test library sends a double click as the second press alone.
    QTest::mouseClick(win.ObjectsView()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(win.ObjectsView()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(sender, win.ObjectsView());
}

TEST(BrowserSettings, ObjectPicturesByKind)
{
    // Declared before the window, so the pictures and the shell outlive the browser that points to
    // them.
    dirtest::ImagesModuleScope images;
    TImagesModule& module = images.module;
    TNDSObjectwin win(images.shell.get());
    win.SetConnRef(dirtest::treeServer());
    win.ObjectsTree()->SetDSContext("sales.corp");
    EXPECT_EQ(win.ObjectImages(), &module.ObjectImages) << "the shell's at first";
    TNWDSView* view = win.ObjectsView();
    // indexOf gives -1 for a missing name, which the next check stops before it is used as a row.
    int row = view->ItemNames().indexOf("Jsmith");
    ASSERT_GE(row, 0);
    EXPECT_EQ(pictureOf(view->List()->data(view->List()->index(row), Qt::DecorationRole)),
              pictureOf(module.ObjectImages, 5))
        << "a User's picture";
    TNWObjectsTree* tree = win.ObjectsTree();
    QModelIndex sales = tree->currentIndex();
    // An object's kind is the index of its picture: this container has kind 3 and shows picture 3,
    // and the user above shows picture 5.
    ASSERT_EQ(tree->Model()->data(sales, TNWObjectsModel::KindRole).toInt(), 3);
    QVariant decoration = tree->Model()->data(sales, Qt::DecorationRole);
    EXPECT_EQ(pictureOf(decoration), pictureOf(module.ObjectImages, 3));
    // Qt derives a tinted picture for the selected state unless the icon holds one for it, so the
    // two match only when the same picture was added for both states.
    EXPECT_EQ(pictureOf(decoration, QIcon::Selected), pictureOf(module.ObjectImages, 3))
        << "selected, a node shows its own picture";

    // Pictures of the caller's own; kinds beyond the list show none.
    ImageList mine(QStringLiteral("Mine"), {16, 16});
    // Four pictures have the indices 0 to 3: the container's kind 3 still finds the last one,
    // while the user's 5 lies beyond the list and gives a null icon.
    for (QColor color : {Qt::red, Qt::green, Qt::blue, Qt::yellow}) {
        QPixmap p(16, 16);
        p.fill(color);
        mine.add(p);
    }
    win.SetObjectImages(&mine);
    EXPECT_EQ(pictureOf(tree->Model()->data(sales, Qt::DecorationRole)), pictureOf(mine, 3));
    EXPECT_TRUE(view->List()->data(view->List()->index(row), Qt::DecorationRole).value<QIcon>().isNull());
    // Being declared after the window, the caller's list is destroyed before it, so it is taken
    // away first. Without a list the tree gives no decoration at all.
    win.SetObjectImages(nullptr);
    EXPECT_FALSE(tree->Model()->data(sales, Qt::DecorationRole).isValid());
}

TEST(BrowserSettings, AFailedListingInTheSplitViewIsShownNotThrown)
{
    TNDSObjectwin win(nullptr);
    win.SetConnRef(dirtest::treeServer());
    win.ObjectsTree()->SetDSContext("sales.corp");
    ASSERT_FALSE(win.ObjectsView()->ItemNames().isEmpty());
    QStringList shown;
    // Collects the texts in place of a message box, which would wait for a user.
    win.ObjectsView()->SetErrorBox([&](QWidget*, const QString& text) { shown << text; });
    // The fault serves a single listing: the next one fails, and the later return to "sales.corp"
    // works before the faults are cleared.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, -601, 0, false, 1), 0);
    // The user picks the next container: the list's read fails.
    EXPECT_NO_THROW(win.ObjectsTree()->SetDSContext("it.corp"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "NDS: NWDSLIst code FFFFFDA7\rCX=It.corp");
    // The browser moves to the new container although its listing failed, and the list is emptied
    // so that it does not show the old container's objects. The message gives the context in the
    // scanner's spelling, "It.corp", and the browser in its own, ".It.Corp".
    EXPECT_EQ(win.CurrentContext(), ".It.Corp");
    EXPECT_EQ(win.ContextLabel()->text(), ".It.Corp");
    EXPECT_TRUE(win.ObjectsView()->ItemNames().isEmpty());
    win.ObjectsTree()->SetDSContext("sales.corp");
    EXPECT_TRUE(win.ObjectsView()->ItemNames().contains("Jsmith")) << "the browser goes on";
    nwclient::SimClearFaults();
}

TEST(BrowserSettings, BinderyModeOpensItsOwnHandleAndClosesIt)
{
    TNDSObjectwin win(nullptr);
    win.SetConnRef(dirtest::legacyServer());
    // Asking for the handle opens it in bindery mode; later calls return the same one until the
    // browser is bound to another server.
    ConnHandle handle = win.GetConnHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(win.GetConnHandle(), handle) << "opened once";
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::GetConnRef(handle, ref), 0);
    EXPECT_EQ(ref, dirtest::legacyServer());
    win.SetConnRef(dirtest::treeServer());
    // The old handle no longer leads to a connection, so the call reports an error. In tree mode
    // the browser hands out the tree's handle instead of one of its own.
    EXPECT_NE(nwclient::GetConnRef(handle, ref), 0) << "closed on rebinding";
    EXPECT_EQ(win.GetConnHandle(), win.ObjectsTree()->Handle());
    EXPECT_NE(win.GetConnHandle(), 0u);
}
