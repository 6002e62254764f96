#pragma once
// Named worker threads with a process-wide registry, activity texts for
// diagnostics, waits that keep the main thread's synchronized calls running,
// and abandonment of hung threads.
//
// Threads are always held by std::shared_ptr: TExThread::Create<T>(...)
// makes the object, starts its operating-system thread and returns the
// first reference. When the last reference goes, the thread is terminated
// and waited for (on the main thread, synchronized calls keep running
// meanwhile) before any destructor runs.
//
// Linux can neither suspend nor kill a thread:
// - a thread created suspended waits at a start gate until Resume; Suspend
//   only works before that;
// - Abandon gives a hung thread up: it leaves the registry and is marked
//   terminated, but keeps running; the object (and whatever the thread
//   holds by shared_ptr) stays alive until the thread returns by itself.
//   The process still ends normally: exit() does not wait for it.
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Timeouts.h"

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// Exit code WaitFor returns while a thread has not ended.
constexpr int StillActiveExitCode = 259;

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

class TExThread : public std::enable_shared_from_this<TExThread> {
public:
    using Handler = std::function<void(TExThread& thread)>;

    // Makes a T (derived from TExThread) from the arguments, starts its
    // thread (held at the start gate when created suspended) and returns it.
    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args)
    {
        std::shared_ptr<T> thread(new T(std::forward<Args>(args)...), &TExThread::Destroy);
        static_cast<TExThread*>(thread.get())->Start();
        return thread;
    }

    // Use Create; the name defaults to the class name.
    explicit TExThread(bool createSuspended = false, QString name = {});
    TExThread(const TExThread&) = delete;
    TExThread& operator=(const TExThread&) = delete;
    virtual ~TExThread();

    QString Name() const;
    // Also renames the operating-system thread (first 15 bytes).
    void SetName(const QString& name);
    // The current activity text (SetThreadInfo on the thread itself).
    QString Info() const;
    // Kernel thread id; 0 once abandoned.
    int ThreadId() const;

    // Opens the start gate of a thread created suspended; false when it
    // was not waiting there.
    bool Resume();
    // Closes the start gate again before the thread has passed it; false
    // (and no effect) once it runs: Linux cannot suspend a running thread.
    bool Suspend();
    bool Suspended() const;

    void Terminate();
    bool Terminated() const;
    // The thread's body has ended (after its last OnTerminate).
    bool Finished() const;
    bool Abandoned() const;
    // True while the thread waits for the main thread in a synchronized call.
    bool InSynchronize() const;

    // Waits for the end of the thread (negative: no limit) and returns its
    // exit code, StillActiveExitCode when it has not ended. On the main
    // thread synchronized calls keep running meanwhile.
    int WaitFor(int timeoutMs = InfiniteTimeout);
    // Terminates, opens the start gate and waits -- except on the main
    // thread for a thread that waits in a synchronized call (that would
    // dead-lock), and on the thread itself.
    virtual void TerminateAndWait();
    // Gives a hung thread up (see above); false when it has no id.
    virtual bool Abandon();

    int ReturnValue() const;
    // Runs on the main thread each time the thread reports the end of a
    // run (DoTerminate).
    void SetOnTerminate(Handler handler);
    // When set before the start, runs instead of Execute.
    void SetRunMethod(Handler method);

    bool SetPriority(TThreadPriority priority);
    // Runs the method on the main thread on behalf of this thread.
    bool Synchronize(const std::function<void()>& method);

protected:
    // The thread's body; the base runs the run method when one is set.
    virtual void Execute();
    // Fires OnTerminate on the main thread and waits for it.
    virtual void DoTerminate();
    // An exception left the body (nullptr: not a std::exception). The base
    // reports it, EAbort excepted; true when handled.
    virtual bool HandleException(const std::exception* e);
    // Called when the last reference goes, before destruction: terminate,
    // wake the thread, wait for it. Overrides call the base last.
    virtual void BeforeDestroy();

    void SetReturnValue(int value);
    void ClearOnTerminate();
    // Calls OnTerminate, when set, on the main thread.
    void FireOnTerminate();

private:
    struct State;
    friend bool ExThreadSynchronize(TExThread* thread, const std::function<void()>& method);
    friend void SetThreadInfo(const QString& text);

    void Start();
    void RunThread();
    bool OnOwnThread() const;
    void Unregister();
    static void ThreadMain(TExThread* thread);
    static void Destroy(TExThread* thread);

    std::unique_ptr<State> state_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> inSynchronize_{false};
    std::atomic<int> returnValue_{0};
};

// Runs the method on the main thread and waits (at once on the main
// thread); exceptions of the method do not reach the caller (see
// MainThreadDispatcher.h). False when the call was dropped at shutdown.
bool ExSynchronize(const std::function<void()>& method);
bool ExThreadSynchronize(TExThread* thread, const std::function<void()>& method);

// The same for a method of an object that may go away meanwhile: runs only
// when the object still exists on the main thread, and holds it for the call.
template <class T>
bool ExSynchronizeWith(const std::weak_ptr<T>& object, const std::function<void(T&)>& method)
{
    return ExSynchronize([&] {
        if (std::shared_ptr<T> alive = object.lock())
            method(*alive);
    });
}

// "Main", "Main (activity)", "Name", "Name(activity)", or "[id]" for a
// thread that no TExThread has registered.
QString GetThreadName(int threadId);
// One DebugOutput line per registered thread: "  Thread: <name> (<id>)".
void DumpThreadNames();
int ExThreadCount();
// The kernel ids of the registered threads, in registry order.
QList<int> ExThreadIds();
// Sets or clears the calling thread's activity text (the main thread's own
// text on the main thread; nothing on foreign threads).
void SetThreadInfo(const QString& text);
void ClearThreadInfo();
// The calling thread's TExThread; nullptr on the main thread and on threads
// not made by TExThread.
TExThread* CurrentExThread();
// A registered thread by kernel id; empty for the main thread and unknown ids.
std::shared_ptr<TExThread> FindExThread(int threadId);
// Sets a thread's scheduling priority (a nice value per level); raising it
// above normal needs privileges and fails (false) without them.
bool SetThreadPriorityByID(int threadId, TThreadPriority priority);
