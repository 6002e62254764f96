// The "Quick Tasks" window, the "Execute task" picker and the "Task logs"
// viewer, offscreen over real TASKS folders.
#include "platform/Registry.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskDataSource.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSchedules.h"
#include "tasks/WinScheduler.h"
#include "tasks/forms/TaskListForm.h"
#include "tasks/forms/TaskPickers.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>


namespace {

// The folder is created first, because saving an image does not do it. The picture's name is added
// to the failure message, as several tests save one.
void SavePicture(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + name)) << name.toStdString();
}

// Each test gets its own task folder and its own folder-based scheduler inside one temporary
// directory. The members are declared in order of dependence: the directory first, then the store
// and scheduler built from its path, and last the schedules built on the scheduler.
class QuickTasksWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    // Writes a task with one console command straight to the store, without a form. A form created
    // afterwards finds it when it reads the folder.
    void Save(const QString& name, const QStringList& servers = {})
    {
        TTaskCommand task;
        task.SetName(name);
        task.Servers = servers;
        task.Commands = {"MODULES"};
        store.SaveTask(task);
    }
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
    // Jobs are kept in a folder of the temporary directory, so the test does not touch the
    // scheduler of the machine it runs on.
    TWinScheduler scheduler{
        std::shared_ptr<scheduler::IJobScheduler>(scheduler::CreateFolderScheduler(dir.filePath("Scheduler")))};
    TWinTaskSchedules jobs{scheduler};
};

TEST_F(QuickTasksWindow, ActionsFollowTheSelectionTheScheduleAndThePrimaryServer)
{
    QString primary;
    QStringList shortcut;
    TTaskListHooks hooks;
    // Reads the variable by reference at each call, so the test can change the primary server
    // later without building a new form.
    hooks.PrimaryServer = [&] { return primary; };
    hooks.CreateShortcut = [&](const QString&, const QStringList& arguments) { shortcut = arguments; };
    {
        // With no task stored nothing can be selected, so every one of these actions has to be
        // off. The block ends this form's life before any task is saved.
        TTaskListForm empty(store, &jobs, hooks);
        empty.ShowMessages = false;
        empty.show();
        for (const char* name : {"DelTask", "aRun", "acnShortcut", "acnSchedule", "acnDelSchedule"})
            EXPECT_FALSE(empty.Action(name)->isEnabled()) << name;
    }
    Save("Backup volumes", {"FS1", "FS2"});
    Save("Check modules");
    // Only this task gets a job, and it gets it before the form is created. The other task then
    // serves as the counter-example for "acnDelSchedule".
    ASSERT_GE(scheduler.NewTaskJob(TaskExecutorPath(), "FS1", "Backup volumes"), 0);
    TTaskListForm form(store, &jobs, hooks);
    form.ShowMessages = false;
    EXPECT_EQ(form.windowTitle(), "Quick Tasks");
    form.show();
    ASSERT_EQ(form.Source().Count(), 2);
    // Rows are looked up by name, so the test does not depend on how the list is sorted.
    form.SelectRow(form.Source().FindByName("Backup volumes"));
    EXPECT_TRUE(form.Action("acnDelSchedule")->isEnabled());
    EXPECT_FALSE(form.Action("aRun")->isEnabled()) << "no primary connection";
    form.CreateShortcut();
    // The arguments are a server and the task name. The server is empty here, while the primary
    // server is empty too.
    EXPECT_EQ(shortcut, (QStringList{"", "Backup volumes"}));
    EXPECT_EQ(form.LastMessage(), "Shortcut created on the desktop");
    SavePicture(form, "quick-tasks.png");

    // Changing the variable does not notify the form. The selection that follows is what makes it
    // work out its actions again.
    primary = "FS1";
    form.SelectRow(form.Source().FindByName("Check modules"));
    EXPECT_TRUE(form.Action("aRun")->isEnabled());
    EXPECT_FALSE(form.Action("acnDelSchedule")->isEnabled());

    // Without a scheduler Schedule says why and does nothing.
    TTaskListForm bare(store, nullptr, hooks);
    // Messages are kept off the screen, because a message box would wait for an answer nobody
    // gives; the text is read through LastMessage instead.
    bare.ShowMessages = false;
    bare.show();
    bare.SelectRow(0);
    bare.Schedule();
    EXPECT_TRUE(bare.LastMessage().startsWith("No scheduler is available")) << bare.LastMessage().toStdString();

    // Delete asks first; No keeps the task.
    form.SelectRow(form.Source().FindByName("Check modules"));
    // Declines only when the question names the task, so a question without the name would let the
    // deletion through and fail the next check.
    form.Confirm = [](const QString& question) { return !question.contains("Check modules"); };
    form.DeleteTask();
    EXPECT_GE(form.Source().FindByName("Check modules"), 0);
    // Agrees only to this exact wording. If the text changes, the task is kept and the checks
    // below fail.
    form.Confirm = [](const QString& question) { return question == "Check modules\nDo you want to delete task?"; };
    form.DeleteTask();
    EXPECT_EQ(form.Source().FindByName("Check modules"), -1);
    // The task must be gone from disk as well as from the list.
    EXPECT_FALSE(QFileInfo::exists(TTaskBase::MakeTaskFileName(store.Folder(), "Check modules")));
}

TEST_F(QuickTasksWindow, NewTaskOffersTheKindsInIdOrderAndHandsTheChosenKindToTheWizard)
{
    QList<int> asked;
    TTaskListHooks hooks;
    // Notes which kind was asked for and returns no task, so every menu entry can be triggered
    // without storing anything.
    hooks.NewTask = [&](int kind, TQuickTaskChoices&, QWidget*) -> std::unique_ptr<TTaskObject> {
        asked << kind;
        return nullptr; // the wizard cancelled
    };
    TTaskListForm form(store, &jobs, hooks);
    form.ShowMessages = false;
    form.show();
    // The button is found by its object name, so renaming the widget breaks this test even if
    // nothing visible changes.
    auto* button = form.findChild<QToolButton*>(QStringLiteral("btnAddTask"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "New Task");
    ASSERT_NE(button->menu(), nullptr);
    const QList<QAction*> items = button->menu()->actions();

    struct Item {
        int typeId;
        const char* caption;
    };
    const Item expected[] = {
        {0, "Execute Console Commands"}, {1, "Copy/Load NLM module"}, {2, "Copy Files/Software"},
        {3, "Update Text File"},         {4, "Set Server Time"},      {5, "Clear Connection"},
        {6, "Cleanup Files"},            {7, "Purge Files"},          {8, "Change Server Set Parameters"},
    };
    // The files-analyze report is a kind too, but not one this list makes.
    ASSERT_EQ(items.size(), std::size(expected));
    // The same index is used for both lists, which is why their sizes had to be asserted equal
    // before the loop.
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        EXPECT_EQ(items[i]->text(), expected[i].caption);
        // The caption is checked in two places, the menu item and the registered kind, so the two
        // cannot drift apart.
        const std::optional<TTaskKind> kind = FindTaskKind(expected[i].typeId);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->NewTaskCaption, expected[i].caption) << "the kind's own row";
        items[i]->trigger();
        // constLast needs a non-empty list, so a menu entry that never reached the hook stops the
        // test here.
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.constLast(), expected[i].typeId);
    }
    // "Create Task" with no kind chosen from the list makes the first.
    asked.clear();
    // The list was cleared first, so the comparison below sees this one trigger and nothing from
    // the loop.
    form.Action(QStringLiteral("AddTask"))->trigger();
    EXPECT_EQ(asked, QList<int>{0});
    EXPECT_EQ(form.Source().Count(), 0) << "a cancelled wizard stores nothing";
}

TEST_F(QuickTasksWindow, AnEditorClosesUnsavedWhenItsTaskChangesOutside)
{
    Save("Edited");
    bool editorRan = false;
    TTaskListHooks hooks;
    hooks.PrimaryServer = [] { return QString(); };
    // Plays the editor. It hands its dialog back through the QPointer, which is how the form gets
    // hold of a window it did not create and can close it. The QPointer turns null when the dialog
    // is destroyed, so OpenEditor has to be null afterwards.
    hooks.EditTask = [&](TTaskObject& task, TQuickTaskChoices&, bool offerSchedule, QPointer<QDialog>& editor,
                         QWidget* parent) {
        EXPECT_TRUE(offerSchedule);
        QDialog dialog(parent);
        editor = &dialog;
        // Changed in memory before the dialog runs. This is the value that must not reach the
        // disk.
        task.Servers = {"CHANGED_BY_EDITOR"};
        // Another program rewrites the task while the editor is open.
        QTimer::singleShot(50, [this] {
            // A second store object on the same folder plays the other program. The timer fires
            // inside the dialog's own event loop, so the rewrite happens while the editor is open.
            TTaskBase other(store.Folder());
            auto outside = other.LoadTask("Edited");
            outside->Servers = {"OUTSIDE"};
            other.SaveTask(*outside);
        });
        // If the form never reacts, this accepts the dialog instead of letting the test hang. The
        // edit would then count as confirmed, and the check on the saved servers would tell. The
        // dialog is the timer's context, so nothing fires once it is gone.
        QTimer::singleShot(5000, &dialog, &QDialog::accept); // only if the list never closes it
        editorRan = true;
        return dialog.exec() == QDialog::Accepted;
    };
    TTaskListForm form(store, &jobs, hooks);
    form.ShowMessages = false;
    form.show();
    form.SelectRow(0);
    form.EditTask();
    EXPECT_TRUE(editorRan);
    EXPECT_EQ(form.OpenEditor(), nullptr);
    EXPECT_EQ(store.LoadTask("Edited")->Servers, QStringList{"OUTSIDE"}) << "the editor's change was not saved";
    // The list must show the outside change as well, so its row has to be read again and not just
    // kept.
    EXPECT_EQ(form.Source().Row(0).Servers, "OUTSIDE");
}

TEST(TaskPickers, ExecuteTaskListsTheStoreAndTaskLogsReadAndClear)
{
    RegisterTaskKinds();
    QTemporaryDir dir;
    TTaskBase store(dir.filePath("TASKS"));
    QDir().mkpath(store.Folder());
    for (const char* name : {"Nightly", "Weekly"}) {
        TTaskCommand task;
        task.SetName(name);
        store.SaveTask(task);
    }
    TMoreTasksDlg picker(store);
    picker.show();
    EXPECT_EQ(picker.TaskList()->count(), 2);
    EXPECT_TRUE(picker.SelectedTask().isEmpty()) << "nothing is preselected";
    // Position 1 is "Weekly", so the picker is expected to list the tasks in name order.
    picker.TaskList()->item(1)->setSelected(true);
    EXPECT_EQ(picker.SelectedTask(), "Weekly");

    // The file is closed when the lambda returns, so its text is on disk before the log viewer
    // opens. A failed ASSERT leaves only the lambda, not the test.
    auto write = [&](const QString& file, const QByteArray& text) {
        QFile f(store.Folder() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Nightly.tlg", "17.12.2026 02:00:01 - Connecting to FS1\r\n17.12.2026 02:00:03 - Done\r\n");
    write("Nightly1.tlg", "17.12.2026 02:00:05 - Failed to login to NDS.\r\n");
    write("Weekly.tlg", "16.12.2026 03:00:00 - Done\r\n");
    // A log with no name before its extension. It must neither be listed below nor be removed by
    // clearing.
    write(".tlg", "no task");
    TdlgTasksLogs logs(store.Folder());
    logs.show();
    QStringList names;
    for (int i = 0; i < logs.Logs()->topLevelItemCount(); ++i)
        names << logs.Logs()->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"Nightly", "Nightly1", "Weekly"}));
    EXPECT_FALSE(logs.ClearButton()->isEnabled());
    logs.Logs()->setCurrentItem(logs.Logs()->topLevelItem(0));
    EXPECT_TRUE(logs.ClearButton()->isEnabled());
    EXPECT_TRUE(logs.LogText()->toPlainText().contains("Connecting to FS1"));
    SavePicture(logs, "task-logs.png");

    // Row 0 is already selected as the current row, so this adds a second one. ClearLogs then has
    // to remove both files, not just the log on display.
    logs.Logs()->topLevelItem(1)->setSelected(true);
    logs.ClearLogs();
    EXPECT_FALSE(QFileInfo::exists(store.Folder() + "/Nightly.tlg"));
    EXPECT_FALSE(QFileInfo::exists(store.Folder() + "/Nightly1.tlg"));
    EXPECT_TRUE(QFileInfo::exists(store.Folder() + "/Weekly.tlg"));
    EXPECT_TRUE(QFileInfo::exists(store.Folder() + "/.tlg"));
    ASSERT_EQ(logs.Logs()->topLevelItemCount(), 1);
    logs.hide();
    // The viewer's state key is expected in the registry once the window has been hidden, so
    // hiding it is part of what is tested.
    EXPECT_TRUE(platform::RegistryKey::exists(platform::RegRoot::CurrentUser, TdlgTasksLogs::StateKey()));
}

} // namespace
