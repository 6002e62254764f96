/*
 * Lists what a background search finds and keeps the list in step with later file changes. The
 * search thread fills the cache, the model shows it row by row, and progress calls append rows
 * while the end of a run sorts them. Row numbers are cache positions, so whatever reorders or
 * removes entries must reset the model; the selection survives this in the entries' Selected
 * flags. A search asked for during another one waits for that run's termination call. File
 * notifications edit the cache directly and can be collected into batches.
 */
#include "console/files/search/NWFoundFileListView.h"

#include "foundation/ExThread.h"
#include "netware/DiskSizes.h"
#include "netware/filescore/FileNotificator.h"
#include "netware/filescore/SearchThreads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLocale>
#include <QThread>

#include <stdexcept>

using searchresults::TFileObject;

// --- model ------------------------------------------------------------------------

TFoundFileModel::TFoundFileModel(TNWFoundFileListView* view) : QAbstractTableModel(view), view_(view) {}

// rows_ is the count Qt has been told of. The cache may already hold more, and those entries stay
// invisible until Grow or Reset announces them.
int TFoundFileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TFoundFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFoundFileModel::data(const QModelIndex& index, int role) const
{
    // The cache can be shorter than the announced rows between a removal and the reset that
    // follows, so both limits are checked before the entry is read.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= view_->Cache().Count())
        return {};
    const TFileObject& e = view_->Cache().Items.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case PathColumn: return view_->GetDirName(e.DirIndex);
    case NameColumn: return e.Name;
    case SizeColumn: {
        QLocale locale;
        // Clears any option that leaves out group separators, so long sizes are printed with the
        // locale's grouping.
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale.toString(qulonglong(e.Size));
    }
    case ModifiedColumn: return NWDateTimeToText(e.Modified, QString());
    case CreatedColumn: return NWDateTimeToText(e.Created, QString());
    case ArchivedColumn: return NWDateTimeToText(e.Archived, QString());
    case AccessedColumn: return NWDateTimeToText(e.Accessed, QString());
    case TypeColumn: return e.TypeName;
    default: return {};
    }
}

QVariant TFoundFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* captions[] = {"Path", "Name", "Size", "Last modified", "Created", "Archived", "Accessed", "Type"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(captions[section]);
}

// Announces only the new entries: with 10 rows shown and 25 cached, rows 10 to 24 are inserted and
// the selection stays. A shrunken cache can't be described as an insertion and gets a full reset.
void TFoundFileModel::Grow()
{
    const int count = view_->Cache().Count();
    if (count < rows_) {
        Reset();
        return;
    }
    if (count == rows_)
        return;
    // Qt wants the announcement before the count changes and the end call after it.
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
}

// A model reset drops the view's selection, so callers that want to keep it store it first and
// restore it afterwards.
void TFoundFileModel::Reset()
{
    beginResetModel();
    rows_ = view_->Cache().Count();
    endResetModel();
}

// --- view ---------------------------------------------------------------------------

TNWFoundFileListView::TNWFoundFileListView(QWidget* parent) : TFileListView(parent), model_(new TFoundFileModel(this))
{
    setObjectName(QStringLiteral("FFiles"));
    setModel(model_);
    // Qt's own sorting stays off because the cache does the sorting; the header only shows the
    // arrow and reports clicks.
    setSortingEnabled(false);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    setColumnWidth(TFoundFileModel::NameColumn, std::max(80, columnWidth(TFoundFileModel::NameColumn)));
    // The sort key is the column number plus one, leaving 0 for unsorted. Key 2 is therefore
    // column 1, the name.
    sortKey_ = 2;
    sortAscending_ = true;
    InitSearchCtrl(criteria_);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the sorted column turns the direction round; any other column starts
        // ascending.
        const bool ascending = column + 1 == sortKey_ ? !sortAscending_ : true;
        horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        SortItems(column, ascending);
    });
    // The thread works on this view's cache through a pointer, so it has to be stopped before the
    // view's members go.
    thread_ = TExThread::Create<TFileSearchThread>(&cache_);
    thread_->SetRetryOnError(false);
    thread_->SetOnProgress([this](TCustomSearchThread&) {
        if (destroying_)
            return;
        UpdateList(true);
        Q_EMIT updateList();
    });
    thread_->SetOnTerminate([this](TExThread&) { ScanTerminated(); });
    FileNotificator().AddListener(QString(), this);
}

TNWFoundFileListView::~TNWFoundFileListView()
{
    destroying_ = true;
    FreeThread();
}

// Can be called ahead of the destructor, which then finds no thread left. The flag is set first so
// that callbacks arriving while the thread stops leave the view alone. Afterwards StartSearch,
// LoadResults and StopSearch return at once.
void TNWFoundFileListView::FreeThread()
{
    destroying_ = true;
    FileNotificator().RemoveListener(this);
    if (thread_) {
        thread_->Stop();
        thread_.reset();
    }
    searching_ = false;
}

// A pending restart counts as searching, so the gap between two runs doesn't look like the end.
bool TNWFoundFileListView::IsSearching() const
{
    return thread_ && (searching_ || restartPending_);
}

// Keeps processing events while it waits, so other handlers of the program can run inside this
// call. After 120 seconds it returns even if the search is still going.
void TNWFoundFileListView::WaitForSearch()
{
    QElapsedTimer waited;
    waited.start();
    while (IsSearching() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void TNWFoundFileListView::StartSearch(const TSearchCtrl& criteria)
{
    if (!thread_)
        return;
    // The caller frees its mask lists right after: the restart runs on
    // this copy.
    criteria_ = criteria;
    if (searching_) {
        // An empty path means there is nothing to search: the current run is broken off and no
        // other follows.
        restartPending_ = !criteria_.Path.isEmpty();
        // The restart is ours, with the newest criteria; the thread's own
        // would run the old ones again.
        thread_->BreakRun(false);
        return;
    }
    Run();
}

void TNWFoundFileListView::Run()
{
    StoreSelection(true);
    cache_.Clear();
    clearSelection();
    model_->Reset();
    UpdateList(false);
    if (criteria_.Path.isEmpty())
        return;
    // Set before the start, so a termination call finds the flag already up and can clear it.
    searching_ = true;
    thread_->StartSearch(connRef_, criteria_);
}

void TNWFoundFileListView::LoadResults(const QString& fileName)
{
    if (!thread_ || IsSearching())
        return;
    cache_.Clear();
    clearSelection();
    model_->Reset();
    searching_ = true;
    thread_->StartListFile(connRef_, fileName);
}

void TNWFoundFileListView::StopSearch()
{
    if (!thread_)
        return;
    // Dropped before the break; otherwise ScanTerminated would start the next search. searching_
    // stays set until that call arrives.
    restartPending_ = false;
    if (searching_)
        thread_->BreakRun(false);
}

void TNWFoundFileListView::StopLoading(bool wait)
{
    StopSearch();
    if (wait)
        WaitForSearch();
}

void TNWFoundFileListView::ScanTerminated()
{
    if (destroying_)
        return;
    searching_ = false;
    // The restart returns without terminateScanning, so listeners hear of the end only when no
    // further search is waiting.
    if (restartPending_) {
        restartPending_ = false;
        Run();
        return;
    }
    UpdateList(false);
    Q_EMIT terminateScanning();
}

// An interim update keeps the order in which files were found and only adds rows, so the list
// doesn't jump during a search. The total size is summed afresh each time, which also covers
// removed entries.
void TNWFoundFileListView::UpdateList(bool interim)
{
    totalSize_ = 0;
    for (const TFileObject& e : cache_.Items)
        totalSize_ += e.Size;
    if (interim) {
        model_->Grow();
        return;
    }
    if (ItemCount() > 0 && sortKey_ != 0)
        SortList();
    else
        model_->Reset();
    if (ItemCount() > 0 && FocusedIndex() < 0)
        SetFocusedIndex(0);
}

void TNWFoundFileListView::Clear()
{
    cache_.Clear();
    clearSelection();
    model_->Reset();
    UpdateList(false);
}

void TNWFoundFileListView::SortItems(int column, bool ascending)
{
    if (ItemCount() == 0)
        return;
    sortAscending_ = ascending;
    sortKey_ = column >= 0 && column < TFoundFileModel::ColumnCount ? column + 1 : 0;
    // The entry is copied because sorting moves the cache items the pointer refers to. Name and
    // folder index together find it again afterwards.
    const TFileObject* selected = SelectedFile();
    const TFileObject before = selected ? *selected : TFileObject();
    SortList();
    if (selected) {
        for (int i = 0; i < ItemCount(); ++i) {
            const TFileObject& e = cache_.Items[i];
            if (e.Name == before.Name && e.DirIndex == before.DirIndex) {
                SetFocusedIndex(i);
                break;
            }
        }
    }
}

// The order matters: the flags are taken while rows still match the cache, travel with the entries
// through the sort, and are put back after the reset has cleared the view's selection.
void TNWFoundFileListView::SortList()
{
    StoreSelection(true);
    cache_.SortBy(sortKey_, sortAscending_);
    model_->Reset();
    StoreSelection(false);
    const QList<int> selected = SelectedIndexes();
    if (!selected.isEmpty()) {
        scrollTo(model_->index(selected.first(), 0));
        SetFocusedIndex(selected.first());
    }
}

void TNWFoundFileListView::StoreSelection(bool store)
{
    if (store) {
        // Entries beyond the announced rows can't be selected yet and get false.
        for (int i = 0; i < cache_.Count(); ++i)
            cache_.Items[i].Selected = i < model_->rowCount() && IsSelected(i);
        return;
    }
    clearSelection();
    for (int i = 0; i < cache_.Count(); ++i)
        if (cache_.Items[i].Selected)
            SetSelected(i, true);
}

// A bad index throws here, while GetItemName and GetDirName answer it with an empty text.
const TFileObject& TNWFoundFileListView::GetFile(int index) const
{
    if (index < 0 || index >= cache_.Count())
        throw std::out_of_range(QStringLiteral("Index out of bounds (%1)").arg(index).toStdString());
    return cache_.Items[index];
}

QString TNWFoundFileListView::GetDirName(int dirIndex) const
{
    return dirIndex >= 0 && dirIndex < cache_.DirNames.size() ? cache_.DirNames[dirIndex] : QString();
}

QString TNWFoundFileListView::GetFileDir(int index) const
{
    return GetDirName(GetFile(index).DirIndex);
}

QString TNWFoundFileListView::FullPath(int index) const
{
    const TFileObject& e = GetFile(index);
    QString dir = GetDirName(e.DirIndex);
    // After a volume's colon or an existing backslash no separator is added: "SYS:" and "A.TXT"
    // give "SYS:A.TXT", but "SYS:PUBLIC" gives "SYS:PUBLIC\A.TXT".
    if (dir.isEmpty() || dir.endsWith(u':') || dir.endsWith(u'\\'))
        return dir + e.Name;
    return dir + u'\\' + e.Name;
}

// The pointer leads into the cache and is good only until entries are added, sorted or removed.
const TFileObject* TNWFoundFileListView::SelectedFile() const
{
    const QList<int> selected = SelectedIndexes();
    return selected.isEmpty() || selected.first() >= cache_.Count() ? nullptr : &cache_.Items[selected.first()];
}

int TNWFoundFileListView::ItemCount() const
{
    return model_->rowCount();
}

QString TNWFoundFileListView::GetItemName(int index) const
{
    return index >= 0 && index < cache_.Count() ? cache_.Items[index].Name : QString();
}

quint64 TNWFoundFileListView::SelSize() const
{
    quint64 total = 0;
    for (int i : SelectedIndexes())
        if (i < cache_.Count())
            total += cache_.Items[i].Size;
    return total;
}

// --- file changes ---------------------------------------------------------------

void TNWFoundFileListView::BeginFileChanges()
{
    // Batches can be nested; only the outermost one stores the selection, and only its end
    // refreshes the list, if something changed.
    if (batches_++ == 0) {
        StoreSelection(true);
        changedInBatch_ = false;
    }
    TFileListView::BeginFileChanges();
}

void TNWFoundFileListView::EndFileChanges()
{
    if (batches_ > 0 && --batches_ == 0 && changedInBatch_) {
        model_->Reset();
        StoreSelection(false);
        UpdateList(true);
    }
    TFileListView::EndFileChanges();
}

// Relies on the selection having been stored before the cache was edited, by FileChanged or,
// within a batch, by BeginFileChanges.
void TNWFoundFileListView::Changed()
{
    if (batches_ > 0) {
        changedInBatch_ = true;
        return;
    }
    model_->Reset();
    StoreSelection(false);
    UpdateList(true);
}

// Both names are brought into the notificator's form first, so different spellings of one folder
// can match.
int TNWFoundFileListView::DirIndexOf(const QString& dir) const
{
    for (int i = 0; i < cache_.DirNames.size(); ++i)
        if (TFileNotificator::SameDirectory(TFileNotificator::ListenedForm(cache_.DirNames[i]),
                                            TFileNotificator::ListenedForm(dir)))
            return i;
    return -1;
}

void TNWFoundFileListView::FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                                       const QString& newName)
{
    if (cache_.Count() == 0 || change == FileChangeKind::Added)
        return;
    // Has to come before any edit, since removing an entry shifts the cache against the rows still
    // shown.
    if (batches_ == 0)
        StoreSelection(true);
    if (change == FileChangeKind::DirectoryRemoved) {
        // The entries found in the folder and below it go; the folder names
        // stay, so that the other entries keep their indexes.
        const QString gone = TFileNotificator::ListenedForm(path);
        QList<bool> below(cache_.DirNames.size());
        for (int i = 0; i < cache_.DirNames.size(); ++i) {
            const QString dir = TFileNotificator::ListenedForm(cache_.DirNames[i]);
            // The character after the common part must be a backslash: with DATA:A removed,
            // DATA:A\B goes but DATA:AB stays. A volume name already ends in its colon and needs
            // none.
            below[i] = TFileNotificator::SameDirectory(dir, gone) ||
                       (dir.size() > gone.size() && TFileNotificator::SameDirectory(dir.left(gone.size()), gone) &&
                        (dir[gone.size()] == u'\\' || gone.endsWith(u':')));
        }
        const qsizetype before = cache_.Items.size();
        cache_.Items.removeIf([&](const TFileObject& e) { return e.DirIndex >= 0 && e.DirIndex < below.size() && below[e.DirIndex]; });
        if (cache_.Items.size() != before)
            Changed();
        return;
    }
    const int dirIndex = DirIndexOf(TFileNotificator::DirectoryOf(path));
    if (dirIndex < 0)
        return;
    // Takes what follows the last backslash or colon. With neither, -1 + 1 = 0 keeps the whole
    // text.
    const QString name = path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1);
    for (int i = 0; i < cache_.Count(); ++i) {
        TFileObject& e = cache_.Items[i];
        if (e.DirIndex != dirIndex || QString::localeAwareCompare(e.Name.toUpper(), name.toUpper()) != 0)
            continue;
        if (change == FileChangeKind::Removed) {
            // The reference e is no longer valid after this; the loop is left below without using
            // it again.
            cache_.Items.removeAt(i);
        } else if (change == FileChangeKind::Changed && entry) {
            // The folder index and the selection belong to this list and not to the file, so they
            // are put back after the entry is refilled.
            const bool selected = e.Selected;
            searchresults::FillFoundObject(e, *entry);
            e.DirIndex = dirIndex;
            e.Selected = selected;
        } else if (change == FileChangeKind::Renamed) {
            // The entry keeps its row under the new name until the list is next sorted.
            e.Name = newName;
        }
        Changed();
        return;
    }
}
