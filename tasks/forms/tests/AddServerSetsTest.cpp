// SET lines from a real server of the simulator: one category, a few
// chosen rows, or every category.
#include "netware/setparams/SetReads.h"
#include "shell/NWConnRefBox.h"
#include "tasks/forms/AddServerSetsDlg.h"
#include "tasks/forms/AddServerDlg.h"
#include "tasks/forms/GetUserDlg.h"
#include "tasks/TreeNames.h"
#include "testsupport/SimEnvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Registration runs while the program's static objects are built, before the tests start.
// GoogleTest takes ownership of the environment, so nothing here deletes it; the variable exists
// only to make the call happen.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

TEST(AddServerSets, CategoriesRowsAndEveryCategory)
{
    TAddServerSetsDlg dialog;
    // The default must be set before Prepare, which is what selects the server.
    dialog.ServerBox()->DefaultServer = "FS1";
    dialog.Prepare();
    ASSERT_EQ(dialog.ServerBox()->currentText(), "FS1");
    // The reference is used for direct reads below, against which the dialog's contents are
    // compared, so the test stops here if there is none.
    const ConnRef fs1 = dialog.ServerBox()->GetConnection();
    ASSERT_NE(fs1, 0u);
    // The entry for all categories comes first, followed by the server's own categories in the
    // order the server read gives them.
    QStringList expected{TAddServerSetsDlg::AllCategories()};
    expected << GetSetCategories(fs1, true);
    QStringList shown;
    for (int i = 0; i < dialog.CategoryBox()->count(); ++i)
        shown << dialog.CategoryBox()->itemText(i);
    EXPECT_EQ(shown, expected);

    // All categories: the list is off, every row chosen, OK allowed.
    EXPECT_FALSE(dialog.SetList()->isEnabled());
    EXPECT_GT(dialog.SetList()->count(), 0);
    EXPECT_EQ(dialog.SetList()->selectedItems().size(), dialog.SetList()->count());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Reads the same values without the dialog. Lines whose Cmd is not set are skipped, and the
    // rest must match the dialog's selection in text and in order.
    TCmdList all;
    GetAllSetParamValues(fs1, all);
    QStringList allLines;
    for (const auto& line : all.Lines())
        if (line.Cmd)
            allLines << line.Text;
    EXPECT_EQ(dialog.GetSelection(), allLines);

    // One category: nothing chosen yet, so no OK; two rows chosen.
    dialog.CategoryBox()->setCurrentText("Locks");
    EXPECT_TRUE(dialog.SetList()->isEnabled());
    EXPECT_TRUE(dialog.SetList()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    ASSERT_GE(dialog.SetList()->count(), 2);
    dialog.SetList()->item(0)->setSelected(true);
    dialog.SetList()->item(1)->setSelected(true);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    const QStringList chosen = dialog.GetSelection();
    ASSERT_EQ(chosen.size(), 2);
    // A row shows only the parameter name, while GetSelection returns the full "name=value" line.
    // The name must also occur in the read of all categories; values are not compared between the
    // two.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(chosen[i].startsWith(dialog.SetList()->item(i)->text() + "=")) << chosen[i].toStdString();
        const QString name = chosen[i].section('=', 0, 0);
        EXPECT_TRUE(std::any_of(allLines.begin(), allLines.end(), [&](const QString& l) { return l.section('=', 0, 0) == name; }))
            << chosen[i].toStdString();
    }
    EXPECT_FALSE(dialog.ReplaceList());
    dialog.ReplaceBox()->setChecked(true);
    EXPECT_TRUE(dialog.ReplaceList());
}

} // namespace

namespace {

// Checks that the box offers authenticated servers only and starts with the first, and then what
// browsing does to the text.
TEST(AddServer, ListsLoggedInServersAndTakesAPickedObjectsFirstPart)
{
    TAddServerDlg dialog(nullptr);
    dialog.show();
    ASSERT_GT(dialog.ServerBox()->count(), 0);
    EXPECT_EQ(dialog.ServerName(), dialog.ServerBox()->itemText(0));
    for (int i = 0; i < dialog.ServerBox()->count(); ++i)
        EXPECT_TRUE(dialog.ServerBox()->IsAuthenticatedAt(i)) << dialog.ServerBox()->itemText(i).toStdString();

    const QString shown = dialog.ServerName();
    // Replacing the picker function keeps a modal dialog from opening. An empty result stands for
    // a cancelled pick.
    dialog.PickServerObject = [](QWidget*) { return QString(); };
    dialog.Browse();
    EXPECT_EQ(dialog.ServerName(), shown) << "a cancelled picker keeps the text";
    // Only the part before the first dot is taken, so "JDOE-SRV.SERVERS.ACME" leaves "JDOE-SRV".
    dialog.PickServerObject = [](QWidget*) { return QStringLiteral("JDOE-SRV.SERVERS.ACME"); };
    dialog.Browse();
    EXPECT_EQ(dialog.ServerName(), "JDOE-SRV");
}

} // namespace

namespace {

TEST(ObjectPicker, StartsAtTheRootForBracketNamesAndGivesNothingWhenCancelled)
{
    const ConnRef ref = FindConnRefByServer("FS1", true);
    ASSERT_NE(ref, 0u);
    TGetUserDlg dialog(nullptr);
    EXPECT_EQ(dialog.property("helpContext").toInt(), 62700);
    dialog.Prepare(ref, "Select User", true, "[Root]", "SYS:PUBLIC");
    EXPECT_EQ(dialog.windowTitle(), "Select User");
    // A bracketed name has no context to start in: the context is empty and the whole "[Root]"
    // remains the name.
    EXPECT_EQ(dialog.StartContext(), "");
    EXPECT_EQ(dialog.StartName(), "[Root]");
    // The dialog has not been shown yet, so isVisible would be false for both widgets. isHidden
    // tells whether a widget itself was hidden.
    EXPECT_FALSE(dialog.PathLabel()->isHidden());
    EXPECT_TRUE(dialog.SubdirsBox()->isHidden());

    // Cancelled: -1 and no name, whatever the initial name was.
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    // Both start with values that a cancelled call must overwrite, so -1 and the empty name below
    // prove that SelectObject resets them. The queued reject runs once the dialog's event loop
    // starts, which lets the modal call return.
    QString name = "kept";
    std::int64_t id = 7;
    EXPECT_FALSE(dialog.SelectObject(ref, "Select User", name, id, "[Root]"));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(name.isEmpty());
    // The trees of the connections, the connection's own chosen.
    QStringList trees;
    for (int i = 0; i < dialog.TreeBox()->count(); ++i)
        trees << dialog.TreeBox()->itemText(i);
    EXPECT_EQ(trees, ListTreeNames());
    EXPECT_EQ(dialog.TreeBox()->currentText(), GetConnRefTree(ref));
}

} // namespace
