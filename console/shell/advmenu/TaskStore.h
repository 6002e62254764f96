#pragma once
// The saved tasks as the advanced menu uses them: their names, and starting
// the task executor on one of them. The executor is always started with an
// argument list, each switch and each value an argument of its own.
#include <QString>
#include <QStringList>

class ITaskStore {
public:
    virtual ~ITaskStore() = default;
    // The tasks' names (files "*.tsk", the extension cut), sorted.
    virtual QStringList GetTaskNames() const = 0;
    // "/E", "/name" and the task, then "/servers" and the names joined by
    // commas when servers are given.
    virtual bool RunTask(const QString& taskName, const QStringList& servers) = 0;
    // The servers joined by commas, then the task.
    virtual bool RunTaskOn(const QStringList& servers, const QString& taskName) = 0;
};

// Tasks kept as files in a folder, run by the executor program.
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
    bool Start(const QStringList& arguments);

    QString folder_;
    QString executor_;
    bool workStore_;
};
