/*
 * Joins the task wizard, the schedule dialog and the scheduler to the quick task list and to the
 * making of a single quick task. The wizard helpers run a TdlgEditCommand and copy its check boxes
 * into the caller's choices; the list reaches them through the hooks of MakeTaskListHooks, while
 * CreateQuickTask calls the new-task helper directly. Scheduling finds or makes a job first and
 * then opens the dialog on its index. A scheduler that cannot be opened is passed on as null, and
 * the windows then work without scheduling.
 */
#include "tasks/forms/QuickTaskWindows.h"

#include "platform/Paths.h"
#include "tasks/NWLoginSecrets.h"
#include "tasks/ShortCut.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskSchedules.h"
#include "tasks/WinScheduler.h"
#include "tasks/forms/EditCommandDlg.h"
#include "tasks/forms/TaskTimeDialog.h"

#include <QCheckBox>
#include <QMessageBox>

#include <exception>
#include <memory>

namespace {

// The choices are filled in even when NewTask gives back null, so a caller tests the returned task
// before using them.
std::unique_ptr<TTaskObject> RunNewTaskWizard(int kind, TQuickTaskChoices& choices, QWidget* parent, IKLShell* shell)
{
    TdlgEditCommand wizard(TaskStore(), shell, parent);
    std::unique_ptr<TTaskObject> task = wizard.NewTask(kind);
    // The boxes belong to the wizard, which is destroyed on return, so their states are copied out
    // here.
    choices.SaveAsQuickTask = wizard.SaveAsQuickTaskBox()->isChecked();
    choices.Schedule = wizard.ScheduleBox()->isChecked();
    choices.RunNow = wizard.RunNowBox()->isChecked();
    return task;
}

bool RunEditWizard(TTaskObject& task, TQuickTaskChoices& choices, bool offerSchedule, QPointer<QDialog>& editor,
                   QWidget* parent, IKLShell* shell)
{
    TdlgEditCommand wizard(TaskStore(), shell, parent);
    // Set before Edit runs, so that the caller can reach the open dialog. The wizard lives in this
    // stack frame, and the QPointer turns null by itself when it is destroyed.
    editor = &wizard;
    wizard.SaveAsQuickTaskBox()->setVisible(false);
    wizard.SaveAsQuickTaskBox()->setChecked(false);
    wizard.ScheduleBox()->setVisible(offerSchedule);
    const bool ok = wizard.Edit(task);
    choices.SaveAsQuickTask = false;
    // A hidden box can still be checked, so the choice also depends on offerSchedule: checked but
    // not offered gives false.
    choices.Schedule = offerSchedule && wizard.ScheduleBox()->isChecked();
    choices.RunNow = wizard.RunNowBox()->isChecked();
    return ok;
}

// The scheduler when one works; null otherwise.
std::unique_ptr<TWinScheduler> OpenScheduler()
{
    // A service that does not start and a constructor that throws both end as null, so callers
    // have one case to test.
    if (StartTaskSchedulerService() != 0)
        return nullptr;
    try {
        return std::make_unique<TWinScheduler>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Runs the dialog on a job that is already in the scheduler. On Cancel a job made just for this
// dialog is deleted again, while one that was there before stays; isNew tells the two apart.
bool RunScheduleDialog(TWinScheduler& scheduler, int index, bool isNew, const QString& taskId, QWidget* parent,
                       IKLShell* shell)
{
    TdlgTaskTimeDialog dialog(shell, parent);
    dialog.Scheduler = &scheduler;
    dialog.TaskId = taskId;
    const bool ok = dialog.Execute(index);
    if (!ok && isNew)
        scheduler.DeleteJob(index);
    return ok;
}

} // namespace

// Unlike ScheduleQuickTask, this lets failures reach the caller as exceptions. A job that is found
// is reused rather than a second one made for the same task.
bool ScheduleTaskJob(TWinScheduler& scheduler, const QString& taskName, const QString& server, const QString& taskId,
                     QWidget* parent, IKLShell* shell)
{
    int index = FindTaskJob(&scheduler, taskName);
    const bool isNew = index < 0;
    if (isNew)
        index = scheduler.NewTaskJob(TaskExecutorPath(), server, taskName);
    // Still negative here means that NewTaskJob gave no job either; such an index must not reach
    // the dialog or DeleteJob.
    if (index < 0)
        throw std::runtime_error("The scheduler cannot make a job for the task");
    return RunScheduleDialog(scheduler, index, isNew, taskId, parent, shell);
}

void ScheduleQuickTask(const QString& taskName, QWidget* parent, IKLShell* shell)
{
    std::unique_ptr<TWinScheduler> scheduler = OpenScheduler();
    if (!scheduler)
        return;
    try {
        // Quick tasks have a lookup of their own, and a new job gets the primary server, where
        // ScheduleTaskJob takes the server from its caller.
        int index = FindQuickTaskJob(*scheduler, taskName);
        const bool isNew = index < 0;
        if (isNew)
            index = scheduler->NewTaskJob(TaskExecutorPath(), GetPrimaryServerName(), taskName);
        if (index < 0)
            return;
        RunScheduleDialog(*scheduler, index, isNew, TaskStore().LoadTask(taskName)->Id(), parent, shell);
    } catch (const std::exception&) {
        // Scheduling a quick task is an extra; the task itself is saved.
    }
}

// The lambdas keep the shell pointer by value, so a shell that is not null must outlive the hooks.
// ScheduleTask is left unset; ShowQuickTasks adds it when there is a scheduler.
TTaskListHooks MakeTaskListHooks(IKLShell* shell)
{
    TTaskListHooks hooks;
    hooks.NewTask = [shell](int kind, TQuickTaskChoices& choices, QWidget* parent) {
        return RunNewTaskWizard(kind, choices, parent, shell);
    };
    hooks.EditTask = [shell](TTaskObject& task, TQuickTaskChoices& choices, bool offerSchedule,
                             QPointer<QDialog>& editor, QWidget* parent) {
        return RunEditWizard(task, choices, offerSchedule, editor, parent, shell);
    };
    hooks.PrimaryServer = [] { return GetPrimaryServerName(); };
    hooks.CreateShortcut = [](const QString& taskName, const QStringList& arguments) {
        TShortCut shortcut;
        shortcut.SetPlace(plDesktop);
        // The properties are filled in between the two SetActive calls, so the shortcut is
        // switched on once they are set.
        shortcut.SetActive(false);
        shortcut.SetPath(TaskExecutorPath());
        shortcut.SetDescription(taskName);
        shortcut.SetArguments(arguments);
        shortcut.SetIconPath(TaskExecutorPath());
        shortcut.SetIconIndex(0);
        shortcut.SetWorkingDirectory(platform::paths::programFolder());
        shortcut.SetActive(true);
    };
    return hooks;
}

// The declaration order matters: the schedules refer to the scheduler and the form to the
// schedules. Locals are destroyed in reverse, so a user goes before what it uses.
void ShowQuickTasks(QWidget* parent, IKLShell* shell)
{
    std::unique_ptr<TWinScheduler> scheduler = OpenScheduler();
    std::unique_ptr<TWinTaskSchedules> schedules;
    TTaskListHooks hooks = MakeTaskListHooks(shell);
    if (scheduler) {
        schedules = std::make_unique<TWinTaskSchedules>(*scheduler);
        // The unique_ptr stays the owner, and the hook gets a plain pointer that is valid until
        // this function returns.
        TWinScheduler* jobs = scheduler.get();
        hooks.ScheduleTask = [jobs, shell](const QString& taskName, const QString& server, const QString& taskId,
                                           QWidget* owner) {
            return ScheduleTaskJob(*jobs, taskName, server, taskId, owner, shell);
        };
    }
    TTaskListForm form(TaskStore(), schedules.get(), hooks, parent);
    // Set after the form exists, since the message box takes its parent and title from it.
    if (schedules)
        schedules->OnError = [&form](const QString& message) {
            QMessageBox::critical(&form, form.windowTitle(), message);
        };
    form.Source().DeleteLogin = [](const QString& taskId) {
        TNWLoginSecrets login;
        login.SetTaskId(taskId);
        login.Delete();
    };
    form.ShowQuickTasks();
}

// A null task ends the call before anything is stored. Otherwise StoreQuickTask gets the choices
// together with the hooks that schedule the task and report it to onAdded; a standard exception
// from it is shown in a message box and goes no further.
void CreateQuickTask(int kind, const std::function<void(TTaskObject& task)>& onAdded, QWidget* parent,
                     IKLShell* shell)
{
    TQuickTaskChoices choices;
    std::unique_ptr<TTaskObject> task = RunNewTaskWizard(kind, choices, parent, shell);
    if (!task)
        return;
    TQuickTaskHooks hooks;
    hooks.Schedule = [parent, shell](const QString& name) { ScheduleQuickTask(name, parent, shell); };
    hooks.OnAdded = onAdded;
    try {
        StoreQuickTask(*task, choices, TaskStore(), WorkStore(), hooks);
    } catch (const std::exception& error) {
        QMessageBox::critical(parent, QObject::tr("Enter task properties"), QString::fromUtf8(error.what()));
    }
}
