#pragma once
// The pool's queue: runs leave by priority (2, then 1, then 0) and, within
// one priority, in their order of arrival. The priority is read from a
// job's Params when it arrives ("" 0, "H" 1, any other text 2).
#include "foundation/JobServer.h"

#include <deque>
#include <mutex>

class TMonitorJobQueue : public TJobQueue {
public:
    int Count() const override;
    // Inserted before the first queued run of lower priority.
    void Add(const std::shared_ptr<TJob>& job) override;
    bool Remove(const TJob& job) override;
    void Clear() override;
    std::shared_ptr<TJob> Pop() override;
    bool Contains(const TJob& job) const override;
    std::shared_ptr<TJob> FindByParam(const QString& param) const override;

private:
    struct Entry {
        std::shared_ptr<TJob> job;
        int priority;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};
