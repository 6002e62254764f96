/*
 * Keeps a list of task rows in step with the store's files and with the scheduler's jobs. A
 * watcher event leads through FolderChanged to Refresh, which reads a new set of rows and merges
 * it into rows_, while Reload rebuilds rows_ from nothing. Edits made through this object change
 * the store or the jobs first and the rows after. Views hear of single rows through OnTaskChanged
 * and of the list as a whole through OnDataChanged.
 */
#include "tasks/TaskDataSource.h"

#include "foundation/Exception.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskReport.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <exception>

namespace {

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString ErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

TTaskViewInfo TTaskViewInfo::FromTask(const TTaskObject& task)
{
    TTaskViewInfo row;
    row.Name = task.Name();
    row.Id = task.Id();
    row.Operation = task.KindCaption();
    row.TypeId = task.TaskTypeId();
    row.Servers = ServersText(task);
    return row;
}

QString TTaskViewInfo::ServersText(const TTaskObject& task)
{
    if (task.Servers.isEmpty())
        return task.ActiveServerOnly ? QStringLiteral("<active>") : QStringLiteral("<all connected>");
    QString text = task.Servers.join(QLatin1Char(','));
    // 85 characters of names become the first 80 plus three dots, 83 in all.
    if (text.size() > MaxServersText)
        text = text.left(MaxServersText) + QStringLiteral("...");
    return text;
}

bool TTaskViewInfo::UpdateFrom(const TTaskViewInfo& other)
{
    // Compared before the assignments below overwrite the old values. A difference in letter case
    // alone is still copied but does not count as a change.
    const bool changed = !SameText(Id, other.Id) || !SameText(Operation, other.Operation) ||
                         !SameText(Servers, other.Servers) || TypeId != other.TypeId;
    Id = other.Id;
    Operation = other.Operation;
    Servers = other.Servers;
    TypeId = other.TypeId;
    return changed;
}

// Starts the watch but reads no tasks: the list is empty until Reload, Refresh or AddOrUpdate.
TTaskDataSource::TTaskDataSource(TTaskBase& store, int mode, ITaskSchedules* schedules, QObject* parent)
    : QObject(parent), store_(store), mode_(mode), schedules_(schedules)
{
    SetWatching(true);
}

TTaskDataSource::~TTaskDataSource() = default;

void TTaskDataSource::SetWatching(bool on)
{
    // Dropping the old watcher first means that a repeated call with true leaves one watcher, not
    // two.
    delete watcher_;
    watcher_ = nullptr;
    if (!on)
        return;
    // The folder has to exist before addPath, since a missing path cannot be watched.
    QDir().mkpath(store_.Folder());
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(store_.Folder());
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { FolderChanged(); });
    WatchFiles();
}

// Rebuilds the file watches from the current task names, because the watcher drops a file that was
// deleted or renamed. The empty checks matter: Qt warns when it is given an empty path list.
void TTaskDataSource::WatchFiles()
{
    if (!watcher_)
        return;
    // A file written in place changes no folder entry; its own watch sees it.
    const QStringList watched = watcher_->files();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    QStringList files;
    for (const QString& name : store_.GetTaskNames())
        files << TTaskBase::MakeTaskFileName(store_.Folder(), name);
    if (!files.isEmpty())
        watcher_->addPaths(files);
}

void TTaskDataSource::FolderChanged()
{
    // Called from a Qt signal, which an exception must not pass through. The watches are renewed
    // even after a failed read, so a later write to the same file brings another try.
    try {
        Refresh();
    } catch (const std::exception& error) {
        Error(ErrorText(error));
    }
    WatchFiles();
}

// Collects into a separate list, so a task that fails to load leaves rows_ untouched.
std::vector<TTaskViewInfo> TTaskDataSource::ReadRows()
{
    std::vector<TTaskViewInfo> rows;
    for (const QString& name : store_.GetTaskNames()) {
        std::unique_ptr<TTaskObject> task = store_.LoadTask(name);
        if (mode_ == ReportMode && !dynamic_cast<TTaskReport*>(task.get()))
            continue;
        TTaskViewInfo row = TTaskViewInfo::FromTask(*task);
        GetSchedule(row.Name, row.Scheduled, row.ScheduleText);
        row.ImageIndex = row.Scheduled ? 3 : -1;
        rows.push_back(std::move(row));
    }
    return rows;
}

void TTaskDataSource::Reload()
{
    rows_.clear();
    // The destructor announces the change on every way out, also when LoadTask raises halfway and
    // the rows made so far stay. OnDataChanged must not throw here, as an exception leaving a
    // destructor ends the program.
    struct Tell {
        TTaskDataSource& source;
        ~Tell() { source.Told(); }
    } tell{*this};
    for (const QString& name : store_.GetTaskNames()) {
        std::unique_ptr<TTaskObject> task = store_.LoadTask(name);
        if (mode_ == ReportMode && !dynamic_cast<TTaskReport*>(task.get()))
            continue;
        rows_.push_back(TTaskViewInfo::FromTask(*task));
        UpdateSchedule(Count() - 1);
    }
}

void TTaskDataSource::Refresh()
{
    MergeRows(ReadRows());
}

// Matched rows are taken out of fresh, so what remains at the end is new. With rows A, B, C and
// fresh B, D: C is removed at 2, B is matched at 1, A is removed at 0, and D is added at 1.
void TTaskDataSource::MergeRows(std::vector<TTaskViewInfo> fresh)
{
    bool any = false;
    // Runs backwards so that an erase shifts only rows already handled.
    for (int i = Count() - 1; i >= 0; --i) {
        auto match = std::find_if(fresh.begin(), fresh.end(),
                                  [&](const TTaskViewInfo& row) { return SameText(row.Name, rows_[i].Name); });
        if (match == fresh.end()) {
            // Told before the erase, while the index still refers to the row that is going.
            // Changed and Added are told after the row is up to date.
            if (OnTaskChanged)
                OnTaskChanged(i, Removed);
            rows_.erase(rows_.begin() + i);
            any = true;
            continue;
        }
        const bool changed = rows_[i].UpdateFrom(*match);
        rows_[i].Scheduled = match->Scheduled;
        rows_[i].ScheduleText = match->ScheduleText;
        rows_[i].ImageIndex = match->ImageIndex;
        fresh.erase(match);
        if (changed) {
            if (OnTaskChanged)
                OnTaskChanged(i, Changed);
            any = true;
        }
    }
    for (TTaskViewInfo& row : fresh) {
        rows_.push_back(std::move(row));
        if (OnTaskChanged)
            OnTaskChanged(Count() - 1, Added);
        any = true;
    }
    if (any)
        Told();
}

void TTaskDataSource::AddOrUpdate(const QString& taskName)
{
    // Loaded before any row is touched, so a failed load changes nothing. The row is then looked
    // up by the loaded task's own name.
    std::unique_ptr<TTaskObject> task = store_.LoadTask(taskName);
    TTaskViewInfo row = TTaskViewInfo::FromTask(*task);
    const int index = FindByName(row.Name);
    if (index >= 0) {
        rows_[index].UpdateFrom(row);
        UpdateSchedule(index);
        if (OnTaskChanged)
            OnTaskChanged(index, Changed);
    } else {
        rows_.push_back(std::move(row));
        UpdateSchedule(Count() - 1);
        if (OnTaskChanged)
            OnTaskChanged(Count() - 1, Added);
    }
    Told();
}

void TTaskDataSource::DeleteTask(int index)
{
    if (index < 0 || index >= Count())
        return;
    const QString name = rows_[index].Name;
    if (schedules_) {
        try {
            schedules_->DeleteJob(name);
        } catch (const std::exception& error) {
            Error(ErrorText(error));
        }
    }
    // If this raises, the row stays, though the job may already be gone.
    store_.DeleteTask(name);
    rows_.erase(rows_.begin() + index);
    Told();
}

void TTaskDataSource::DeleteSchedule(const QString& taskName)
{
    if (!schedules_)
        return;
    // Unlike in DeleteTask, a failure here goes to the caller, and the stored login is then kept.
    // The job is deleted even when no row has this name; the login needs the row's id.
    schedules_->DeleteJob(taskName);
    const int index = FindByName(taskName);
    if (index < 0)
        return;
    if (DeleteLogin)
        DeleteLogin(rows_[index].Id);
    UpdateSchedule(index);
    Told();
}

bool TTaskDataSource::RenameTask(int index, const QString& newName)
{
    if (index < 0 || index >= Count())
        return false;
    const QString oldName = rows_[index].Name;
    if (SameText(oldName, newName))
        return true;
    QString reason;
    try {
        // Loaded only as a test: a file that cannot be read raises here and is not renamed.
        store_.LoadTask(oldName);
        if (!store_.RenameTask(oldName, newName))
            reason = QFileInfo::exists(TTaskBase::MakeTaskFileName(store_.Folder(), newName))
                         ? QStringLiteral("A task named \"%1\" exists.").arg(newName)
                         : QStringLiteral("The task file cannot be renamed.");
    } catch (const std::exception& error) {
        reason = ErrorText(error);
    }
    if (!reason.isEmpty()) {
        Error(QStringLiteral("Can't rename task. %1").arg(reason));
        return false;
    }
    if (schedules_) {
        try {
            // The file already has its new name, so a failure here is reported but the row still
            // follows and the result is true.
            schedules_->RenameJob(oldName, newName);
        } catch (const std::exception& error) {
            Error(ErrorText(error));
        }
    }
    rows_[index].Name = newName;
    Told();
    return true;
}

void TTaskDataSource::GetSchedule(const QString& name, bool& scheduled, QString& text)
{
    scheduled = false;
    text.clear();
    if (schedules_)
        scheduled = schedules_->FindJob(name, text);
    // Discards whatever FindJob may have put in the text when there is no job.
    if (!scheduled)
        text.clear();
}

void TTaskDataSource::UpdateSchedule(int index)
{
    if (index < 0 || index >= Count())
        return;
    TTaskViewInfo& row = rows_[index];
    GetSchedule(row.Name, row.Scheduled, row.ScheduleText);
    row.ImageIndex = row.Scheduled ? 3 : -1;
}

int TTaskDataSource::FindByName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(rows_[i].Name, name))
            return i;
    return -1;
}

int TTaskDataSource::FindById(const QString& id) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(rows_[i].Id, id))
            return i;
    return -1;
}

void TTaskDataSource::Error(const QString& message)
{
    if (OnError)
        OnError(message);
}

void TTaskDataSource::Told()
{
    if (OnDataChanged)
        OnDataChanged();
}
