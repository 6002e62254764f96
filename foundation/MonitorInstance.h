#pragma once
// The one monitor of a home. klmon holds a lock on "klmon.lck" in the
// runtime folder of its home ($KALMORA_HOME/run, else the user's
// $XDG_RUNTIME_DIR/Tovik) for as long as it runs, so the programs of that
// home find their monitor there, and never a monitor of another home of
// the same user. The kernel drops the lock when the monitor ends, however
// it ends; the file holds the monitor's process id.
#include <QString>

// "klmon.lck" in this home's runtime folder.
QString MonitorLockFilePath();

// The lock a monitor holds while it runs (one per home).
class MonitorInstanceLock {
public:
    MonitorInstanceLock() = default;
    MonitorInstanceLock(const MonitorInstanceLock&) = delete;
    MonitorInstanceLock& operator=(const MonitorInstanceLock&) = delete;
    ~MonitorInstanceLock();

    // Takes the home's lock and writes this process's id into the file;
    // false when another monitor of the home holds it, or when the file
    // cannot be made.
    bool TryLock();

private:
    int fd_ = -1;
};

// The process id of the monitor that holds this home's lock (or the lock
// of that file); 0 when one holds it that has not written its id yet, -1
// when none runs.
qint64 RunningMonitorPid(const QString& lockFilePath = MonitorLockFilePath());
