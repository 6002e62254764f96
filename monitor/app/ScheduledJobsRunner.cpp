#include "monitor/app/ScheduledJobsRunner.h"

#include "foundation/MessageLog.h"
#include "foundation/scheduler/JobScheduler.h"

#include <QDateTime>
#include <QTimer>

TScheduledJobsRunner::TScheduledJobsRunner(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this))
{
    timer_->setInterval(60 * 1000);
    connect(timer_, &QTimer::timeout, this, &TScheduledJobsRunner::RunDueJobs);
    timer_->start();
    // The first pass once the event loop runs: "At logon" jobs of the
    // folder backend start with it.
    QTimer::singleShot(0, this, &TScheduledJobsRunner::RunDueJobs);
}

TScheduledJobsRunner::~TScheduledJobsRunner() = default;

void TScheduledJobsRunner::RunDueJobs()
{
    if (unavailable_)
        return;
    try {
        if (!scheduler_)
            scheduler_ = scheduler::CreateJobScheduler();
        for (const QString& name : scheduler_->RunDueJobs(QDateTime::currentDateTime()))
            LogMessage(tmsMessage, QStringLiteral("Scheduler"), QStringLiteral("Started the job \"%1\"").arg(name));
    } catch (const std::exception& e) {
        // Told once; without a scheduler there is nothing to run.
        unavailable_ = true;
        LogMessage(tmsError, QStringLiteral("Scheduler"), QString::fromUtf8(e.what()));
    }
}
