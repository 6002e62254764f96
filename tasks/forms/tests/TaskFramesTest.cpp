// The task pages under the offscreen platform: captions, validity as the
// wizard sees it, loading and saving a task, the edit actions and the
// variables.
#include "platform/DelphiDateTime.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/forms/ClearConnFrame.h"
#include "tasks/forms/ConsCommandFrame.h"
#include "tasks/forms/SetTimeFrame.h"
#include "tasks/forms/TaskEditMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// The last validity each page reported.
struct ValidityProbe {
    // The callback keeps a pointer to this probe, so the probe must neither move nor go away while
    // the page can still report. It takes the place of any handler set before.
    explicit ValidityProbe(TTaskOptionsForm& form)
    {
        form.OnValidChange = [this](TTaskOptionsForm*, bool valid) {
            last = valid;
            ++calls;
        };
    }
    bool last = false;
    int calls = 0;
};

// The captions are the texts the pages pass on as instructions, compared word for word.
TEST(TaskFrames, CaptionsAreTheInstructions)
{
    TfrmConsCommand command;
    TfrmSetTime setTime;
    TfrmClearConn clear;
    const std::pair<TTaskOptionsForm*, const char*> cases[] = {
        {&command, "Enter console commands to execute. When ready click next."},
        {&setTime, "You can enter time to set on servers or command can set time from this computer. When ready click next."},
        {&clear, "Select connections to clear. You can add users or workstations if it is not on the list. When ready click next."}};
    for (const auto& [form, caption] : cases)
        EXPECT_EQ(form->Caption(), caption);
}

TEST(TaskFrames, CommandPageEditsTheTaskAndInsertsVariables)
{
    TfrmConsCommand page;
    ValidityProbe probe(page);
    page.show();
    EXPECT_FALSE(probe.last) << "no commands yet";
    EXPECT_EQ(page.ShellBox()->text(), "Shell Commands  (Linux SSH)");

    TTaskCommand task;
    task.Commands = {"LOAD MONITOR", "ECHO $Server"};
    task.ShellOverSsh = true;
    page.LoadFrom(task);
    EXPECT_TRUE(probe.last);
    // A fresh task, so the commands and the shell flag can only have come from the page.
    TTaskCommand back;
    page.SaveTo(back);
    EXPECT_EQ(back.Commands, task.Commands);
    EXPECT_TRUE(back.ShellOverSsh);

    // The menu: the actions, then the variables under "Insert Variable".
    QStringList captions;
    // Separators are written as "-", so the grouping of the menu is compared along with its order.
    for (QAction* a : page.EditMenu()->Menu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All", "-", "Insert Variable"}));
    QMenu* variables = page.EditMenu()->Menu()->actions().last()->menu();
    ASSERT_NE(variables, nullptr);
    QStringList names;
    // Joins each caption with the number stored in its action: "Date1" is the variable Date with
    // the data 1.
    for (QAction* a : variables->actions())
        names << a->text() + QString::number(a->data().toInt());
    EXPECT_EQ(names, (QStringList{"Server0", "Date1", "RunPath2"}));

    // A variable replaces the selection at the caret.
    page.CommandsEdit()->setPlainText("COPY x TO y");
    // textCursor returns a copy, so the changes take effect only through setTextCursor. Positions
    // count from 0: in "COPY x TO y" the "y" lies between 10 and 11, and KeepAnchor selects it.
    QTextCursor cursor = page.CommandsEdit()->textCursor();
    cursor.setPosition(10);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    page.CommandsEdit()->setTextCursor(cursor);
    page.EditMenu()->UpdateActions();
    EXPECT_TRUE(page.EditMenu()->Action("Cut")->isEnabled());
    EXPECT_FALSE(page.EditMenu()->Action("Undo")->isEnabled()) << "a loaded text has nothing to undo";
    // Triggers Server, the first variable. The "$" is added on insertion and is not part of the
    // caption, and the selected "y" is replaced.
    variables->actions()[0]->trigger();
    EXPECT_EQ(page.CommandsEdit()->toPlainText(), "COPY x TO $Server");
    page.EditMenu()->UpdateActions();
    EXPECT_TRUE(page.EditMenu()->Action("Undo")->isEnabled());
    // With nothing selected, Cut, Copy and Delete must go off. The actions keep their old state
    // until UpdateActions is called, hence the call after each change.
    cursor = page.CommandsEdit()->textCursor();
    cursor.clearSelection();
    page.CommandsEdit()->setTextCursor(cursor);
    page.EditMenu()->UpdateActions();
    for (const char* caption : {"Cut", "Copy", "Delete"})
        EXPECT_FALSE(page.EditMenu()->Action(caption)->isEnabled()) << caption;
    EXPECT_TRUE(page.EditMenu()->Action("Paste")->isEnabled());

    // Emptying the editor must report the page as invalid at once, without a further call.
    page.CommandsEdit()->clear();
    EXPECT_FALSE(probe.last);
}

// Value is 0 while the page uses this computer's clock, and the moment itself otherwise. The date
// box is shown only in the second case.
TEST(TaskFrames, SetTimePageShowsAStoredMomentOrThisComputersClock)
{
    TfrmSetTime page;
    page.show();
    EXPECT_TRUE(page.CurrentTimeButton()->isChecked());
    EXPECT_FALSE(page.DateEdit()->isVisible());
    EXPECT_EQ(page.Value(), 0.0);

    // Whole minutes, so nothing is lost in the time box and the comparisons below can be exact.
    const QDateTime stored(QDate(2009, 5, 1), QTime(10, 30));
    page.SetValue(platform::toDelphiDateTime(stored));
    EXPECT_TRUE(page.SelectedTimeButton()->isChecked());
    EXPECT_TRUE(page.DateEdit()->isVisible());
    EXPECT_EQ(page.DateEdit()->date(), stored.date());
    EXPECT_EQ(page.TimeEdit()->time(), stored.time());
    // The moment is held as a fractional count of days, so it is compared as a floating-point
    // number.
    EXPECT_DOUBLE_EQ(page.Value(), platform::toDelphiDateTime(stored));

    page.SetValue(0);
    EXPECT_TRUE(page.CurrentTimeButton()->isChecked());
    EXPECT_FALSE(page.DateEdit()->isVisible());
    // Going back to the clock also resets the hidden date to today, so the stored date of 2009
    // does not reappear later.
    EXPECT_EQ(page.DateEdit()->date(), QDate::currentDate());
}

TEST(TaskFrames, ClearConnectionsPageValidityAddressesAndUserPicker)
{
    TfrmClearConn page;
    ValidityProbe probe(page);
    int reads = 0;
    // Replaces the read from a server and counts its calls. Two lines share an address, one has
    // none, and one name contains a hyphen, so the address cannot be found by splitting at the
    // first "-".
    page.ReadConnectionLines = [&reads] {
        ++reads;
        return QStringList{"  3: JEAN - 127.0.1.20", "  4: JEAN-PAUL - 127.0.1.21", "  5: NOT-LOGGED-IN - 127.0.1.20",
                           "  6: X - No address available"};
    };
    page.show();
    EXPECT_TRUE(probe.last) << "NOT LOGGED IN is always complete";
    EXPECT_FALSE(page.UserBox()->isEnabled());

    // Each row names a button, the box that belongs to it and a text. The last has no box, because
    // that mode needs no text to be complete.
    struct Case {
        QRadioButton* button;
        QComboBox* box;
        const char* text;
        bool valid;
    } cases[] = {{page.AddressButton(), page.AddressBox(), "", false},
                 {page.AddressButton(), page.AddressBox(), "127.0.1.*", true},
                 {page.UserButton(), page.UserBox(), "", false},
                 {page.UserButton(), page.UserBox(), "JEAN", true},
                 {page.NotLoggedInButton(), nullptr, "", true}};
    for (const Case& c : cases) {
        c.button->setChecked(true);
        if (c.box) {
            c.box->setEditText(c.text);
            EXPECT_TRUE(c.box->isEnabled());
        }
        // The reported validity and the direct question must agree, since the page offers both.
        EXPECT_EQ(probe.last, c.valid) << c.button->text().toStdString() << " " << c.text;
        EXPECT_EQ(page.IsValid(), c.valid);
    }

    // The addresses are read on the first drop-down only.
    page.AddressButton()->setChecked(true);
    page.AddressBox()->showPopup();
    page.AddressBox()->hidePopup();
    page.AddressBox()->showPopup();
    page.AddressBox()->hidePopup();
    EXPECT_EQ(reads, 1);
    QStringList items;
    for (int i = 0; i < page.AddressBox()->count(); ++i)
        items << page.AddressBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{"127.0.1.20", "127.0.1.21"}));

    // A chosen user replaces the text; a cancelled picker keeps it.
    page.UserButton()->setChecked(true);
    page.UserBox()->setEditText("OLD");
    page.PickUserName = [](QWidget*) { return QString(); };
    page.PickUser();
    EXPECT_EQ(page.UserBox()->currentText(), "OLD");
    // A picked name replaces the old text instead of being added to it.
    page.PickUserName = [](QWidget*) { return QStringLiteral("JDOE"); };
    page.PickUser();
    EXPECT_EQ(page.UserBox()->currentText(), "JDOE");

    // The task keeps the mode and the one text.
    TTaskClearConn task;
    page.SaveTo(task);
    // Only the text of the active mode is saved, so the address box adds no pattern here.
    EXPECT_EQ(task.Mode, TClearMode::ByUser);
    EXPECT_EQ(task.Patterns, QStringList{"JDOE"});
    // Changes mode and pattern together, so loading has to switch the button as well as fill the
    // matching box.
    task.Mode = TClearMode::ByAddress;
    task.Patterns = {"127.0.2.*"};
    page.LoadFrom(task);
    EXPECT_TRUE(page.AddressButton()->isChecked());
    EXPECT_EQ(page.AddressBox()->currentText(), "127.0.2.*");
    task.Mode = TClearMode::NotLoggedIn;
    page.LoadFrom(task);
    // The loaded task still carried "127.0.2.*", but this mode takes no pattern, so the page must
    // save none.
    TTaskClearConn saved;
    page.SaveTo(saved);
    EXPECT_EQ(saved.Mode, TClearMode::NotLoggedIn);
    EXPECT_TRUE(saved.Patterns.isEmpty());
}

} // namespace
