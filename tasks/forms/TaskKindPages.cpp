/*
 * Holds the table that links a task kind's type id to its wizard button and options page.
 * RegisterTaskKindPages fills it with the built-in rows, and the lookup functions hand out copies,
 * so callers never keep a pointer into the table.
 */
#include "tasks/forms/TaskKindPages.h"

#include "foundation/KeyedRegistry.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSetTime.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"
#include "tasks/forms/CleanupFilesFrame.h"
#include "tasks/forms/ClearConnFrame.h"
#include "tasks/forms/ConsCommandFrame.h"
#include "tasks/forms/CopyFilesFrame.h"
#include "tasks/forms/NLMFrame.h"
#include "tasks/forms/PurgeFilesFrame.h"
#include "tasks/forms/SetTimeFrame.h"
#include "tasks/forms/TextFileFrame.h"
#include "tasks/forms/UpdateSetsFrame.h"

#include <mutex>
#include <utility>

namespace {

// Constructed on first use, so a registration does not depend on the initialisation order of
// statics in other files.
TKeyedRegistry<std::int32_t, TTaskKindPage>& TaskKindPageTable()
{
    static TKeyedRegistry<std::int32_t, TTaskKindPage> registry(QStringLiteral("task page registry"));
    return registry;
}

} // namespace

void RegisterTaskKindPage(TTaskKindPage page)
{
    // Read before the page is handed over, so the key does not depend on the order in which the
    // arguments are evaluated.
    const std::int32_t typeId = page.TypeId;
    TaskKindPageTable().Add(typeId, std::move(page));
}

// Gives nullopt for an id without a page; otherwise the row is copied, its functions included.
std::optional<TTaskKindPage> FindTaskKindPage(std::int32_t typeId)
{
    const TTaskKindPage* page = TaskKindPageTable().Find(typeId);
    return page ? std::optional<TTaskKindPage>(*page) : std::nullopt;
}

QList<TTaskKindPage> RegisteredTaskKindPages()
{
    return TaskKindPageTable().Entries();
}

void RegisterTaskKindPages()
{
    static std::once_flag once;
    // If a registration throws, call_once leaves the flag unset and the next call starts again
    // from the first line.
    std::call_once(once, [] {
        RegisterTaskKinds();
        // The trailing true marks a kind that also runs on Linux servers; rows without it take the
        // default false.
        RegisterTaskKindPage(
            TaskKindPageOf<TTaskCommand, TfrmConsCommand>(QStringLiteral("Execute Console or Shell Commands"), true));
        RegisterTaskKindPage(TaskKindPageOf<TTaskNLM, TfrmNLM>(QStringLiteral("Copy/Load NLM module")));
        RegisterTaskKindPage(
            TaskKindPageOf<TTaskSoftware, TfrmCopyFiles>(QStringLiteral("Copy Software/Files"), true));
        RegisterTaskKindPage(TaskKindPageOf<TTaskUpdateText, TfrmTextFile>(QStringLiteral("Update text file"), true));
        RegisterTaskKindPage(TaskKindPageOf<TTaskSetTime, TfrmSetTime>(QStringLiteral("Set server time")));
        RegisterTaskKindPage(TaskKindPageOf<TTaskClearConn, TfrmClearConn>(QStringLiteral("Clear connection")));
        RegisterTaskKindPage(TaskKindPageOf<TTaskCleanFiles, TfrmCleanupFiles>(QStringLiteral("Cleanup files")));
        RegisterTaskKindPage(TaskKindPageOf<TTaskPurgeFiles, TfrmPurgeFiles>(QStringLiteral("Purge files")));
        RegisterTaskKindPage(
            TaskKindPageOf<TTaskUpdateSets, TfrmUpdateSets>(QStringLiteral("Change server set parameters")));
    });
}
