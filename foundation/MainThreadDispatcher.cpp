#include "foundation/MainThreadDispatcher.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"
#include "foundation/Timeouts.h"

#include <QCoreApplication>
#include <QPointer>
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

namespace {

struct PendingCall {
    std::function<void()> call;
    bool posted = false; // owned by the queue, nobody waits for it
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
    int eventFd = -1;
    QSocketNotifier* notifier = nullptr; // main thread only
};

DispatcherState& state()
{
    static DispatcherState* s = [] {
        auto* created = new DispatcherState;
        created->eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return created;
    }();
    return *s;
}

std::atomic<bool> terminating{false};

void wakeEventLoop(DispatcherState& s)
{
    if (s.eventFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(s.eventFd, &one, sizeof one);
}

void drainEventFd(DispatcherState& s)
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t read = ::read(s.eventFd, &value, sizeof value);
}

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
        drainEventFd(state());
        MainThreadDispatcher::RunQueued();
    });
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
    thread_local CachedIds ids;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (ids.generation != generation)
        ids = {generation, int(::gettid()), int(::getpid())};
    return ids;
}

} // namespace

int CurrentThreadId() { return cachedIds().thread; }

int MainThreadId() { return cachedIds().process; }

bool IsMainThread()
{
    const CachedIds& ids = cachedIds();
    return ids.thread == ids.process;
}

bool MainThreadDispatcher::Call(const std::function<void()>& call)
{
    if (IsMainThread()) {
        runGuarded(call);
        return true;
    }
    DispatcherState& s = state();
    PendingCall pending;
    pending.call = call;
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

void MainThreadDispatcher::Post(QObject* guard, std::function<void()> call)
{
    Post([guarded = QPointer<QObject>(guard), call = std::move(call)] {
        if (guarded)
            call();
    });
}

int MainThreadDispatcher::RunQueued()
{
    if (!IsMainThread())
        return 0;
    DispatcherState& s = state();
    if (!s.notifier)
        attachToEventLoop();
    int count = 0;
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
    s.changed.wait_for(lock, std::chrono::milliseconds(std::max(maxWaitMs, 0)),
                       [&] { return s.epoch != epoch || s.shutDown || (main && !s.queue.empty()); });
}

void MainThreadDispatcher::Shutdown()
{
    DispatcherState& s = state();
    std::deque<PendingCall*> dropped;
    {
        std::lock_guard lock(s.mutex);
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
    terminating.store(true, std::memory_order_release);
    MainThreadDispatcher::Wake();
    MainThreadDispatcher::Post([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->quit();
    });
}
