/*
 * Keeps the systemd user units in step with the job files. Saving compares the units on disk with
 * what the job now needs, disables what no longer fits, writes the new texts, reloads the manager
 * and then enables the timer or the start-up service. Deleting undoes this and leaves the job file
 * to the base class at the end. The unit files themselves are the only record of what was enabled
 * before, so they have to be looked at before they are overwritten or removed.
 */
#include "foundation/scheduler/SystemdScheduler.h"

#include "platform/Paths.h"
#include "foundation/scheduler/SystemdUnits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace scheduler {

bool UserManagerAnswers(const QString& systemctl)
{
    QProcess process;
    process.start(systemctl, {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--property=Version")});
    // Also false when the program cannot be started, so a system without systemctl counts as
    // having no user manager.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString UserUnitFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

namespace {

// The service was written to start with the user manager.
bool WantedAtStart(const QString& path)
{
    QFile file(path);
    // Matches the section ServiceUnitText adds for start-up jobs, line breaks included; the two
    // must change together. A file that is missing or cannot be read gives false.
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\n[Install]\n");
}

} // namespace

TSystemdScheduler::TSystemdScheduler(QString jobFolder, QString unitFolder, QString systemctl)
    : TJobFileScheduler(std::move(jobFolder))
    , unitFolder_(std::move(unitFolder))
    , systemctl_(std::move(systemctl))
{
}

void TSystemdScheduler::Systemctl(const QStringList& arguments)
{
    QProcess process;
    process.start(systemctl_, QStringList{QStringLiteral("--user")} + arguments);
    const bool finished = process.waitForFinished(60000);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        // A program that never started has written nothing to its error output, so Qt's own reason
        // is used.
        if (why.isEmpty())
            why = process.errorString();
        throw ESchedulerError(QStringLiteral("systemctl --user %1 failed: %2").arg(arguments.join(QLatin1Char(' ')), why));
    }
}

void TSystemdScheduler::WriteUnit(const QString& fileName, const QString& text)
{
    platform::paths::ensureFolder(unitFolder_);
    WriteSchedulerFile(unitFolder_ + QLatin1Char('/') + fileName, text.toUtf8(), QStringLiteral("unit"));
}

void TSystemdScheduler::RemoveUnit(const QString& fileName)
{
    QFile::remove(unitFolder_ + QLatin1Char('/') + fileName);
}

void TSystemdScheduler::SaveJob(const TSchedulerJob& job)
{
    // The units first: a job systemd cannot run is refused before it is kept.
    const QString serviceText = ServiceUnitText(job, qEnvironmentVariable("KALMORA_HOME"));
    WriteJobFile(job);
    const QString unit = JobUnitName(job.Name);
    const QString service = unit + QStringLiteral(".service");
    const QString timer = unit + QStringLiteral(".timer");
    const QString timerText = TimerUnitText(job, QDateTime::currentDateTime());
    const bool atStart = job.HasTrigger && !(job.Trigger.Flags & tfDisabled)
                         && (job.Trigger.TriggerType == ttAtSystemStart || job.Trigger.TriggerType == ttAtLogon);
    const bool hadTimer = QFile::exists(unitFolder_ + QLatin1Char('/') + timer);
    // Must be read before WriteUnit replaces the service. Afterwards a job changed from "At logon"
    // to daily would look as if it had never been enabled, and would keep starting with the
    // manager.
    const bool wasAtStart = WantedAtStart(unitFolder_ + QLatin1Char('/') + service);

    // Off first, so a timer that no longer fits never fires meanwhile.
    if (hadTimer && timerText.isEmpty()) {
        // --now also stops the running timer; disable alone would only remove its links.
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timer});
        RemoveUnit(timer);
    }
    if (wasAtStart && !atStart)
        Systemctl({QStringLiteral("disable"), service});
    WriteUnit(service, serviceText);
    if (!timerText.isEmpty())
        WriteUnit(timer, timerText);
    // The manager works from the unit files it has loaded, so the new texts must be reloaded
    // before the timer is started from them.
    Systemctl({QStringLiteral("daemon-reload")});
    if (!timerText.isEmpty())
        Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timer});
    // Without --now: saving a start-up job does not run it at once.
    if (atStart)
        Systemctl({QStringLiteral("enable"), service});
}

bool TSystemdScheduler::DeleteJob(const QString& name)
{
    CheckName(name);
    const QString unit = JobUnitName(name);
    const QString service = unit + QStringLiteral(".service");
    const QString timer = unit + QStringLiteral(".timer");
    if (QFile::exists(unitFolder_ + QLatin1Char('/') + timer)) {
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timer});
        RemoveUnit(timer);
    }
    if (QFile::exists(unitFolder_ + QLatin1Char('/') + service)) {
        // The service file tells whether it was enabled, so it is asked before it is removed.
        if (WantedAtStart(unitFolder_ + QLatin1Char('/') + service))
            Systemctl({QStringLiteral("disable"), service});
        RemoveUnit(service);
        Systemctl({QStringLiteral("daemon-reload")});
    }
    // The job file goes last. If systemctl throws above, the job is still there and the deletion
    // can be repeated.
    return TJobFileScheduler::DeleteJob(name);
}

} // namespace scheduler
