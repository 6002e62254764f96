#pragma once
// A named, re-entrant critical section that knows its owner and turns a
// wait that never ends into an exception naming both threads.
//
// Waiting on the main thread is reported once (DebugOutput) after 500 ms
// and fails after 60 s; on other threads it fails after 300 s. Time the
// waiting thread spends running other threads' synchronized calls does not
// count as waiting. The main thread keeps running pending synchronized
// calls while it waits, so a worker that holds the section and waits for
// the main thread (ExSynchronize) cannot dead-lock it.
//
// Names end in ".Lock" by convention ("TrendDB.Lock").
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

class TXCriticalSection {
public:
    explicit TXCriticalSection(QString name);
    TXCriticalSection(const TXCriticalSection&) = delete;
    TXCriticalSection& operator=(const TXCriticalSection&) = delete;
    ~TXCriticalSection();

    const QString& Name() const { return name_; }
    // The main thread's limit in seconds; other threads wait five times as long.
    int WaitLimitSeconds() const { return waitLimitSeconds_; }

    // Enter without a timeout; raises Exception when the wait limit is hit.
    void Acquire();
    void Enter() { Acquire(); }
    void Release();
    void Leave() { Release(); }
    // Tries for up to timeoutMs (negative: no timeout); 0 tries once.
    // Raises Exception when the wait limit is hit first.
    bool TryEnter(int timeoutMs);

    bool IsLocked() const;
    // Kernel id of the owning thread, 0 when free.
    int OwnerThreadId() const;

private:
    bool TakeLocked(int me);

    const QString name_;
    const int waitLimitSeconds_ = 60;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    int owner_ = 0;
    int depth_ = 0;
    std::atomic<int> mainThreadWaiting_{0};
};

// Holds a section for the lifetime of the guard.
class TXLocker {
public:
    explicit TXLocker(TXCriticalSection& section) : section_(section) { section_.Acquire(); }
    TXLocker(const TXLocker&) = delete;
    TXLocker& operator=(const TXLocker&) = delete;
    ~TXLocker() { section_.Release(); }

private:
    TXCriticalSection& section_;
};
