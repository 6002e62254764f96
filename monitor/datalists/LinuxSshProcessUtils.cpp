/*
 * Builds shell commands, runs them on the server through the SSH session and hands back their
 * text. Every command of these methods goes through Exec, which takes the session's lock and
 * counts a command as done only when its exit code is 0. GetProcessInfo and KillProcess hold the
 * lock around several steps and call Exec inside it, so the same thread must be able to take the
 * lock twice. ReadTop remembers in plainTop_ which of the two folders prepared by ConfigureTop it
 * has to use.
 */
#include "monitor/datalists/LinuxSshProcessUtils.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Holds the session's lock for a scope.
class SessionLock {
public:
    explicit SessionLock(TAutoSshClient& client) : client_(client) { client_.Lock(); }
    ~SessionLock() { client_.Unlock(); }
    // A copy would unlock the session a second time for a single Lock.
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    TAutoSshClient& client_;
};

// The five lines of top's configuration: the fields PID, %CPU, %MEM and
// page faults, in that order.
const char* const kTopConfiguration[] = {
    "RCfile for \"top\"",
    "Id:a, Mode_altscr=0, Mode_irixps=1, Delay_time=3.000, Curwin=0",
    "Def fieldscur=AehioqtwKNmbcdfgjplrsUvyzx",
    "winflags=34105, sortindx=10, maxtasks=0",
    "summclr=1, msgsclr=1, headclr=3, taskclr=1",
};

// Tells a process table from an error text: some line must begin, after blanks, with PID and a
// further column.
bool hasTopHeader(const QString& output)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("PID ")))
            return true;
    }
    return false;
}

// A run of CR and LF counts as one separator, so "a\r\nb" gives two lines and no empty one between
// them.
QStringList linesOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

} // namespace

bool TLinuxSshProcessUtils::Exec(const QString& command, QString& output, bool compressed)
{
    SessionLock lock(client_);
    const bool ran = client_.ExecCommand(command, output, compressed) && client_.LastExitCode() == 0;
    // A command that failed without printing leaves the session's status text as output, which
    // KillProcess puts into its message.
    if (!ran && output.isEmpty())
        output = client_.LastStatus();
    return ran;
}

bool TLinuxSshProcessUtils::ConfigureTop()
{
    // Single quotes keep the shell from touching the double quotes inside the first line. printf
    // repeats its format for each argument, so every quoted line ends up on a line of its own in
    // .toprc.
    QStringList quoted;
    for (const char* line : kTopConfiguration)
        quoted << QLatin1Char('\'') + QString::fromLatin1(line) + QLatin1Char('\'');
    // The plain folder holds no configuration: top's defaults, for a top that
    // cannot read this layout.
    const QString command = QStringLiteral("mkdir -p \"%1/plain\" && chmod 700 \"%1\" && printf '%s\\n' %2 > \"%1/.toprc\"")
                                .arg(TopFolder, quoted.join(QLatin1Char(' ')));
    QString output;
    // Cleared before the command runs, so the next ReadTop tries the configured folder whether or
    // not the write succeeds.
    plainTop_ = false;
    return Exec(command, output, false);
}

QString TLinuxSshProcessUtils::ReadTop()
{
    QString output;
    if (!plainTop_) {
        // HOME is changed for this one command only, which makes top look for .toprc in TopFolder.
        // Exit code 0 is not enough: without a title line the text is of no use to the list.
        if (Exec(QStringLiteral("HOME=\"%1\" top -b -n 1").arg(TopFolder), output, true) && hasTopHeader(output))
            return output;
        // Stays set until ConfigureTop or ResetTopMode clears it, so later calls go straight to
        // the plain folder.
        plainTop_ = true;
    }
    if (Exec(QStringLiteral("HOME=\"%1/plain\" top -b -n 1").arg(TopFolder), output, true) && hasTopHeader(output))
        return output;
    return {};
}

bool TLinuxSshProcessUtils::ReadPs(QString& output)
{
    if (Exec(PsCommand, output, true))
        return true;
    // Exec may have left an error or status text here, which must not be parsed as process lines.
    output.clear();
    return false;
}

bool TLinuxSshProcessUtils::ReadOpenFiles(QString& output)
{
    if (Exec(LsofCommand, output, true))
        return true;
    output.clear();
    return false;
}

bool TLinuxSshProcessUtils::GetProcessInfo(
    qint32 processId, QString& executable, QString& commandLine, QString& rootDir, QString& currentDir)
{
    executable.clear();
    commandLine.clear();
    rootDir.clear();
    currentDir.clear();
    if (processId <= 0 || !client_.IsConnected())
        return false;
    // Held from the existence test to the last command, so the answers are not interleaved with
    // other work of the session.
    SessionLock lock(client_);
    const QString pid = QString::number(processId);
    if (!client_.RemoteFileExists(QStringLiteral("/proc/") + pid)) {
        // A lost connection can also make the test come out false; only a session that still
        // stands proves the process gone.
        if (!client_.IsConnected())
            return false;
        executable = commandLine = rootDir = currentDir = QStringLiteral("<Process does not exist>");
        return true;
    }
    QString links;
    // The kernel separates the arguments by NUL, which sed turns into blanks. A pipe's exit code
    // is that of its last command, so an unreadable cmdline gives empty text rather than a
    // failure.
    if (!Exec(QStringLiteral("cat /proc/%1/cmdline 2> /dev/null | sed 's/\\x0/ /g'").arg(pid), commandLine, false)
        || !Exec(QStringLiteral("ls -l /proc/%1 2> /dev/null | grep -oe \"->.*$\" | sed 's/-> //'").arg(pid), links,
            false)) {
        commandLine.clear();
        return false;
    }
    // ls lists the links cwd, exe and root in this order; a kernel thread
    // has no executable, and links the user may not read are missing.
    const QStringList words = linesOf(links);
    currentDir = words.value(0);
    // With a command line the link targets are read as 0 cwd, 1 exe, 2 root. Without one there is
    // no exe line and root moves up to 1.
    if (!commandLine.isEmpty() && !commandLine.startsWith(QLatin1Char('['))) {
        executable = words.value(1);
        rootDir = words.value(2);
    } else {
        executable = QStringLiteral("[Kernel Process]");
        rootDir = words.value(1);
    }
    // words.value gives an empty string past the end of the list, so missing links arrive here as
    // empty texts.
    for (QString* text : {&currentDir, &executable, &rootDir}) {
        if (text->isEmpty())
            *text = QStringLiteral("<Permission denied>");
    }
    return true;
}

void TLinuxSshProcessUtils::KillProcess(qint32 processId, const QString& rootPassword, QString& message)
{
    message.clear();
    // Covers su, kill and leaving root together, so no other user of the lock runs a command as
    // root in between.
    SessionLock lock(client_);
    if (!client_.IsConnected()) {
        message = QStringLiteral("Couldn't connect to server.");
        return;
    }
    if (processId <= 0) {
        message = QStringLiteral("Invalid process ID.");
        return;
    }
    const bool asRoot = !rootPassword.isEmpty();
    // The password lives in the session only for the one su.
    client_.SetRootPassword(rootPassword);
    // SuRoot is called only when a password was given; without one the kill runs as the SSH user.
    const bool root = !asRoot || client_.SuRoot();
    client_.SetRootPassword(QString());
    if (!root) {
        message = QStringLiteral("Couldn't authenticate as root.");
        return;
    }
    QString output;
    if (!Exec(QStringLiteral("kill -9 ") + QString::number(processId), output, false))
        message = QStringLiteral("Failed to kill process. %1").arg(output);
    // Reached after a failed kill as well, so the session goes back to its own user either way.
    if (asRoot)
        client_.ExitRoot();
}
