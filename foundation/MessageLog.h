#pragma once
// The process-wide message log.
//
// Any code, on any thread, adds an entry with LogMessage(level, source,
// text). Entries at or above the threshold (MaxLevel; lower levels are more
// severe) are kept in memory, the newest 100, and, when file logging is on,
// appended as lines "<stamp> <level word> -> <source>: <text>" (CR LF,
// Windows-1252) to "<program>.msg" in the log folder. File logging is off
// unless the program was started with the switch "t" ("-t" or "/T").
//
// The program creates the log with InitMessageLog once its QCoreApplication
// exists and ends it with DoneMessageLog. While it exists it also receives
// the fatal error text (before the program ends), the exceptions that
// background work swallowed (synchronized calls, thread runs, timer events)
// and the texts of crash reports.
#include "foundation/ListStorage.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

enum TMessageLevel : quint8 {
    tmsFatalError = 0,
    tmsException = 1,
    tmsError = 2,
    tmsWarning = 3,
    tmsMessage = 4,
    tmsTrace2 = 5,
    tmsTrace1 = 6,
    tmsTrace = 7,
    tmsProgress = 8,
};

// "Fatal Error", "Error", "Error", "Warning", "Information", "Trace 2",
// "Trace 1"; "Trace" for every other value.
QString MessageLevelName(int level);
// The stamp of a log line, in US-English form whatever the user's locale:
// "1/5/24 3:04:05 pm" (month/day/two-digit year, hours without a leading
// zero on a 12-hour clock).
QString FormatLogDateTime(const QDateTime& time);
// "<log folder>/<program file name>.msg"; creates the log folder.
QString DefaultMessageFileName();

// One entry; its properties are what a message grid shows.
class TMessageItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Received READ Received CONSTANT)
    Q_PROPERTY(int Severity READ Severity CONSTANT)
    Q_PROPERTY(QString Source READ Source CONSTANT)
    Q_PROPERTY(QString Msg READ Msg CONSTANT)

public:
    TMessageItem(const QDateTime& received, TMessageLevel severity, const QString& source, const QString& msg);

    // Local time of creation as a day count since 1899-12-30.
    double Received() const;
    const QDateTime& ReceivedTime() const { return received_; }
    int Severity() const { return severity_; }
    TMessageLevel Level() const { return severity_; }
    const QString& Source() const { return source_; }
    const QString& Msg() const { return msg_; }

    // The line written to the file, without the line end.
    QString Line() const;

private:
    QDateTime received_;
    TMessageLevel severity_;
    QString source_;
    QString msg_;
};

class TMessagesList : public TListStorage {
public:
    // How many entries are kept.
    static constexpr int MaxEntries = 100;

    using MessageEvent = std::function<void(TMessagesList& list, TMessageItem& item)>;

    TMessagesList();

    // Keeps (and writes) the entry when level is at most MaxLevel. File
    // failures lose the line silently; they never reach the caller.
    void Add(TMessageLevel level, const QString& source, const QString& text);

    bool LogToFile() const { return logToFile_.load(); }
    // Switching on without a file name takes DefaultMessageFileName.
    void SetLogToFile(bool on);
    QString FileName() const;
    void SetFileName(const QString& name);
    // 0 (the default): the file grows without bound. Otherwise a line that
    // would take the file past the limit first moves it to "<name>.1"
    // (replacing the older copy), so at most twice the limit is kept.
    qint64 FileLimit() const { return fileLimit_.load(); }
    void SetFileLimit(qint64 bytes) { fileLimit_.store(bytes); }
    TMessageLevel MaxLevel() const { return maxLevel_.load(); }
    void SetMaxLevel(TMessageLevel level) { maxLevel_.store(level); }
    // Called after an entry was stored, on the adding thread with the list's
    // lock held: it must not wait for another thread that logs.
    void SetOnMessage(MessageEvent handler);

    TMessageItem* Message(int index) const { return ItemAs<TMessageItem>(index); }

private:
    void AppendLine(const TMessageItem& item);

    std::atomic<bool> logToFile_{false};
    std::atomic<qint64> fileLimit_{0};
    std::atomic<TMessageLevel> maxLevel_{tmsWarning};
    QString fileName_;    // guarded by the list's lock
    MessageEvent onMessage_; // likewise
};

// The log between InitMessageLog and DoneMessageLog; empty otherwise.
std::shared_ptr<TMessagesList> GlobalMessageLog();

// Adds an entry to the global log when it exists, then hands the message to
// the sink when one is installed. Failures of the log never reach the
// caller; an exception of the sink does (the trend viewer's operation log
// aborts the running operation that way).
void LogMessage(TMessageLevel level, const QString& source, const QString& text);

// Receives every message given to LogMessage, whatever the threshold and
// whether or not the global log exists. Returns the previous sink.
using MessageSink = std::function<void(TMessageLevel level, const QString& source, const QString& text)>;
MessageSink SetMessageSink(MessageSink sink);

// Creates the global log (file logging when the command line holds "t") and
// routes the fatal error text, swallowed background errors and crash
// reports to it. A failure is reported as a fatal error of "TMessagesList".
// Does nothing when the log exists.
void InitMessageLog();
// Removes those routes and frees the global log; failures are swallowed.
void DoneMessageLog();
