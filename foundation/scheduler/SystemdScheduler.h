#pragma once
// The systemd backend: beside each job file a user service that runs the
// job and, for calendar triggers, a user timer that starts it; "At system
// start" and "At logon" jobs are services wanted by default.target, which
// the user manager starts when it starts. systemctl is always run with an
// argument list.
#include "foundation/scheduler/JobFileScheduler.h"

namespace scheduler {

// True when `systemctl --user` reaches a user manager.
bool UserManagerAnswers(const QString& systemctl = QStringLiteral("systemctl"));
// $XDG_CONFIG_HOME/systemd/user.
QString UserUnitFolder();

class TSystemdScheduler : public TJobFileScheduler {
public:
    TSystemdScheduler(QString jobFolder, QString unitFolder, QString systemctl);

    QString BackendName() const override { return QStringLiteral("systemd"); }
    QString UnitFolder() const { return unitFolder_; }
    void SaveJob(const TSchedulerJob& job) override;
    bool DeleteJob(const QString& name) override;

protected:
    bool RunsCalendarJobs() const override { return false; }

private:
    // Runs "systemctl --user <arguments>"; throws ESchedulerError with its
    // error output when it fails.
    void Systemctl(const QStringList& arguments);
    void WriteUnit(const QString& fileName, const QString& text);
    void RemoveUnit(const QString& fileName);

    QString unitFolder_;
    QString systemctl_;
};

} // namespace scheduler
