#pragma once
// What the tests of the kinds share: a recording executor that keeps
// every status line of a run, connections made as a user, and a task run
// on a server as the executor runs it.
#include "netware/client/ConnectionServices.h"
#include "tasks/TaskExecutor.h"
#include "tasks/TaskObject.h"

#include <QStringList>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

class TaskRunFixture : public ::testing::Test {
protected:
    void StartRecording()
    {
        executor = TExThread::Create<TTaskExecutor>();
        executor->OnStatus = [this](const QString& text) {
            lines << text;
            if (onStatus)
                onStatus(text);
        };
    }
    ConnRef Attach(const QString& server, const QString& user)
    {
        ConnRef ref = 0;
        EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString();
        return ref;
    }
    // Runs the task on the server as the executor does.
    QStringList Run(TTaskObject& task, const QString& server)
    {
        lines.clear();
        executor->SetCurrentServer(server);
        task.RunOnServer(server, executor.get());
        return lines;
    }

    std::shared_ptr<TTaskExecutor> executor;
    std::function<void(const QString&)> onStatus;
    QStringList lines;
};
