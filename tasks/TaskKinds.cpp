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

namespace {

template <class T>
void Register()
{
    RegisterTaskClass(T::TypeId, [] { return std::make_unique<T>(); });
}

} // namespace

void RegisterTaskKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Register<TTaskCommand>();
        Register<TTaskNLM>();
        Register<TTaskSoftware>();
        Register<TTaskUpdateText>();
        Register<TTaskSetTime>();
        Register<TTaskClearConn>();
        Register<TTaskCleanFiles>();
        Register<TTaskPurgeFiles>();
        Register<TTaskUpdateSets>();
        Register<TReportFilesAnalyze>();
    });
}
