/*
 * Routes debug lines and background errors to an installed hook, or to stderr when there is none.
 * An exception is first turned into a BackgroundError on the thread that caught it, then passed to
 * the overload that delivers it. Both hooks share one mutex, which is held to copy or swap a hook
 * but not while a hook runs.
 */
#include "foundation/Diagnostics.h"

#include "foundation/EAbort.h"
#include "foundation/ExThread.h"

#include <cstdio>
#include <mutex>

namespace {

// Never destroyed: threads and exit-time shutdowns may report at any time.
std::mutex& hookMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

DebugOutputHook& debugHook()
{
    static auto* hook = new DebugOutputHook;
    return *hook;
}

BackgroundErrorHook& errorHook()
{
    static auto* hook = new BackgroundErrorHook;
    return *hook;
}


} // namespace

QString BackgroundErrorSourceText(BackgroundErrorSource source)
{
    switch (source) {
    case BackgroundErrorSource::SynchronizedCall:
        return QStringLiteral("synchronized call");
    case BackgroundErrorSource::ThreadRun:
        return QStringLiteral("thread run");
    case BackgroundErrorSource::TimerEvent:
        return QStringLiteral("timer event");
    }
    return QStringLiteral("background work");
}

// The hook is copied under the lock and called outside it, so a hook may itself report errors or
// install another hook without locking the non-recursive mutex twice. A thread holding such a copy
// can still call the old hook after it was replaced, so whatever a hook captures has to outlive
// that call.
void ReportBackgroundError(const BackgroundError& error)
{
    BackgroundErrorHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = errorHook();
    }
    if (hook) {
        hook(error);
        return;
    }
    const QString line = QStringLiteral("%1 in %2: %3: %4")
                             .arg(BackgroundErrorSourceText(error.source), error.threadName,
                                  error.className.isEmpty() ? QStringLiteral("unknown exception") : error.className,
                                  error.message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void DebugOutput(const QString& line)
{
    DebugOutputHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = debugHook();
    }
    if (hook)
        hook(line);
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(debugHook(), std::move(hook));
}

BackgroundErrorHook SetBackgroundErrorHook(BackgroundErrorHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(errorHook(), std::move(hook));
}

void ReportBackgroundError(BackgroundErrorSource source, const std::exception& e)
{
    // The cast also matches classes derived from EAbort. The overload taking a BackgroundError has
    // no such test.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ReportBackgroundError(MakeBackgroundError(source, e));
}

void ReportUnknownBackgroundError(BackgroundErrorSource source)
{
    ReportBackgroundError({source, GetThreadName(CurrentThreadId()), QString(), QStringLiteral("unknown exception")});
}

// Must run on the thread that failed: the name is looked up for the calling thread and stored as
// text, so it stays right when delivered elsewhere.
BackgroundError MakeBackgroundError(BackgroundErrorSource source, const std::exception& e)
{
    return {source, GetThreadName(CurrentThreadId()), ExceptionClassName(e), ExceptionMessage(e)};
}
