#pragma once
// Starting programs and opening documents.
//
// TExecFile starts CommandLine with Parameters as an argument list (never
// through a shell), in the folder of the program file. When CommandLine is
// no program that can be started but an existing file or a web or mail
// address, it is opened with the desktop's opener "xdg-open" instead; with
// Associate it is always opened that way. Anything else fails at once. Wait (without Associate) waits for a started
// program to end: wSuspend blocks, wRegular keeps the event loop running.
// The window style is the started program's own business on Linux and is
// kept for forms that set it.
#include <QObject>
#include <QString>
#include <QStringList>

enum class TWaitStyle { wRegular, wSuspend };
enum class TWindowStyle { wsNorm, wsMinimize, wsMaximize, wsHide, wsMinNoActivate, wsShowNoActivate };

class TExecFile : public QObject {
    Q_OBJECT
public:
    explicit TExecFile(QObject* owner = nullptr);

    bool Associate = false;
    QString CommandLine;
    QStringList Parameters;
    bool Wait = false;
    TWaitStyle WaitStyle = TWaitStyle::wRegular;
    TWindowStyle WindowStyle = TWindowStyle::wsNorm;

    // True when the program was started or the document handed to the
    // opener. A failure fires failed() and leaves LastError.
    bool Execute();

    QString LastError() const { return lastError_; }
    bool Waiting() const { return waiting_; }
    // The started process (the program, or the opener); 0 before.
    qint64 ProcessId() const { return pid_; }

Q_SIGNALS:
    void failed();

private:
    bool Start(const QString& program, const QStringList& arguments, const QString& folder);
    void WaitForExit();

    QString lastError_;
    bool waiting_ = false;
    qint64 pid_ = 0;
};

// Opens a file or starts a program (no parameters, no waiting), as the
// exports do to show a written file.
bool ExecuteFile(QObject* owner, const QString& fileName);
