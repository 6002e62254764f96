#pragma once
// The main thread's queue of synchronized calls.
//
// A worker hands a call to the main thread and waits for it (Call), or
// leaves it there (Post). The main thread runs the queue from the Qt event
// loop (an eventfd watched by a socket notifier wakes the loop; nested loops
// of modal dialogs run it too) and from every wait of the foundation
// (TXCriticalSection, TExThread::WaitFor, WaitActive, the job server's
// stops, WaitForCondition), which call RunPending.
//
// Without a running event loop -- no QCoreApplication yet, or one whose
// exec() has not started -- a call waits until the main thread next runs
// the queue in one of those waits or in the event loop once it runs. After
// Shutdown, queued calls are dropped unrun and Call returns false at once.
//
// Exceptions of a call never reach its caller: EAbort is passed over, every
// other exception goes to ReportBackgroundError (Diagnostics.h).
//
// The main thread is the process's initial thread; the QCoreApplication
// must be created there.
//
// Guarded posts carry a worker's results to an interface object (a page, a
// widget) and are dropped once that object has gone. Whether it has gone
// is learnt on the main thread only, where the object lives and dies: a
// PostGuard is made there while the object surely exists, and the worker
// carries the guard, never the bare pointer, to the post. A worker may
// post after the object went; the guard then tells, and the object itself
// is never touched.
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
struct PostGuardState;

// The lifetime of one main-thread object, as seen by guarded posts. Copied
// freely between threads.
class PostGuard {
public:
    // Guards nothing: posts through it are dropped.
    PostGuard() = default;
    // On the main thread: the guard of object (one per object, made on first
    // use). On another thread: the guard the main thread has made for object
    // before; without one the guard is empty (and says so in the diagnostic
    // output), since the object may be going at this very moment.
    explicit PostGuard(QObject* object);

    // Main thread: the object exists and has not been dropped.
    bool IsAlive() const;
    // Main thread: posts through this object's guards are dropped from now
    // on -- for a destructor that waits for its workers, and so would run
    // their posts while its object is half gone.
    void Drop() const;

private:
    friend class MainThreadDispatcher;
    std::shared_ptr<PostGuardState> state_;
};

// Kernel id of the calling thread (gettid); the main thread's is the
// process id.
int CurrentThreadId();
int MainThreadId();
bool IsMainThread();

class MainThreadDispatcher {
public:
    // Runs the call on the main thread and waits until it has run; on the
    // main thread runs it at once. False when it was dropped (Shutdown).
    static bool Call(const std::function<void()>& call);
    // Queues the call for the main thread without waiting (on the main
    // thread too: it runs at the next RunPending or event-loop turn).
    static void Post(std::function<void()> call);
    // As Post, for work a thread hands to an interface object: the call is
    // dropped unrun when the guarded object has gone (or was dropped) by the
    // time it would run.
    static void Post(const PostGuard& guard, std::function<void()> call);
    // The same with PostGuard(guard): on the main thread, or on a worker for
    // an object whose guard the main thread has made (see above).
    static void Post(QObject* guard, std::function<void()> call);

    // Main thread: waits up to maxWaitMs for a queued call or a Wake, then
    // runs every queued call. Returns how many ran; 0 on other threads.
    static int RunPending(int maxWaitMs = 0);
    // Main thread: runs the queued calls without waiting; 0 elsewhere.
    static int RunQueued();
    static int PendingCount();

    // A process-wide "something changed" signal for waits: state changes
    // that a wait may look for (a thread ended, a run ended, a lock was
    // released) call Wake; waiters take Epoch before testing their
    // condition and then WaitForActivity, so no change is missed.
    static std::uint64_t Epoch();
    static void Wake();
    // Returns when the epoch differs from the one given, a call is queued
    // (main thread only), Shutdown happened, or after maxWaitMs.
    static void WaitForActivity(std::uint64_t epoch, int maxWaitMs);

    // Stops the queue: drops queued calls and releases their callers; later
    // calls are refused. Meant for the very end of a process.
    static void Shutdown();
    static bool IsShutDown();
};

// Waits until done() holds or timeoutMs (on the tick counter; negative:
// infinite) has passed; the main thread runs synchronized calls meanwhile.
// True when done() held.
bool WaitForCondition(const std::function<bool()>& done, int timeoutMs);

// The application is ending: TerminateApplication was called, or the
// QCoreApplication is being destroyed.
bool ApplicationTerminated();
// Marks the application as ending and asks the event loop to quit.
void TerminateApplication();
