/*
 * Keeps the waiting runs in one deque sorted by falling priority, so Pop simply takes the front.
 * Add reads the priority once and stores it with the entry, so a later change of Params does not
 * move a queued run.
 */
#include "monitor/jobs/MonitorJobQueue.h"

#include "foundation/Exception.h"
#include "monitor/jobs/MonitorJob.h"

#include <algorithm>

int TMonitorJobQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

void TMonitorJobQueue::Add(const std::shared_ptr<TJob>& job)
{
    const int priority = TMonitorJob::PriorityOf(job->GetParams());
    std::lock_guard lock(mutex_);
    if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.job == job; }))
        throw Exception(QStringLiteral("Job %1 is queued already").arg(job->GetJobName()));
    // Looks for a strictly lower priority, so equals keep their order: adding a 1 to 2, 1, 0 puts
    // it third. Without a lower entry it goes to the end.
    const auto before = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.priority < priority; });
    entries_.insert(before, Entry{job, priority});
}

bool TMonitorJobQueue::Remove(const TJob& job)
{
    std::shared_ptr<TJob> removed; // released after the lock
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.job.get() == &job; });
    if (it == entries_.end())
        return false;
    removed = std::move(it->job);
    entries_.erase(it);
    return true;
}

void TMonitorJobQueue::Clear()
{
    // Declared before the lock and so destroyed after it: dropping a last reference runs the job's
    // destructor, and with it Detach.
    std::deque<Entry> removed;
    std::lock_guard lock(mutex_);
    removed.swap(entries_);
}

std::shared_ptr<TJob> TMonitorJobQueue::Pop()
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return {};
    std::shared_ptr<TJob> job = std::move(entries_.front().job);
    entries_.pop_front();
    return job;
}

bool TMonitorJobQueue::Contains(const TJob& job) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.job.get() == &job; });
}

std::shared_ptr<TJob> TMonitorJobQueue::FindByParam(const QString& param) const
{
    // The copies keep the jobs alive during matching, but the job returned may have left the queue
    // by then.
    std::vector<std::shared_ptr<TJob>> jobs;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            jobs.push_back(e.job);
    }
    for (const auto& job : jobs) // matching may run handlers: outside the lock
        if (job->MatchParam(param))
            return job;
    return {};
}
