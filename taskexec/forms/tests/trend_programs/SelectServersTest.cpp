// "Select servers" as a user meets it: buttons that say what they do, and
// a check box on every server that shows and changes the choice.
#include "taskexec/forms/TaskServersList.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Leaves the callbacks for adding servers unset, so tests with this workstation may look at the
// two add buttons but not press them.
TTaskServersList::Sources Workstation()
{
    TTaskServersList::Sources s;
    s.Attached = [] { return QStringList{"FS1", "LEGACY"}; };
    s.Known = [] { return QStringList{"NW5"}; };
    return s;
}

// Reads the boxes and not the selection, so that it can be held against GetSelected as a second,
// independent view.
QStringList Checked(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    return names;
}

// Clicks an item's check box as the user does.
void ClickCheckBox(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    const QRect rect = list->visualItemRect(item);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport. Eight pixels
    // from the left edge at half height lands on the box; a style that places the box elsewhere
    // needs another offset.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
}

TEST(SelectServers, TheButtonsCarryTheirWholeCaptions)
{
    TTaskServersList dialog(Workstation());
    // Showing the dialog lays it out; before that the button widths compared below would mean
    // nothing.
    dialog.show();
    const struct {
        QToolButton* button;
        const char* caption;
    } buttons[] = {
        {dialog.btnAddServer, "Add server"},
        {dialog.btnAddContainer, "Select servers from container"},
        {dialog.btnSelectConnected, "Select connected servers"},
        {dialog.btnUnselectAll, "Unselect all"},
        {dialog.btnSelectAll, "Select all"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.caption);
        // An icon-only button still returns its text, so the text check alone would not notice a
        // hidden caption.
        EXPECT_NE(b.button->toolButtonStyle(), Qt::ToolButtonIconOnly) << b.caption;
        // The whole caption fits the button as laid out.
        EXPECT_GE(b.button->width(), b.button->fontMetrics().horizontalAdvance(b.caption)) << b.caption;
    }
    EXPECT_EQ(dialog.btnOK->text(), "OK");
    EXPECT_EQ(dialog.btnCancel->text(), "Cancel");
}

TEST(SelectServers, CheckBoxesShowAndChangeTheSelection)
{
    TTaskServersList dialog(Workstation());
    dialog.SetSelected({"NOSUCH"});
    // FillList is not called here: the list has to be filled by the time the dialog is shown.
    dialog.show();
    // The clicks below need items that are laid out on a visible window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* list = dialog.ServersView;
    ASSERT_EQ(list->count(), 4); // NOSUCH, FS1, LEGACY, NW5
    // An item without this data shows no box, yet checkState() would report it as unchecked, so
    // the data itself is checked.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(list->item(i)->data(Qt::CheckStateRole).isValid()) << list->item(i)->text().toStdString();
    EXPECT_EQ(Checked(list), QStringList{"NOSUCH"}) << "a server chosen before is checked";

    // Each step starts from what the one before left, so their order matters. With FS1 and NW5
    // chosen, "Select connected servers" drops NW5 and adds LEGACY. The expected names stand in
    // list order.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList chosen;
    } steps[] = {
        {"check FS1's box", [&] { ClickCheckBox(list, 1); }, {"NOSUCH", "FS1"}},
        {"check NW5's box", [&] { ClickCheckBox(list, 3); }, {"NOSUCH", "FS1", "NW5"}},
        {"clear NOSUCH's box", [&] { ClickCheckBox(list, 0); }, {"FS1", "NW5"}},
        {"Select connected servers", [&] { dialog.btnSelectConnected->click(); }, {"FS1", "LEGACY"}},
        {"Select all", [&] { dialog.btnSelectAll->click(); }, {"NOSUCH", "FS1", "LEGACY", "NW5"}},
        {"Unselect all", [&] { dialog.btnUnselectAll->click(); }, {}},
        {"click FS1's name", [&] {
             const QRect rect = list->visualItemRect(list->item(1));
             // The middle of the row lies away from the box, so this is a plain click on the item,
             // which must check the box as well.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
         }, {"FS1"}},
        {"check LEGACY in code", [&] { list->item(2)->setCheckState(Qt::Checked); }, {"FS1", "LEGACY"}},
        {"select NW5 in code", [&] { list->item(3)->setSelected(true); }, {"FS1", "LEGACY", "NW5"}},
    };
    // Boxes, selection and OK are compared after each step, so a change made on either side, by
    // setCheckState or by setSelected, has to reach the other two.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Checked(list), step.chosen) << step.what;
        EXPECT_EQ(dialog.GetSelected(), step.chosen) << step.what;
        EXPECT_EQ(dialog.btnOK->isEnabled(), !step.chosen.isEmpty()) << step.what;
    }
}

} // namespace
