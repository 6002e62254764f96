/*
 * Keeps each scheduled job as a ".job" file in one folder and starts the jobs that are due.
 * RunDueJobs expects to be called again and again: it reads the files afresh, decides by trigger
 * type and passes the start to a launcher. The last calendar run is kept in the job file and so
 * survives a restart, while the idle runs and the mark of the first call live only in memory.
 */
#include "foundation/scheduler/JobFileScheduler.h"

#include "foundation/MessageLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <QDir>
#include <QFile>

namespace scheduler {

TJobFileScheduler::TJobFileScheduler(QString folder)
    : folder_(std::move(folder))
    , idleSource_(LogindIdleSince)
    , launcher_([](const QString& program, const QStringList& arguments, const QString& folder) {
        platform::process::startProgram(program, arguments, folder);
    })
{
}

// Throws on a bad name. ReadJob turns that into "no job", while saving and deleting pass the
// exception to their caller.
void TJobFileScheduler::CheckName(const QString& name)
{
    // A job name is one plain file name of the folder.
    if (!name.endsWith(QLatin1String(".job"), Qt::CaseInsensitive) || name.size() <= 4 || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.')) || name.contains(QChar(0)))
        throw ESchedulerError(QStringLiteral("Invalid job name \"%1\"").arg(name));
}

QString TJobFileScheduler::JobPath(const QString& name) const
{
    return folder_ + QLatin1Char('/') + name;
}

QStringList TJobFileScheduler::JobNames()
{
    QStringList names = QDir(folder_).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}

std::optional<TSchedulerJob> TJobFileScheduler::ReadJob(const QString& name)
{
    try {
        CheckName(name);
    } catch (const ESchedulerError&) {
        return std::nullopt;
    }
    QFile file(JobPath(name));
    // A job file is small; anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    try {
        return DecodeJobFile(file.readAll(), name);
    } catch (const ESchedulerError& e) {
        // Only a file that does not decode is logged; a bad name, a missing file or an oversized
        // one gives nothing without a message.
        LogMessage(tmsWarning, QStringLiteral("Scheduler"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void TJobFileScheduler::WriteJobFile(const TSchedulerJob& job)
{
    CheckName(job.Name);
    platform::paths::ensureFolder(folder_, true);
    WriteSchedulerFile(JobPath(job.Name), EncodeJobFile(job), QStringLiteral("job file"));
}

void TJobFileScheduler::SaveJob(const TSchedulerJob& job)
{
    WriteJobFile(job);
}

bool TJobFileScheduler::DeleteJob(const QString& name)
{
    CheckName(name);
    // Forgets the idle run, so a new job of the same name can still start in the current idle
    // period.
    idleRuns_.remove(name);
    return QFile::remove(JobPath(name));
}

bool TJobFileScheduler::Launch(const TSchedulerJob& job)
{
    try {
        launcher_(job.Application, JobArguments(job.Parameters), job.WorkingFolder);
        return true;
    } catch (const std::exception& e) {
        // A program that fails to start is logged and reported as false, so RunDueJobs goes on
        // with the other jobs.
        LogMessage(tmsError, QStringLiteral("Scheduler"),
                 QStringLiteral("Can't start the job \"%1\": %2").arg(job.Name, QString::fromLocal8Bit(e.what())));
        return false;
    }
}

namespace {

// The last run time in (since, now]; invalid when there is none.
QDateTime LatestRunBetween(const TTaskTrigger& trigger, const QDateTime& since, const QDateTime& now)
{
    constexpr int Batch = 2000;
    const auto lastUpToNow = [&](const QDateTime& from, int* taken) {
        QDateTime last;
        *taken = 0;
        for (const QDateTime& run : NextRunTimes(trigger, from, Batch)) {
            if (run > now)
                break;
            last = run;
            ++*taken;
        }
        return last;
    };
    int taken = 0;
    // Runs are a minute apart at least, so a day holds fewer than a batch.
    const QDateTime dayAgo = now.addDays(-1);
    // A shortcut for a long gap: a day has at most 1440 runs, so one batch finds the latest.
    // Walking a whole year of runs a minute apart would take over 260 batches.
    if (dayAgo > since) {
        const QDateTime recent = lastUpToNow(dayAgo, &taken);
        if (recent.isValid())
            return recent;
    }
    QDateTime cursor = since;
    QDateTime last;
    // A full batch means more runs may follow, so the search goes on from the last one found; a
    // shorter batch has reached now or the end of the runs.
    do {
        const QDateTime found = lastUpToNow(cursor, &taken);
        if (found.isValid())
            last = cursor = found;
    } while (taken == Batch);
    return last;
}

} // namespace

QStringList TJobFileScheduler::RunDueJobs(const QDateTime& now)
{
    QStringList started;
    const bool firstCall = !startupDone_;
    startupDone_ = true;
    std::optional<QDateTime> idleSince;
    bool idleAsked = false;
    for (const QString& name : JobNames()) {
        std::optional<TSchedulerJob> job = ReadJob(name);
        if (!job || !job->HasTrigger || (job->Trigger.Flags & tfDisabled))
            continue;
        const TTaskTrigger& trigger = job->Trigger;
        if (trigger.TriggerType == ttOnIdle) {
            // Asked at most once in a call, and only when there is an idle job, so all idle jobs
            // are judged by the same answer.
            if (!idleAsked) {
                idleSince = idleSource_ ? idleSource_() : std::nullopt;
                idleAsked = true;
            }
            // Once per idle period, after the job's idle minutes.
            if (!idleSince || idleSince->addSecs(qint64(job->IdleMinutes) * 60) > now || idleRuns_.value(name) == *idleSince)
                continue;
            // Noted before the launch, so a job that fails to start is not tried again in this
            // idle period. With 10 idle minutes and idleness since 12:00, it is due from 12:10.
            idleRuns_.insert(name, *idleSince);
            if (Launch(*job))
                started << name;
            continue;
        }
        if (!RunsCalendarJobs())
            continue;
        if (trigger.TriggerType == ttAtSystemStart || trigger.TriggerType == ttAtLogon) {
            if (firstCall && Launch(*job))
                started << name;
            continue;
        }
        // The calendar runs since the last one (or since the trigger was
        // saved): the latest of them starts once.
        QDateTime since = job->LastRun.isValid() ? job->LastRun : job->TriggerSaved;
        // With neither time known, only the last minute counts, so a job does not catch up on runs
        // from before it was first seen.
        if (!since.isValid())
            since = now.addSecs(-60);
        // Missed runs are not made up one by one. For a daily 09:00 job last run on Monday, a call
        // on Thursday at 10:00 starts only Thursday's run.
        const QDateTime due = LatestRunBetween(trigger, since, now);
        if (!due.isValid())
            continue;
        job->LastRun = due;
        try {
            WriteJobFile(*job);
        } catch (const ESchedulerError& e) {
            // Without the record of the run it would start again each minute.
            LogMessage(tmsError, QStringLiteral("Scheduler"), QString::fromUtf8(e.what()));
            continue;
        }
        // The run is already recorded, so a failed launch waits for the next calendar time.
        if (Launch(*job))
            started << name;
    }
    return started;
}

} // namespace scheduler
