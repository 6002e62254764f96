// The Parameters sub-page inside the Configuration page, as the console
// shows it: a value changed on FS1 reaches the server and AUTOEXEC.NCF, and
// a picture of the page with its blue and green rows.
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/sets/SetForm.h"
#include "console/pages/sets/SetList.h"
#include "shell/NWConn.h"
#include "netware/setparams/SetReads.h"
#include "netware/client/ServerMgmtClient.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(ConfigurationParameters, AValueChangedOnFs1ReachesTheServerAndAutoexec)
{
    TConfigSubPages subPages;
    // The list is filled before the page receives it, and it is declared before the page, so it
    // also outlives it.
    RegisterSetSubPage(subPages, {});
    ConnRef ref = FindConnRefByServer("FS1", true);
    ASSERT_NE(ref, 0u);
    auto connection = std::make_shared<TNWConn>(int(ref));
    TServerInfoForm page(nullptr, nullptr, connection, subPages);
    // Set before RefreshSubPageTree, so that the tree can have the category nodes which the paths
    // below select.
    page.SetSetCategories([](int r) { return GetSetCategories(ConnRef(r), true); });
    page.resize(1020, 700);
    page.RefreshSubPageTree();
    page.show();
    page.Refresh(false);
    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Configuration\\Parameters\\Time")));
    auto* form = dynamic_cast<TSetForm*>(page.CurrentSubPage());
    ASSERT_NE(form, nullptr);
    TSetList& list = *form->ParamList();
    ASSERT_GT(list.Count(), 0);

    // An editor closes with nothing accepted when it loses the focus, so the window has to be on
    // screen before one is opened.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::processEvents();
    int row = list.RowOfName("Default Time Server Type");
    ASSERT_GE(row, 0);
    list.setCurrentRow(row);
    list.SetEditing(true);
    ASSERT_TRUE(list.IsEditing());
    auto* edit = qobject_cast<QLineEdit*>(list.Editor());
    ASSERT_NE(edit, nullptr);
    edit->setText("PRIMARY");
    // Enter is what accepts the edit; setText alone would leave the server unchanged.
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    std::optional<TSetCmd> now = FindSetParameter(ref, "Default Time Server Type");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->ValueText, "PRIMARY");
    QByteArray autoexec;
    QDateTime modified;
    ASSERT_EQ(nwclient::SimReadServerFile("FS1", "SYS:SYSTEM\\AUTOEXEC.NCF", autoexec, modified), 0);
    // Both checks are case-sensitive. The new line starts with a small "set" and the old one was
    // in capitals, so together they show that the line was replaced and not doubled.
    EXPECT_TRUE(autoexec.contains("set Default Time Server Type = PRIMARY\r\n")) << autoexec.toStdString();
    EXPECT_FALSE(autoexec.contains("SET DEFAULT TIME SERVER TYPE = SINGLE"));

    // A category with rows of both files, beside the tree.
    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Configuration\\Parameters\\All")));
    // Another node may bring another sub-page object, so the form is fetched again; the list
    // reference taken above is not used from here on.
    form = dynamic_cast<TSetForm*>(page.CurrentSubPage());
    ASSERT_NE(form, nullptr);
    form->ParamList()->setCurrentRow(form->ParamList()->RowOfName("Minimum File Cache Buffers"));
    form->SelectRow(form->ParamList()->currentRow());
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    // Tree and page are put side by side in one frame so that a single grab shows both. The frame
    // becomes their parent for that time only.
    QWidget* tree = page.GetPageControl(0);
    tree->setParent(&frame);
    tree->setFixedWidth(260);
    layout->addWidget(tree);
    page.setParent(&frame);
    layout->addWidget(&page, 1);
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    form->ParamList()->scrollToItem(form->ParamList()->item(form->ParamList()->RowOfName("Maximum Physical Receive Packet Size")),
                                    QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    EXPECT_TRUE(frame.grab().save(KAL_SCREENSHOT_DIR "/configuration-parameters.png"));
    // The frame is destroyed before the page and deletes whatever children it still has. The page
    // is a local object and must not be among them, so it is detached first; the tree then returns
    // to the page, which deletes it as its child.
    layout->removeWidget(&page);
    page.setParent(nullptr);
    tree->setParent(&page);
}
