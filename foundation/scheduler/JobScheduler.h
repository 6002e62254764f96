#pragma once
// The scheduler of the suite: named jobs, each one job file in the
// scheduler's folder (<dataFolder>/Scheduler). Two backends share the
// files: the systemd backend also keeps a user timer per job, so the user
// manager runs it; the folder backend keeps the files only and runs what
// is due when RunDueJobs is called (klmon calls it every minute).
#include "foundation/scheduler/SchedulerJob.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace scheduler {

// Where idle runs learn how long the user has been idle: the time the
// idle state began, nullopt while the user is not idle (or the source
// cannot tell).
using TIdleSource = std::function<std::optional<QDateTime>()>;
// logind's IdleHint and IdleSinceHint of the caller's session.
std::optional<QDateTime> LogindIdleSince();

// Starts a job's program: application, arguments, working folder.
using TJobLauncher = std::function<void(const QString&, const QStringList&, const QString&)>;

class IJobScheduler {
public:
    virtual ~IJobScheduler() = default;

    // "systemd" or "folder".
    virtual QString BackendName() const = 0;
    // The folder of the job files.
    virtual QString JobFolder() const = 0;
    // The job names (with ".job"), sorted.
    virtual QStringList JobNames() = 0;
    // nullopt when there is no such job or its file does not read.
    virtual std::optional<TSchedulerJob> ReadJob(const QString& name) = 0;
    // Writes the job file (and its timer); throws ESchedulerError.
    virtual void SaveJob(const TSchedulerJob& job) = 0;
    // False when there was no such job.
    virtual bool DeleteJob(const QString& name) = 0;

    // Starts the jobs due at now: the folder backend every calendar run
    // since the last one (a job that missed several runs runs once), its
    // "At system start" and "At logon" jobs on the first call of the
    // process; both backends the "When idle" jobs once per idle period
    // that has lasted their idle minutes. Returns the names started.
    virtual QStringList RunDueJobs(const QDateTime& now) = 0;
    virtual void SetIdleSource(TIdleSource source) = 0;
    virtual void SetLauncher(TJobLauncher launcher) = 0;
};

// <dataFolder>/Scheduler.
QString SchedulerFolder();

// The systemd backend when `systemctl --user` answers, else the folder
// backend. Throws ESchedulerError when neither can work (the folder
// cannot be made), with the reason.
std::unique_ptr<IJobScheduler> CreateJobScheduler();
// The folder backend on folder (tests) or on SchedulerFolder().
std::unique_ptr<IJobScheduler> CreateFolderScheduler(const QString& folder = {});
// The systemd backend with its job files in jobFolder and its units in
// unitFolder ($XDG_CONFIG_HOME/systemd/user by default); systemctl: the
// program run as "systemctl --user ..." (a stand-in in tests).
std::unique_ptr<IJobScheduler> CreateSystemdScheduler(const QString& jobFolder = {}, const QString& unitFolder = {},
                                                      const QString& systemctl = QStringLiteral("systemctl"));

} // namespace scheduler
