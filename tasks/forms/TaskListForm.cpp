/*
 * Shows the stored tasks in a grid and lets the user create, edit, rename, delete, run and
 * schedule them. A table model reads its rows straight from the data source, which also carries
 * out renames and deletions. The source reports back through callbacks set in the constructor:
 * these reset the model, restore the selection by name, refresh the enabled actions and close an
 * open editor whose task has changed. The dialogs for new tasks, editing, scheduling and shortcuts
 * come from hooks, so a command whose hook is not set does nothing or shows a message. Rows can
 * move while such a dialog is open, so tasks are found again by name afterwards.
 */
#include "tasks/forms/TaskListForm.h"

#include "tasks/TaskBase.h"
#include "tasks/TaskDataSource.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "ui/GridView.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString NoSchedulerText = QStringLiteral("No scheduler is available: scheduled runs need a systemd user "
                                               "manager or the scheduler folder.");

} // namespace

TTaskListModel::TTaskListModel(TTaskDataSource& source, QObject* parent) : QAbstractTableModel(parent), source_(source)
{
}

// The model keeps no rows of its own, so there is nothing to do between the two calls; they make
// the views drop their indexes and read the source again.
void TTaskListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TTaskListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : source_.Count();
}

int TTaskListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTaskListModel::data(const QModelIndex& index, int role) const
{
    // The source can shrink before the views are reset, so a late request for an old row gets an
    // empty value.
    if (!index.isValid() || index.row() >= source_.Count())
        return {};
    const TTaskViewInfo& row = source_.Row(index.row());
    // Handled ahead of the role check below, because this column answers only the icon and tooltip
    // roles. Image index 3 gives the reload icon and "Scheduled"; other values give no icon and
    // "Normal".
    if (index.column() == ImageColumn) {
        if (role == Qt::DecorationRole && row.ImageIndex == 3)
            return QApplication::style()->standardIcon(QStyle::SP_BrowserReload);
        if (role == Qt::ToolTipRole)
            return row.ImageIndex == 3 ? QStringLiteral("Scheduled") : QStringLiteral("Normal");
        return {};
    }
    // The edit role returns the same value as the display role, so the in-place editor opens with
    // the current name.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case IdColumn:
        return row.Id;
    case NameColumn:
        return row.Name;
    case OperationColumn:
        return row.Operation;
    case ServersColumn:
        return row.Servers;
    case ScheduleColumn:
        return row.ScheduleText;
    default:
        return {};
    }
}

QVariant TTaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the order must follow the model's column constants; the empty
    // caption belongs to the image column. value() gives an empty string for a section out of
    // range.
    static const QStringList captions{"Id", "", "Name", "Operation", "Servers", "Schedule Time"};
    return captions.value(section);
}

Qt::ItemFlags TTaskListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Editing the name cell renames the task through the source. The source's answer is returned, so a
// refused name counts as a rejected edit.
bool TTaskListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != NameColumn)
        return false;
    return source_.RenameTask(index.row(), value.toString());
}

// The source is made before the model, which keeps a reference to it, and the callbacks are set
// before the first load, which happens in showEvent. The UpdateActions call at the end greys out
// the commands that need a selected task.
TTaskListForm::TTaskListForm(TTaskBase& store, ITaskSchedules* schedules, TTaskListHooks hooks, QWidget* parent)
    : QDialog(parent), store_(store), schedules_(schedules), hooks_(std::move(hooks))
{
    setWindowTitle(tr("Quick Tasks"));
    setProperty("helpContext", HelpContext);
    resize(760, 420);
    source_ = std::make_unique<TTaskDataSource>(store_, TTaskDataSource::TaskMode, schedules_);
    model_ = new TTaskListModel(*source_, this);
    source_->OnDataChanged = [this] {
        // The name is taken before the reset, which clears the grid's selection. The row is
        // checked against the count because the source may already be shorter: with row 4 selected
        // and 4 rows left, no name is kept and nothing is selected again.
        const int row = SelectedRow();
        const QString name = row >= 0 && row < source_->Count() ? source_->Row(row).Name : QString();
        model_->Reset();
        if (!name.isEmpty())
            SelectRow(source_->FindByName(name));
        UpdateActions();
    };
    source_->OnTaskChanged = [this](int row, TTaskDataSource::ChangeKind kind) { TaskChanged(row, int(kind)); };
    source_->OnError = [this](const QString& message) { Message(message); };

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(toolBar);

    auto action = [this](const char* name, const QString& caption, const QKeySequence& keys, void (TTaskListForm::*slot)()) {
        auto* a = new QAction(caption, this);
        // Action() finds the actions by this name, so it must stay the same as the strings used in
        // UpdateActions.
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        // The shortcut works while the focus is in this window or a child of it, which also
        // requires the action to be added to the window itself below.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    QAction* del = action("DelTask", tr("Delete Task"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &TTaskListForm::DeleteTask);
    QAction* run = action("aRun", tr("Run"), {}, &TTaskListForm::RunTask);
    QAction* shortcut = action("acnShortcut", tr("Create shortcut"), {}, &TTaskListForm::CreateShortcut);
    QAction* schedule = action("acnSchedule", tr("Schedule"), QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TTaskListForm::Schedule);
    QAction* unschedule =
        action("acnDelSchedule", tr("Delete schedule"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TTaskListForm::DeleteSchedule);
    QAction* properties = action("aProperties", tr("Properties"), {}, &TTaskListForm::EditTask);

    // The registered kinds that offer themselves here, in id order; each
    // item carries its kind's type id.
    auto* kinds = new QMenu(tr("New Task"), this);
    kinds->setObjectName(QStringLiteral("NewTaskKinds"));
    for (const TTaskKind& kind : RegisteredTaskKinds()) {
        // An empty caption keeps a kind off the menu.
        if (kind.NewTaskCaption.isEmpty())
            continue;
        const int typeId = kind.TypeId;
        // The id is stored twice: the lambda uses it when the item is clicked, and the Insert
        // shortcut reads it back from the item's data.
        kinds->addAction(kind.NewTaskCaption, this, [this, typeId] { CreateTask(typeId); })->setData(typeId);
    }
    auto* add = new QAction(tr("Create Task"), this);
    add->setObjectName(QStringLiteral("AddTask"));
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    add->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(add);
    connect(add, &QAction::triggered, this, [this, kinds] {
        // The list's current item: the kind last chosen, else the first.
        const QAction* current = kinds->activeAction() ? kinds->activeAction() : kinds->actions().value(0);
        if (current)
            CreateTask(current->data().toInt());
    });
    newTask_ = new QToolButton(this);
    newTask_->setObjectName(QStringLiteral("btnAddTask"));
    newTask_->setText(tr("New Task"));
    newTask_->setMenu(kinds);
    // A click opens the list of kinds at once, as the button has no action of its own.
    newTask_->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(newTask_);
    for (QAction* a : {del, run, shortcut, schedule, unschedule})
        toolBar->addAction(a);

    QMenu* edit = menuBar->addMenu(tr("Edit"));
    edit->addAction(add);
    edit->addAction(del);
    QMenu* command = menuBar->addMenu(tr("Command"));
    for (QAction* a : {run, shortcut, schedule, unschedule})
        command->addAction(a);

    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("tvTasks"));
    grid_->SetSourceModel(model_);
    grid_->setRootIsDecorated(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The id column is hidden and also left out of the column chooser, so the user cannot bring it
    // back.
    grid_->SetColumnVisible(TTaskListModel::IdColumn, false);
    grid_->SetColumnChoosable(TTaskListModel::IdColumn, false);
    // Without filters and sorting the grid shows the rows in the source's order.
    for (int c = 0; c < TTaskListModel::ColumnCount; ++c) {
        grid_->SetColumnFilterable(c, false);
        grid_->SetColumnSortable(c, false);
    }
    grid_->header()->resizeSection(TTaskListModel::ImageColumn, 24);
    grid_->header()->resizeSection(TTaskListModel::NameColumn, 200);
    grid_->header()->resizeSection(TTaskListModel::OperationColumn, 150);
    grid_->header()->resizeSection(TTaskListModel::ServersColumn, 160);
    // With this policy the grid's own action list is its context menu, so the order of the loop
    // below is the order of the menu.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : {properties, del, run, shortcut, schedule, unschedule})
        grid_->addAction(a);
    grid_->installEventFilter(this);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { EditTask(); });
    // Bound to the selection model the grid has now, so this must come after SetSourceModel; a
    // selection model set later would need its own connection.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    layout->addWidget(grid_);

    auto* buttons = new QDialogButtonBox(this);
    close_ = buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
    close_->setObjectName(QStringLiteral("OKBtn"));
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    UpdateActions();
}

// An editor still open is cancelled first. The grid is then detached because it and the model are
// child objects, deleted only after the members, and so would outlive the source that the model
// reads.
TTaskListForm::~TTaskListForm()
{
    if (editor_)
        editor_->reject();
    grid_->SetSourceModel(nullptr);
}

QAction* TTaskListForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Report mode hides the New Task button; CreateTask and EditTask also test the flag, since
// shortcuts and double clicks reach them without the button.
void TTaskListForm::SetTaskMode(bool taskMode)
{
    taskMode_ = taskMode;
    source_->SetMode(taskMode ? TTaskDataSource::TaskMode : TTaskDataSource::ReportMode);
    newTask_->setVisible(taskMode);
}

// Sets the mode before exec(), because showing the window triggers the load in showEvent.
int TTaskListForm::ShowQuickTasks()
{
    setObjectName(QStringLiteral("TaskListForm"));
    SetTaskMode(true);
    return exec();
}

bool TTaskListForm::eventFilter(QObject* watched, QEvent* event)
{
    // Select and Shift+Enter open the task, while the window can close.
    if (watched == grid_ && event->type() == QEvent::KeyPress && close_->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shiftEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                key->modifiers() == Qt::ShiftModifier;
        if (key->key() == Qt::Key_Select || shiftEnter) {
            EditTask();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reloads each time the window is shown. A failed load is reported and the window still opens.
void TTaskListForm::showEvent(QShowEvent* event)
{
    try {
        source_->Reload();
    } catch (const std::exception& error) {
        Message(QString::fromUtf8(error.what()));
    }
    QDialog::showEvent(event);
}

// Returns the row in the source, not in the grid, or -1. The current cell must also be selected,
// since a grid can keep a current cell after its selection is cleared.
int TTaskListForm::SelectedRow() const
{
    const QModelIndex current = grid_->SourceIndexOf(grid_->currentIndex());
    return current.isValid() && grid_->selectionModel()->isSelected(grid_->currentIndex()) ? current.row() : -1;
}

// Ignores a row out of range, so the result of FindByName can be passed straight in even when the
// name is gone.
void TTaskListForm::SelectRow(int row)
{
    if (row < 0 || row >= source_->Count())
        return;
    const QModelIndex index = grid_->ViewIndexOf(model_->index(row, TTaskListModel::NameColumn));
    grid_->setCurrentIndex(index);
    grid_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    UpdateActions();
}

// Asked anew on every call, so a change of primary server takes effect without reopening the
// window.
QString TTaskListForm::Server() const
{
    return hooks_.PrimaryServer ? hooks_.PrimaryServer() : GetPrimaryServerName();
}

// Run also needs a primary server, and Delete schedule needs a task that has a schedule. The row
// is read only after the selected test, which keeps -1 from reaching the source.
void TTaskListForm::UpdateActions()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    Action("DelTask")->setEnabled(selected);
    Action("acnShortcut")->setEnabled(selected);
    Action("acnSchedule")->setEnabled(selected);
    Action("aProperties")->setEnabled(selected);
    Action("aRun")->setEnabled(selected && !Server().isEmpty());
    Action("acnDelSchedule")->setEnabled(selected && source_->Row(row).Scheduled);
}

// The text is recorded even when ShowMessages is off, so it can still be read without a message
// box.
void TTaskListForm::Message(const QString& text, bool error)
{
    lastMessage_ = text;
    if (!ShowMessages)
        return;
    if (error)
        QMessageBox::critical(this, windowTitle(), text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

// Asks the hook for a new task and passes it to StoreQuickTask with the choices made; a null task
// ends the call with nothing stored.
void TTaskListForm::CreateTask(int kind)
{
    if (!taskMode_ || kind < 0 || !hooks_.NewTask)
        return;
    TQuickTaskChoices choices;
    std::unique_ptr<TTaskObject> task = hooks_.NewTask(kind, choices, this);
    if (!task)
        return;
    try {
        TQuickTaskHooks quick;
        quick.PrimaryServer = [this] { return Server(); };
        quick.Schedule = [this](const QString& name) {
            // Scheduling needs both the dialog hook and a scheduler; otherwise the request is
            // dropped silently. The task is loaded again from the store to get its id.
            if (hooks_.ScheduleTask && schedules_)
                hooks_.ScheduleTask(name, Server(), store_.LoadTask(name)->Id(), this);
        };
        quick.OnAdded = [this](TTaskObject& added) { source_->AddOrUpdate(added.Name()); };
        StoreQuickTask(*task, choices, store_, WorkStore(), quick);
    } catch (const std::exception& error) {
        Message(QString::fromUtf8(error.what()));
    }
}

// Edits a freshly loaded copy, so cancelling leaves the stored task untouched. On OK the rename
// comes first, then the save, then the grid's row, and last the optional schedule and run, which
// work on the stored task.
void TTaskListForm::EditTask()
{
    const int row = SelectedRow();
    if (!taskMode_ || row < 0 || !hooks_.EditTask)
        return;
    const QString name = source_->Row(row).Name;
    try {
        std::unique_ptr<TTaskObject> task = store_.LoadTask(name);
        QString ignored;
        // The editor offers scheduling only when no job for this task is found; with no scheduler
        // at all it is still offered, and Schedule() then shows the message.
        const bool offerSchedule = !(schedules_ && schedules_->FindJob(name, ignored));
        TQuickTaskChoices choices;
        choices.SaveAsQuickTask = false;
        // Set before the editor opens, because TaskChanged compares against it while the editor
        // runs.
        editedName_ = name;
        const bool ok = hooks_.EditTask(*task, choices, offerSchedule, editor_, this);
        // Cleared before anything is saved, so the change notices caused by the rename and update
        // below find no editor to cancel.
        editor_.clear();
        editedName_.clear();
        if (!ok)
            return;
        // Looked up again by the old name, since rows may have moved while the editor was open.
        int index = source_->FindByName(name);
        if (index < 0)
            return; // the task went while its editor was open
        // If "Backup" was changed to "Nightly" and the source refuses, the task gets "Backup" back
        // and its other changes are saved under that name, rather than as a second task.
        if (task->Name() != name && !source_->RenameTask(index, task->Name()))
            task->SetName(name);
        store_.SaveTask(*task);
        source_->AddOrUpdate(task->Name());
        if (choices.Schedule) {
            // Schedule() works on the selected row, so the task must be selected first.
            SelectRow(source_->FindByName(task->Name()));
            Schedule();
        }
        if (choices.RunNow && !store_.RunTaskOn(Server(), task->Name()))
            Message(tr("Can't run task executor. %1").arg(tr("The program does not start.")));
    } catch (const std::exception& error) {
        // The exception may have come from the editor itself, so the open-editor state is cleared
        // here as well.
        editor_.clear();
        editedName_.clear();
        Message(QString::fromUtf8(error.what()));
    }
}

// Cancels the open editor when its task is removed or changed elsewhere, so that a stale copy is
// not saved over it. Names are compared without regard to case, and notices about other tasks
// leave the editor open.
void TTaskListForm::TaskChanged(int row, int kind)
{
    if (!editor_ || (kind != TTaskDataSource::Removed && kind != TTaskDataSource::Changed))
        return;
    if (row >= 0 && row < source_->Count() && source_->Row(row).Name.compare(editedName_, Qt::CaseInsensitive) == 0)
        editor_->reject();
}

void TTaskListForm::DeleteTask()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString question = tr("%1\nDo you want to delete task?").arg(source_->Row(row).Name);
    // A Confirm function, when set, answers in place of the message box.
    const bool yes = Confirm ? Confirm(question)
                             : QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
    if (yes)
        source_->DeleteTask(row);
}

// A false result and an exception both end in the same message; only the exception supplies its
// own reason.
void TTaskListForm::RunTask()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    try {
        if (!store_.RunTaskOn(Server(), source_->Row(row).Name))
            Message(tr("Can't run task executor. %1").arg(tr("The program does not start.")));
    } catch (const std::exception& error) {
        Message(tr("Can't run task executor. %1").arg(QString::fromUtf8(error.what())));
    }
}

// Also called by EditTask once it has selected the saved task.
void TTaskListForm::Schedule()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (!schedules_ || !hooks_.ScheduleTask) {
        Message(NoSchedulerText);
        return;
    }
    const QString name = source_->Row(row).Name;
    try {
        QString server = Server();
        std::unique_ptr<TTaskObject> task = store_.LoadTask(name);
        // The task's first server wins over the primary one: with servers FS1 and FS2 the schedule
        // dialog gets FS1, and with an empty list it gets the primary server.
        if (!task->Servers.isEmpty())
            server = task->Servers.first();
        // The hook's true result means the schedule has to be read again; the row is found by name
        // because the dialog may have been open for a while.
        if (hooks_.ScheduleTask(name, server, task->Id(), this))
            source_->UpdateSchedule(source_->FindByName(name));
        // Called directly to refresh the grid, keep the selection and update the actions, whatever
        // the hook returned.
        source_->OnDataChanged();
    } catch (const std::exception& error) {
        Message(QString::fromUtf8(error.what()));
    }
}

// Needs only the scheduler, not the dialog hook that Schedule() also requires.
void TTaskListForm::DeleteSchedule()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (!schedules_) {
        Message(NoSchedulerText);
        return;
    }
    try {
        source_->DeleteSchedule(source_->Row(row).Name);
    } catch (const std::exception& error) {
        Message(QString::fromUtf8(error.what()));
    }
}

void TTaskListForm::CreateShortcut()
{
    const int row = SelectedRow();
    if (row < 0 || !hooks_.CreateShortcut)
        return;
    const QString name = source_->Row(row).Name;
    try {
        // The shortcut gets the task's name as its title and two arguments, the primary server and
        // then the task name; the server is fixed at this moment and does not follow later
        // changes.
        hooks_.CreateShortcut(name, {Server(), name});
        Message(tr("Shortcut created on the desktop"), false);
    } catch (const std::exception& error) {
        Message(QString::fromUtf8(error.what()));
    }
}
