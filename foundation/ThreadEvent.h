#pragma once
// A manual-reset event: once Set it stays signalled, releasing every
// waiter, until Reset.
#include <condition_variable>
#include <mutex>

class ThreadEvent {
public:
    explicit ThreadEvent(bool initiallySet = false) : set_(initiallySet) {}
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set or timeoutMs (real milliseconds; negative: no limit)
    // has passed; true when set.
    bool Wait(int timeoutMs = -1);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};
