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
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterTaskKind(TaskKindOf<TTaskCommand>(QStringLiteral("Console commands")));
        RegisterTaskKind(TaskKindOf<TTaskNLM>(QStringLiteral("NLM module")));
        RegisterTaskKind(TaskKindOf<TTaskSoftware>(QStringLiteral("Software")));
        RegisterTaskKind(TaskKindOf<TTaskUpdateText>(QStringLiteral("Update text file")));
        RegisterTaskKind(TaskKindOf<TTaskSetTime>(QStringLiteral("Set time")));
        RegisterTaskKind(TaskKindOf<TTaskClearConn>(QStringLiteral("Clear connection")));
        RegisterTaskKind(TaskKindOf<TTaskCleanFiles>(QStringLiteral("Cleanup files")));
        RegisterTaskKind(TaskKindOf<TTaskPurgeFiles>(QStringLiteral("Purge files")));
        RegisterTaskKind(TaskKindOf<TTaskUpdateSets>(QStringLiteral("Update sets")));
        RegisterTaskKind(TaskKindOf<TReportFilesAnalyze>());
    });
}
