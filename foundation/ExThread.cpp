/*
 * Runs each worker thread through a start gate, its body and its shutdown, and keeps a registry by
 * kernel id for names and diagnostics. Start launches ThreadMain, which waits at the gate and then
 * calls RunThread; that registers the thread, runs the body, fires OnTerminate, unregisters and
 * sets finished_. Destroy, the deleter of the shared pointer, terminates and joins the thread, or
 * leaves deletion to the thread when the last reference goes there. The state mutex guards the
 * gate and handlers, the registry lock the names and activity texts; user handlers are called with
 * neither held.
 */
#include "foundation/ExThread.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"
#include "foundation/ObjIndex.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

// What the thread and its owners share. The mutex guards the gate, the handlers and the shutdown
// flags; tid is atomic so that ThreadId can read it without the lock.
struct TExThread::State {
    std::mutex mutex;
    std::condition_variable gateChanged;
    std::thread os;
    // A copy of the id, because get_id() of a joined or detached std::thread no longer names the
    // thread.
    std::thread::id osId;
    std::atomic<int> tid{0};
    // Kept apart from tid because Abandon sets tid back to 0. Start waits on this flag, so a
    // thread that abandons itself at once cannot leave Start waiting.
    bool tidPublished = false;
    bool gateOpen = true;
    bool bodyDone = false;   // the body and its epilogue bookkeeping are over
    bool selfDelete = false; // the last reference went on the thread itself
    std::shared_ptr<TExThread> keepAlive; // set while an abandoned thread still runs
    Handler onTerminate;
    Handler runMethod;
    QString name; // name and info: guarded by the registry lock
    QString info;
};

namespace {

// Set by RunThread for the length of the run; null on the main thread and on foreign threads.
thread_local TExThread* currentThread = nullptr;

// The registry of running threads, keyed by kernel thread id (not owning).
// Its lock also guards every thread's name and activity text. It lives for
// the whole process, so that threads still running at exit can use it.
struct Registry {
    TIntObjIndex<TExThread> threads{[](const TExThread& thread) { return thread.ThreadId(); }};
    QString mainInfo;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Holds the registry's write lock for a scope. It is taken nested on one thread, as when
// GetThreadName calls Info and Name, so the underlying lock has to be recursive.
class RegistryLock {
public:
    RegistryLock() { registry().threads.BeginWrite(); }
    ~RegistryLock() { registry().threads.EndWrite(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

QString className(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

// Linux keeps 15 bytes of a thread name; cut at a character boundary.
QByteArray osThreadName(const QString& name)
{
    // Cutting steps back over UTF-8 continuation bytes (10xxxxxx). With 14 ASCII letters and a
    // two-byte letter the size is 16; byte 15 is a continuation, so the cut moves to 14 and the
    // last letter is dropped whole. A longer name would make pthread_setname_np fail.
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() > 15) {
        int cut = 15;
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    return utf8;
}

} // namespace

TExThread::TExThread(bool createSuspended, QString name) : state_(std::make_unique<State>())
{
    state_->gateOpen = !createSuspended;
    state_->name = std::move(name);
}

TExThread::~TExThread()
{
    // Objects made by Create are joined or detached before this point; a
    // started thread must never outlive its object.
    if (state_->os.joinable())
        state_->os.join();
}

void TExThread::Start()
{
    {
        RegistryLock lock;
        // Done here and not in the constructor, where typeid(*this) would give TExThread instead
        // of the derived class.
        if (state_->name.isEmpty())
            state_->name = className(typeid(*this));
    }
    // The lock is taken before the thread exists, so ThreadMain cannot go on until os and osId are
    // stored. The wait releases it, and once Start returns the thread has published its kernel id.
    std::unique_lock lock(state_->mutex);
    state_->os = std::thread(&TExThread::ThreadMain, this);
    state_->osId = state_->os.get_id();
    state_->gateChanged.wait(lock, [this] { return state_->tidPublished; });
}

// Top of the operating-system thread. After the run it settles who deletes the object: the
// keepAlive reference of an abandoned thread, this function when selfDelete is set, or otherwise
// the owner, who joins first.
void TExThread::ThreadMain(TExThread* thread)
{
    State& s = *thread->state_;
    bool run = false;
    {
        std::unique_lock lock(s.mutex);
        s.tid = CurrentThreadId();
        s.tidPublished = true;
        s.gateChanged.notify_all();
        s.gateChanged.wait(lock, [&] { return s.gateOpen || thread->terminated_.load(); });
        // Terminate alone leaves gateOpen false and so skips the body. If Resume opens the gate as
        // well before this line, the body does run, with Terminated() already true.
        run = s.gateOpen; // terminated before it was ever resumed: no body
    }
    if (run) {
        thread->RunThread();
    } else {
        // A thread that ends here was not registered and fires no OnTerminate.
        thread->finished_ = true; // ended at the start gate
        MainThreadDispatcher::Wake();
    }

    std::shared_ptr<TExThread> keep;
    {
        std::lock_guard lock(s.mutex);
        s.bodyDone = true;
        // Moved out under the lock but released after it, because dropping the last reference
        // destroys the State and the mutex with it. bodyDone is already set, so Destroy deletes
        // the object at once.
        keep = std::move(s.keepAlive);
    }
    if (keep) {
        keep.reset(); // may destroy the object right here; do not touch it after
        return;
    }
    bool selfDelete = false;
    {
        std::lock_guard lock(s.mutex);
        selfDelete = s.selfDelete;
    }
    if (selfDelete)
        delete thread;
}

// One full run on the worker thread. Exceptions from the body and from DoTerminate are caught
// separately, so a failing body still fires OnTerminate; one that escaped the thread function
// would end the process through std::terminate.
void TExThread::RunThread()
{
    currentThread = this;
    const int tid = state_->tid;
    QString name;
    {
        RegistryLock lock;
        registry().threads.AddKeyed(tid, this);
        name = state_->name;
    }
    pthread_setname_np(pthread_self(), osThreadName(name).constData());

    Handler method;
    {
        std::lock_guard lock(state_->mutex);
        method = state_->runMethod;
    }
    try {
        if (method)
            method(*this);
        else
            Execute();
    } catch (const std::exception& e) {
        HandleException(&e);
    } catch (...) {
        HandleException(nullptr);
    }
    try {
        DoTerminate();
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
    } catch (...) {
        ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
    }
    // The order matters: whoever sees Finished() finds the thread already out of the registry, and
    // Wake follows the flag so that a wait checking again sees it set.
    Unregister();
    currentThread = nullptr;
    finished_ = true;
    MainThreadDispatcher::Wake();
}

// An abandoned thread comes here twice, from Abandon and at the end of its run, so removing an
// entry that is already gone has to be harmless.
void TExThread::Unregister()
{
    RegistryLock lock;
    state_->info.clear();
    registry().threads.Remove(this);
}

// The deleter given to the shared pointer in Create. BeforeDestroy is virtual and runs here, while
// the derived object is still whole, not from the destructor.
void TExThread::Destroy(TExThread* thread)
{
    const bool own = thread->OnOwnThread();
    thread->BeforeDestroy();
    State& s = *thread->state_;
    if (own) {
        std::unique_lock lock(s.mutex);
        // A thread cannot join itself, so it is detached when the last reference goes on its own
        // stack.
        if (s.os.joinable())
            s.os.detach();
        if (!s.bodyDone) {
            // RunThread and ThreadMain are still using the object further up this stack, so
            // deletion has to wait for them.
            s.selfDelete = true; // the thread deletes itself when its body returns
            return;
        }
        // The mutex is part of the object and has to be released before the delete.
        lock.unlock();
        delete thread;
        return;
    }
    // WaitFor returns as soon as finished_ is set, while ThreadMain still reads the state after
    // that. The join waits until it has really returned.
    if (s.os.joinable())
        s.os.join();
    delete thread;
}

void TExThread::BeforeDestroy()
{
    // An abandoned thread is not waited for, as it may never end.
    if (abandoned_)
        return;
    Terminate();
    if (OnOwnThread())
        return;
    if (IsMainThread() && InSynchronize() && !Finished())
        DebugOutput(QStringLiteral("Destroying thread being synchronized: ") + Name());
    WaitFor(InfiniteTimeout);
}

bool TExThread::OnOwnThread() const { return std::this_thread::get_id() == state_->osId; }

// Empty, since RunThread picks the run method itself. A run method set before the start also
// replaces an override of this one.
void TExThread::Execute() {}

void TExThread::DoTerminate() { FireOnTerminate(); }

void TExThread::FireOnTerminate()
{
    if (abandoned_)
        return; // its owner has given it up
    // Copied so that the handler runs without the lock and may set or clear OnTerminate itself.
    // Capturing the copy by reference works because the synchronized call waits.
    Handler handler;
    {
        std::lock_guard lock(state_->mutex);
        handler = state_->onTerminate;
    }
    if (handler)
        ExThreadSynchronize(this, [&] { handler(*this); });
}

bool TExThread::HandleException(const std::exception* e)
{
    if (e)
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, *e);
    else
        ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
    return true;
}

QString TExThread::Name() const
{
    RegistryLock lock;
    return state_->name;
}

void TExThread::SetName(const QString& name)
{
    {
        RegistryLock lock;
        state_->name = name;
    }
    // Only a thread that is known to be alive and joinable has a valid handle.
    std::lock_guard lock(state_->mutex);
    // ThreadMain sets bodyDone under this same mutex, so the thread cannot get past that point
    // while it is being renamed.
    if (state_->os.joinable() && state_->tidPublished && !state_->bodyDone && !finished_)
        pthread_setname_np(state_->os.native_handle(), osThreadName(name).constData());
}

QString TExThread::Info() const
{
    RegistryLock lock;
    return state_->info;
}

int TExThread::ThreadId() const { return state_->tid; }

bool TExThread::Resume()
{
    std::lock_guard lock(state_->mutex);
    // True only for the call that opens the gate: a second Resume gives false, and so does one on
    // an abandoned thread, whose id is 0.
    if (state_->gateOpen || state_->tid == 0)
        return false;
    state_->gateOpen = true;
    state_->gateChanged.notify_all();
    return true;
}

bool TExThread::Suspend()
{
    std::lock_guard lock(state_->mutex);
    if (state_->gateOpen)
        return false; // running already: Linux cannot stop it here
    return true;
}

bool TExThread::Suspended() const
{
    std::lock_guard lock(state_->mutex);
    return !state_->gateOpen;
}

void TExThread::Terminate()
{
    // Set before the mutex is taken. A thread at the gate either has yet to test the flag and will
    // see it, or is already waiting and gets the notification.
    terminated_ = true;
    std::lock_guard lock(state_->mutex);
    state_->gateChanged.notify_all();
}

bool TExThread::Terminated() const { return terminated_; }

bool TExThread::Finished() const { return finished_; }

bool TExThread::Abandoned() const { return abandoned_; }

bool TExThread::InSynchronize() const { return inSynchronize_; }

int TExThread::WaitFor(int timeoutMs)
{
    // On the thread itself or for an abandoned one there is no wait, and the result is
    // StillActiveExitCode until finished_ is set.
    if (!Finished() && !OnOwnThread() && !abandoned_)
        WaitForCondition([this] { return Finished(); }, timeoutMs);
    return Finished() ? ReturnValue() : StillActiveExitCode;
}

void TExThread::TerminateAndWait()
{
    Terminate();
    if (ThreadId() == 0 || Finished())
        return;
    Resume();
    if (IsMainThread() && InSynchronize() && !Finished())
        return; // waiting would dead-lock: the thread waits for us
    if (OnOwnThread())
        return;
    WaitFor(InfiniteTimeout);
}

bool TExThread::Abandon()
{
    {
        std::lock_guard lock(state_->mutex);
        // The id doubles as the mark of a live thread, so a second Abandon returns false.
        if (state_->tid == 0)
            return false;
        state_->tid = 0;
        abandoned_ = true;
        terminated_ = true;
        // The object now holds a reference to itself, which keeps it alive after the owners let
        // go. ThreadMain breaks the cycle when the run ends; with bodyDone set nobody would, so
        // none is taken.
        if (!state_->bodyDone)
            state_->keepAlive = weak_from_this().lock();
        if (state_->os.joinable())
            state_->os.detach();
        state_->gateChanged.notify_all();
    }
    Unregister();
    MainThreadDispatcher::Wake();
    return true;
}

int TExThread::ReturnValue() const { return returnValue_; }

void TExThread::SetReturnValue(int value) { returnValue_ = value; }

void TExThread::SetOnTerminate(Handler handler)
{
    std::lock_guard lock(state_->mutex);
    state_->onTerminate = std::move(handler);
}

void TExThread::ClearOnTerminate() { SetOnTerminate(nullptr); }

void TExThread::SetRunMethod(Handler method)
{
    std::lock_guard lock(state_->mutex);
    state_->runMethod = std::move(method);
}

bool TExThread::SetPriority(TThreadPriority priority)
{
    const int tid = ThreadId();
    // Id 0 is refused here because setpriority takes 0 to mean the caller.
    return tid != 0 && SetThreadPriorityByID(tid, priority);
}

bool TExThread::Synchronize(const std::function<void()>& method) { return ExThreadSynchronize(this, method); }

// --- free functions ----------------------------------------------------------

bool ExThreadSynchronize(TExThread* thread, const std::function<void()>& method)
{
    if (IsMainThread())
        return MainThreadDispatcher::Call(method);
    // Marked only when the thread itself is calling, since the flag tells the main thread that
    // this thread is blocked waiting for it.
    const bool mark = thread && thread == currentThread;
    if (mark)
        thread->inSynchronize_ = true;
    const bool ran = MainThreadDispatcher::Call(method);
    if (mark)
        thread->inSynchronize_ = false;
    return ran;
}

bool ExSynchronize(const std::function<void()>& method) { return ExThreadSynchronize(currentThread, method); }

QString GetThreadName(int threadId)
{
    RegistryLock lock;
    Registry& r = registry();
    if (threadId == MainThreadId())
        return r.mainInfo.isEmpty() ? QStringLiteral("Main") : QStringLiteral("Main (%1)").arg(r.mainInfo);
    const TExThread* thread = nullptr;
    // The calling thread is taken directly, so an abandoned thread that has left the registry can
    // still be named.
    if (threadId == CurrentThreadId() && currentThread) {
        thread = currentThread;
    } else {
        int position = 0;
        if (r.threads.Find(threadId, position))
            thread = r.threads.Items(position);
    }
    if (!thread)
        return QStringLiteral("[%1]").arg(threadId);
    // A thread "Scan" with the text "vol1" gives "Scan(vol1)", without the space that the main
    // thread's form has.
    const QString info = thread->Info();
    return info.isEmpty() ? thread->Name() : thread->Name() + QLatin1Char('(') + info + QLatin1Char(')');
}

void DumpThreadNames()
{
    // Lines are gathered under the registry lock and written after it, so the output hook does not
    // run with the registry locked.
    std::vector<QString> lines;
    {
        RegistryLock lock;
        Registry& r = registry();
        for (int i = 0; i < r.threads.Count(); ++i)
            lines.push_back(QStringLiteral("  Thread: %1 (%2)")
                                .arg(GetThreadName(r.threads.Keys(i)), QString::number(r.threads.Keys(i))));
    }
    for (const QString& line : lines)
        DebugOutput(line);
}

int ExThreadCount() { return registry().threads.Count(); }

QList<int> ExThreadIds()
{
    QList<int> ids;
    RegistryLock lock;
    Registry& r = registry();
    for (int i = 0; i < r.threads.Count(); ++i)
        ids.append(r.threads.Keys(i));
    return ids;
}

void SetThreadInfo(const QString& text)
{
    RegistryLock lock;
    if (IsMainThread())
        registry().mainInfo = text;
    else if (currentThread)
        currentThread->state_->info = text;
}

void ClearThreadInfo() { SetThreadInfo(QString()); }

TExThread* CurrentExThread() { return IsMainThread() ? nullptr : currentThread; }

std::shared_ptr<TExThread> FindExThread(int threadId)
{
    if (threadId == MainThreadId())
        return {};
    RegistryLock lock;
    int position = 0;
    if (!registry().threads.Find(threadId, position))
        return {};
    // Empty as well when the last reference has just gone and the thread is still registered while
    // Destroy waits for it.
    return registry().threads.Items(position)->weak_from_this().lock();
}

// On Linux a thread id given with PRIO_PROCESS changes that one thread. Larger values mean less
// processor time: Lower gives 5, Higher -5. Without privileges even going back from Idle (19) to
// Normal (0) can fail, as that lowers the value.
bool SetThreadPriorityByID(int threadId, TThreadPriority priority)
{
    int nice = 0;
    switch (priority) {
    case TThreadPriority::Idle: nice = 19; break;
    case TThreadPriority::Lowest: nice = 10; break;
    case TThreadPriority::Lower: nice = 5; break;
    case TThreadPriority::Normal: nice = 0; break;
    case TThreadPriority::Higher: nice = -5; break;
    case TThreadPriority::Highest: nice = -10; break;
    case TThreadPriority::TimeCritical: nice = -15; break;
    }
    return ::setpriority(PRIO_PROCESS, id_t(threadId), nice) == 0;
}
