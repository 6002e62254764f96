// SET lines from a real server of the simulator: one category, a few
// chosen rows, or every category.
#include "console/pages/sets/SetReads.h"
#include "console/shell/NWConnRefBox.h"
#include "tasks/forms/AddServerSetsDlg.h"
#include "testsupport/SimEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

TEST(AddServerSets, CategoriesRowsAndEveryCategory)
{
    TAddServerSetsDlg dialog;
    dialog.ServerBox()->DefaultServer = "FS1";
    dialog.Prepare();
    ASSERT_EQ(dialog.ServerBox()->currentText(), "FS1");
    const ConnRef fs1 = dialog.ServerBox()->GetConnection();
    ASSERT_NE(fs1, 0u);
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
