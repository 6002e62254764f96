#pragma once
// The task list's schedule seam on the console's scheduler: a task's job
// is the one FindTaskJob names; a renamed task's job keeps its server word.
#include "tasks/TaskDataSource.h"

#include <functional>

class TWinScheduler;

class TWinTaskSchedules : public ITaskSchedules {
public:
    explicit TWinTaskSchedules(TWinScheduler& scheduler) : scheduler_(scheduler) {}

    bool FindJob(const QString& taskName, QString& triggerText) override;
    void DeleteJob(const QString& taskName) override;
    void RenameJob(const QString& oldName, const QString& newName) override;

    // A scheduler failure while looking for a job (which then counts as
    // none).
    std::function<void(const QString& message)> OnError;

private:
    int Find(const QString& taskName);

    TWinScheduler& scheduler_;
};

// "/S <server word> <task>" with the server word of the old parameters
// (the word after "/S ", empty when the job had none).
QString RenamedJobParameters(const QString& oldParameters, const QString& newName);
// The job whose application is the executor and whose parameters, less
// their first two words and trimmed, are the task name; both compared
// exactly. -1 for none.
int FindQuickTaskJob(TWinScheduler& scheduler, const QString& taskName);
