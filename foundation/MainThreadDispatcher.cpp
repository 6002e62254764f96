/*
 * Hands closures from other threads to the process's initial thread through one mutex-protected
 * FIFO. Queueing raises an epoch counter, signals a condition variable for a main thread blocked
 * in a wait, and writes to an eventfd for one blocked in the Qt event loop. Either way RunQueued
 * takes the entries off one by one and runs them with the mutex released. Guarded posts wrap the
 * closure in a test of a shared flag, read only when the closure runs. Waiters must take the epoch
 * before they test their condition, so that a change in between ends the wait.
 */
#include "foundation/MainThreadDispatcher.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"
#include "foundation/Timeouts.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

// Written on the main thread only; read there when a guarded post runs.
struct PostGuardState {
    std::atomic<bool> alive{true};
};

namespace {

// With posted false the entry is a local variable of Call, whose thread sleeps until done is set;
// with posted true it is on the heap and belongs to the queue.
struct PendingCall {
    std::function<void()> call;
    bool posted = false; // owned by the queue, nobody waits for it
    // RunQueued sets done and ran together, Shutdown sets done alone, so done releases the caller
    // and ran tells it whether the call took place.
    bool done = false;
    bool ran = false;
};

// Lives for the whole process (never destroyed), so that threads still
// running at exit -- abandoned ones among them -- can always reach it.
struct DispatcherState {
    std::mutex mutex;
    std::condition_variable changed; // a call queued, a Wake, Shutdown
    std::condition_variable finished; // a waited-for call is done
    std::deque<PendingCall*> queue;
    std::uint64_t epoch = 0;
    bool shutDown = false;
    // Stays negative when eventfd fails; no notifier is made then, and the queue runs only where
    // RunQueued is called directly.
    int eventFd = -1;
    QSocketNotifier* notifier = nullptr; // main thread only
};

DispatcherState& state()
{
    static DispatcherState* s = [] {
        auto* created = new DispatcherState;
        // Non-blocking, so that reading a counter already at zero returns instead of hanging the
        // main thread; close-on-exec keeps the descriptor out of programs started from here.
        created->eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return created;
    }();
    return *s;
}

std::atomic<bool> terminating{false};

// The guards the main thread has made, by object, until each object goes;
// workers find an object's guard here without touching the object.
struct GuardRegistry {
    std::mutex mutex;
    std::unordered_map<const QObject*, std::shared_ptr<PostGuardState>> guards;
};

GuardRegistry& guardRegistry()
{
    static GuardRegistry* registry = new GuardRegistry; // outlives every thread
    return *registry;
}

std::shared_ptr<PostGuardState> findGuard(const QObject* object)
{
    GuardRegistry& registry = guardRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.guards.find(object);
    return it == registry.guards.end() ? nullptr : it->second;
}

// Main thread.
std::shared_ptr<PostGuardState> guardOnMainThread(QObject* object)
{
    if (std::shared_ptr<PostGuardState> known = findGuard(object))
        return known;
    auto state = std::make_shared<PostGuardState>();
    {
        GuardRegistry& registry = guardRegistry();
        std::lock_guard lock(registry.mutex);
        registry.guards.emplace(object, state);
    }
    // Emitted by ~QObject on the main thread; from here on a worker no
    // longer finds the guard, so a new object at the same address is not
    // mistaken for this one.
    QObject::connect(object, &QObject::destroyed, [object, state] {
        state->alive = false;
        GuardRegistry& registry = guardRegistry();
        std::lock_guard lock(registry.mutex);
        const auto it = registry.guards.find(object);
        if (it != registry.guards.end() && it->second == state)
            registry.guards.erase(it);
    });
    return state;
}

// Adds 1 to the eventfd's counter, which makes it readable. Three posts before the loop's next
// turn leave the counter at 3 and need just one activation, because RunQueued empties the queue. A
// write refused for a full counter loses nothing: the descriptor is readable already.
void wakeEventLoop(DispatcherState& s)
{
    if (s.eventFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(s.eventFd, &one, sizeof one);
}

void drainEventFd(DispatcherState& s)
{
    // One read fetches the whole count and resets it to zero; a counter left above zero would
    // activate the notifier again at every turn of the loop.
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t read = ::read(s.eventFd, &value, sizeof value);
}

// An exception that got past this function would leave RunQueued before the entry is marked done,
// and the thread waiting in Call would sleep on.
void runGuarded(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::SynchronizedCall, e);
    } catch (...) {
        ReportUnknownBackgroundError(BackgroundErrorSource::SynchronizedCall);
    }
}

void detachFromEventLoop()
{
    DispatcherState& s = state();
    delete s.notifier;
    s.notifier = nullptr;
}

// Main thread, with a QCoreApplication: let its event loop run the queue.
void attachToEventLoop()
{
    DispatcherState& s = state();
    if (s.notifier || s.eventFd < 0 || !QCoreApplication::instance())
        return;
    s.notifier = new QSocketNotifier(qintptr(s.eventFd), QSocketNotifier::Read);
    QObject::connect(s.notifier, &QSocketNotifier::activated, [] {
        // Draining comes first: a call queued during the run raises the counter again and brings
        // another activation. Drained afterwards, that wake could be swallowed with its call still
        // queued.
        drainEventFd(state());
        MainThreadDispatcher::RunQueued();
    });
    // Qt runs this routine while the QCoreApplication is being destroyed; the cleared pointer lets
    // a later application attach again.
    qAddPostRoutine(detachFromEventLoop);
}

} // namespace

// Called by every QCoreApplication on construction.
Q_COREAPP_STARTUP_FUNCTION(attachToEventLoop)

namespace {

// Thread ids are asked for at every lock and release: each thread asks the
// kernel once. A forked child has ids of its own, so a fork starts afresh.
std::atomic<unsigned> forkGeneration{1};

struct CachedIds {
    unsigned generation = 0;
    int thread = 0;
    int process = 0;
};

const CachedIds& cachedIds()
{
    static const bool atForkSet = [] {
        ::pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)atForkSet;
    // A new thread starts with generation 0 against a global 1 and so asks the kernel. In a forked
    // child the handler makes the global 2 while the copied ids still say 1, so they are fetched
    // afresh.
    thread_local CachedIds ids;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (ids.generation != generation)
        ids = {generation, int(::gettid()), int(::getpid())};
    return ids;
}

} // namespace

int CurrentThreadId() { return cachedIds().thread; }

int MainThreadId() { return cachedIds().process; }

// In a forked child the one surviving thread has the process id as its thread id, so it counts as
// the main thread whichever thread forked.
bool IsMainThread()
{
    const CachedIds& ids = cachedIds();
    return ids.thread == ids.process;
}

bool MainThreadDispatcher::Call(const std::function<void()>& call)
{
    // Queueing here would deadlock, since this thread is the one that runs the queue. The call
    // therefore overtakes those already queued.
    if (IsMainThread()) {
        runGuarded(call);
        return true;
    }
    DispatcherState& s = state();
    PendingCall pending;
    pending.call = call;
    // Held from the shutdown test to the wait, which gives it up only while sleeping, so Shutdown
    // cannot slip in between the test and the push.
    std::unique_lock lock(s.mutex);
    if (s.shutDown)
        return false;
    s.queue.push_back(&pending);
    ++s.epoch;
    s.changed.notify_all();
    wakeEventLoop(s);
    s.finished.wait(lock, [&] { return pending.done; });
    return pending.ran;
}

void MainThreadDispatcher::Post(std::function<void()> call)
{
    DispatcherState& s = state();
    auto* pending = new PendingCall;
    pending->call = std::move(call);
    pending->posted = true;
    std::lock_guard lock(s.mutex);
    if (s.shutDown) {
        delete pending;
        return;
    }
    s.queue.push_back(pending);
    ++s.epoch;
    s.changed.notify_all();
    wakeEventLoop(s);
}

PostGuard::PostGuard(QObject* object)
{
    if (!object)
        return;
    if (IsMainThread()) {
        state_ = guardOnMainThread(object);
        return;
    }
    state_ = findGuard(object);
    if (!state_)
        DebugOutput(QStringLiteral("Guarded post from thread %1 for an object without a guard made on the main "
                                   "thread: dropped")
                        .arg(CurrentThreadId()));
}

bool PostGuard::IsAlive() const { return state_ && state_->alive; }

void PostGuard::Drop() const
{
    // Every copy of the guard shares this flag, and a later PostGuard for the same object finds
    // the same state, so a drop is final.
    if (state_ && IsMainThread())
        state_->alive = false;
}

void MainThreadDispatcher::Post(const PostGuard& guard, std::function<void()> call)
{
    if (!guard.state_)
        return;
    // The closure shares ownership of the flag, which thus stays readable after object and guard
    // are gone. Test and call follow each other on the main thread, where the object dies, so it
    // cannot go between them.
    Post([state = guard.state_, call = std::move(call)] {
        if (state->alive)
            call();
    });
}

void MainThreadDispatcher::Post(QObject* guard, std::function<void()> call)
{
    Post(PostGuard(guard), std::move(call));
}

int MainThreadDispatcher::RunQueued()
{
    if (!IsMainThread())
        return 0;
    DispatcherState& s = state();
    if (!s.notifier)
        attachToEventLoop();
    int count = 0;
    // Taking one entry at a time lets a nested RunQueued carry on with the rest in order, and also
    // runs calls queued meanwhile.
    for (;;) {
        PendingCall* pending = nullptr;
        {
            std::lock_guard lock(s.mutex);
            if (s.queue.empty())
                break;
            pending = s.queue.front();
            s.queue.pop_front();
        }
        // The call may itself wait and run further calls (re-entrant).
        runGuarded(pending->call);
        ++count;
        if (pending->posted) {
            delete pending;
            continue;
        }
        std::lock_guard lock(s.mutex);
        pending->ran = true;
        pending->done = true;
        // Wakes all the callers that wait; each tests its own done, and the others go back to
        // sleep.
        s.finished.notify_all();
    }
    return count;
}

int MainThreadDispatcher::RunPending(int maxWaitMs)
{
    if (!IsMainThread())
        return 0;
    if (maxWaitMs > 0) {
        const std::uint64_t epoch = Epoch();
        WaitForActivity(epoch, maxWaitMs);
    }
    return RunQueued();
}

int MainThreadDispatcher::PendingCount()
{
    DispatcherState& s = state();
    std::lock_guard lock(s.mutex);
    return int(s.queue.size());
}

std::uint64_t MainThreadDispatcher::Epoch()
{
    DispatcherState& s = state();
    std::lock_guard lock(s.mutex);
    return s.epoch;
}

void MainThreadDispatcher::Wake()
{
    DispatcherState& s = state();
    std::lock_guard lock(s.mutex);
    ++s.epoch;
    s.changed.notify_all();
}

void MainThreadDispatcher::WaitForActivity(std::uint64_t epoch, int maxWaitMs)
{
    DispatcherState& s = state();
    const bool main = IsMainThread();
    std::unique_lock lock(s.mutex);
    // The main thread also looks at the queue itself, because a call queued before the epoch was
    // taken leaves the epoch equal. Other threads skip that test: they cannot run the call and
    // would spin on it.
    s.changed.wait_for(lock, std::chrono::milliseconds(std::max(maxWaitMs, 0)),
                       [&] { return s.epoch != epoch || s.shutDown || (main && !s.queue.empty()); });
}

void MainThreadDispatcher::Shutdown()
{
    DispatcherState& s = state();
    std::deque<PendingCall*> dropped;
    {
        std::lock_guard lock(s.mutex);
        // Set under the same lock as the swap, so a call is either queued already and dropped
        // here, or arrives later and is refused.
        s.shutDown = true;
        dropped.swap(s.queue);
        for (PendingCall* pending : dropped)
            if (!pending->posted)
                pending->done = true; // its caller sees ran == false
        ++s.epoch;
        s.changed.notify_all();
        s.finished.notify_all();
    }
    for (PendingCall* pending : dropped)
        if (pending->posted)
            delete pending;
}

bool MainThreadDispatcher::IsShutDown()
{
    DispatcherState& s = state();
    std::lock_guard lock(s.mutex);
    return s.shutDown;
}

bool WaitForCondition(const std::function<bool()>& done, int timeoutMs)
{
    using namespace platform::ticks;
    const Tick start = now();
    const bool main = IsMainThread();
    for (;;) {
        // Taken before the calls run and the condition is tested: a Wake after this point makes
        // the wait below return at once.
        const std::uint64_t epoch = MainThreadDispatcher::Epoch();
        if (main)
            MainThreadDispatcher::RunQueued();
        if (done())
            return true;
        int slice = 50; // bounds the wait should a change come without a Wake
        if (timeoutMs >= 0) {
            const Tick elapsed = elapsedSince(start);
            if (elapsed >= Tick(timeoutMs))
                return false;
            // With timeoutMs 120 and 100 elapsed the slice is min(50, 20) = 20. A timeout of 0
            // tests the condition once and never gets here.
            slice = int(std::min<Tick>(Tick(slice), Tick(timeoutMs) - elapsed));
        }
        MainThreadDispatcher::WaitForActivity(epoch, slice);
    }
}

bool ApplicationTerminated()
{
    return terminating.load(std::memory_order_acquire) || QCoreApplication::closingDown();
}

void TerminateApplication()
{
    // Stored before the Wake, so a waiter roused by it finds the flag set.
    terminating.store(true, std::memory_order_release);
    MainThreadDispatcher::Wake();
    // Posted so that quit() runs on the main thread whichever thread asks; without an application
    // it does nothing.
    MainThreadDispatcher::Post([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->quit();
    });
}
