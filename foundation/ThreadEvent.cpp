/*
 * Keeps a flag under a mutex beside a condition variable. Waiters test the flag itself, so a Set
 * made before Wait still counts.
 */
#include "foundation/ThreadEvent.h"

#include <chrono>

void ThreadEvent::Set()
{
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
}

void ThreadEvent::Reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ThreadEvent::IsSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool ThreadEvent::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (timeoutMs < 0) {
        changed_.wait(lock, [this] { return set_; });
        return true;
    }
    // A timeout of 0 just reports the present state.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}
