/*
 * Chooses the backend that keeps and runs the jobs, and asks logind since when the session has
 * been idle. CreateJobScheduler probes the user manager, takes the systemd backend when it answers
 * and the folder backend otherwise, then makes the job folder before it hands the scheduler out.
 * The two functions it calls put the default folders in place of empty arguments.
 */
#include "foundation/scheduler/JobScheduler.h"

#include "platform/Paths.h"
#include "platform/Process.h"
#include "foundation/scheduler/JobFileScheduler.h"
#include "foundation/scheduler/SystemdScheduler.h"

#include <QDir>
#include <QProcess>

namespace scheduler {

QString SchedulerFolder()
{
    return platform::paths::dataFolder() + QStringLiteral("/Scheduler");
}

std::optional<QDateTime> LogindIdleSince()
{
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (session.isEmpty())
        return std::nullopt;
    QProcess loginctl;
    loginctl.start(QStringLiteral("loginctl"), {QStringLiteral("show-session"), session, QStringLiteral("--property=IdleHint"),
                                                QStringLiteral("--property=IdleSinceHint")});
    // A loginctl that cannot start, takes over five seconds or fails reads as "not idle".
    if (!loginctl.waitForFinished(5000) || loginctl.exitStatus() != QProcess::NormalExit || loginctl.exitCode() != 0)
        return std::nullopt;
    bool idle = false;
    qint64 sinceUs = 0;
    for (const QByteArray& line : loginctl.readAllStandardOutput().split('\n')) {
        if (line.trimmed() == "IdleHint=yes")
            idle = true;
        else if (line.startsWith("IdleSinceHint="))
            sinceUs = line.mid(14).trimmed().toLongLong();
    }
    // A since value that is missing or not a number leaves sinceUs at 0, so even IdleHint=yes then
    // gives nullopt.
    if (!idle || sinceUs <= 0)
        return std::nullopt;
    // logind counts microseconds since the epoch, Qt milliseconds: 1700000000000000 becomes
    // 1700000000000.
    return QDateTime::fromMSecsSinceEpoch(sinceUs / 1000);
}

std::unique_ptr<IJobScheduler> CreateFolderScheduler(const QString& folder)
{
    return std::make_unique<TJobFileScheduler>(folder.isEmpty() ? SchedulerFolder() : folder);
}

std::unique_ptr<IJobScheduler> CreateSystemdScheduler(const QString& jobFolder, const QString& unitFolder,
                                                      const QString& systemctl)
{
    return std::make_unique<TSystemdScheduler>(jobFolder.isEmpty() ? SchedulerFolder() : jobFolder,
                                               unitFolder.isEmpty() ? UserUnitFolder() : unitFolder, systemctl);
}

std::unique_ptr<IJobScheduler> CreateJobScheduler()
{
    std::unique_ptr<IJobScheduler> scheduler;
    if (UserManagerAnswers())
        scheduler = CreateSystemdScheduler();
    else
        scheduler = CreateFolderScheduler();
    // Both keep their jobs in the folder: without it neither works.
    try {
        platform::paths::ensureFolder(scheduler->JobFolder(), true);
    } catch (const std::exception& e) {
        // The backend is already chosen here, so a failure goes to the caller as ESchedulerError
        // and the other backend is not tried.
        throw ESchedulerError(QStringLiteral("The scheduler's folder \"%1\" cannot be made: %2")
                                  .arg(scheduler->JobFolder(), QString::fromLocal8Bit(e.what())));
    }
    return scheduler;
}

} // namespace scheduler
