/*
 * Fills the table of task kinds. Each entry pairs a kind class with the texts it is offered under,
 * and TaskKindOf takes the id and the maker from the class itself. It has to run before a kind is
 * looked up by id, since the lookup finds only what was registered.
 */
#include "tasks/TaskCommand.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/ReportFilesAnalyze.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSetTime.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"

#include <mutex>

void RegisterTaskKinds()
{
    // The table refuses an id it already holds, so a second pass would throw at the first kind.
    // The flag turns later calls into no-ops.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterTaskKind(
            TaskKindOf<TTaskCommand>(QStringLiteral("Console commands"), QStringLiteral("Execute Console Commands")));
        RegisterTaskKind(TaskKindOf<TTaskNLM>(QStringLiteral("NLM module"), QStringLiteral("Copy/Load NLM module")));
        RegisterTaskKind(TaskKindOf<TTaskSoftware>(QStringLiteral("Software"), QStringLiteral("Copy Files/Software")));
        RegisterTaskKind(
            TaskKindOf<TTaskUpdateText>(QStringLiteral("Update text file"), QStringLiteral("Update Text File")));
        RegisterTaskKind(TaskKindOf<TTaskSetTime>(QStringLiteral("Set time"), QStringLiteral("Set Server Time")));
        RegisterTaskKind(
            TaskKindOf<TTaskClearConn>(QStringLiteral("Clear connection"), QStringLiteral("Clear Connection")));
        RegisterTaskKind(TaskKindOf<TTaskCleanFiles>(QStringLiteral("Cleanup files"), QStringLiteral("Cleanup Files")));
        RegisterTaskKind(TaskKindOf<TTaskPurgeFiles>(QStringLiteral("Purge files"), QStringLiteral("Purge Files")));
        RegisterTaskKind(
            TaskKindOf<TTaskUpdateSets>(QStringLiteral("Update sets"), QStringLiteral("Change Server Set Parameters")));
        // Registered without title and caption, so it can be found and made by its id but is not
        // offered for creation.
        RegisterTaskKind(TaskKindOf<TReportFilesAnalyze>());
    });
}
