// The add-server dialog, the connection picker and the tree's server
// picker over the simulator's workstation connections.
#include "ServersFixture.h"

#include "console/shell/NWConnRefBox.h"
#include "console/shell/directory/NWObjectsTree.h"
#include "monitor/app/KlAddServer.h"
#include "netware/Connections.h"

#include <QLineEdit>

using namespace klmonwin;

TEST(ConnRefBox, ListsTheConnectionsAndChecksTheSelectedOne)
{
    TNWConnRefBox box;
    box.RefreshList();
    ASSERT_GE(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(box.HasServer(QStringLiteral("fs1")));
    EXPECT_TRUE(box.HasServer(QStringLiteral("LEGACY")));
    EXPECT_FALSE(box.HasServer(QStringLiteral("NOSUCH")));
    box.SelectDefaultServer();
    ASSERT_GE(box.currentIndex(), 0);
    EXPECT_TRUE(box.IsAuthenticatedAt(box.currentIndex()));
    const ConnRef ref = box.GetConnection();
    EXPECT_NE(ref, 0u);
    EXPECT_EQ(ref, box.ConnRefAt(box.currentIndex()));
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
    for (int i = 0; i < dialog.cbxServerName()->count(); ++i)
        names.append(dialog.cbxServerName()->itemText(i).toUpper());
    EXPECT_EQ(names.count(QStringLiteral("FS1")), 1);
    dialog.FillDropDown();
    EXPECT_EQ(dialog.cbxServerName()->count(), names.size());

    dialog.cbxServerName()->setEditText(QStringLiteral("FS1"));
    EXPECT_NE(dialog.ConnRef(), 0u);
    EXPECT_EQ(dialog.TreeName(), QStringLiteral("DEMO_TREE"));
    dialog.cbxServerName()->setEditText(QStringLiteral("fs1"));
    EXPECT_EQ(dialog.ConnRef(), 0u); // other letter case: a typed name
    EXPECT_TRUE(dialog.TreeName().isEmpty());

    dialog.cbxServerName()->setEditText(QString());
    QString text;
    AnswerBox(QMessageBox::Ok, &text);
    dialog.accept();
    EXPECT_EQ(text, QStringLiteral("Please specify server name"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST(SelectServer, TreesOnceUpperCaseAndOnlyAClickOnAServersTextSelects)
{
    const QStringList trees = TSelectServerForm::LoggedInTrees();
    EXPECT_EQ(trees, QStringList{QStringLiteral("DEMO_TREE")});

    TSelectServerForm picker;
    picker.resize(400, 500);
    picker.show();
    ASSERT_EQ(picker.cbxTree()->count(), 1);
    TNWObjectsTree* tree = picker.Tree();
    tree->expandAll();
    QModelIndex server;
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
    tree->scrollTo(server);
    QCoreApplication::processEvents();
    const QRect textRect = picker.TextRect(server);
    ASSERT_TRUE(tree->visualRect(server).contains(textRect.center()));
    picker.ClickAt(textRect.center());
    EXPECT_EQ(picker.ServerName(), server.data().toString().toUpper());
    Shot(picker, QStringLiteral("select-server"));
    picker.ClickAt(QPoint(textRect.right() + 40, textRect.center().y())); // beside the text, same row
    EXPECT_TRUE(picker.ServerName().isEmpty());
    EXPECT_FALSE(tree->currentIndex().isValid());

    QString text;
    AnswerBox(QMessageBox::Ok, &text);
    picker.accept();
    EXPECT_EQ(text, QStringLiteral("Please select server"));
}
