/*
 * Runs timed handlers from one timer thread. Execute walks a shared list entry by entry, marks a
 * due event as fired and runs its handler on that thread or, for a synchronized event, through
 * ExThreadSynchronize on the main thread. Events from AddEvent belong to their callers and are
 * held weakly, while calls from PostSynchro are held strongly until they have run or are dropped.
 * Timer and events share the list object, so either side can go first. A global timer is made on
 * first use and shut down at process exit.
 */
#include "foundation/TimerEvents.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"

#include <vector>

using platform::ticks::now;

// The timer's list of events, shared with the events so that they can take
// themselves out of it; closed when the timer shuts down.
struct TxTimerList {
    struct Entry {
        std::weak_ptr<TxTimerEvent> weak;     // an owner's event
        std::shared_ptr<TxTimerEvent> strong; // a one-shot main-thread call
        // Identifies the entry by address only and is never dereferenced, so it may outlive the
        // event.
        const TxTimerEvent* raw = nullptr;
        // Kept here so that Shutdown can list leftover events without locking them.
        QString name;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    bool closed = false;
    ThreadEvent wake;

    // Removes the event's entry. The result is null both for an entry held weakly and for an event
    // that is not in the list.
    std::shared_ptr<TxTimerEvent> Take(const TxTimerEvent* event)
    {
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->raw == event) {
                std::shared_ptr<TxTimerEvent> strong = std::move(it->strong);
                entries.erase(it);
                return strong; // released by the caller, outside the lock
            }
        }
        return {};
    }
};

// --- TxTimerEvent -------------------------------------------------------------

TxTimerEvent::TxTimerEvent(QString name, Handler handler) : name_(std::move(name)), onTimer_(std::move(handler)) {}

TxTimerEvent::~TxTimerEvent() = default;

void TxTimerEvent::SetEnabled(bool value)
{
    if (enabled_ == value)
        return;
    // Only the first enabling starts the interval. Later ones keep the old tick, so an event with
    // interval 1000 that was off for 5000 ms is due at the next pass.
    if (value && !ticked_) {
        lastTick_ = now();
        ticked_ = true;
    }
    enabled_ = value;
}

void TxTimerEvent::Start()
{
    if (enabled_)
        return;
    // Makes the event due at the next pass instead of after a full interval.
    dueNow_ = true;
    enabled_ = true;
}

void TxTimerEvent::Restart(int intervalMs)
{
    // Off while interval and tick change, so that a pass in between finds the event disabled. An
    // interval below 1 keeps the previous one.
    enabled_ = false;
    if (intervalMs > 0)
        interval_ = intervalMs;
    lastTick_ = now();
    ticked_ = true;
    dueNow_ = false;
    enabled_ = true;
}

bool TxTimerEvent::IsDue() const
{
    if (interval_ < 1)
        return false; // never fires, not even after Start
    // The comparison is strict: an interval of 100 is due once 101 ms have passed.
    return dueNow_ || TimeoutExpired(lastTick_, interval_);
}

void TxTimerEvent::Attach(const std::shared_ptr<TxTimerList>& list)
{
    // Append calls this with the list's mutex held, so the lock order is list first, then event.
    std::lock_guard lock(mutex_);
    list_ = list;
    attached_ = true;
}

void TxTimerEvent::Detach()
{
    std::lock_guard lock(mutex_);
    list_.reset();
    attached_ = false;
}

void TxTimerEvent::Remove()
{
    std::shared_ptr<TxTimerList> list;
    bool attached = false;
    {
        std::lock_guard lock(mutex_);
        // BeginRun tests this flag under the same mutex. A run has therefore either begun already,
        // and is waited for below, or finds the event disabled.
        enabled_ = false;
        list = list_.lock();
        attached = attached_;
        list_.reset();
        attached_ = false;
    }
    // An event that was never attached has no list either; attached_ tells it from one whose timer
    // is gone.
    bool timerGone = attached && !list;
    // The event's mutex is free again by now. Holding it while taking the list's would reverse the
    // order Append uses and could deadlock.
    if (list) {
        bool closed = false;
        {
            std::lock_guard lock(list->mutex);
            closed = list->closed;
        }
        if (closed)
            timerGone = true;
        else
            list->Take(this);
    }
    if (timerGone)
        DebugOutput(QStringLiteral("Removing event %1 after timer has been destroyed!").arg(name_));
    // A run in progress on another thread ends before the owner goes away.
    const int me = CurrentThreadId();
    // A handler may remove its own event: the running thread is then this one, and waiting for it
    // would never end.
    WaitForCondition(
        [&] {
            std::lock_guard lock(mutex_);
            return runningThread_ == 0 || runningThread_ == me;
        },
        InfiniteTimeout);
}

bool TxTimerEvent::BeginRun()
{
    std::lock_guard lock(mutex_);
    if (!enabled_)
        return false;
    runningThread_ = CurrentThreadId();
    return true;
}

void TxTimerEvent::EndRun()
{
    {
        std::lock_guard lock(mutex_);
        runningThread_ = 0;
    }
    // Done after the mutex is released, because the condition Remove waits on locks it too.
    MainThreadDispatcher::Wake();
}

// The base class gets an empty handler; RunSynchroEvent calls handler_ with the text instead.
TSynchroEvent::TSynchroEvent(QString text, TextHandler handler)
    : TxTimerEvent(QStringLiteral("Synchro"), {}), text_(std::move(text)), handler_(std::move(handler))
{
}

bool TSynchroEvent::IsDue() const
{
    if (interval_ < 1)
        return true; // delay 0: at the next pass
    return TimeoutExpired(lastTick_, interval_);
}

// --- TxTimer ------------------------------------------------------------------

TxTimer::TxTimer() : TExThread(false, QStringLiteral("TxTimer")), list_(std::make_shared<TxTimerList>()) {}

TxTimer::~TxTimer() = default;

void TxTimer::Append(const std::shared_ptr<TxTimerEvent>& event, bool holdStrongly)
{
    {
        // The closed test and the insertion share one lock, so Shutdown cannot close the list
        // between them and miss the entry.
        std::lock_guard lock(list_->mutex);
        if (list_->closed)
            return; // a stopped timer takes no events; they never fire
        TxTimerList::Entry entry;
        entry.weak = event;
        if (holdStrongly)
            entry.strong = event;
        entry.raw = event.get();
        entry.name = event->GetName();
        list_->entries.push_back(std::move(entry));
        event->Attach(list_);
    }
    // Ends the timer thread's unlimited wait on an empty list.
    list_->wake.Set();
}

std::shared_ptr<TxTimerEvent> TxTimer::AddEvent(int intervalMs, const QString& name, bool synchronized,
                                                TxTimerEvent::Handler handler)
{
    auto event = std::make_shared<TxTimerEvent>(name, std::move(handler));
    event->SetInterval(intervalMs);
    event->SetSynchronized(synchronized);
    // The list holds the event weakly, so the caller must keep the returned pointer; once it is
    // let go, the event no longer fires.
    Append(event, false);
    return event;
}

std::shared_ptr<TxTimerEvent> TxTimer::AddDefaultEvent(int intervalMs, bool synchronized, TxTimerEvent::Handler handler)
{
    return AddEvent(intervalMs, QStringLiteral("Timer Event"), synchronized, std::move(handler));
}

void TxTimer::RemoveEvent(std::shared_ptr<TxTimerEvent>& event)
{
    // The caller's pointer is emptied before Remove starts to wait; an empty one is ignored.
    if (std::shared_ptr<TxTimerEvent> taken = std::move(event))
        taken->Remove();
}

void TxTimer::PostSynchro(const QString& text, int delayMs, TSynchroEvent::TextHandler handler)
{
    // Without a delay the main thread runs the handler before this call returns, and an exception
    // from it goes straight to the caller.
    if (IsMainThread() && delayMs == 0) {
        if (handler)
            handler(*this, text);
        return;
    }
    auto event = std::make_shared<TSynchroEvent>(text, std::move(handler));
    event->SetInterval(delayMs);
    event->SetSynchronized(true);
    // Enabling stamps the tick from which the delay counts.
    event->SetEnabled(true);
    Append(event, true);
}

void TxTimer::Clear()
{
    // Outlives the locked block, so that events held only by the list are destroyed after the
    // mutex is free.
    std::vector<TxTimerList::Entry> dropped;
    {
        std::lock_guard lock(list_->mutex);
        dropped.swap(list_->entries);
    }
}

int TxTimer::Count() const
{
    std::lock_guard lock(list_->mutex);
    return int(list_->entries.size());
}

void TxTimer::SetActive(bool value)
{
    active_ = value;
}

QString TxTimer::LastError() const
{
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void TxTimer::Failed(const std::exception* e)
{
    // A null e stands for an exception that does not derive from std::exception.
    const BackgroundError error = e ? MakeBackgroundError(BackgroundErrorSource::TimerEvent, *e)
                                    : BackgroundError{BackgroundErrorSource::TimerEvent,
                                                      GetThreadName(CurrentThreadId()), QString(),
                                                      QStringLiteral("unknown exception")};
    {
        std::lock_guard lock(errorMutex_);
        lastError_ = error.message;
    }
    // Shown on the main thread, where an interface shows its error box.
    if (IsMainThread())
        ReportBackgroundError(error);
    else
        ExThreadSynchronize(this, [&] { ReportBackgroundError(error); });
}

void TxTimer::Execute()
{
    // Kept between turns of the loop, since each turn deals with at most one entry.
    size_t index = 0;
    while (!Terminated()) {
        try {
            if (!active_) {
                // Shutdown sets stop_, which cuts this pause short.
                stop_.Wait(50);
                continue;
            }
            std::shared_ptr<TxTimerEvent> event; // released outside the lock
            // Only a weak reference waits for the run (on the main thread
            // for synchronized events), so that an owner letting its event
            // go before the run keeps it from running.
            std::weak_ptr<TxTimerEvent> fire;
            bool oneShot = false;
            {
                std::unique_lock lock(list_->mutex);
                std::vector<TxTimerList::Entry>& entries = list_->entries;
                if (entries.empty()) {
                    lock.unlock();
                    // Waits without the list's mutex, which Append needs to add an entry.
                    list_->wake.Wait();
                    // A Set wiped out here loses nothing: the entry was added, or termination
                    // requested, before that Set, and both are looked at again after this Reset.
                    list_->wake.Reset();
                    continue;
                }
                if (index >= entries.size()) {
                    lock.unlock();
                    stop_.Wait(50); // one pause per full pass
                    index = 0;
                    continue;
                }
                TxTimerList::Entry& entry = entries[index];
                event = entry.strong ? entry.strong : entry.weak.lock();
                if (!event) {
                    // Its owner has let it go: dropped without a run.
                    entries.erase(entries.begin() + std::ptrdiff_t(index));
                    // The following entry has moved to this index, so the index stays.
                    continue;
                }
                if (event->GetEnabled() && event->IsDue()) {
                    event->lastTick_ = now();
                    event->ticked_ = true;
                    event->dueNow_ = false;
                    oneShot = event->IsOneShot();
                    // Disabled as soon as it is picked, so that it cannot be picked again while
                    // its entry is still listed.
                    if (oneShot)
                        event->enabled_ = false;
                    fire = event;
                }
            }
            // Read while the event is still held; the next line gives up that reference.
            const bool synchronized = event->GetSynchronized();
            event.reset();
            // Also expired when the event was not due, since fire was then never assigned.
            if (!fire.expired() && !Terminated()) {
                if (!synchronized)
                    RunCurrent(fire);
                else if (oneShot)
                    ExThreadSynchronize(this, [&] { RunSynchroEvent(fire.lock()); });
                else
                    ExThreadSynchronize(this, [&] { RunCurrent(fire); });
            }
            ++index;
        } catch (const std::exception& e) {
            Failed(&e);
        } catch (...) {
            Failed(nullptr);
        }
    }
}

void TxTimer::RunCurrent(const std::weak_ptr<TxTimerEvent>& weak)
{
    // Held for the run only: an event let go while it waited for its turn
    // never runs (its entry goes at its next visit).
    const std::shared_ptr<TxTimerEvent> event = weak.lock();
    // The enabled state is looked at again because a synchronized event may have been switched off
    // while it waited for the main thread.
    if (!event || !event->GetEnabled())
        return;
    const TxTimerEvent::Handler& handler = event->GetOnTimer();
    // Once BeginRun succeeds, EndRun has to follow on every path, or Remove would wait forever on
    // another thread. That is why the handler's exceptions are all caught here.
    if (!handler || !event->BeginRun())
        return;
    bool unknownFailure = false;
    SetThreadInfo(event->GetName());
    try {
        handler(*this);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Failed(&e); // while the activity text still names the event
    } catch (...) {
        unknownFailure = true;
    }
    ClearThreadInfo();
    // The interval counts from the end of the run, also after a failure.
    event->lastTick_ = now();
    event->ticked_ = true;
    event->EndRun();
    if (unknownFailure)
        Failed(nullptr);
}

void TxTimer::RunSynchroEvent(const std::shared_ptr<TxTimerEvent>& event)
{
    if (!event)
        return;
    // Execute sends only one-shot events here, which this cast relies on.
    const auto* synchro = static_cast<const TSynchroEvent*>(event.get());
    if (synchro->GetHandler()) {
        SetThreadInfo(synchro->GetName());
        try {
            synchro->GetHandler()(*this, synchro->GetText());
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ClearThreadInfo();
            Failed(&e);
        } catch (...) {
            ClearThreadInfo();
            Failed(nullptr);
        }
        ClearThreadInfo();
    }
    // Takes over the list's strong reference, which is released at the end of the function,
    // outside the list's mutex. After a Clear there is nothing left to take.
    std::shared_ptr<TxTimerEvent> taken = list_->Take(event.get());
}

void TxTimer::TerminateAndWait()
{
    // Comes before both signals, so that the woken thread finds the request. The list stays open
    // here; only Shutdown closes it.
    Terminate();
    // Wakes the thread wherever it waits: for events, or between passes.
    stop_.Set();
    list_->wake.Set();
    TExThread::TerminateAndWait();
}

void TxTimer::Shutdown()
{
    // Only the first call does the work; a later one returns at once, even while the first is
    // still waiting.
    if (shutDown_.exchange(true))
        return;
    DebugOutput(QStringLiteral("Finalizing AppTimer..."));
    Terminate();
    stop_.Set();
    list_->wake.Set();
    WaitFor(InfiniteTimeout); // the main thread keeps running synchronized calls
    std::vector<TxTimerList::Entry> remaining;
    {
        std::lock_guard lock(list_->mutex);
        list_->closed = true; // the events' later Remove reports it
        remaining.swap(list_->entries);
    }
    std::vector<QString> names;
    // Events already let go by their owners are left out of the report.
    for (const TxTimerList::Entry& entry : remaining)
        if (entry.strong || !entry.weak.expired())
            names.push_back(entry.name);
    if (!names.empty()) {
        DebugOutput(QStringLiteral("There are still Timer Events in queue (%1)").arg(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            DebugOutput(QStringLiteral("     Even[%1] = \"%2\"").arg(i).arg(names[i]));
    }
    // One-shot calls that were still waiting are dropped here without being run.
    remaining.clear();
    DebugOutput(QStringLiteral("AppTimer Finalized..."));
}

void TxTimer::BeforeDestroy()
{
    // Does nothing if Shutdown has already been called, as FreeGlobalTimer does.
    Shutdown();
    TExThread::BeforeDestroy();
}

// --- the global timer ---------------------------------------------------------

namespace {

// These three are declared before the guard and so destroyed after it, which lets its destructor
// still use them.
std::mutex globalMutex;
std::shared_ptr<TxTimer> globalTimer;
bool globalFinalized = false;

// Frees the global timer at process exit, on the main thread.
struct GlobalTimerGuard {
    ~GlobalTimerGuard()
    {
        {
            std::lock_guard lock(globalMutex);
            // Set before the timer is freed, so that a late GlobalTimer call returns null instead
            // of making a new timer. After FreeGlobalTimer alone, the next call does make a new
            // one.
            globalFinalized = true;
        }
        FreeGlobalTimer();
    }
} globalTimerGuard;

} // namespace

std::shared_ptr<TxTimer> GlobalTimer()
{
    std::lock_guard lock(globalMutex);
    if (!globalTimer && !globalFinalized)
        globalTimer = TExThread::Create<TxTimer>();
    return globalTimer;
}

void FreeGlobalTimer()
{
    std::shared_ptr<TxTimer> timer;
    {
        std::lock_guard lock(globalMutex);
        // Moved out under the lock but shut down outside it: Shutdown waits for the timer thread,
        // and a handler there that calls GlobalTimer needs this mutex.
        timer = std::move(globalTimer);
    }
    if (timer)
        timer->Shutdown();
}
