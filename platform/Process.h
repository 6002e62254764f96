#pragma once
// Processes of the current user: listing and finding them by program name,
// starting programs, and waiting for them to end. Lookups read /proc.
//
// Programs are always started with an argument list, never through a
// shell, so no argument is ever interpreted. Started programs are detached:
// they are not children of the caller and outlive it.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace platform::process {

class ProcessError : public std::runtime_error {
public:
    explicit ProcessError(const QString& message);
};

struct ProcessInfo {
    qint64 pid = 0;
    // The executable's path (without a " (deleted)" suffix); when that is
    // unreadable, argv[0] or else the kernel's short name of the process.
    QString executable;
    // argv[0] as the process was started; empty when unknown.
    QString argument0;
    // For a script started through its "#!" line, the script's path as
    // given (the interpreter is then the executable and argv[0]).
    QString script;
};

// What /proc/<pid>/stat tells about a process.
struct ProcessStat {
    char state = '?';         // 'R', 'S', ...; 'Z' zombie, 'X' dead
    qint64 parentPid = -1;
    quint64 startTime = 0;    // clock ticks after boot; with the pid it names one process
};
// nullopt when there is no such process (or pid <= 0).
std::optional<ProcessStat> readStat(qint64 pid);

// The processes of the current user in order of their ids. Zombies and
// processes that end while the list is made are left out; an unreadable
// /proc gives an empty list.
QList<ProcessInfo> listProcesses();

// The first process (lowest id) whose program file name equals the name,
// ignoring case and a trailing ".exe" on either side ("klmon.exe" and
// "KLMON" both find the program klmon). The name's own folder part is
// ignored. Compared are the executable's file name, argv[0]'s file name
// and a script's file name. -1 when none matches.
qint64 findProcessByName(const QString& name);

// Starts the program with the arguments, passed to it unchanged, in the
// working folder (empty: the caller's). A program without a '/' is
// searched in PATH. Returns its process id; throws ProcessError when the
// program does not exist, is no executable, or cannot be started.
qint64 startProgram(const QString& program, const QStringList& arguments,
                    const QString& workingFolder = {});

// True while the process exists and has not ended (a zombie has ended).
bool isRunning(qint64 pid);

// Waits until the process has ended, for at most timeoutMs (negative:
// without a limit, 0: just test). True when it has ended or never existed.
// Works for any process, not only the caller's children.
bool waitForExit(qint64 pid, int timeoutMs);

// The parent's process id; -1 when the process does not exist.
qint64 parentPid(qint64 pid);

} // namespace platform::process
