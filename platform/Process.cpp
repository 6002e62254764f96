#include "platform/Process.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::process {
namespace {

QByteArray procPath(qint64 pid, const char* entry)
{
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

// Reads a small /proc file whole (their size is reported as 0, so read
// until the end); at most limit bytes. Empty when it cannot be read.
QByteArray readProcFile(const QByteArray& path, qsizetype limit = 64 * 1024)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, qMin<qsizetype>(n, limit - data.size()));
    }
    ::close(fd);
    return data;
}

QString executableOf(qint64 pid)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(procPath(pid, "exe").constData(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target))
        return {};
    QString path = QFile::decodeName(QByteArray(target, n));
    // The kernel marks an executable whose file was removed or replaced.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// The file name part of a path; '\' counts as a separator too, since
// argv[0] of a program run under a Windows compatibility layer is a
// Windows path.
QStringView fileNameOf(QStringView path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// The name compared by findProcessByName: the file name without ".exe".
QStringView programKey(QStringView path)
{
    QStringView name = fileNameOf(path);
    if (name.endsWith(u".exe", Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The kernel names a process after the file it was started from, cut to
// 15 bytes. A "#!" script runs its interpreter, which becomes the
// executable and argv[0]; the script's path follows among the arguments,
// and the process still carries the script's name.
QString scriptOf(const QString& executable, const QByteArrayList& arguments, const QByteArray& comm)
{
    constexpr qsizetype kCommLength = 15;
    if (comm.isEmpty() || QFile::encodeName(fileNameOf(executable).toString()).left(kCommLength) == comm)
        return {};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        const QByteArray name = argument.mid(argument.lastIndexOf('/') + 1);
        if (!name.isEmpty() && name.left(kCommLength) == comm)
            return QFile::decodeName(argument);
    }
    return {};
}

bool isDecimal(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

int pidfdOpen(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int sliceOf(const QDeadlineTimer& deadline, int slice)
{
    if (deadline.isForever())
        return slice;
    return int(std::min<qint64>(deadline.remainingTime(), slice));
}

} // namespace

ProcessError::ProcessError(const QString& message) : std::runtime_error(message.toStdString()) {}

std::optional<ProcessStat> readStat(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QByteArray text = readProcFile(procPath(pid, "stat"), 4096);
    // "pid (comm) state ppid ...": comm may hold spaces and ')' itself, so
    // the fields start after the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QByteArrayList fields = text.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 of proc(5) (state), fields[19] field 22 (starttime).
    if (fields.size() < 20 || fields[0].size() != 1)
        return std::nullopt;
    bool parentOk = false;
    bool startOk = false;
    ProcessStat stat;
    stat.state = fields[0][0];
    stat.parentPid = fields[1].toLongLong(&parentOk);
    stat.startTime = fields[19].toULongLong(&startOk);
    if (!parentOk || !startOk)
        return std::nullopt;
    return stat;
}

QList<ProcessInfo> listProcesses()
{
    QList<ProcessInfo> processes;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return processes;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(proc)) {
        if (!isDecimal(entry->d_name))
            continue;
        const qint64 pid = QByteArray(entry->d_name).toLongLong();
        // /proc/<pid> belongs to the process's user.
        struct stat st {};
        if (::stat(procPath(pid, "").constData(), &st) != 0 || st.st_uid != user)
            continue;
        // A zombie has ended; only its parent has yet to notice.
        const std::optional<ProcessStat> stat = readStat(pid);
        if (!stat || stat->state == 'Z' || stat->state == 'X')
            continue;
        ProcessInfo info;
        info.pid = pid;
        info.executable = executableOf(pid);
        const QByteArrayList arguments = readProcFile(procPath(pid, "cmdline")).split('\0');
        info.argument0 = QFile::decodeName(arguments.value(0));
        const QByteArray comm = readProcFile(procPath(pid, "comm"), 256).trimmed();
        if (info.executable.isEmpty())
            info.executable = info.argument0.isEmpty() ? QFile::decodeName(comm) : info.argument0;
        else
            info.script = scriptOf(info.executable, arguments, comm);
        if (info.executable.isEmpty())
            continue; // ended meanwhile
        processes.append(info);
    }
    ::closedir(proc);
    std::sort(processes.begin(), processes.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return processes;
}

qint64 findProcessByName(const QString& name)
{
    const QStringView wanted = programKey(name);
    if (wanted.isEmpty())
        return -1;
    const auto matches = [wanted](const QString& path) {
        return !path.isEmpty() && programKey(path).compare(wanted, Qt::CaseInsensitive) == 0;
    };
    for (const ProcessInfo& info : listProcesses())
        if (matches(info.executable) || matches(info.argument0) || matches(info.script))
            return info.pid;
    return -1;
}

qint64 startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.isEmpty())
        throw ProcessError(QStringLiteral("No program to start was given"));
    if (program.contains(QChar(0)) || workingFolder.contains(QChar(0)))
        throw ProcessError(QStringLiteral("The program or folder name contains a NUL character"));
    for (const QString& argument : arguments)
        if (argument.contains(QChar(0)))
            throw ProcessError(QStringLiteral("An argument for %1 contains a NUL character").arg(program));

    // Resolve the program here, so that a missing one is reported clearly
    // and a relative path means the caller's folder, not the working one.
    QString path;
    if (program.contains(u'/')) {
        path = QFileInfo(program).absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            throw ProcessError(QStringLiteral("The program \"%1\" was not found in the search path").arg(program));
    }
    const QFileInfo info(path);
    if (!info.exists())
        throw ProcessError(QStringLiteral("The program \"%1\" does not exist").arg(path));
    if (!info.isFile() || !info.isExecutable())
        throw ProcessError(QStringLiteral("\"%1\" is not an executable program").arg(path));
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
        throw ProcessError(QStringLiteral("The working folder \"%1\" does not exist").arg(workingFolder));

    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0)
        throw ProcessError(QStringLiteral("Cannot start the program \"%1\": %2").arg(path, process.errorString()));
    return pid;
}

bool isRunning(qint64 pid)
{
    const std::optional<ProcessStat> stat = readStat(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

bool waitForExit(qint64 pid, int timeoutMs)
{
    if (!isRunning(pid))
        return true;
    const QDeadlineTimer deadline(timeoutMs);   // negative: forever

    // A pidfd becomes readable when the process ends, whoever its parent.
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0 && errno == ESRCH)
        return true;
    if (pidfd >= 0) {
        int ready;
        do {
            pollfd entry{pidfd, POLLIN, 0};
            ready = ::poll(&entry, 1, sliceOf(deadline, INT_MAX));
        } while ((ready < 0 && errno == EINTR) || (ready == 0 && !deadline.hasExpired()));
        ::close(pidfd);
        if (ready >= 0)
            return ready > 0 || !isRunning(pid);
    }

    // Kernels before 5.3 (or a failing poll): look at /proc now and then.
    constexpr int kPollMs = 20;
    for (;;) {
        if (!isRunning(pid))
            return true;
        if (deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, sliceOf(deadline, kPollMs));
    }
}

qint64 parentPid(qint64 pid)
{
    const std::optional<ProcessStat> stat = readStat(pid);
    return stat ? stat->parentPid : -1;
}

} // namespace platform::process
