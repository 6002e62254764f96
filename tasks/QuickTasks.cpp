/*
 * Saves a wizard's task in one of two stores, runs it if asked, and answers which server such runs
 * go to. That server name is cached behind a mutex shared by the getter and the function that
 * drops it.
 */
#include "tasks/QuickTasks.h"

#include "netware/Connections.h"
#include "netware/ServerOperations.h"
#include "netware/client/NWClient.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"

#include <QElapsedTimer>

#include <exception>
#include <mutex>

QString StoreQuickTask(TTaskObject& task, const TQuickTaskChoices& choices, TTaskBase& tasks, TTaskBase& work,
                       const TQuickTaskHooks& hooks)
{
    // Called only when a run is asked for, so saving alone does not query the client.
    const auto server = [&hooks] { return hooks.PrimaryServer ? hooks.PrimaryServer() : GetPrimaryServerName(); };
    task.OneTime = !choices.SaveAsQuickTask;
    if (choices.SaveAsQuickTask) {
        // Saved before the hooks and the run, because scheduling and running find the task by its
        // name.
        tasks.SaveTask(task);
        if (choices.Schedule && hooks.Schedule)
            hooks.Schedule(task.Name());
        if (hooks.OnAdded)
            hooks.OnAdded(task);
        if (choices.RunNow)
            tasks.RunTaskOn(server(), task.Name());
        return task.Name();
    }
    task.SetName(work.GetFreeTaskName());
    task.ConfirmRun = false;
    work.SaveTask(task);
    if (choices.RunNow)
        work.RunTaskOn(server(), task.Name());
    return task.Name();
}

namespace {

QString ReadPrimaryServerName()
try {
    QStringList known;
    ListKnownServers(0, known);
    if (known.isEmpty())
        return {};
    std::uint32_t iterator = 0;
    nwclient::ConnRef ref = 0;
    if (nwclient::ScanConnRefs(iterator, ref) != 0 || ref == 0)
        return {};
    return GetConnServerName(ref).left(48);
} catch (const std::exception&) {
    return {}; // no NetWare client: no primary server
}

std::mutex primaryLock;
QElapsedTimer primaryAge;
QString primaryName;

} // namespace

QString GetPrimaryServerName()
{
    // Held during the read as well, so callers arriving together share one query. An empty answer
    // is kept for the same 1000 ms.
    std::lock_guard<std::mutex> guard(primaryLock);
    if (!primaryAge.isValid() || primaryAge.elapsed() >= 1000) {
        primaryName = ReadPrimaryServerName();
        primaryAge.start();
    }
    return primaryName;
}

void ForgetPrimaryServerName()
{
    std::lock_guard<std::mutex> guard(primaryLock);
    primaryAge.invalidate();
}
