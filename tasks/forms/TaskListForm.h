#pragma once
// "Quick Tasks": the saved tasks in a grid, with create, edit, rename (the
// Name cell), delete, run, schedule, delete schedule and a desktop
// shortcut. The rows follow the TASKS folder while the window is open; an
// editor open on a task that another program changes or deletes closes
// unsaved.
//
// The wizard, the schedule dialog and the shortcut writer are reached
// through the hooks, so the list does not depend on how they are built.
#include "tasks/QuickTasks.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class ITaskSchedules;
class QAction;
class QPushButton;
class QToolButton;
class TGridView;
class TTaskBase;
class TTaskDataSource;
class TTaskObject;

// The grid's columns over the data source.
class TTaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn, ImageColumn, NameColumn, OperationColumn, ServersColumn, ScheduleColumn, ColumnCount };

    explicit TTaskListModel(TTaskDataSource& source, QObject* parent = nullptr);
    void Reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The Name cell renames the task.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    TTaskDataSource& source_;
};

struct TTaskListHooks {
    // The wizard on a new task of the kind; null on cancel.
    std::function<std::unique_ptr<TTaskObject>(int kind, TQuickTaskChoices& choices, QWidget* parent)> NewTask;
    // The wizard on an existing task; editor is set to the open window so
    // the list can close it. True on OK.
    std::function<bool(TTaskObject& task, TQuickTaskChoices& choices, bool offerSchedule, QPointer<QDialog>& editor,
                       QWidget* parent)>
        EditTask;
    // The schedule dialog on the task's job (made first when it has none;
    // a job made here goes again on cancel). True on OK.
    std::function<bool(const QString& taskName, const QString& server, const QString& taskId, QWidget* parent)>
        ScheduleTask;
    // A desktop entry running the executor with the arguments.
    std::function<void(const QString& taskName, const QStringList& arguments)> CreateShortcut;
    std::function<QString()> PrimaryServer;
};

class TTaskListForm : public QDialog {
    Q_OBJECT
public:
    // schedules: null when no scheduler works.
    TTaskListForm(TTaskBase& store, ITaskSchedules* schedules, TTaskListHooks hooks, QWidget* parent = nullptr);
    ~TTaskListForm() override;

    static constexpr int HelpContext = 100062;

    void SetTaskMode(bool taskMode);
    // Names the window "TaskListForm", task mode, modal.
    int ShowQuickTasks();

    // The commands. CreateTask takes the type id of a registered kind.
    void CreateTask(int kind);
    void EditTask();
    void DeleteTask();
    void RunTask();
    void Schedule();
    void DeleteSchedule();
    void CreateShortcut();
    void UpdateActions();

    TTaskDataSource& Source() const { return *source_; }
    TGridView* Grid() const { return grid_; }
    QAction* Action(const QString& name) const;
    int SelectedRow() const;
    void SelectRow(int row);
    QDialog* OpenEditor() const { return editor_; }

    // Message boxes are shown unless this is false (tests read LastMessage).
    bool ShowMessages = true;
    QString LastMessage() const { return lastMessage_; }
    // The delete question; a message box unless set.
    std::function<bool(const QString& question)> Confirm;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TaskChanged(int row, int kind);
    void Message(const QString& text, bool error = true);
    QString Server() const;

    TTaskBase& store_;
    ITaskSchedules* schedules_;
    TTaskListHooks hooks_;
    bool taskMode_ = true;
    std::unique_ptr<TTaskDataSource> source_;
    TTaskListModel* model_;
    TGridView* grid_;
    QToolButton* newTask_;
    QPushButton* close_;
    QPointer<QDialog> editor_;
    QString editedName_;
    QString lastMessage_;
};
