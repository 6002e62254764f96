/*
 * Keeps recent messages in a locked list, appends them to a file on request and passes them to a
 * replaceable sink. LogMessage copies the list pointer and the sink under the global mutex and
 * uses them after releasing it, so a slow file or a sink that logs again does not hold that mutex.
 * InitMessageLog publishes the list first and then puts its own hooks before those already set for
 * background errors and crash reports; DoneMessageLog withdraws the list and puts the earlier
 * hooks back. Entries, file name and handler are guarded by the list's own lock instead.
 */
#include "foundation/MessageLog.h"

#include "foundation/CommandLine.h"
#include "foundation/CrashHandler.h"
#include "foundation/Diagnostics.h"
#include "foundation/FatalError.h"
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <unistd.h>
#include <utility>

// --- words and stamps ------------------------------------------------------

QString MessageLevelName(int level)
{
    switch (level) {
    case tmsFatalError:
        return QStringLiteral("Fatal Error");
    case tmsException:
    case tmsError:
        return QStringLiteral("Error");
    case tmsWarning:
        return QStringLiteral("Warning");
    case tmsMessage:
        return QStringLiteral("Information");
    case tmsTrace2:
        return QStringLiteral("%1 %2").arg(QStringLiteral("Trace")).arg(2);
    case tmsTrace1:
        return QStringLiteral("%1 %2").arg(QStringLiteral("Trace")).arg(1);
    // tmsTrace, tmsProgress and numbers outside the enum end here.
    default:
        return QStringLiteral("Trace");
    }
}

QString FormatLogDateTime(const QDateTime& time)
{
    // Built by hand rather than from a locale, so the stamp is the same on
    // every machine.
    const QDate date = time.date();
    const QTime clock = time.time();
    // Hours 0 and 12 both leave remainder 0 and show as 12: 00:05 becomes 12:05 am, 12:05 becomes
    // 12:05 pm, and 15:04 becomes 3:04 pm.
    const int hour12 = clock.hour() % 12 == 0 ? 12 : clock.hour() % 12;
    // Chained arg() calls work here because no inserted part contains a '%' that a later call
    // could take for a marker. Padding keeps two digits, so 2005 gives 05.
    return QStringLiteral("%1/%2/%3 %4:%5:%6 %7")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(hour12)
        .arg(clock.minute(), 2, 10, QLatin1Char('0'))
        .arg(clock.second(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString DefaultMessageFileName()
{
    QString program;
    if (QCoreApplication::instance())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Without an application object, or when it yields no name, the program's name comes from the
    // target of the kernel's link to the running executable.
    if (program.isEmpty())
        program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    const QString folder = platform::paths::logFolder();
    try {
        platform::paths::ensureFolder(folder);
    } catch (const std::exception&) {
        // The lines are lost then, as for any file that cannot be opened.
    }
    const QString path = folder + QLatin1Char('/') + program + QStringLiteral(".msg");
    DebugOutput(path);
    return path;
}

// --- entries ---------------------------------------------------------------

TMessageItem::TMessageItem(const QDateTime& received, TMessageLevel severity, const QString& source,
                           const QString& msg)
    : received_(received), severity_(severity), source_(source), msg_(msg)
{
}

double TMessageItem::Received() const { return platform::toDelphiDateTime(received_); }

QString TMessageItem::Line() const
{
    // One multi-argument arg(): a '%' in the texts is not taken as a marker.
    return QStringLiteral("%1 %2 -> %3: %4").arg(FormatLogDateTime(received_), MessageLevelName(severity_), source_, msg_);
}

// --- the list --------------------------------------------------------------

TMessagesList::TMessagesList() : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TMessagesList")) {}

void TMessagesList::SetLogToFile(bool on)
{
    // The name is settled before the flag is raised, and one set earlier is kept. Switching off
    // leaves the name in place for the next time.
    if (on) {
        TStorageWriteLock lock(*this);
        if (fileName_.isEmpty())
            fileName_ = DefaultMessageFileName();
    }
    logToFile_.store(on);
}

QString TMessagesList::FileName() const
{
    TStorageReadLock lock(*this);
    return fileName_;
}

void TMessagesList::SetFileName(const QString& name)
{
    TStorageWriteLock lock(*this);
    fileName_ = name;
}

void TMessagesList::SetOnMessage(MessageEvent handler)
{
    // Add calls the handler under this same lock, so once this returns no other thread is still
    // inside the old handler.
    TStorageWriteLock lock(*this);
    onMessage_ = std::move(handler);
}

void TMessagesList::Add(TMessageLevel level, const QString& source, const QString& text)
{
    // Higher numbers are less severe. With the default threshold tmsWarning (3), tmsError (2) goes
    // on while tmsMessage (4) leaves before an entry is made or the lock taken.
    if (level > MaxLevel())
        return;
    auto entry = std::make_unique<TMessageItem>(QDateTime::currentDateTime(), level, source, text);
    // The lock keeps the lines of several threads apart and the trim consistent.
    TStorageWriteLock lock(*this);
    // Kept because release() below empties entry, while the handler still needs the item.
    TMessageItem* item = entry.get();
    if (LogToFile())
        AppendLine(*item);
    TListStorage::Add(entry.release());
    // The 101st entry brings the count to 101, and one deletion at the oldest end restores 100.
    // The new item is at the other end, so the pointer to it stays valid.
    while (Count() > MaxEntries)
        Delete(0);
    if (onMessage_)
        onMessage_(*this, *item);
}

// Called with the list's write lock held, which the change of fileName_ here relies on.
void TMessagesList::AppendLine(const TMessageItem& item)
{
    try {
        if (fileName_.isEmpty())
            fileName_ = DefaultMessageFileName();
        const QByteArray line = platform::codepages::toAnsi(item.Line() + QStringLiteral("\r\n"));
        // O_APPEND with one write per line: programs sharing the file never
        // interleave their lines.
        const QByteArray path = QFile::encodeName(fileName_);
        // With a limit of 1000, a 60-byte line moves a file of 950 bytes (1010) but still fits one
        // of 940 (exactly 1000). The size is read afresh for each line, so what other programs
        // appended counts too. An empty file is not moved, so a line longer than the limit is
        // still written.
        if (const qint64 limit = fileLimit_.load(); limit > 0) {
            struct stat st {};
            if (::stat(path.constData(), &st) == 0 && st.st_size > 0 && st.st_size + line.size() > limit)
                ::rename(path.constData(), (path + ".1").constData());
        }
        // The log may name servers, users and paths: the user's alone.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const char* data = line.constData();
        qsizetype left = line.size();
        // Normally one pass. A short write continues with the remaining bytes; a failed one gives
        // up the rest of the line.
        while (left > 0) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        ::close(fd);
    } catch (...) {
        // A failing file never stops the entry.
    }
}

// --- the global log ----------------------------------------------------------

namespace {

// Never destroyed: threads may log while the process ends.
struct GlobalState {
    std::mutex mutex;
    std::shared_ptr<TMessagesList> log;
    MessageSink sink;
    // The hooks found at InitMessageLog. Ours call them after logging, and DoneMessageLog installs
    // them again.
    BackgroundErrorHook previousBackgroundHook;
    CrashReportHook previousCrashHook;
    // Lets DoneMessageLog act once for each log published; a second call returns at once.
    bool installed = false;
};

GlobalState& global()
{
    static auto* state = new GlobalState;
    return *state;
}


void logBackgroundError(const BackgroundError& error)
{
    // Errors may come without a class or thread name; fixed words stand in, so the line keeps its
    // form. The level, tmsException, passes the default threshold.
    const QString className = error.className.isEmpty() ? QStringLiteral("Unknown exception") : error.className;
    LogMessage(tmsException, error.threadName.isEmpty() ? QStringLiteral("Background") : error.threadName,
               QStringLiteral("%1 in %2: %3").arg(className, BackgroundErrorSourceText(error.source), error.message));
}

// LogMessage for a program that is going down: a log held by a hung thread
// must not keep the crash report from finishing.
void logBriefly(TMessageLevel level, const QString& source, const QString& text)
{
    MessageSink sink;
    std::shared_ptr<TMessagesList> log;
    {
        std::lock_guard lock(global().mutex);
        log = global().log;
        sink = global().sink;
    }
    if (log) {
        try {
            // The wait is bounded. When it runs out the entry is left out of the log, but the sink
            // still gets the text.
            if (log->TryLock(2000)) {
                // Gives the lock back even when Add throws. Add takes the same lock again on this
                // thread, so the lock has to allow nesting.
                struct Unlock {
                    TMessagesList& log;
                    ~Unlock() { log.Unlock(); }
                } unlock{*log};
                log->Add(level, source, text);
            }
        } catch (...) {
        }
    }
    if (sink)
        sink(level, source, text);
}

} // namespace

std::shared_ptr<TMessagesList> GlobalMessageLog()
{
    // The returned pointer shares ownership: a caller that holds on to it keeps the list alive
    // past DoneMessageLog.
    std::lock_guard lock(global().mutex);
    return global().log;
}

MessageSink SetMessageSink(MessageSink sink)
{
    std::lock_guard lock(global().mutex);
    // LogMessage calls a copy of the sink outside the mutex, so another thread may still be
    // running the old sink after this returns; whatever that sink refers to must live long enough.
    return std::exchange(global().sink, std::move(sink));
}

void LogMessage(TMessageLevel level, const QString& source, const QString& text)
{
    // This copy keeps the list alive should DoneMessageLog drop its own reference while the entry
    // is being added.
    std::shared_ptr<TMessagesList> log;
    MessageSink sink;
    {
        std::lock_guard lock(global().mutex);
        log = global().log;
        sink = global().sink;
    }
    if (log) {
        try {
            log->Add(level, source, text);
        } catch (...) {
            // Logging must never fail its caller.
        }
    }
    if (sink)
        sink(level, source, text);
}

void InitMessageLog()
{
    GlobalState& state = global();
    {
        std::lock_guard lock(state.mutex);
        if (state.log)
            return;
    }
    // Built with the mutex released, since any message logged during construction would lock it
    // again.
    std::shared_ptr<TMessagesList> log;
    try {
        log = std::make_shared<TMessagesList>();
        log->SetLogToFile(FindCmdLineSwitch(QStringLiteral("t")));
    } catch (const std::exception& e) {
        FatalErrorFromException(QStringLiteral("TMessagesList"), e);
        return;
    }
    {
        std::lock_guard lock(state.mutex);
        // Tested a second time because another thread may have published its log in the meantime;
        // the list built here is then discarded.
        if (state.log)
            return;
        state.log = std::move(log);
        state.installed = true;
    }
    // Set after the log is published, so texts arriving through the hooks find it. This hook keeps
    // no predecessor, and DoneMessageLog simply clears it.
    SetTerminationHook([](const QString& text) { LogMessage(tmsFatalError, QStringLiteral("Terminate"), text); });
    BackgroundErrorHook previousBackground = SetBackgroundErrorHook([](const BackgroundError& error) {
        logBackgroundError(error);
        // Copied under the mutex but called without it, as the earlier hook may log a message
        // itself.
        BackgroundErrorHook next;
        {
            std::lock_guard lock(global().mutex);
            next = global().previousBackgroundHook;
        }
        if (next)
            next(error);
    });
    CrashReportHook previousCrash = SetCrashReportHook([](const QString& text, const QString& path) {
        logBriefly(tmsException, QStringLiteral("Crash Report"),
                   path.isEmpty() ? text : QStringLiteral("%1 (report: %2)").arg(text, path));
        CrashReportHook next;
        {
            std::lock_guard lock(global().mutex);
            next = global().previousCrashHook;
        }
        if (next)
            next(text, path);
    });
    std::lock_guard lock(state.mutex);
    state.previousBackgroundHook = std::move(previousBackground);
    state.previousCrashHook = std::move(previousCrash);
}

void DoneMessageLog()
{
    GlobalState& state = global();
    std::shared_ptr<TMessagesList> log;
    BackgroundErrorHook previousBackground;
    CrashReportHook previousCrash;
    {
        std::lock_guard lock(state.mutex);
        if (!state.installed)
            return;
        state.installed = false;
        // Log and hooks are taken out in one step. From here LogMessage finds no log and serves
        // the sink alone, even while our hooks are still installed below.
        log = std::move(state.log);
        previousBackground = std::move(state.previousBackgroundHook);
        previousCrash = std::move(state.previousCrashHook);
    }
    SetTerminationHook({});
    // Overwrites whatever hook is current, so one installed after InitMessageLog has to be removed
    // before this runs.
    SetBackgroundErrorHook(std::move(previousBackground));
    SetCrashReportHook(std::move(previousCrash));
    try {
        // Frees the list unless another thread is still adding to it or holds it from
        // GlobalMessageLog; then the last holder frees it.
        log.reset();
    } catch (...) {
    }
}
