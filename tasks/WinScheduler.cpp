/*
 * Gives indexed access to the jobs of a scheduler backend and ties jobs to tasks through their
 * parameters. An index picks a name from the cached list, but the job itself is read from the
 * backend on each call; setters read the whole job, change some fields and save it back. Indexes
 * hold until Refresh, which NewJob and FindTaskJob call too. NewTaskJob writes the parameter text
 * that FindTaskJob later takes apart, so the two must agree on its form.
 */
#include "tasks/WinScheduler.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

using scheduler::ESchedulerError;
using scheduler::TSchedulerJob;
using scheduler::TTaskTrigger;

TWinScheduler::TWinScheduler()
    : TWinScheduler(std::shared_ptr<scheduler::IJobScheduler>(scheduler::CreateJobScheduler()))
{
}

TWinScheduler::TWinScheduler(std::shared_ptr<scheduler::IJobScheduler> backend)
    : backend_(std::move(backend))
{
    if (!backend_)
        throw ESchedulerError(QStringLiteral("No scheduler"));
    Refresh();
}

void TWinScheduler::Refresh()
{
    jobs_ = backend_->JobNames();
}

std::optional<TSchedulerJob> TWinScheduler::Job(int index)
{
    // An index outside the cached list gives nullopt, which getters turn into an empty value and
    // setters into no action.
    if (index < 0 || index >= Count())
        return std::nullopt;
    return backend_->ReadJob(jobs_[index]);
}

void TWinScheduler::Save(const TSchedulerJob& job)
{
    backend_->SaveJob(job);
}

int TWinScheduler::NewJob(const QString& application)
{
    Refresh();
    const QString base = QFileInfo(application).fileName();
    // The first number whose name is free: a deleted job's number is taken again.
    QString name;
    // With "kltsk 1.job" and "kltsk 3.job" present, the new job becomes "kltsk 2.job".
    for (int number = 1;; ++number) {
        name = QStringLiteral("%1 %2.job").arg(base).arg(number);
        if (!jobs_.contains(name, Qt::CaseInsensitive))
            break;
    }
    TSchedulerJob job;
    job.Name = name;
    job.Application = application;
    job.WorkingFolder = QFileInfo(application).absolutePath();
    // Date, hour and minute all come from this one reading, so they cannot fall on different sides
    // of midnight.
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    job.HasTrigger = true;
    job.Trigger.TriggerType = scheduler::ttOnce;
    job.Trigger.SetBeginDate(tomorrow.date());
    job.Trigger.StartHour = static_cast<std::uint16_t>(tomorrow.time().hour());
    job.Trigger.StartMinute = static_cast<std::uint16_t>(tomorrow.time().minute());
    job.TriggerSaved = QDateTime::currentDateTime();
    try {
        Save(job);
    } catch (const ESchedulerError&) {
        return -1;
    }
    Refresh();
    // Looked up by name, since the backend decides the order of the list; -1 when the name is not
    // in it.
    return static_cast<int>(jobs_.indexOf(name));
}

int TWinScheduler::NewTaskJob(const QString& application, const QString& server, const QString& taskName)
{
    const int index = NewJob(application);
    if (index < 0)
        return -1;
    // FindTaskJob skips two words, so server must not contain a blank; the task name may, as in
    // "/S FS1 Nightly copy".
    SetParameters(index, QStringLiteral("/S %1 %2").arg(server, taskName));
    return index;
}

void TWinScheduler::DeleteJob(int index)
{
    // The name stays in the list until Refresh, so the other indexes do not shift while several
    // jobs are deleted.
    if (index >= 0 && index < Count())
        backend_->DeleteJob(jobs_[index]);
}

QString TWinScheduler::GetApplication(int index)
{
    const auto job = Job(index);
    return job ? job->Application : QString();
}

QString TWinScheduler::GetParameters(int index)
{
    const auto job = Job(index);
    return job ? job->Parameters : QString();
}

QString TWinScheduler::GetAccount(int index)
{
    const auto job = Job(index);
    return job ? job->Account : QString();
}

QString TWinScheduler::GetTriggerText(int index)
{
    const auto job = Job(index);
    return job && job->HasTrigger ? scheduler::TriggerText(job->Trigger) : QString();
}

int TWinScheduler::GetIdleMinutes(int index)
{
    const auto job = Job(index);
    return job ? job->IdleMinutes : 0;
}

void TWinScheduler::GetTrigger(int index, TTaskTrigger& trigger)
{
    const auto job = Job(index);
    if (job && job->HasTrigger) {
        trigger = job->Trigger;
        trigger.TriggerSize = 48;
    }
}

void TWinScheduler::SetParameters(int index, const QString& parameters)
{
    auto job = Job(index);
    if (!job)
        return;
    job->Parameters = parameters;
    Save(*job);
}

void TWinScheduler::SetAccount(int index, const QString& account)
{
    auto job = Job(index);
    if (!job || account.compare(CurrentUserAccount(), Qt::CaseInsensitive) != 0)
        return;
    job->Account = account;
    Save(*job);
}

void TWinScheduler::SetIdleWait(int index, int minutes)
{
    auto job = Job(index);
    if (!job)
        return;
    // A negative wait becomes 0, and so does the deadline; 10 minutes give a deadline of 20.
    job->IdleMinutes = std::max(0, minutes);
    job->IdleDeadlineMinutes = 2 * job->IdleMinutes;
    Save(*job);
}

void TWinScheduler::SetTrigger(int index, const TTaskTrigger& trigger)
{
    auto job = Job(index);
    if (!job)
        return;
    job->HasTrigger = true;
    job->Trigger = trigger;
    job->Trigger.TriggerSize = 48;
    // Runs of the new trigger count from now on.
    job->TriggerSaved = QDateTime::currentDateTime();
    job->LastRun = QDateTime();
    Save(*job);
}

QString TaskExecutorPath()
{
    return platform::paths::programFolder() + QStringLiteral("/kltsk");
}

int FindTaskJob(TWinScheduler* scheduler, const QString& taskName, QString* error, const QString& application)
{
    if (!scheduler)
        return -1;
    try {
        // The returned index refers to this refreshed list, so it must be used before the next
        // refresh.
        scheduler->Refresh();
        for (int index = 0; index < scheduler->Count(); ++index) {
            if (scheduler->GetApplication(index).compare(application, Qt::CaseInsensitive) != 0)
                continue;
            // "/S <server> <task name>": the name follows the second blank.
            QString rest = scheduler->GetParameters(index);
            // "/S FS1 Nightly copy" becomes "FS1 Nightly copy", then "Nightly copy". With fewer
            // than two blanks nothing is left, which equals only an empty task name.
            for (int word = 0; word < 2; ++word) {
                const int blank = rest.indexOf(QLatin1Char(' '));
                rest = blank < 0 ? QString() : rest.mid(blank + 1);
            }
            if (rest.trimmed().compare(taskName, Qt::CaseInsensitive) == 0)
                return index;
        }
    } catch (const std::exception& e) {
        // Set only on an exception, so a caller who passes an empty string can tell a failure from
        // a job not found; both return -1.
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return -1;
}

int StartTaskSchedulerService(QString* reason)
{
    try {
        // Creation serves as the probe: the result is not used, only whether it throws.
        scheduler::CreateJobScheduler();
        return 0;
    } catch (const std::exception& e) {
        if (reason)
            *reason = QString::fromUtf8(e.what());
        return EIO;
    }
}

QString GetComputerDisplayName()
{
    char name[256] = {};
    // One byte less than the buffer keeps a final zero even if a long name is cut.
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return QStringLiteral("LOCAL COMPUTER");
    return QString::fromLocal8Bit(name);
}

QString CurrentUserAccount()
{
    QString user;
    if (const passwd* entry = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    // USER is the fallback when the user id has no entry; with neither, the account is empty
    // rather than a bare host name.
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        return {};
    return GetComputerDisplayName() + QLatin1Char('\\') + user;
}
