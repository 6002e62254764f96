/*
 * Writes crash reports to standard error and to a report file. A fatal signal enters
 * onFatalSignal, which works from a path stored beforehand and raw writes; an uncaught exception
 * enters onTerminate, which hands a text to WriteCrashReport, a function that can also be called
 * directly. InstallCrashHandler sets up both routes and must run before the fault. The hook is
 * told by WriteCrashReport alone, not on the signal route.
 */
#include "foundation/CrashHandler.h"

#include "foundation/Exception.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

std::mutex& hookMutex()
{
    static auto* m = new std::mutex; // never destroyed: reports may come at exit
    return *m;
}

// Callers hold hookMutex() for as long as they use the reference.
CrashReportHook& reportHook()
{
    static auto* hook = new CrashReportHook;
    return *hook;
}

void tellHook(const QString& text, const QString& path)
{
    // The hook is copied under the lock and called outside it, so it may itself call
    // SetCrashReportHook or WriteCrashReport without blocking on the mutex.
    CrashReportHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = reportHook();
    }
    if (!hook)
        return;
    // An exception of the hook stops here, so the report's caller, which may be onTerminate, can
    // go on.
    try {
        hook(text, path);
    } catch (...) {
    }
}

// Fixed storage, because the signal handler may not allocate.
std::array<char, 4096> reportPath {};

// write() may take only part of the text, hence the loop. An error ends it quietly, as there is
// nowhere left to report one.
void writeAll(int fd, const char* text, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would allocate
// its result. At most 64 frames are written.
void writeBacktrace(int fd)
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
}

int openReport()
{
    if (reportPath[0] == '\0')
        return -1;
    // Appends, so earlier reports stay in the file, and a new file is readable by its owner only.
    return ::open(reportPath.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "fatal signal";
    }
}

void onFatalSignal(int sig)
{
    const int fds[2] = {STDERR_FILENO, openReport()};
    for (int fd : fds) {
        if (fd < 0)
            continue;
        writeText(fd, "\n*** crash: ");
        writeText(fd, signalName(sig));
        writeText(fd, "\n");
        writeBacktrace(fd);
    }
    if (fds[1] >= 0)
        ::close(fds[1]);
    // Re-raise with the default action so the exit status tells the signal.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate()
{
    QString text = QStringLiteral("terminate called");
    // Rethrowing is the way to get at the type and message. Terminate can also be called with no
    // exception in flight, and then the first text stands.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text = QStringLiteral("uncaught %1: %2").arg(ExceptionClassName(e), ExceptionMessage(e));
        } catch (...) {
            text = QStringLiteral("uncaught exception of unknown type");
        }
    }
    WriteCrashReport(text);
    ::signal(SIGABRT, SIG_DFL); // the report is written; abort quietly
    std::abort();
}

QString defaultReportPath()
{
    QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    // Without an application name the executable's own file name is used, so a program called tool
    // reports to "tool.crash" in the log folder.
    if (program.isEmpty())
        program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return platform::paths::logFolder() + QLatin1Char('/') + program + QStringLiteral(".crash");
}

} // namespace

void InstallCrashHandler()
{
    const QString path = defaultReportPath();
    // A folder that cannot be made does not stop the installation; reports then still reach
    // standard error.
    try {
        platform::paths::ensureFolder(QFileInfo(path).absolutePath());
    } catch (const std::exception&) {
    }
    const QByteArray native = QFile::encodeName(path);
    // Strictly less, to leave room for the terminator: 4095 bytes fit. A longer path leaves the
    // buffer as it was.
    if (size_t(native.size()) < reportPath.size()) {
        std::memcpy(reportPath.data(), native.constData(), size_t(native.size()));
        reportPath[size_t(native.size())] = '\0';
    }
    // Load the unwinder now: the first backtrace() call allocates.
    void* frame[1];
    ::backtrace(frame, 1);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a second fault of the same kind inside
    // the handler ends the process instead of looping. SA_NODEFER leaves the signal unblocked, so
    // the raise at the handler's end acts at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(sig, &action, nullptr);
    std::set_terminate(onTerminate);
}

QString CrashReportPath() { return QFile::decodeName(reportPath.data()); }

QString WriteCrashReport(const QString& text)
{
    // Lets a report be written without InstallCrashHandler, by working out the path on first use.
    if (reportPath[0] == '\0') {
        const QByteArray native = QFile::encodeName(defaultReportPath());
        try {
            platform::paths::ensureFolder(QFileInfo(QFile::decodeName(native)).absolutePath());
        } catch (const std::exception&) {
        }
        if (size_t(native.size()) < reportPath.size())
            std::memcpy(reportPath.data(), native.constData(), size_t(native.size()) + 1);
    }
    const QByteArray header = QStringLiteral("\n*** %1 %2\n")
                                  .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), text)
                                  .toLocal8Bit();
    writeAll(STDERR_FILENO, header.constData(), size_t(header.size()));
    writeBacktrace(STDERR_FILENO);
    const int fd = openReport();
    QString path;
    if (fd >= 0) {
        writeAll(fd, header.constData(), size_t(header.size()));
        writeBacktrace(fd);
        ::close(fd);
        path = CrashReportPath();
    }
    // Told last, with the file already closed. The path is empty if the file could not be opened.
    tellHook(text, path);
    return path;
}

// Returns the previous hook so that the caller can restore it or pass reports on to it; an empty
// function turns the hook off.
CrashReportHook SetCrashReportHook(CrashReportHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(reportHook(), std::move(hook));
}
