#pragma once
// The task windows as the advanced menu opens them, on the user's TASKS
// and WORK stores, the console's scheduler, the stored task logins and
// desktop entries. shell: whose pictures and options the windows'
// directory pickers take (may be null).
#include "tasks/forms/TaskListForm.h"

class IKLShell;
class QWidget;
class TWinScheduler;
class TTaskObject;

// The hooks of the list on the wizard and the desktop-entry writer.
TTaskListHooks MakeTaskListHooks(IKLShell* shell);

// "Quick Tasks", modal.
void ShowQuickTasks(QWidget* parent, IKLShell* shell);
// The wizard on a new task of the kind, then StoreQuickTask.
void CreateQuickTask(int kind, const std::function<void(TTaskObject& task)>& onAdded, QWidget* parent,
                     IKLShell* shell);
// The schedule dialog on the task's job, made when it has none (and
// deleted again when the dialog is cancelled). Nothing without a
// scheduler; failures are swallowed.
void ScheduleQuickTask(const QString& taskName, QWidget* parent, IKLShell* shell);
// The schedule dialog for the list: a job found by FindTaskJob, or a new
// one; true on OK.
bool ScheduleTaskJob(TWinScheduler& scheduler, const QString& taskName, const QString& server, const QString& taskId,
                     QWidget* parent, IKLShell* shell);
