/*
 * Serves names, argument lists and runs by building a TTaskBase from the stored folder, flag and
 * executor on each call, so no task state is kept in between. Both run methods hand Start a
 * callback that builds the arguments.
 */
#include "shell/advmenu/TaskStore.h"

#include "platform/Paths.h"
#include "tasks/TaskBase.h"

TFolderTaskStore::TFolderTaskStore(QString folder, QString executor, bool workStore)
    : folder_(std::move(folder)), executor_(std::move(executor)), workStore_(workStore)
{
}

QStringList TFolderTaskStore::GetTaskNames() const
{
    return TTaskBase(folder_, workStore_, executor_).GetTaskNames();
}

QStringList TFolderTaskStore::RunTaskArguments(const QString& taskName, const QStringList& servers) const
{
    return TTaskBase(folder_, workStore_, executor_).RunTaskArguments(taskName, servers);
}

QStringList TFolderTaskStore::RunTaskOnArguments(const QStringList& servers, const QString& taskName) const
{
    return TTaskBase(folder_, workStore_, executor_).RunTaskOnArguments(servers.join(QLatin1Char(',')), taskName);
}

bool TFolderTaskStore::RunTask(const QString& taskName, const QStringList& servers)
{
    return Start([&] { return RunTaskArguments(taskName, servers); });
}

bool TFolderTaskStore::RunTaskOn(const QStringList& servers, const QString& taskName)
{
    return Start([&] { return RunTaskOnArguments(servers, taskName); });
}

bool TFolderTaskStore::Start(const std::function<QStringList()>& arguments)
{
    // Without an executor the arguments are not even built.
    if (executor_.isEmpty())
        return false;
    try {
        // The callback is called inside the try block, so an exception thrown while building the
        // arguments also ends as false.
        return TTaskBase(folder_, workStore_, executor_).RunTaskExecutor(arguments());
    } catch (const std::exception&) {
        return false; // a name that is no plain task name starts nothing
    }
}

std::shared_ptr<TFolderTaskStore> MakeSavedTaskStore()
{
    // The work store flag keeps its default, false.
    const TTaskBase& store = TaskStore();
    return std::make_shared<TFolderTaskStore>(store.Folder(), store.ExecutorProgram());
}
