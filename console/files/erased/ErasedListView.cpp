/*
 * Lists a folder's erased entries in a table while a background thread reads them. SetDirectory
 * starts the thread; its callbacks move each batch into the model's entries and announce the new
 * rows, and the end of the scan adds up the sizes and sorts, or starts the folder asked for in the
 * meantime. The model keeps its announced row count apart from the entries, so the two can differ
 * for a while and code that walks rows checks both. Sorting reorders the entries themselves and
 * carries the selection across in their Selected flags.
 */
#include "console/files/erased/ErasedListView.h"

#include "netware/ConnHandleScope.h"
#include "netware/DiskSizes.h"
#include "netware/NameCache.h"
#include "ui/BusyCursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>

#include <stdexcept>

using erased::TErasedFileObject;

// --- model -------------------------------------------------------------------------

TErasedListModel::TErasedListModel(QObject* parent, std::function<QString(TErasedFileObject&)> deletorName)
    : QAbstractTableModel(parent), deletorName_(std::move(deletorName))
{
}

// Gives the announced count, not the size of the entries: Qt must be told of new rows through
// begin and end calls before the count may change.
int TErasedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int TErasedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TErasedListModel::data(const QModelIndex& index, int role) const
{
    // A row past the entries (during a rebuild) stays empty.
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    // Not const, because asking for the deletor's name stores it in the entry; entries_ is mutable
    // for the same reason.
    TErasedFileObject& e = entries_[index.row()];
    if (role == Qt::TextAlignmentRole)
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return e.Name;
    case SizeColumn:
        // Grouped the English way whatever the user's locale, as in 1,234,567.
        return QLocale(QLocale::English).toString(qulonglong(e.Size));
    case DeletedColumn:
        return NWDateTimeToText(e.DeletedDateTime, QString());
    case DeletorColumn:
        return deletorName_ ? deletorName_(e) : e.DeletorName;
    case TypeColumn:
        return e.FileType;
    default:
        return {};
    }
}

QVariant TErasedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* captions[] = {"Name", "Size", "Deleted", "Deletor", "Type"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

void TErasedListModel::SyncCount()
{
    const int count = int(entries_.size());
    // Growth is taken as entries appended at the end: from 100 shown to 130 held, rows 100 to 129
    // are inserted, and selection and scroll position stay.
    if (count > shown_) {
        beginInsertRows({}, shown_, count - 1);
        shown_ = count;
        endInsertRows();
    } else if (count < shown_) {
        // When entries have gone it is not known which, so the whole model is reset, and the
        // selection goes with it.
        beginResetModel();
        shown_ = count;
        endResetModel();
    }
}

void TErasedListModel::Reset()
{
    beginResetModel();
    entries_.clear();
    shown_ = 0;
    endResetModel();
}

void TErasedListModel::RemoveRow(int index)
{
    // Checked against the announced rows: an entry that has no row yet cannot be removed as one.
    if (index < 0 || index >= shown_)
        return;
    beginRemoveRows({}, index, index);
    entries_.removeAt(index);
    --shown_;
    endRemoveRows();
}

// --- view --------------------------------------------------------------------------

TNWErasedListView::TNWErasedListView(QWidget* parent)
    : TFileListView(parent),
      model_(new TErasedListModel(this, [this](TErasedFileObject& e) { return DeletorName(e); }))
{
    setObjectName(QStringLiteral("ErasedView"));
    setModel(model_);
    // Qt's own sorting stays off; a click on the header reaches SortItems through the signal
    // connected below.
    setSortingEnabled(false);
    sortAscending_ = true;
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow until a column is clicked or a stored header is restored.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setColumnWidth(TErasedListModel::NameColumn, 220);
    setColumnWidth(TErasedListModel::SizeColumn, 90);
    setColumnWidth(TErasedListModel::DeletedColumn, 140);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { SortItems(column, order == Qt::AscendingOrder); });
    thread_ = TExThread::Create<erased::TErasedListThread>();
    thread_->SetRetryOnError(false);
    // Set once; both run on the main thread, where destroying_ is set.
    thread_->SetOnUpdate([this](erased::TErasedListThread&) {
        if (destroying_)
            return;
        TakeEntries();
        Q_EMIT updateList();
    });
    thread_->SetOnTerminate([this](TExThread&) { ScanTerminated(); });
}

TNWErasedListView::~TNWErasedListView()
{
    // Set before the thread is waited for, so a callback that still arrives returns without
    // touching the view.
    destroying_ = true;
    FreeThread();
}

// Breaks the run, waits for it, then stops and releases the thread. A null thread_ afterwards
// means the view lists nothing again, and a second call does nothing.
void TNWErasedListView::FreeThread()
{
    if (!thread_)
        return;
    thread_->BreakRun(false);
    thread_->WaitWhileActive();
    thread_->Stop();
    thread_.reset();
    scanning_ = false;
}

// The scan takes connRef_ at the next Start, while nameConn_ serves only the lookup of deletor
// names. With ref 0 there is none, and deletors not yet named appear as hexadecimal IDs.
void TNWErasedListView::SetConnRef(ConnRef ref)
{
    connRef_ = ref;
    nameConn_.reset();
    if (ref != 0)
        nameConn_ = std::make_unique<ConnHandleScope>(ref);
}

bool TNWErasedListView::IsScanning() const
{
    // scanning_ stays set until ScanTerminated has run, so a scan whose last entries are not yet
    // taken still counts as running.
    return thread_ && (scanning_ || thread_->Active());
}

void TNWErasedListView::SetDirectory(const QString& directory)
{
    // Stored before the running scan is broken, since ScanTerminated restarts with this value:
    // with A being read, asking for B and then C scans only C.
    directory_ = directory;
    if (IsScanning()) {
        thread_->BreakRun(true);
        restartPending_ = !directory.isEmpty();
        return;
    }
    clearSelection();
    model_->Reset();
    // Without its thread (freed with the page) the view lists nothing.
    if (directory.isEmpty() || !thread_)
        return;
    // Under the lock only the wish to start is kept. Several folders set meanwhile lead to one
    // scan, of the last one, when the lock is lifted.
    if (lockUpdates_)
        pendingStart_ = true;
    else
        Start();
}

void TNWErasedListView::Start()
{
    // A refused start leaves scanning_ false, so the view does not wait for an end that will not
    // come.
    scanning_ = thread_ && thread_->Start(connRef_, directory_);
}

void TNWErasedListView::SetLockUpdates(bool on)
{
    lockUpdates_ = on;
    if (!on && pendingStart_) {
        pendingStart_ = false;
        Start();
    }
}

void TNWErasedListView::StopScan()
{
    if (IsScanning()) {
        // Without this, ScanTerminated would start the pending folder right after the stop. What
        // was read so far is kept and sorted.
        restartPending_ = false;
        thread_->BreakRun(false);
    }
}

void TNWErasedListView::TakeEntries()
{
    if (!thread_)
        return;
    erased::ErasedBatch batch = thread_->TakeNew();
    // The batch begins the list anew, so what came before must go first or old and new entries
    // would stand side by side.
    if (batch.reset && !model_->Entries().isEmpty())
        model_->Reset();
    model_->Entries().append(batch.entries);
    model_->SyncCount();
}

void TNWErasedListView::ScanTerminated()
{
    if (destroying_)
        return;
    // Cleared before the restart below; otherwise SetDirectory could take the scan as still
    // running and break it instead of starting.
    scanning_ = false;
    if (restartPending_) {
        // The newest folder is scanned; the broken list is not finished.
        restartPending_ = false;
        SetDirectory(directory_);
        return;
    }
    // Fetches what arrived since the last update, so that the total and the sort cover the whole
    // list.
    TakeEntries();
    UpdateList(false);
    Q_EMIT terminateScanning();
}

void TNWErasedListView::UpdateList(bool interim)
{
    totalSize_ = 0;
    if (interim) {
        model_->SyncCount();
        return;
    }
    for (const TErasedFileObject& e : model_->Entries())
        totalSize_ += e.Size;
    if (!model_->Entries().isEmpty() && FocusedIndex() < 0)
        SetFocusedIndex(0);
    // The rows must be announced before SortList, which reads and sets the selection row by row.
    model_->SyncCount();
    if (!model_->Entries().isEmpty())
        SortList();
}

// Only remembers the order; the next SortList applies it. Key 0 means none was chosen, and
// SortList then takes the header's column and direction.
void TNWErasedListView::SetSort(int key, bool ascending)
{
    sortKey_ = key & 15;
    sortAscending_ = ascending;
}

void TNWErasedListView::SortList()
{
    if (sortKey_ == 0) {
        sortKey_ = erased::SortKeyOfColumn(horizontalHeader()->sortIndicatorSection());
        sortAscending_ = horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    }
    // The selection belongs to row numbers, so it is saved into the entries before they move. If
    // selected rows 0 and 2 end up at 5 and 1, rows 1 and 5 are selected afterwards and row 1 is
    // scrolled to.
    StoreSelection();
    erased::SortErasedFiles(model_->Entries(), sortKey_, sortAscending_);
    BeginFileChanges();
    clearSelection();
    int first = -1;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (i < model_->Entries().size() && model_->Entries()[i].Selected) {
            SetSelected(i, true);
            if (first < 0)
                first = i;
        }
    EndFileChanges();
    // The sort moved the entries without the model's knowledge; this makes the view read all rows
    // again.
    Q_EMIT model_->dataChanged(model_->index(0, 0),
                               model_->index(std::max(0, model_->rowCount() - 1), TErasedListModel::ColumnCount - 1));
    if (first >= 0) {
        scrollTo(model_->index(first, 0));
        // Moves the current row without altering the selection just rebuilt.
        selectionModel()->setCurrentIndex(model_->index(first, 0), QItemSelectionModel::NoUpdate);
    }
}

void TNWErasedListView::SortItems(int column, bool ascending)
{
    if (model_->Entries().isEmpty())
        return;
    sortAscending_ = ascending;
    sortKey_ = erased::SortKeyOfColumn(column);
    const TErasedFileObject* selected = SelectedFile();
    // Copied out because the pointer leads into the list about to be reordered; the sequence
    // number finds the entry at its new row.
    const std::uint32_t remembered = selected ? selected->Sequence : 0;
    const bool hadSelection = selected != nullptr;
    BusyCursor busy;
    SortList();
    model_->SyncCount();
    int index = 0;
    for (int i = 0; hadSelection && i < model_->Entries().size(); ++i)
        if (model_->Entries()[i].Sequence == remembered) {
            index = i;
            break;
        }
    // Adds the row to the selection and leaves other selected rows as they are. If nothing was
    // selected before, this is row 0.
    selectionModel()->setCurrentIndex(model_->index(index, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!hadSelection || model_->Entries()[index].Sequence != remembered)
        NotifyChange(index);
}

// The reference leads into the model's own list and holds only until entries are added, removed or
// sorted.
TErasedFileObject& TNWErasedListView::GetFile(int index)
{
    if (index < 0 || index >= model_->Entries().size())
        throw std::out_of_range(QStringLiteral("Index out of bounds (%1)").arg(index).toStdString());
    return model_->Entries()[index];
}

const TErasedFileObject* TNWErasedListView::SelectedFile() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || rows.first().row() >= model_->Entries().size())
        return nullptr;
    return &model_->Entries()[rows.first().row()];
}

// In both modes later entries move down one place, so indices taken earlier no longer fit. Without
// deleteItem the row count stays too high until the next SyncCount, and the last row is blank
// meanwhile.
void TNWErasedListView::RemoveFile(int index, bool deleteItem)
{
    if (index < 0 || index >= model_->Entries().size())
        return;
    if (deleteItem) {
        model_->RemoveRow(index);
        return;
    }
    SetSelected(index, false);
    model_->Entries().removeAt(index);
}

// Rewrites the flag of each entry; those without a row yet get false.
void TNWErasedListView::StoreSelection()
{
    QList<TErasedFileObject>& entries = model_->Entries();
    for (int i = 0; i < entries.size(); ++i)
        entries[i].Selected = i < model_->rowCount() && IsSelected(i);
}

void TNWErasedListView::ClearItems()
{
    clearSelection();
    // Reset empties the entries along with the rows, so they are set aside and put back. The next
    // SyncCount then inserts them all as new rows.
    const QList<TErasedFileObject> keep = model_->Entries();
    model_->Reset();
    model_->Entries() = keep;
}

int TNWErasedListView::FindItem(const QString& text, int start) const
{
    const auto upper = [](const QString& s) {
        QString out = s;
        for (QChar& c : out)
            if (c.unicode() < 128)
                c = c.toUpper();
        return out;
    };
    const QList<TErasedFileObject>& entries = model_->Entries();
    const int count = int(entries.size());
    const auto find = [&](const QString& wanted) {
        for (int step = 0; step < count; ++step) {
            // Wraps around: from start 3 with 5 entries the order is 3, 4, 0, 1, 2.
            const int i = (std::max(start, 0) + step) % count;
            if (upper(entries[i].Name).startsWith(wanted))
                return i;
        }
        return -1;
    };
    if (text.isEmpty() || count == 0)
        return -1;
    const int found = find(upper(text));
    // If "AB" begins no name, "B" is tried alone, so a new letter can start a new search. A single
    // character has no second try.
    return found >= 0 || text.size() == 1 ? found : find(upper(text.right(1)));
}

void TNWErasedListView::keyboardSearch(const QString& search)
{
    if (search.isEmpty())
        return;
    // Starts at the focused row itself, so a row that matches keeps the focus.
    const int found = FindItem(search, std::max(FocusedIndex(), 0));
    if (found >= 0)
        selectionModel()->setCurrentIndex(model_->index(found, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TNWErasedListView::ItemCount() const
{
    return int(model_->Entries().size());
}

QString TNWErasedListView::GetItemName(int index) const
{
    return index >= 0 && index < model_->Entries().size() ? model_->Entries()[index].Name : QString();
}

quint64 TNWErasedListView::SelSize() const
{
    quint64 total = 0;
    // Bounded by both counts, since rows and entries may differ between two calls of SyncCount.
    for (int i = 0; i < model_->rowCount() && i < model_->Entries().size(); ++i)
        if (IsSelected(i))
            total += model_->Entries()[i].Size;
    return total;
}

// An empty name means not asked yet. Without a name the ID is used in upper-case hexadecimal of at
// least four digits, so 0x1F becomes "001F". It is stored like a name and not looked up again for
// this entry.
QString TNWErasedListView::DeletorName(TErasedFileObject& entry)
{
    if (entry.DeletorName.isEmpty()) {
        QString name;
        if (nameConn_ && nameConn_->isOpen())
            name = NameCache().GetObjectName(nameConn_->handle(), entry.DeletorID, false);
        entry.DeletorName =
            name.isEmpty() ? QStringLiteral("%1").arg(entry.DeletorID, 4, 16, QLatin1Char('0')).toUpper() : name;
    }
    return entry.DeletorName;
}
