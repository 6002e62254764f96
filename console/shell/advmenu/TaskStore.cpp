/*
 * Lists the task files of a folder and starts the executor program on a task. RunTask and
 * RunTaskOn each build their own argument list and pass it to Start; the list builders are
 * separate and start nothing. The folder is read anew on each listing.
 */
#include "console/shell/advmenu/TaskStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

TFolderTaskStore::TFolderTaskStore(QString folder, QString executor, bool workStore)
    : folder_(std::move(folder)), executor_(std::move(executor)), workStore_(workStore)
{
}

QStringList TFolderTaskStore::GetTaskNames() const
{
    QStringList names;
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.tsk")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Only the last extension is cut: "Backup.daily.tsk" gives "Backup.daily".
    for (const QFileInfo& file : files)
        names << file.completeBaseName();
    return names;
}

// For task Backup on FS1 and FS2 in a work store: /E /W /name Backup /servers FS1,FS2.
QStringList TFolderTaskStore::RunTaskArguments(const QString& taskName, const QStringList& servers) const
{
    QStringList arguments{QStringLiteral("/E")};
    if (workStore_)
        arguments << QStringLiteral("/W");
    arguments << QStringLiteral("/name") << taskName;
    if (!servers.isEmpty())
        arguments << QStringLiteral("/servers") << servers.join(QLatin1Char(','));
    return arguments;
}

// The same run here gives: FS1,FS2 /W Backup. The order is positional, with the servers first.
QStringList TFolderTaskStore::RunTaskOnArguments(const QStringList& servers, const QString& taskName) const
{
    QStringList arguments{servers.join(QLatin1Char(','))};
    if (workStore_)
        arguments << QStringLiteral("/W");
    arguments << taskName;
    return arguments;
}

bool TFolderTaskStore::RunTask(const QString& taskName, const QStringList& servers)
{
    return Start(RunTaskArguments(taskName, servers));
}

bool TFolderTaskStore::RunTaskOn(const QStringList& servers, const QString& taskName)
{
    return Start(RunTaskOnArguments(servers, taskName));
}

bool TFolderTaskStore::Start(const QStringList& arguments)
{
    // True means only that the process started; its outcome is not awaited. Without an executor
    // nothing is started.
    return !executor_.isEmpty() && QProcess::startDetached(executor_, arguments);
}
