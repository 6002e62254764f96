/*
 * Keeps the section as an owner id and an entry depth, both guarded by a mutex that is held only
 * for short looks, not for as long as the section is owned. Waiting workers sleep on a condition
 * variable, while the main thread waits on the dispatcher and runs queued calls in between.
 * Release serves both: it notifies the workers and wakes the dispatcher when the main thread is
 * counted as waiting.
 */
#include "foundation/XCriticalSection.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Timeouts.h"

#include <chrono>

using platform::ticks::elapsedSince;
using platform::ticks::now;
using platform::ticks::Tick;

TXCriticalSection::TXCriticalSection(QString name) : name_(std::move(name)) {}

TXCriticalSection::~TXCriticalSection() = default;

// Call with mutex_ held. An owner entering again only raises the depth, so it must release as
// often as it entered.
bool TXCriticalSection::TakeLocked(int me)
{
    if (owner_ != 0 && owner_ != me)
        return false;
    owner_ = me;
    ++depth_;
    return true;
}

void TXCriticalSection::Acquire() { TryEnter(InfiniteTimeout); }

bool TXCriticalSection::TryEnter(int timeoutMs)
{
    const int me = CurrentThreadId();
    {
        std::lock_guard lock(mutex_);
        if (TakeLocked(me))
            return true;
    }
    if (timeoutMs == 0)
        return false;

    const bool main = IsMainThread();
    // Counted before the next look at the owner: a release that comes after that look then sees
    // the count and wakes the dispatcher.
    if (main)
        mainThreadWaiting_.fetch_add(1);
    // Takes the count back on every way out, exceptions included.
    struct WaitingMark {
        std::atomic<int>* counter;
        ~WaitingMark()
        {
            if (counter)
                counter->fetch_sub(1);
        }
    } mark{main ? &mainThreadWaiting_ : nullptr};

    const Tick limitSeconds = Tick(main ? waitLimitSeconds_ : 5 * waitLimitSeconds_);
    Tick start = now();
    bool reported = false;
    for (;;) {
        // Read before the owner is checked, so a release after that check falls after this epoch.
        const std::uint64_t epoch = main ? MainThreadDispatcher::Epoch() : 0;
        Tick elapsed = 0;
        int owner = 0;
        {
            std::lock_guard lock(mutex_);
            if (TakeLocked(me))
                return true;
            elapsed = elapsedSince(start);
            owner = owner_;
        }
        // Tested before the wait limit, so a timeout that has run out returns false rather than
        // throwing.
        if (timeoutMs > 0 && elapsed >= Tick(timeoutMs))
            return false;
        if (main && !reported && elapsed > 500) {
            reported = true;
            DebugOutput(QStringLiteral("Main Thread waiting too long for: %1 Locked by: %2 (%3 sec.)")
                            .arg(name_, GetThreadName(owner), QString::number(elapsed / 1000)));
        }
        if (elapsed / 1000 > limitSeconds)
            throw Exception(QStringLiteral("Thread: %1 can't get to section: %2 which is locked by thread: %3 (%4)")
                                .arg(GetThreadName(me), name_ + QLatin1Char('\n'), GetThreadName(owner),
                                     QString::number(owner, 16)));
        if (main) {
            // Wait up to 1 ms for a release or a synchronized call; the time
            // spent running calls for other threads is not waiting.
            MainThreadDispatcher::WaitForActivity(epoch, 1);
            const Tick before = now();
            // Runs without mutex_ held, so a queued call may use this section itself. Moving start
            // forward by 200 ms for 200 ms of calls keeps them out of both limits.
            if (MainThreadDispatcher::RunQueued() > 0)
                start += elapsedSince(before);
        } else {
            // Woken by the release (see WorkerClockLookMs).
            std::unique_lock lock(mutex_);
            // Waking does not hand over the section; the next pass has to win it in TakeLocked.
            released_.wait_for(lock, std::chrono::milliseconds(WorkerWaitMs(timeoutMs, elapsed)),
                               [this] { return owner_ == 0; });
        }
    }
}

void TXCriticalSection::Release()
{
    const int me = CurrentThreadId();
    {
        std::lock_guard lock(mutex_);
        if (owner_ != me) {
            DebugOutput(QStringLiteral("Section %1 released by thread %2 that does not own it")
                            .arg(name_, QString::number(me)));
            return;
        }
        // After two entries the first release only lowers the depth from 2 to 1; the second frees
        // the section.
        if (--depth_ > 0)
            return;
        owner_ = 0;
        released_.notify_all();
    }
    if (mainThreadWaiting_.load() > 0)
        MainThreadDispatcher::Wake();
}

bool TXCriticalSection::IsLocked() const
{
    std::lock_guard lock(mutex_);
    return owner_ != 0;
}

int TXCriticalSection::OwnerThreadId() const
{
    std::lock_guard lock(mutex_);
    return owner_;
}
