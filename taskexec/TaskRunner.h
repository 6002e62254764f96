#pragma once
// The executor thread of kltsk: walks the servers of a task and runs it on
// each. It reaches the window only through callbacks run on the main
// thread (the thread waits for each): the attached servers, a login to a
// server that is not attached, the server being processed and every
// status line (OnStatus of the base).
//
// The loops: with the task's active-server flag, the one server OnGetServer
// names; else every server of the task's list (attached ones at once, the
// others after a login), or every attached server when the list is empty.
// After Stop neither loop starts another server; "Task finished." ends a
// run that was not stopped. An exception that escapes the task ends the
// thread with its message as the last status line.
#include "tasks/TaskExecutor.h"

#include <QStringList>

#include <functional>

class TTaskObject;

class TTaskRunner : public TTaskExecutor {
public:
    TTaskRunner();

    std::function<void(QStringList& servers)> OnGetAttachedServers;
    std::function<bool(const QString& server)> OnLogin;
    std::function<void(QString& server)> OnGetServer;
    std::function<void(const QString& server)> OnServerChanged;

    // Sets the task (not owned) and starts the run.
    void SetTask(TTaskObject* task);
    // Asks the run to end: no further server, and the task's kinds see
    // their aborted flag.
    void Stop();

    // The base's variables, with the server now processed.
    void ChangeServer(const QString& server);
    bool Login(const QString& server);
    QString GetActiveServer();
    QStringList GetAttachedServers();
    void RunOnServer(const QString& server);

protected:
    void Execute() override;

private:
    TTaskObject* task_ = nullptr;
};
