// The list and enabling helpers of the dialogs.
#include "trendcommon/ui/ListRoutines.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

namespace {

// Runs the list and enabling helpers on real widgets that are not shown and reads the result back
// from the widgets themselves. Each helper is also given a null pointer, which must yield -1, an
// empty list or false, or simply do nothing.
TEST(ListRoutines, SelectionAndCheckedItems)
{
    EXPECT_EQ(SelectedIndexOf(nullptr), -1);
    EXPECT_TRUE(GetCheckedItems(nullptr).isEmpty());
    EXPECT_FALSE(AnyChecked(nullptr));

    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    // The blanks around FS1 show that the returned text is trimmed.
    const char* names[] = {"  FS1 ", "FS2", "FS3", "FS4"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(QLatin1String(names[i]), &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, 100 + i);
    }
    EXPECT_EQ(SelectedIndexOf(&list), -1);
    EXPECT_FALSE(AnyChecked(&list));
    // Row 3 is selected before row 1, so the answer 1 comes from the row order and not from the
    // order of selecting.
    list.item(3)->setSelected(true);
    list.item(1)->setSelected(true);
    EXPECT_EQ(SelectedIndexOf(&list), 1) << "the first selected row";

    list.item(0)->setCheckState(Qt::Checked);
    list.item(2)->setCheckState(Qt::Checked);
    // A partly checked row does not count as checked: rows 0 and 2 are returned, row 3 is not.
    list.item(3)->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(AnyChecked(&list));
    const auto checked = GetCheckedItems(&list);
    ASSERT_EQ(checked.size(), 2);
    EXPECT_EQ(checked[0].first, QStringLiteral("FS1"));
    EXPECT_EQ(checked[0].second.toInt(), 100);
    EXPECT_EQ(checked[1].first, QStringLiteral("FS3"));
}

TEST(ListRoutines, EnablingChildren)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* check = new QCheckBox(&form);
    auto* group = new QGroupBox(&form);
    auto* inner = new QLineEdit(group);
    auto* innerCheck = new QCheckBox(group);

    // Only what the filter accepts among the direct children; below them
    // without the filter.
    EnableChildControls(&form, false, true, [](QWidget* w) { return !qobject_cast<QCheckBox*>(w); });
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    // isEnabledTo looks at the widget's own state below the group. isEnabled would be false merely
    // because the group is disabled.
    EXPECT_FALSE(inner->isEnabledTo(group));
    EXPECT_FALSE(innerCheck->isEnabledTo(group));

    EnableChildControls(&form, true, false);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(inner->isEnabledTo(group)) << "not recursive: the grandchildren stay";
    EnableChildControls(nullptr, true, true);

    QToolBar bar;
    QAction* first = bar.addAction(QStringLiteral("One"));
    QAction* second = bar.addAction(QStringLiteral("Two"));
    EnableToolBar(&bar, false);
    // Actions keep an enabled state of their own, which disabling the bar as a widget does not
    // change, so both are checked.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(bar.isEnabled());
    EnableToolBar(&bar, true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(bar.isEnabled());
    EnableToolBar(nullptr, true);
}

} // namespace
