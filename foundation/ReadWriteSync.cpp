/*
 * Implements the lock as a set of counters under one mutex: the writer's thread id and depth, a
 * read depth per thread, and the number of writers in line. Taking the lock for reading or writing
 * goes through WaitAndTake, which runs a test and the step that records ownership within one hold
 * of the mutex. The End calls undo one level and, at the last one, call Released to wake the
 * waiters. Workers sleep on the condition variable, while the main thread waits in the dispatcher
 * so that it can run queued calls.
 */
#include "foundation/ReadWriteSync.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Timeouts.h"
#include "platform/Ticks.h"

#include <chrono>

using platform::ticks::elapsedSince;
using platform::ticks::now;
using platform::ticks::Tick;

namespace {

constexpr int MainThreadWaitLimitSeconds = 60;

} // namespace

TReadWriteSync::TReadWriteSync(QString name) : name_(std::move(name)) {}

TReadWriteSync::~TReadWriteSync() = default;

// Needs mutex_ held, as does CanWrite. A thread that already reads must pass the waiting writers:
// they wait for its reads to end, so holding it back would block both sides.
bool TReadWriteSync::CanRead(int me) const
{
    if (writer_ == me || readers_.count(me) > 0)
        return true; // nesting never waits
    return writer_ == 0 && waitingWriters_ == 0;
}

bool TReadWriteSync::CanWrite(int me) const
{
    if (writer_ != 0 && writer_ != me)
        return false;
    // The caller's own reads are skipped, which is what lets a lone reader become the writer.
    for (const auto& [thread, depth] : readers_) {
        if (thread != me && depth > 0)
            return false;
    }
    return true;
}

void TReadWriteSync::BeginRead()
{
    const int me = CurrentThreadId();
    WaitAndTake(-1, [&] { return CanRead(me); }, [&] { ++readers_[me]; }, false);
}

void TReadWriteSync::EndRead()
{
    const int me = CurrentThreadId();
    {
        std::lock_guard lock(mutex_);
        auto it = readers_.find(me);
        if (it == readers_.end()) {
            DebugOutput(QStringLiteral("%1 read lock released by thread %2 that does not hold it")
                            .arg(name_, QString::number(me)));
            return;
        }
        if (--it->second > 0)
            return;
        // CanRead takes the mere presence of an entry as a hold, so none may stay behind at depth
        // 0.
        readers_.erase(it);
    }
    Released();
}

bool TReadWriteSync::TryBeginWrite(int timeoutMs)
{
    const int me = CurrentThreadId();
    return WaitAndTake(
        timeoutMs, [&] { return CanWrite(me); },
        [&] {
            writer_ = me;
            ++writeDepth_;
        },
        true);
}

void TReadWriteSync::EndWrite()
{
    const int me = CurrentThreadId();
    {
        std::lock_guard lock(mutex_);
        if (writer_ != me) {
            DebugOutput(QStringLiteral("%1 write lock released by thread %2 that does not hold it")
                            .arg(name_, QString::number(me)));
            return;
        }
        if (--writeDepth_ > 0)
            return;
        // Reads that this thread still holds remain in readers_, so it goes on as a reader and
        // other threads' writes keep waiting.
        writer_ = 0;
    }
    Released();
}

bool TReadWriteSync::IsWriting() const
{
    std::lock_guard lock(mutex_);
    return writer_ != 0;
}

void TReadWriteSync::Released()
{
    changed_.notify_all();
    // The main thread waits in the dispatcher and not on changed_, so notify_all alone would not
    // reach it.
    if (mainThreadWaiting_.load() > 0)
        MainThreadDispatcher::Wake();
}

bool TReadWriteSync::WaitAndTake(int timeoutMs, const std::function<bool()>& ready,
                                 const std::function<void()>& take, bool forWrite)
{
    {
        std::lock_guard lock(mutex_);
        if (ready()) {
            take();
            return true;
        }
        if (timeoutMs == 0)
            return false;
        // From here on CanRead turns new readers away, until WaitingMarks takes the count back.
        if (forWrite)
            ++waitingWriters_;
    }
    const bool main = IsMainThread();
    if (main)
        mainThreadWaiting_.fetch_add(1);
    // Undoes the waiting marks however the wait ends.
    struct WaitingMarks {
        TReadWriteSync& sync;
        bool main;
        bool forWrite;
        // The locks in the loop below live in inner blocks and are released before this runs;
        // otherwise taking mutex_ here would deadlock.
        ~WaitingMarks()
        {
            if (main)
                sync.mainThreadWaiting_.fetch_sub(1);
            if (forWrite) {
                {
                    std::lock_guard lock(sync.mutex_);
                    --sync.waitingWriters_;
                }
                sync.changed_.notify_all(); // readers held back by this writer may go on
            }
        }
    } marks{*this, main, forWrite};

    const Tick limitSeconds = Tick(main ? MainThreadWaitLimitSeconds : 5 * MainThreadWaitLimitSeconds);
    Tick start = now();
    for (;;) {
        // Read before ready() is tested, so that a release between the test and WaitForActivity
        // counts as activity after this epoch.
        const std::uint64_t epoch = main ? MainThreadDispatcher::Epoch() : 0;
        Tick elapsed = 0;
        int writer = 0;
        {
            std::lock_guard lock(mutex_);
            if (ready()) {
                take();
                return true;
            }
            elapsed = elapsedSince(start);
            writer = writer_;
        }
        if (timeoutMs > 0 && elapsed >= Tick(timeoutMs))
            return false;
        // Whole seconds are compared: on the main thread 60,999 ms gives 60 and waits on, 61,000
        // ms gives 61 and throws. A timeoutMs far above the limit therefore ends in this
        // exception, not in false.
        if (elapsed / 1000 > limitSeconds)
            throw Exception(QStringLiteral("Thread: %1 can't get to lock: %2 which is held by thread: %3")
                                .arg(GetThreadName(CurrentThreadId()), name_,
                                     writer ? GetThreadName(writer) : QStringLiteral("readers")));
        if (main) {
            // The time spent running calls for other threads is not waiting.
            MainThreadDispatcher::WaitForActivity(epoch, 1);
            const Tick before = now();
            if (MainThreadDispatcher::RunQueued() > 0)
                start += elapsedSince(before);
        } else {
            // Woken by every release (see WorkerClockLookMs).
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(WorkerWaitMs(timeoutMs, elapsed)), ready);
        }
    }
}
