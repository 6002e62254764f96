/*
 * Runs one task on a series of servers from its own thread. Execute picks the servers and passes
 * each one through RunOnServer, which announces it and then gives the task this runner for its
 * status lines. Questions to the window go through ExThreadSynchronize, so their answers are
 * complete when the call returns.
 */
#include "taskexec/TaskRunner.h"

#include "tasks/TaskObject.h"

#include <exception>

TTaskRunner::TTaskRunner() : TTaskExecutor(true, QStringLiteral("TTaskExecutor"))
{
}

void TTaskRunner::SetTask(TTaskObject* task)
{
    // The task is stored before the thread resumes, because Execute reads it at once and returns
    // when it is null.
    task_ = task;
    Resume();
}

void TTaskRunner::Stop()
{
    // Terminate stops the loops before their next server, while Abort reaches the work on the
    // current one.
    Terminate();
    if (task_)
        task_->Abort();
}

void TTaskRunner::ChangeServer(const QString& server)
{
    SetCurrentServer(server);
    if (OnServerChanged)
        ExThreadSynchronize(this, [this, server] { OnServerChanged(server); });
}

bool TTaskRunner::Login(const QString& server)
{
    bool result = false;
    // Capturing the local by reference works because the call waits for the callback. Without a
    // callback the answer stays false and the server is skipped.
    if (OnLogin)
        ExThreadSynchronize(this, [&] { result = OnLogin(server); });
    return result;
}

QString TTaskRunner::GetActiveServer()
{
    QString server;
    if (OnGetServer)
        ExThreadSynchronize(this, [&] { OnGetServer(server); });
    return server;
}

QStringList TTaskRunner::GetAttachedServers()
{
    QStringList servers;
    if (OnGetAttachedServers)
        ExThreadSynchronize(this, [&] { OnGetAttachedServers(servers); });
    return servers;
}

void TTaskRunner::RunOnServer(const QString& server)
{
    if (server.isEmpty())
        return;
    ChangeServer(server);
    SetStatus(QStringLiteral("Starting task on server %1").arg(server));
    task_->RunOnServer(server, this);
}

void TTaskRunner::Execute()
{
    if (!task_)
        return;
    try {
        if (task_->ActiveServerOnly) {
            RunOnServer(GetActiveServer());
        } else {
            const QStringList attached = GetAttachedServers();
            if (!task_->Servers.isEmpty()) {
                for (const QString& server : task_->Servers) {
                    if (Terminated())
                        return;
                    ChangeServer(server);
                    SetStatus(QStringLiteral("Authenticating to server %1").arg(server));
                    // An attached server needs no login: with "FS1" attached, "fs1" in the task
                    // matches and Login isn't called.
                    if (attached.contains(server, Qt::CaseInsensitive) || Login(server))
                        RunOnServer(server);
                    else
                        SetStatus(QStringLiteral("Can't perform task on server %1. Server is not connected.").arg(server));
                }
            } else {
                for (const QString& server : attached) {
                    if (Terminated())
                        return;
                    RunOnServer(server);
                }
            }
        }
        SetStatus(QStringLiteral("Task finished."));
    } catch (const std::exception& e) {
        SetStatus(QString::fromUtf8(e.what()));
    } catch (...) {
        SetStatus(QStringLiteral("The task ended with an unknown error"));
    }
}
