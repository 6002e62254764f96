// "Enter task properties": the nine kinds through the wizard and back, the
// default name, the server choice, the final options and the navigation
// rules, offscreen; pictures of each page.
#include "tasks/TaskBase.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/EditCommandDlg.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"
#include "shell/NWConnRefBox.h"
#include "tasks/forms/AddServerDlg.h"
#include "tasks/forms/CopyFilesFrame.h"
#include "tasks/forms/NLMFrame.h"
#include "tasks/forms/TaskOptionsForm.h"
#include "tasks/forms/TextFileFrame.h"
#include "tasks/forms/UpdateSetsFrame.h"
#include "testsupport/ModalAnswer.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns a task into its stored form. Comparing two such arrays covers everything the stream holds,
// including fields a test does not name.
QByteArray Bytes(const TTaskObject& task)
{
    TTaskWriter writer;
    task.SaveToStream(writer);
    return writer.Data();
}

// Each test works on an empty task folder of its own. The kinds are registered first, because the
// tests create tasks by looking up their class by kind number.
class TaskWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(TaskWizard, EveryKindComesBackAsItWentIn)
{
    // This short-lived wizard only supplies the list of kinds. The loop below builds a new one
    // each time, so no state passes from one kind to the next.
    const QList<std::int32_t> kinds = TdlgEditCommand(store, nullptr).KindIds();
    EXPECT_EQ(kinds, (QList<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << "the nine kinds, in id order";
    for (std::int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        auto task = CreateTaskObject(FindTaskClass(kind));
        ASSERT_TRUE(task);
        task->SetName(QStringLiteral("Kind %1").arg(kind));
        task->Servers = {"FS1", "FS2"};
        task->ServerSelection = TServerSelection::TaskList;
        // Has to be false here, because the wizard clears this flag when storing. A task with the
        // flag set could not come back unchanged.
        task->ActiveServerOnly = false;
        task->ConfirmRun = true;
        task->CloseWindowAfterRun = true;
        task->ConfirmServerList = false;
        // A clear-connections task names whom it clears (the page keeps one).
        if (auto* clear = dynamic_cast<TTaskClearConn*>(task.get()))
            clear->Patterns = {"JDOE"};
        // Taken before the wizard sees the task, so the reference cannot be affected by what the
        // wizard does.
        const QByteArray before = Bytes(*task);
        TdlgEditCommand wizard(store, nullptr);
        wizard.PrepareEdit(*task);
        EXPECT_EQ(wizard.Kind(), kind);
        EXPECT_TRUE(wizard.KindButton(kind)->isChecked());
        auto back = CreateTaskObject(FindTaskClass(kind));
        // The id is copied by hand, so a difference in ids cannot be mistaken for something the
        // wizard lost. StoreTask then has to fill in the rest from the pages.
        back->SetId(task->Id());
        wizard.StoreTask(*back);
        EXPECT_EQ(Bytes(*back), before);
        EXPECT_EQ(back->Name(), task->Name());
    }
}

TEST_F(TaskWizard, DefaultNameServersAndFinalOptions)
{
    // Both names are taken in the store, so the wizard has to propose "Task 2" for a new task.
    for (const char* name : {"Task 0", "Task 1"}) {
        auto task = CreateTaskObject(FindTaskClass(0));
        task->SetName(name);
        store.SaveTask(*task);
    }
    const QString pictures = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(pictures);
    TdlgEditCommand wizard(store, nullptr);
    wizard.PrepareNew(42);
    wizard.show();
    EXPECT_EQ(wizard.Kind(), 0) << "a kind outside 0 to 8 is 0";
    EXPECT_EQ(wizard.NameEdit()->text(), "Task 2");
    EXPECT_EQ(wizard.windowTitle(), "Distributed command");
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    wizard.grab().save(pictures + "/wizard-1-name.png");
    wizard.NameEdit()->clear();
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "no name, no Next";
    wizard.NameEdit()->setText("Check modules");

    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
    EXPECT_EQ(wizard.windowTitle(), "Check modules (Console commands)");
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "the command page is empty";
    wizard.grab().save(pictures + "/wizard-2-options.png");
    // Looks for the editor by type within the current page, so the frame must already be the one
    // for console commands. Filling it is what turns Next on.
    auto commands = wizard.KindFrame()->findChild<QPlainTextEdit*>();
    ASSERT_NE(commands, nullptr);
    commands->setPlainText("MODULES");
    EXPECT_TRUE(wizard.NextButton()->isEnabled());

    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::ServersPage);
    EXPECT_TRUE(wizard.SelectedButton()->isChecked());
    // Adds the server to the list without ticking it. Two later checks build on that: the
    // selection counts as empty, and the name is still offered by the next wizard.
    wizard.AddServer("HAND1");
    wizard.grab().save(pictures + "/wizard-3-servers.png");
    wizard.Next();
    EXPECT_EQ(wizard.NextButton()->text(), "Finish");
    wizard.RunNowBox()->setChecked(false);
    // click() acts as a user would and does nothing on a disabled box. With Run now already off,
    // this leaves no option on, so Finish is disabled.
    wizard.SaveAsQuickTaskBox()->click();
    EXPECT_FALSE(wizard.SaveAsQuickTaskBox()->isChecked());
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "none of the three final options";
    // Ticking the schedule also ticks Save as quick task and locks it, since a scheduled task must
    // be stored. Finish therefore comes back after one click.
    wizard.ScheduleBox()->click();
    EXPECT_TRUE(wizard.SaveAsQuickTaskBox()->isChecked()) << "a schedule saves the task";
    EXPECT_FALSE(wizard.SaveAsQuickTaskBox()->isEnabled());
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    wizard.grab().save(pictures + "/wizard-4-finish.png");

    // Selected with nothing ticked: the servers are given at the start.
    auto task = wizard.MakeTask();
    // The server page was left on Selected, and HAND1 is listed but not ticked. The empty choice
    // becomes its own mode instead of a task without servers.
    EXPECT_EQ(task->ServerSelection, TServerSelection::GivenAtStart);
    EXPECT_TRUE(task->Servers.isEmpty());
    EXPECT_EQ(task->Name(), "Check modules");

    // All connected: mode 0, and no schedule on the last page.
    wizard.Back();
    wizard.ConnectedButton()->click();
    wizard.Next();
    // The schedule was ticked a moment ago, so the new server choice has to untick the box as well
    // as disable it.
    EXPECT_FALSE(wizard.ScheduleBox()->isEnabled());
    EXPECT_FALSE(wizard.ScheduleBox()->isChecked());
    EXPECT_EQ(wizard.MakeTask()->ServerSelection, TServerSelection::AllAttached);
    wizard.hide();

    // The server typed in by hand is offered by the next wizard.
    TdlgEditCommand next(store, nullptr);
    // No task with HAND1 was ever saved, so this wizard cannot have the name from the task store.
    // It must have been remembered when it was typed in.
    next.PrepareNew(0);
    next.ShowPage(TdlgEditCommand::ServersPage);
    EXPECT_FALSE(next.ServersView()->findItems("HAND1", Qt::MatchExactly).isEmpty());
}

TEST_F(TaskWizard, EditingStartsOnTheOptionsAndClearsTheActiveFlag)
{
    auto task = CreateTaskObject(FindTaskClass(4));
    task->SetName("Set clock");
    // Set on purpose, so that storing has something to clear; with the flag off the final check
    // would prove nothing.
    task->ActiveServerOnly = true;
    task->ServerSelection = TServerSelection::AllAttached;
    TdlgEditCommand wizard(store, nullptr);
    wizard.PrepareEdit(*task);
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
    EXPECT_FALSE(wizard.BackButton()->isVisible());
    // The wizard is never shown in this test, so the question is whether the button would be
    // visible if its window were.
    EXPECT_TRUE(wizard.SaveButton()->isVisibleTo(&wizard));
    EXPECT_TRUE(wizard.ConnectedButton()->isChecked());
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage) << "the name page is out of reach";
    // Stores back into the same object that was edited, so the flag set above is the one that has
    // to change.
    wizard.StoreTask(*task);
    EXPECT_FALSE(task->ActiveServerOnly);
}

} // namespace

namespace {

// The options page of each kind, as a new task's wizard shows it: Next
// follows the page's own completeness, and the page of every kind is the
// kind's own. Pictures of the nine pages.
TEST_F(TaskWizard, NextOnTheOptionsPageFollowsThePage)
{
    const QString pictures = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(pictures);
    // One row for each kind: the expected class of its page, whether that page is complete when
    // first opened, and a step that completes it. The step is empty for pages complete from the
    // start.
    struct Case {
        int kind;
        const char* pageClass;
        bool completeAtFirst;
        std::function<void(TTaskOptionsForm&)> complete;
    };
    const Case cases[] = {
        {0, "TfrmConsCommand", false,
         [](TTaskOptionsForm& f) { f.findChild<QPlainTextEdit*>()->setPlainText("MODULES\nECHO $Server"); }},
        {1, "TfrmNLM", false,
         [](TTaskOptionsForm& f) { static_cast<TfrmNLM&>(f).TakeSourceFile("$RunPath/ZELM.NLM"); }},
        {2, "TfrmCopyFiles", false,
         [](TTaskOptionsForm& f) {
             // Source and destination are what the page requires. The command to run beforehand is
             // extra, as the shorter case at the end of this test shows.
             auto& page = static_cast<TfrmCopyFiles&>(f);
             page.SourceEdit()->setText("/srv/setup");
             page.DestinationEdit()->setText("SYS:APPS\\SETUP");
             page.CommandsBeforeEdit()->setPlainText("UNLOAD APP");
         }},
        {3, "TfrmTextFile", false,
         [](TTaskOptionsForm& f) {
             auto& page = static_cast<TfrmTextFile&>(f);
             // Two of the rules have no search text and pass empty values for it and its options;
             // the one in between gives both. This covers rules with and without a search.
             page.AddRule(0, {}, {}, {"# changed by Kalmora"});
             page.AddRule(2, "LOAD OLD", "0,1,1", {"LOAD NEW"});
             page.AddRule(1, {}, {}, {"LOAD ZELM"});
         }},
        {4, "TfrmSetTime", true, [](TTaskOptionsForm&) {}},
        {5, "TfrmClearConn", true, [](TTaskOptionsForm&) {}},
        {6, "TfrmCleanupFiles", true, [](TTaskOptionsForm&) {}},
        {7, "TfrmPurgeFiles", true, [](TTaskOptionsForm&) {}},
        {8, "TfrmUpdateSets", false,
         [](TTaskOptionsForm& f) {
             static_cast<TfrmUpdateSets&>(f).SetLines({"Time Zone=CET", "Maximum Packet Receive Buffers=500"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TdlgEditCommand wizard(store, nullptr);
        wizard.PrepareNew(c.kind);
        wizard.show();
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
        TTaskOptionsForm* page = wizard.KindFrame();
        ASSERT_NE(page, nullptr);
        // The completing steps cast the page to the class named in their row, so the two must be
        // kept in agreement when a page is replaced.
        EXPECT_STREQ(page->metaObject()->className(), c.pageClass);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(wizard.HintLabel()->text(), page->Caption());
        // Checked before the page is touched, so it shows the state of a new task. The same button
        // is checked again once the page has been completed.
        EXPECT_EQ(wizard.NextButton()->isEnabled(), c.completeAtFirst);
        c.complete(*page);
        EXPECT_TRUE(wizard.NextButton()->isEnabled());
        wizard.grab().save(pictures + QStringLiteral("/page-%1-%2.png").arg(c.kind).arg(c.pageClass));
        wizard.Next();
        EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::ServersPage);
        // The page keeps what was entered when the wizard comes back.
        wizard.Back();
        // Next being enabled after coming back stands for the kept input: an emptied page of a
        // kind that needs input would turn it off.
        EXPECT_TRUE(wizard.NextButton()->isEnabled());
        wizard.hide();
    }

    // Emptied again, the page takes Next back at once.
    TdlgEditCommand wizard(store, nullptr);
    wizard.PrepareNew(2);
    wizard.show();
    wizard.Next();
    auto* software = static_cast<TfrmCopyFiles*>(wizard.KindFrame());
    // Just the two folders are set this time, which is enough for Next. Clearing one of them must
    // then disable it without any other step.
    software->SourceEdit()->setText("/srv/setup");
    software->DestinationEdit()->setText("SYS:APPS");
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    software->DestinationEdit()->clear();
    EXPECT_FALSE(wizard.NextButton()->isEnabled());
}

// Tasks with every field of their page set come back from the wizard as
// they went in, byte for byte.
TEST_F(TaskWizard, FilledTasksOfThePagesComeBackAsTheyWentIn)
{
    // Separates the parts of a rule's first string, as used in the rules further down.
    const QChar sep(1);
    TTaskNLM nlm;
    nlm.SourcePath = "$RunPath/ZELM.NLM";
    nlm.DestinationFolder = "SYS:SYSTEM\\NLMS";
    nlm.ReloadWhenLoaded = true;
    nlm.AddToAutoexec = true;
    TTaskSoftware software;
    software.Direction = 1;
    software.SourceFolder = "SYS:APPS";
    software.DestinationFolder = "/srv/back/$Server";
    software.CommandsBefore = {"UNLOAD APP"};
    software.CommandsAfter = {"LOAD APP"};
    software.FileMasks = "*.exe";
    software.IncludeSubdirectories = false;
    software.ConvertNames = true;
    software.ShellOverSsh = true;
    TTaskUpdateText text;
    text.FilePath = "SYS:SYSTEM\\STARTUP.NCF";
    // Each rule pairs a string with its lines. The string holds the rule's number, the search text
    // and the options, with a separator between them. "0" followed by two separators therefore has
    // an empty search text and empty options, while the "3" rule has both but no lines.
    text.Rules = {{QString("0") + sep + sep, {"# head"}},
                  {QString("3") + sep + "SET X" + sep + "0,1,1", {}},
                  {QString("4") + sep + "LOAD A" + sep + "2,0,0", {"LOAD B", "LOAD C"}},
                  {QString("1") + sep + sep, {"# tail"}}};
    TTaskUpdateSets sets;
    sets.Commands = {"Time Zone=CET", "Maximum Packet Receive Buffers=510"};
    sets.ServerVersion = 650;
    // Pointers to the objects above, which stay on the stack. Nothing is owned or deleted through
    // this array.
    TTaskObject* const tasks[] = {&nlm, &software, &text, &sets};
    for (TTaskObject* task : tasks) {
        SCOPED_TRACE(task->TaskTypeId());
        task->SetName("Filled");
        task->ActiveServerOnly = false; // the wizard always clears it
        task->ServerSelection = TServerSelection::TaskList;
        task->Servers = {"FS1"};
        const QByteArray before = Bytes(*task);
        TdlgEditCommand wizard(store, nullptr);
        wizard.PrepareEdit(*task);
        // The empty counterpart is created through the registry from the type number, so it has
        // the same class as the source, and a page value that is not stored shows up as a
        // difference in the bytes.
        auto back = CreateTaskObject(FindTaskClass(task->TaskTypeId()));
        back->SetId(task->Id());
        wizard.StoreTask(*back);
        EXPECT_EQ(Bytes(*back), before);
    }
}

} // namespace

namespace {

// "Add server..." asks the "Add server" dialog; its name is appended
// unticked, a cancelled dialog adds nothing.
TEST_F(TaskWizard, AddServerButtonAppendsTheNameOfTheDialog)
{
    TdlgEditCommand wizard(store, nullptr);
    wizard.PrepareNew(0);
    wizard.ShowPage(TdlgEditCommand::ServersPage);
    // Found by its object name, so renaming the button in the wizard must be matched here.
    auto* add = wizard.findChild<QToolButton*>("btnAdd");
    ASSERT_NE(add, nullptr);
    const int before = wizard.ServersView()->count();
    // Cancels first and accepts second, with one count at the end. Exactly one more entry shows
    // that the cancelled dialog added nothing.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // Has to exist before the click, because the click does not return until the modal dialog
        // is closed. A new answer is made for each pass.
        ModalAnswer answer([accept](QWidget* modal) {
            auto* dialog = qobject_cast<TAddServerDlg*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            // The name is typed in on both passes, so the cancelled dialog also holds a name that
            // could be added by mistake.
            dialog->ServerBox()->setEditText("HAND2");
            accept ? dialog->accept() : dialog->reject();
        });
        add->click();
    }
    ASSERT_EQ(wizard.ServersView()->count(), before + 1);
    // Positions count from 0, so the old count is the position of the appended entry: with 3
    // servers before, the new one is item 3.
    QListWidgetItem* added = wizard.ServersView()->item(before);
    EXPECT_EQ(added->text(), "HAND2");
    EXPECT_EQ(added->checkState(), Qt::Unchecked);
}

} // namespace
