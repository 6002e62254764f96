#pragma once
// The saved tasks as the advanced menu uses them: their names, and starting
// the task executor on one of them. The executor is always started with an
// argument list, each switch and each value an argument of its own.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ITaskStore {
public:
    virtual ~ITaskStore() = default;
    // The tasks' names (files "*.tsk", the extension cut, hidden ones
    // starting with '.' left out), sorted.
    virtual QStringList GetTaskNames() const = 0;
    // "/E", "/name" and the task, then "/servers" and the names joined by
    // commas when servers are given.
    virtual bool RunTask(const QString& taskName, const QStringList& servers) = 0;
    // The servers joined by commas, then the task.
    virtual bool RunTaskOn(const QStringList& servers, const QString& taskName) = 0;
};

// Tasks kept as files in a folder, run by the executor program (the task
// store of the task model).
class TFolderTaskStore : public ITaskStore {
public:
    TFolderTaskStore(QString folder, QString executor, bool workStore = false);

    QStringList GetTaskNames() const override;
    bool RunTask(const QString& taskName, const QStringList& servers) override;
    bool RunTaskOn(const QStringList& servers, const QString& taskName) override;

    // The argument lists the two runs start the executor with.
    QStringList RunTaskArguments(const QString& taskName, const QStringList& servers) const;
    QStringList RunTaskOnArguments(const QStringList& servers, const QString& taskName) const;

private:
    // False without an executor, or for a name that is no plain task name.
    bool Start(const std::function<QStringList()>& arguments);

    QString folder_;
    QString executor_;
    bool workStore_;
};

// The saved tasks of the user's TASKS store, run by kltsk beside the program.
std::shared_ptr<TFolderTaskStore> MakeSavedTaskStore();
