#pragma once
// A store of task files ("<name>.tsk" in one folder) and starting the task
// executor kltsk on one of them. The two stores live under the user's data
// folder: TASKS for saved tasks, WORK for one-time tasks.
//
// Task names are plain file names: an empty name, ".", "..", a name with
// '/' or '\' or a control character raises "Invalid task name" in every
// operation, so no name reaches a file outside the store. A name that
// begins with '.' is a hidden task: it is kept but not listed.
#include "foundation/Exception.h"

#include <QString>
#include <QStringList>

#include <memory>

class TTaskObject;

class TTaskBase {
public:
    // executor: the program to start; empty: kltsk in the program folder.
    explicit TTaskBase(QString folder, bool workStore = false, QString executor = {});

    const QString& Folder() const { return folder_; }
    bool IsWorkStore() const { return workStore_; }
    QString ExecutorProgram() const;

    static bool IsValidTaskName(const QString& name);
    // Raises Exception "Invalid task name" unless the name is valid.
    static void CheckTaskName(const QString& name);
    static QString MakeTaskFileName(const QString& folder, const QString& taskName);

    // The listed tasks, sorted ignoring case.
    QStringList GetTaskNames() const;
    void GetTaskNames(QStringList& list) const { list = GetTaskNames(); }
    // Raises "Invalid task file signature", "Invalid task type", "Invalid
    // task file: <file>" or the file's own error.
    std::unique_ptr<TTaskObject> LoadTask(const QString& taskName) const;
    // Written to a temporary file and renamed over the task's file; raises
    // on failure, leaving any earlier file as it was.
    void SaveTask(const TTaskObject& task) const;
    bool DeleteTask(const QString& taskName) const;
    bool RenameTask(const QString& oldName, const QString& newName) const;
    // "WorkTask", else "WorkTask1", "WorkTask2", ...: the first without a file.
    QString GetFreeTaskName() const;

    // kltsk "/E" ["/W"] "/name" <task> ["/servers" "SRV1,SRV2"].
    QStringList RunTaskArguments(const QString& taskName, const QStringList& servers) const;
    // kltsk <servers> ["/W"] <task>.
    QStringList RunTaskOnArguments(const QString& servers, const QString& taskName) const;
    // True when the executor started; the caller does not wait for it.
    bool RunTask(const QString& taskName, const QStringList& servers) const;
    bool RunTaskOn(const QString& servers, const QString& taskName) const;
    bool RunTaskExecutor(const QStringList& arguments) const;

private:
    QString FileOf(const QString& taskName) const;

    QString folder_;
    bool workStore_;
    QString executor_;
};

// The process-wide stores under platform::paths::dataFolder().
TTaskBase& TaskStore();
TTaskBase& WorkStore();

// The largest task file a store reads.
inline constexpr qint64 MaxTaskFileSize = 1024 * 1024;
