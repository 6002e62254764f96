#pragma once
// The monitor of a test's private home: the one the test's own programs
// started (the console, Trendbook, a connect), found by the home's instance
// lock, never by its name among the user's processes.
#include "foundation/MonitorInstance.h"
#include "platform/Process.h"
#include "testsupport/TestSupport.h"

#include <csignal>

namespace testsupport {

// The process id of the home's monitor once it has written it; -1 when
// none runs (within timeoutMs).
inline qint64 HomeMonitorPid(int timeoutMs = 5000)
{
    qint64 pid = RunningMonitorPid();
    if (pid == 0)
        waitUntil([&] { return (pid = RunningMonitorPid()) != 0; }, timeoutMs);
    return pid > 0 ? pid : -1;
}

// Ends the process with SIGTERM, and with SIGKILL when it has not ended
// within termMs; waits for its end.
inline void StopProcess(qint64 pid, int termMs = 15000)
{
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    if (!platform::process::waitForExit(pid, termMs))
        ::kill(pid_t(pid), SIGKILL);
    platform::process::waitForExit(pid, 5000);
}

// Ends the home's monitor when one runs.
inline void StopHomeMonitor(int termMs = 15000) { StopProcess(HomeMonitorPid(), termMs); }

} // namespace testsupport
