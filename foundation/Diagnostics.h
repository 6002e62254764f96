#pragma once
// Where the foundation's diagnostics go until the message log exists: the
// debugger output (lock-wait reports, timer shutdown lists) and the errors
// of background work (synchronized calls, thread runs, timer events). Both
// write to stderr by default; the message log installs its own hooks later.
#include <QString>

#include <exception>
#include <functional>

// One line of diagnostic output ("debugger output" of the Windows original).
void DebugOutput(const QString& line);

using DebugOutputHook = std::function<void(const QString& line)>;
// Installs a hook for DebugOutput (empty: stderr); returns the previous one.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

// Where an error of background work came from.
enum class BackgroundErrorSource {
    SynchronizedCall, // a call run on the main thread for another thread
    ThreadRun,        // the body or a run of a thread (reported on that thread)
    TimerEvent,       // a timer event's handler (reported on the main thread)
};

struct BackgroundError {
    BackgroundErrorSource source;
    QString threadName; // GetThreadName of the thread that ran the failing code
    QString className;  // "Exception", "TNWException", ... or empty when unknown
    QString message;
};

using BackgroundErrorHook = std::function<void(const BackgroundError& error)>;
// Installs a hook for background errors (empty: stderr); returns the
// previous one. The hook may be called from any thread.
BackgroundErrorHook SetBackgroundErrorHook(BackgroundErrorHook hook);

// Reports an exception of background work; EAbort is passed over silently.
// "synchronized call", "thread run", "timer event".
QString BackgroundErrorSourceText(BackgroundErrorSource source);

void ReportBackgroundError(BackgroundErrorSource source, const std::exception& e);
// Reports a failure that is not a std::exception (catch (...)).
void ReportUnknownBackgroundError(BackgroundErrorSource source);
// The report of an exception as seen on the calling thread, to be
// delivered later (possibly on another thread) by ReportBackgroundError.
BackgroundError MakeBackgroundError(BackgroundErrorSource source, const std::exception& e);
void ReportBackgroundError(const BackgroundError& error);
