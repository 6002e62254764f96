#pragma once
// The job files of the scheduler's folder, and the runs of the folder
// backend. The systemd backend builds on it.
#include "foundation/scheduler/JobScheduler.h"

#include <QSet>

namespace scheduler {

class TJobFileScheduler : public IJobScheduler {
public:
    explicit TJobFileScheduler(QString folder);

    QString BackendName() const override { return QStringLiteral("folder"); }
    QString JobFolder() const override { return folder_; }
    QStringList JobNames() override;
    std::optional<TSchedulerJob> ReadJob(const QString& name) override;
    void SaveJob(const TSchedulerJob& job) override;
    bool DeleteJob(const QString& name) override;
    QStringList RunDueJobs(const QDateTime& now) override;
    void SetIdleSource(TIdleSource source) override { idleSource_ = std::move(source); }
    void SetLauncher(TJobLauncher launcher) override { launcher_ = std::move(launcher); }

protected:
    // Only the idle jobs are run here; the calendar and start-up runs are
    // the user manager's.
    virtual bool RunsCalendarJobs() const { return true; }
    void WriteJobFile(const TSchedulerJob& job);
    QString JobPath(const QString& name) const;
    static void CheckName(const QString& name);

private:
    bool Launch(const TSchedulerJob& job);

    QString folder_;
    TIdleSource idleSource_;
    TJobLauncher launcher_;
    bool startupDone_ = false;
    // The idle period (its start) each job last ran in.
    QHash<QString, QDateTime> idleRuns_;
};

} // namespace scheduler
