#pragma once
// The suite's process lookups, on the platform's process list.
#include <QList>
#include <QString>

#include <cstdint>

struct ProcessListEntry {
    QString executable;   // the program's path, or its name when the path is unreadable
    qint64 pid = 0;
};

// Clears the list and adds one entry per running process of this user.
void GetProcessList(QList<ProcessListEntry>& list);
// The first process whose program file name equals the name ignoring
// case ("klmon.exe" finds the program klmon); -1 when there is none or
// the process list cannot be read.
qint64 FindProcessByName(const QString& name);
// True when at least ms milliseconds have passed on the tick counter since
// start (wrap-around handled).
bool TicksElapsed(std::uint32_t start, std::uint32_t ms);
