#pragma once
// The rows of the "Quick Tasks" list: one per task of the TASKS store (or
// per report task in report mode), with its kind, servers and schedule,
// kept current while the folder changes under it (another program saving,
// renaming or deleting a task) by a watch on the folder and its files.
//
// The schedule side is a seam: the list asks ITaskSchedules whether a task
// has a job, and to delete or re-aim it.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class TTaskBase;
class TTaskObject;

class ITaskSchedules {
public:
    virtual ~ITaskSchedules() = default;
    // True when the task has a job; text: its first trigger's text.
    virtual bool FindJob(const QString& taskName, QString& triggerText) = 0;
    // Deletes the task's job, if it has one; raises on failure.
    virtual void DeleteJob(const QString& taskName) = 0;
    // The job of oldName (if any) runs newName from now on, on the same
    // server word ("/S <server> <new name>").
    virtual void RenameJob(const QString& oldName, const QString& newName) = 0;
};

class TTaskDataSource;

struct TTaskViewInfo {
    static constexpr int MaxServersText = 80;

    int ImageIndex = -1; // 3 when scheduled
    QString Operation;
    QString Servers;
    QString Id;
    QString ScheduleText;
    QString Name;
    bool Scheduled = false;
    int TypeId = 0;

    static TTaskViewInfo FromTask(const TTaskObject& task);
    // "<active>" or "<all connected>" for an empty list, else the names
    // joined with commas, cut to 80 characters and "...".
    static QString ServersText(const TTaskObject& task);
    // Takes Id, Operation, Servers and TypeId; true when one of them
    // differed (ignoring case).
    bool UpdateFrom(const TTaskViewInfo& other);
};

class TTaskDataSource : public QObject {
    Q_OBJECT
public:
    enum Mode { TaskMode = 1, ReportMode = 2 };
    enum ChangeKind { Removed = 0, Changed = 1, Added = 2 };

    // The store and the schedules are the caller's and outlive the source;
    // schedules may be null (no scheduler: no jobs).
    TTaskDataSource(TTaskBase& store, int mode, ITaskSchedules* schedules, QObject* parent = nullptr);
    ~TTaskDataSource() override;

    int Count() const { return int(rows_.size()); }
    const TTaskViewInfo& Row(int index) const { return rows_.at(index); }
    int FindByName(const QString& name) const;
    int FindById(const QString& id) const;
    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    ITaskSchedules* Schedules() const { return schedules_; }

    // Both raise the store's error for a task file that cannot be read;
    // rows made before it stay after a Reload, a Refresh changes nothing.
    void Reload();
    void Refresh();
    // After a save: the task's row is updated, or appended.
    void AddOrUpdate(const QString& taskName);
    // Deletes the task's job (a failure goes to OnError and deleting goes
    // on) and its file, then its row. The stored login stays.
    void DeleteTask(int index);
    // Deletes the task's job and its stored login; the task stays.
    void DeleteSchedule(const QString& taskName);
    // Nothing (true) for the same name in other letter case. A failure
    // gives "Can't rename task. <reason>" through OnError and false.
    bool RenameTask(int index, const QString& newName);
    void GetSchedule(const QString& name, bool& scheduled, QString& text);
    void UpdateSchedule(int index);

    // Follows changes of the folder; on by default.
    void SetWatching(bool on);

    std::function<void(int row, ChangeKind kind)> OnTaskChanged;
    // The rows changed; a view re-reads them.
    std::function<void()> OnDataChanged;
    std::function<void(const QString& message)> OnError;
    // Deletes the stored login of a task id (the unattended-run login).
    std::function<void(const QString& taskId)> DeleteLogin;

private:
    std::vector<TTaskViewInfo> ReadRows();
    void MergeRows(std::vector<TTaskViewInfo> fresh);
    void WatchFiles();
    void FolderChanged();
    void Error(const QString& message);
    void Told();

    TTaskBase& store_;
    int mode_;
    ITaskSchedules* schedules_;
    std::vector<TTaskViewInfo> rows_;
    QFileSystemWatcher* watcher_ = nullptr;
};
