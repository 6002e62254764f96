// The add-server dialog, the connection picker and the tree's server
// picker over the simulator's workstation connections.
#include "ServersFixture.h"

#include "shell/NWConnRefBox.h"
#include "shell/directory/NWObjectsTree.h"
#include "monitor/app/KlAddServer.h"
#include "netware/Connections.h"
#include "netware/client/NWClient.h"

#include <QLineEdit>

#include <algorithm>

using namespace klmonwin;

// Filling the list selects nothing. The selection comes from SelectDefaultServer, and the
// connection is then read from the selected entry.
TEST(ConnRefBox, ListsTheConnectionsAndChecksTheSelectedOne)
{
    TNWConnRefBox box;
    box.RefreshList();
    ASSERT_GE(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), -1);
    // The lower-case name shows that the lookup ignores letter case.
    EXPECT_TRUE(box.HasServer(QStringLiteral("fs1")));
    EXPECT_TRUE(box.HasServer(QStringLiteral("LEGACY")));
    EXPECT_FALSE(box.HasServer(QStringLiteral("NOSUCH")));
    box.SelectDefaultServer();
    ASSERT_GE(box.currentIndex(), 0);
    EXPECT_TRUE(box.IsAuthenticatedAt(box.currentIndex()));
    const ConnRef ref = box.GetConnection();
    EXPECT_NE(ref, 0u);
    EXPECT_EQ(ref, box.ConnRefAt(box.currentIndex()));
    // FindDefaultIndex ignores letter case too. With no match the index would be -1, whose text is
    // empty, and the comparison would fail.
    box.DefaultServer = QStringLiteral("legacy");
    EXPECT_EQ(box.itemText(box.FindDefaultIndex()), QStringLiteral("LEGACY"));
}

TEST(AddServerDialog, NamesConnectionsAndTheEmptyName)
{
    TKlAddServer dialog;
    dialog.show();
    ASSERT_GT(dialog.cbxServerName()->count(), 0);
    // Each connected server once, though the workstation has FS1 twice.
    QStringList names;
    // Upper case makes names that differ only in letter case count as the same server.
    for (int i = 0; i < dialog.cbxServerName()->count(); ++i)
        names.append(dialog.cbxServerName()->itemText(i).toUpper());
    EXPECT_EQ(names.count(QStringLiteral("FS1")), 1);

    // The drop-down adds the file servers of the first connection's
    // bindery: every server once, grey without an authenticated connection.
    dialog.FillDropDown();
    QStringList listed;
    for (int i = 0; i < dialog.cbxServerName()->count(); ++i)
        listed.append(dialog.cbxServerName()->itemText(i).toUpper());
    // removeDuplicates returns how many entries it dropped, so 0 means that each server is listed
    // once.
    EXPECT_EQ(listed.removeDuplicates(), 0) << listed.join(u',').toStdString();
    for (const QString& name : std::as_const(names))
        EXPECT_TRUE(listed.contains(name)) << name.toStdString();
    struct Case {
        const char* server;
        bool grey;
    } cases[] = {
        {"FS1", false}, {"LEGACY", false}, {"BR1", false}, {"FAR1", false}, // logged in (LEGACY, FAR1: bindery)
        {"NW5", true},  {"OLD4", true},    {"APPS", true},                   // known from the bindery only
    };
    for (const Case& c : cases) {
        const int index = dialog.cbxServerName()->findText(QLatin1String(c.server), Qt::MatchFixedString);
        ASSERT_GE(index, 0) << c.server;
        // Grey is recognised by the entry having a foreground colour of its own. The other entries
        // carry none and use the default of the list.
        EXPECT_EQ(dialog.cbxServerName()->itemData(index, Qt::ForegroundRole).isValid(), c.grey) << c.server;
    }

    dialog.cbxServerName()->setEditText(QStringLiteral("FS1"));
    // The text equals a listed entry, so the dialog takes that entry's connection and tree.
    EXPECT_NE(dialog.ConnRef(), 0u);
    EXPECT_EQ(dialog.TreeName(), QStringLiteral("DEMO_TREE"));
    dialog.cbxServerName()->setEditText(QStringLiteral("fs1"));
    EXPECT_EQ(dialog.ConnRef(), 0u); // other letter case: a typed name
    EXPECT_TRUE(dialog.TreeName().isEmpty());

    dialog.cbxServerName()->setEditText(QString());
    QString text;
    // Set up before accept, because the message box is modal and accept does not return until it
    // is answered.
    AnswerBox(QMessageBox::Ok, &text);
    dialog.accept();
    EXPECT_EQ(text, QStringLiteral("Please specify server name"));
    EXPECT_TRUE(dialog.isVisible());
    // The result stays 0, not Accepted: OK with an empty name leaves the dialog open for another
    // try.
    EXPECT_EQ(dialog.result(), 0);
}

TEST(AddServerDialog, WithoutConnectionsTheNameStaysEmptyAndOkAsksForOne)
{
    // The workstation's table reads empty for this process while the fault lasts.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::ScanConnRefs, nwclient::codes::SCAN_COMPLETE, 0, false), 0);
    {
        // The inner block destroys the dialog while the fault still lasts, so it does not see the
        // connections come back.
        TKlAddServer dialog;
        dialog.show();
        EXPECT_EQ(dialog.cbxServerName()->count(), 0);
        EXPECT_TRUE(dialog.ServerName().isEmpty());
        dialog.FillDropDown();
        EXPECT_EQ(dialog.cbxServerName()->count(), 0) << "no connection: no bindery to ask either";
        QString text;
        AnswerBox(QMessageBox::Ok, &text);
        dialog.accept();
        EXPECT_EQ(text, QStringLiteral("Please specify server name"));
        EXPECT_TRUE(dialog.isVisible());
    }
    // The fault holds for the whole process, so the tests that follow would find no connections if
    // it stayed.
    ASSERT_EQ(nwclient::SimClearFaults(), 0);
}

TEST(SelectServer, TreesOnceUpperCaseAndOnlyAClickOnAServersTextSelects)
{
    // Logged in to three trees, to DEMO_TREE twice (FS1 as two users).
    const QStringList trees = TSelectServerForm::LoggedInTrees();
    // DEMO_TREE appears once despite its two logins, and the names come sorted.
    EXPECT_EQ(trees, QStringList({"BRANCH_TREE", "DEMO_TREE", "FAR_TREE"}));

    TSelectServerForm picker;
    // Given in lower case, while the list holds the tree in upper case; the preset must still find
    // it.
    picker.PresetTree = QStringLiteral("demo_tree");
    picker.resize(400, 500);
    picker.show();
    ASSERT_EQ(picker.cbxTree()->count(), 3);
    EXPECT_EQ(picker.cbxTree()->currentText(), QStringLiteral("DEMO_TREE"));
    TNWObjectsTree* tree = picker.Tree();
    tree->expandAll();
    QModelIndex server;
    // Nodes are read on demand, and one that is still unread holds a placeholder. Each pass reads
    // further down until FS1 turns up, and the limit of four ends the search if it does not.
    for (int pass = 0; pass < 4 && !server.isValid(); ++pass) {
        tree->Model()->forEach([&](TNWObjectsModel::Node& node) {
            if (node.kind == 8 && node.text.startsWith(QStringLiteral("FS1"), Qt::CaseInsensitive))
                server = tree->Model()->indexOf(&node);
            else if (!node.children.empty() && node.hasPlaceholder())
                tree->ReadNode(&node);
        });
        tree->expandAll();
    }
    ASSERT_TRUE(server.isValid());
    // Each level: containers by name (letter case ignored), then servers.
    int levelsWithServers = 0;
    tree->Model()->forEach([&](TNWObjectsModel::Node& node) {
        QStringList containers, servers;
        for (const auto& child : node.children)
            if (child->kind == 8)
                servers << child->text;
            else if (child->kind != TNWObjectsModel::PlaceholderKind) {
                // Any server already collected on this level means that a container was placed
                // after it.
                EXPECT_TRUE(servers.isEmpty()) << child->text.toStdString() << " after a server";
                containers << child->text;
            }
        for (QStringList* names : {&containers, &servers}) {
            // Sorting a copy by the expected rule and comparing it with the order shown checks
            // containers and servers separately.
            QStringList sorted = *names;
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
            });
            EXPECT_EQ(*names, sorted) << node.text.toStdString();
        }
        // Counts the levels where both rules can be seen at work. Without one the order checks
        // above could pass on a tree too small to show anything.
        if (!containers.isEmpty() && servers.size() > 1)
            ++levelsWithServers;
    });
    EXPECT_GE(levelsWithServers, 1) << "a level with containers and several servers";
    tree->scrollTo(server);
    QCoreApplication::processEvents();
    const QRect textRect = picker.TextRect(server);
    // Makes sure that the point to be clicked lies in the server's row, so that a failure below is
    // not caused by a wrong position.
    ASSERT_TRUE(tree->visualRect(server).contains(textRect.center()));
    picker.ClickAt(textRect.center());
    EXPECT_EQ(picker.ServerName(), server.data().toString().toUpper());
    Shot(picker, QStringLiteral("select-server"));
    // 40 pixels past the end of the text at the same height. The click must also undo the
    // selection made before, which leaves accept below without a server.
    picker.ClickAt(QPoint(textRect.right() + 40, textRect.center().y())); // beside the text, same row
    EXPECT_TRUE(picker.ServerName().isEmpty());
    EXPECT_FALSE(tree->currentIndex().isValid());

    QString text;
    AnswerBox(QMessageBox::Ok, &text);
    picker.accept();
    EXPECT_EQ(text, QStringLiteral("Please select server"));

    // The second tree shows its own server.
    picker.ShowTree(QStringLiteral("BRANCH_TREE"));
    bool branchServer = false;
    // The same tree view now holds another tree, so its unread nodes are again read pass by pass.
    for (int pass = 0; pass < 3 && !branchServer; ++pass)
        tree->Model()->forEach([&](TNWObjectsModel::Node& node) {
            if (node.kind == 8 && node.text.startsWith(QStringLiteral("BR1"), Qt::CaseInsensitive))
                branchServer = true;
            else if (node.hasPlaceholder())
                tree->ReadNode(&node);
        });
    EXPECT_TRUE(branchServer);

    // A tree whose directory cannot be reached says so.
    text.clear();
    // Set up before ShowTree, which shows the message while it runs. The text was emptied so that
    // the earlier message cannot be mistaken for this one.
    AnswerBox(QMessageBox::Ok, &text);
    picker.ShowTree(QStringLiteral("FAR_TREE"));
    // Compares the beginning alone, as the reason that follows is not fixed here.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Can't access tree FAR_TREE. "))) << text.toStdString();
}
