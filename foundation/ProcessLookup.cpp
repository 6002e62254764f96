/*
 * Adapts the platform's process list and tick counter to the suite's own entry type and return
 * values.
 */
#include "foundation/ProcessLookup.h"

#include "platform/Process.h"
#include "platform/Ticks.h"

void GetProcessList(QList<ProcessListEntry>& list)
{
    list.clear();
    for (const platform::process::ProcessInfo& info : platform::process::listProcesses())
        list.append({info.executable.isEmpty() ? info.argument0 : info.executable, info.pid});
}

// A caller cannot tell a failed lookup from a name that matched nothing.
qint64 FindProcessByName(const QString& name)
{
    try {
        return platform::process::findProcessByName(name);
    } catch (const std::exception&) {
        return -1; // a failing process list counts as empty
    }
}

bool TicksElapsed(std::uint32_t start, std::uint32_t ms) { return platform::ticks::hasElapsed(start, ms); }
