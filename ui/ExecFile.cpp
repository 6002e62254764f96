/*
 * Starts a program directly or hands a document or address to the desktop's opener, and can wait
 * for a directly started program. Execute decides the route, Start turns exceptions into
 * lastError_ and a false result, and WaitForExit works on the pid_ that Start stored.
 */
#include "ui/ExecFile.h"

#include "platform/Process.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// The program file CommandLine names, or empty when it names none.
QString ProgramFile(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return QString();
    // A bare name is searched for in PATH; anything with a slash is taken as a path.
    if (!commandLine.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(commandLine);
    const QFileInfo info(commandLine);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// A web or mail address rather than a file.
bool IsAddress(const QString& commandLine)
{
    const QUrl url(commandLine);
    // A one-letter scheme is not accepted, so "c:x" does not count as an address, and neither does
    // a file: URL.
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

} // namespace

TExecFile::TExecFile(QObject* owner) : QObject(owner) {}

bool TExecFile::Start(const QString& program, const QStringList& arguments, const QString& folder)
{
    try {
        pid_ = platform::process::startProgram(program, arguments, folder);
        return true;
    } catch (const std::exception& error) {
        lastError_ = QString::fromUtf8(error.what());
        return false;
    }
}

bool TExecFile::Execute()
{
    // Cleared first, so that a failed run does not show the error or process id of an earlier one.
    lastError_.clear();
    pid_ = 0;
    const QString program = Associate ? QString() : ProgramFile(CommandLine);
    bool started = false;
    bool direct = false;
    if (!program.isEmpty()) {
        // Only this branch sets direct, and it uses the program's own folder as the working
        // folder.
        started = direct = Start(program, Parameters, QFileInfo(program).absolutePath());
    } else if (!CommandLine.isEmpty() && !IsAddress(CommandLine) && !QFileInfo::exists(CommandLine)) {
        lastError_ = QStringLiteral("File not found \"%1\"").arg(CommandLine);
    } else if (!CommandLine.isEmpty()) {
        // A document or an address: the desktop's default program opens it.
        started = Start(QStringLiteral("xdg-open"), {CommandLine}, QString());
    } else {
        lastError_ = QStringLiteral("No program or file to open");
    }
    if (!started) {
        // lastError_ is already set here, so handlers of failed() can read it.
        Q_EMIT failed();
        return false;
    }
    // For a document pid_ is the opener's process, whose end says nothing about the document being
    // closed.
    if (Wait && !Associate && direct)
        WaitForExit();
    return true;
}

void TExecFile::WaitForExit()
{
    waiting_ = true;
    if (WaitStyle == TWaitStyle::wSuspend) {
        platform::process::waitForExit(pid_, -1);
    } else {
        // The caller's windows stay alive while the program runs.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!platform::process::isRunning(pid_))
                loop.quit();
        });
        poll.start(50);
        // Checked once before entering the loop, so a program that has already ended costs no 50
        // ms wait.
        if (platform::process::isRunning(pid_))
            loop.exec();
    }
    waiting_ = false;
}

bool ExecuteFile(QObject* owner, const QString& fileName)
{
    // Wait is off by default, so this local object is not needed after Execute returns.
    TExecFile exec(owner);
    exec.CommandLine = fileName;
    return exec.Execute();
}
