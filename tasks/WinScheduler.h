#pragma once
// The console's view of the scheduler: jobs by index into a list that
// changes only on Refresh (and at the end of NewJob), as the task list and
// the schedule dialog use them, plus finding the job of a task.
#include "foundation/scheduler/JobScheduler.h"

#include <QString>
#include <QStringList>

#include <memory>

class TWinScheduler {
public:
    // On the backend CreateJobScheduler() picks; throws
    // scheduler::ESchedulerError when there is none.
    TWinScheduler();
    explicit TWinScheduler(std::shared_ptr<scheduler::IJobScheduler> backend);

    scheduler::IJobScheduler& Backend() { return *backend_; }

    void Refresh();
    // Job names with ".job", as of the last refresh.
    const QStringList& Jobs() const { return jobs_; }
    int Count() const { return static_cast<int>(jobs_.size()); }

    // A job for the application named after its file and the first free
    // number ("kltsk 1.job"), empty parameters, the application's folder,
    // a trigger of type Once tomorrow at this hour and minute. The index
    // of the new job, -1 when it cannot be made.
    int NewJob(const QString& application);
    // NewJob, then the parameters "/S <server> <task name>".
    int NewTaskJob(const QString& application, const QString& server, const QString& taskName);
    void DeleteJob(int index);

    // Empty (0, the record untouched) when the job cannot be read.
    QString GetApplication(int index);
    QString GetParameters(int index);
    QString GetAccount(int index);
    QString GetTriggerText(int index);
    int GetIdleMinutes(int index);
    void GetTrigger(int index, scheduler::TTaskTrigger& trigger);

    // Nothing happens when the job cannot be read. A user timer runs as
    // its user, so SetAccount takes only the current user's account
    // (CurrentUserAccount()); any other leaves the job's account as it was.
    void SetParameters(int index, const QString& parameters);
    void SetAccount(int index, const QString& account);
    // The idle wait and a deadline of twice that.
    void SetIdleWait(int index, int minutes);
    void SetTrigger(int index, const scheduler::TTaskTrigger& trigger);

private:
    std::optional<scheduler::TSchedulerJob> Job(int index);
    void Save(const scheduler::TSchedulerJob& job);

    std::shared_ptr<scheduler::IJobScheduler> backend_;
    QStringList jobs_;
};

// The task executor the jobs of tasks run: kltsk in the program folder.
QString TaskExecutorPath();

// The job of the task: the first job (after a refresh) whose application
// is application (ignoring case) and whose parameters, less their first
// two words, equal the task name (trimmed, ignoring case). -1 for none, for
// no scheduler, or on a failure, whose message goes to *error.
int FindTaskJob(TWinScheduler* scheduler, const QString& taskName, QString* error = nullptr,
                const QString& application = TaskExecutorPath());

// 0 when a scheduler backend works; otherwise an error number with the
// reason in *reason.
int StartTaskSchedulerService(QString* reason = nullptr);

// The account a job of this user runs as: "<host>\<user>".
QString CurrentUserAccount();
// The host name; "LOCAL COMPUTER" when it cannot be read.
QString GetComputerDisplayName();
