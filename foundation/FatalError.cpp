/*
 * Reports a failure once and then ends the program, or begins to. A report sets the shown flag,
 * runs the termination hook and follows the termination mode to a box, to the destruction of the
 * windows, to a quit request or to an immediate exit. The callbacks share one mutex, while the
 * flag and the mode are atomics, so that setters and reports may come from different threads.
 * Boxes go to the installed handler, or to standard error without one.
 */
#include "foundation/FatalError.h"

#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/ServiceProcess.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace {

std::atomic<bool> fatalErrorShown{false};
std::atomic<int> terminationMode{0};

std::mutex hooksMutex;
TerminationHook terminationHook;
MessageBoxHandler messageBoxHandler;
std::function<void()> destroyFormsHandler;

void endProcess()
{
    // _exit skips exit handlers, static destructors and the flushing of stdio buffers, so the
    // buffers are written out first.
    std::fflush(nullptr);
    ::_exit(1);
}

void writeToStandardError(const QString& text, const QString& caption)
{
    QString line = text;
    // The box texts break lines with a bare CR, which on a terminal would go back and overwrite
    // the line.
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), line.toLocal8Bit().constData());
    std::fflush(stderr);
}

template <typename T>
T copyOf(const T& value)
{
    // The lock covers the copying only. Callers run the copy afterwards, so a callback may itself
    // install another one without deadlocking on hooksMutex.
    std::lock_guard lock(hooksMutex);
    return value;
}

} // namespace

void SetTerminationMode(int mode) { terminationMode.store(qBound(0, mode, 3)); }
int TerminationMode() { return terminationMode.load(); }

TerminationHook SetTerminationHook(TerminationHook hook)
{
    std::lock_guard lock(hooksMutex);
    return std::exchange(terminationHook, std::move(hook));
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(hooksMutex);
    messageBoxHandler = std::move(handler);
}

void SetDestroyFormsHandler(std::function<void()> handler)
{
    std::lock_guard lock(hooksMutex);
    destroyFormsHandler = std::move(handler);
}

void ShowMessageBox(const QString& text, const QString& caption, MessageBoxKind kind)
{
    const MessageBoxHandler handler = copyOf(messageBoxHandler);
    if (handler)
        handler(text, caption, kind);
    else
        writeToStandardError(text, caption);
}

void ShowErrorBox(const QString& text)
{
    if (IsService()) {
        writeToStandardError(text, QStringLiteral("Error"));
        return;
    }
    ShowMessageBox(text, QStringLiteral("Error"), MessageBoxKind::Error);
}

void FatalAppError(const QString& text, bool /*force*/)
{
    // A report dropped because the application object is closing down leaves the flag unset, so
    // FatalErrorShown() does not count it.
    if (fatalErrorShown.load() || (!IsService() && QCoreApplication::closingDown()))
        return;
    // The exchange lets one of several racing threads through. It comes before the hook and the
    // box, so a failure reported from inside either returns at once.
    if (fatalErrorShown.exchange(true))
        return;
    if (const TerminationHook hook = copyOf(terminationHook)) {
        try {
            hook(text);
        } catch (...) {
        }
    }
    switch (terminationMode.load()) {
    case 0:
        if (!text.isEmpty())
            ShowErrorBox(QStringLiteral("Initialization failed. %1.\rApplication will be terminated.").arg(text));
        endProcess();
        break;
    case 1:
        ShowErrorBox(QStringLiteral("Initialization failed. %1.\rApplication will be terminated.").arg(text));
        if (const auto destroyForms = copyOf(destroyFormsHandler))
            destroyForms();
        break;
    case 2:
        if (!text.isEmpty())
            ShowErrorBox(QStringLiteral("Critical error. %1.\rApplication will be terminated.").arg(text));
        // Without an application object there is no event loop to quit, so the process exits
        // directly.
        if (QCoreApplication::instance()) {
            // Looked up again on the main thread, where the application ends.
            MainThreadDispatcher::Post([] {
                if (QCoreApplication* app = QCoreApplication::instance())
                    app->quit();
            });
        } else {
            endProcess();
        }
        break;
    default:
        endProcess();
    }
}

void FatalErrorFromException(const QString& source, const std::exception& exception)
{
    FatalAppError(QStringLiteral("%1 reports %2").arg(source, ExceptionMessage(exception)), false);
}

bool FatalErrorShown() { return fatalErrorShown.load(); }
