/*
 * Keeps a table of one folder's entries in step with a background scan, the sort order, the
 * selection and changes reported from elsewhere. SetDirectory starts the worker, its batches pass
 * through TakeEntries into the model, and ScanTerminated either finishes the load or starts the
 * folder asked for in the meantime. UpdateList then totals and sorts the rows and hands files
 * without a final icon to the retriever, whose answers return through IconsArrived. Three fields
 * steer this: restartPending_ holds a request back until the old run has ended, iconPass_ tells
 * current icon answers from stale ones, and an emptied uncDirectory_ makes the same folder count
 * as new.
 */
#include "shell/files/views/NWFileListView.h"

#include "shell/files/views/FileListModel.h"
#include "shell/files/views/IconRetriever.h"
#include "shell/files/views/NWPathComboBox.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileNotificator.h"
#include "netware/ServerPaths.h"
#include "ui/BusyCursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <stdexcept>

using filelist::TFileObject;

namespace {

// Cuts off what DirectoryPart returns, which includes the separator: for "SYS:PUBLIC\A.TXT" that
// is the 11 characters "SYS:PUBLIC\", leaving "A.TXT". A path without a separator comes back
// whole.
QString NamePart(const QString& path)
{
    return path.mid(TNWPathComboBox::DirectoryPart(path).size());
}

} // namespace

TNWFileListView::TNWFileListView(QWidget* parent) : TFileListView(parent), model_(new TFileListModel(this))
{
    setModel(model_);
    setSortingEnabled(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 marks no column as sorted. It is set before the signal is connected below, so it
    // does not reach SortItems.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Wide enough for a date and time in the locale's short format.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("00 September 0000 00:00")) + 12;
    setColumnWidth(TFileListModel::NameColumn, 220);
    setColumnWidth(TFileListModel::SizeColumn, 90);
    setColumnWidth(TFileListModel::ModifiedColumn, dateWidth);
    setColumnWidth(TFileListModel::CreatedColumn, dateWidth);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { SortItems(column, order == Qt::AscendingOrder); });
    thread_ = TExThread::Create<filelist::TFileListThread>();
    thread_->SetRetryOnError(false);
    // Set once: a handler changed while the worker runs could be called
    // empty. Both run on the main thread, where destroying_ is set.
    thread_->SetOnUpdate([this](filelist::TFileListThread&) {
        if (destroying_)
            return;
        TakeEntries();
        UpdateList(true);
        Q_EMIT updateList();
    });
    thread_->SetOnTerminate([this](TExThread&) { ScanTerminated(); });
    icons_ = std::make_unique<TIconRetriever>(
        PostGuard(this), [this](std::uint64_t pass, const QList<TIconAnswer>& answers) { IconsArrived(pass, answers); });
}

TNWFileListView::~TNWFileListView()
{
    destroying_ = true;
    PostGuard(this).Drop();
    FreeThreads();
}

// May run twice, once from the page and again from the destructor, so the thread is checked before
// it is stopped. destroying_ stays set and thread_ stays null afterwards, which turns later
// SetDirectory calls into no-ops.
void TNWFileListView::FreeThreads()
{
    destroying_ = true;
    FileNotificator().RemoveListener(this);
    if (thread_) {
        thread_->Stop();
        thread_.reset();
    }
    icons_.reset();
    loading_ = false;
}

// --- loading ---------------------------------------------------------------------

void TNWFileListView::SetDirectory(const QString& directory)
{
    // Without a connection the call ends before directory_ is stored, so SetConnRef later reloads
    // the folder held before, not the one asked for here.
    if (!thread_ || connRef_ == 0)
        return;
    // The listener moves as soon as the folder text changes, even if the load itself has to wait
    // for an older run to end. Reloading the same folder keeps the registration.
    if (directory != directory_) {
        FileNotificator().RemoveListener(this);
        if (!directory.isEmpty())
            FileNotificator().AddListener(directory, this);
    }
    directory_ = directory;
    QString unc = directory.isEmpty() ? QString() : GetUNCPathByRef(connRef_, directory);
    // A UNC path that is not empty must end in a backslash, because LoadVisibleIcons appends the
    // entry name directly to it.
    if (!unc.isEmpty() && !unc.endsWith(u'\\'))
        unc += u'\\';
    const bool otherFolder = unc.compare(uncDirectory_, Qt::CaseInsensitive) != 0;
    if (!otherFolder && IsLoading())
        return;
    uncDirectory_ = unc;
    // The worker is still busy with the old folder, so nothing is started here. ScanTerminated
    // sees restartPending_ and calls SetDirectory again with the newest directory_; several
    // requests during one run therefore end in a single restart. An empty folder needs no restart,
    // only the end of the run, after which ScanTerminated clears the rows.
    if (IsLoading()) {
        thread_->BreakRun(true);
        restartPending_ = !directory_.isEmpty();
        if (!restartPending_)
            StopLoading(false);
        return;
    }
    iconPass_ = 0; // answers for the old listing are dropped
    clearSelection();
    model_->Clear();
    UpdateList(false);
    if (directory_.isEmpty())
        return;
    // A thread that has ended starts nothing, and no end of a load would come.
    loading_ = thread_->Start(connRef_, directory_, scanDirs_, mask_);
}

// Emptying the UNC path makes the current folder count as another one, so a load already running
// is broken and restarted instead of being left to finish with the old connection.
void TNWFileListView::SetConnRef(ConnRef ref)
{
    connRef_ = ref;
    uncDirectory_.clear();
    SetDirectory(directory_);
}

// Resets the UNC path for the same reason as SetConnRef: the folder has to be read again with the
// new setting even while it loads.
void TNWFileListView::SetScanDirs(bool on)
{
    scanDirs_ = on;
    uncDirectory_.clear();
    SetDirectory(directory_);
}

// loading_ covers the time between the worker's last activity and the handling of its end in
// ScanTerminated, when Active alone could already be false.
bool TNWFileListView::IsLoading() const
{
    return thread_ && (loading_ || thread_->Active());
}

void TNWFileListView::StopLoading(bool wait)
{
    if (IsLoading()) {
        // Cleared before the break, so that ScanTerminated reports the end instead of starting a
        // folder that was waiting. Rows read up to then stay in the list.
        restartPending_ = false;
        thread_->BreakRun(false);
    }
    if (wait)
        WaitForList();
}

// Moves what the worker has gathered since the last call into the model. A batch marked as reset
// replaces the rows shown, so the model is cleared before the new ones are appended. Folders get
// their icon and type at once; files without an icon are only flagged, for StartIconRetriever to
// pick up.
void TNWFileListView::TakeEntries()
{
    if (!thread_)
        return;
    filelist::FileBatch batch = thread_->Cache().TakeNew();
    if (batch.reset)
        model_->Clear();
    for (TFileObject& entry : batch.entries)
        if (entry.IsDirectory) {
            entry.IconIndex = fileicons::FolderIcon;
            entry.TypeName = fileicons::FolderTypeName();
        } else if (entry.IconIndex < 0) {
            entry.IconPending = true;
        }
    model_->Append(batch.entries);
}

void TNWFileListView::ScanTerminated()
{
    if (destroying_)
        return;
    loading_ = false;
    if (!restartPending_) {
        TakeEntries();
        // A load broken for an empty folder shows nothing of it.
        if (directory_.isEmpty())
            model_->Clear();
        UpdateList(false);
    }
    if (restartPending_) {
        restartPending_ = false;
        const QString directory = directory_;
        // With the UNC path emptied, SetDirectory cannot take the request for a repeat of the
        // running load and drop it, should the worker still count as active.
        uncDirectory_.clear();
        SetDirectory(directory);
        return;
    }
    Q_EMIT terminateScanning();
}

// An interim call only sets the total to 0, which spares summing and sorting for every batch. The
// final call sums the files, gives the focus to the first row if no row has it, repeats the last
// sort and starts the icons. With icons on demand, paintEvent looks them up instead.
void TNWFileListView::UpdateList(bool interim)
{
    totalSize_ = 0;
    if (interim)
        return;
    for (const TFileObject& entry : model_->Entries())
        if (!entry.IsDirectory)
            totalSize_ += entry.Size;
    if (ItemCount() > 0 && FocusedIndex() < 0)
        SetFocusedIndex(0);
    if (sortKey_ != 0 && ItemCount() > 0)
        SortList(sortKey_, sortAscending_);
    if (ItemCount() > 0 && !iconsOnDemand_)
        StartIconRetriever();
}

// Waits for a running scan to end without breaking it. directory_ is kept, so the same folder can
// be loaded again.
void TNWFileListView::ClearList()
{
    if (thread_)
        thread_->WaitWhileActive();
    iconPass_ = 0;
    clearSelection();
    model_->Clear();
    UpdateList(false);
}

// --- entries ---------------------------------------------------------------------

int TNWFileListView::ItemCount() const
{
    return int(model_->Entries().size());
}

QString TNWFileListView::GetItemName(int index) const
{
    return index >= 0 && index < ItemCount() ? model_->Entries().at(index).Name : QString();
}

// Adds the size of every selected row, folders included, whereas the total in UpdateList leaves
// folders out.
quint64 TNWFileListView::SelSize() const
{
    quint64 size = 0;
    for (int row : SelectedIndexes())
        size += model_->Entries().at(row).Size;
    return size;
}

const TFileObject* TNWFileListView::GetSelectedFile() const
{
    // The focused row wins if it is also selected; otherwise the first selected row is taken. The
    // pointer leads into the model's entries, so it must not be kept across a sort or reload.
    int row = FocusedIndex();
    if (row < 0 || !IsSelected(row)) {
        const QList<int> rows = SelectedIndexes();
        row = rows.isEmpty() ? -1 : rows.first();
    }
    return row >= 0 && row < ItemCount() ? &model_->Entries().at(row) : nullptr;
}

const TFileObject& TNWFileListView::GetFile(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range(QStringLiteral("Index out of bounds (%1)").arg(index).toStdString());
    return model_->Entries().at(index);
}

int TNWFileListView::FindFileIndex(const QString& name) const
{
    return model_->FindName(name);
}

int TNWFileListView::FindItem(const QString& text, int start) const
{
    const int count = ItemCount();
    if (count == 0 || text.isEmpty())
        return -1;
    start = std::clamp(start, 0, count - 1);
    auto search = [&](const QString& upper) {
        for (int n = 0; n < count; ++n) {
            // Wraps around the end: with 5 rows and start 3 the order is 3, 4, 0, 1, 2, so each
            // row is tried once.
            const int i = (start + n) % count;
            if (model_->Entries().at(i).Name.toUpper().startsWith(upper))
                return i;
        }
        return -1;
    };
    const int found = search(text.toUpper());
    // For a single character the second search would only repeat the first.
    if (found >= 0 || text.size() == 1)
        return found;
    return search(text.right(1).toUpper());
}

void TNWFileListView::keyboardSearch(const QString& search)
{
    // Typed letters add up as the base view's search does; a search that
    // finds nothing starts again from the last letter.
    if (search.isEmpty()) {
        typed_.clear();
        return;
    }
    // A pause starts a new word, as in any list.
    if (!typedTimer_.isValid() || typedTimer_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typedTimer_.start();
    typed_ += search;
    const int start = std::max(FocusedIndex(), 0);
    const int found = FindItem(typed_, start);
    if (found < 0)
        return;
    // FindItem does not tell which of its two searches matched. If the row does not begin with all
    // the typed text, only the last letter did: with "REX" typed and XCOPY found, typed_ becomes
    // "X" and the next letter continues from there.
    if (!model_->Entries().at(found).Name.toUpper().startsWith(typed_.toUpper()))
        typed_ = typed_.right(1);
    selectionModel()->setCurrentIndex(model_->index(found, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(model_->index(found, 0));
}

// --- sorting -----------------------------------------------------------------------

void TNWFileListView::SortItems(int column, bool ascending)
{
    if (IsLoading() || ItemCount() == 0)
        return;
    static constexpr int Keys[] = {2, 3, 4, 5, 8};
    // Translates a header column to a sort key: column 1 gives 3, column 4 gives 8, and a column
    // outside 0 to 4, such as -1 for no indicator, gives 0.
    const int key = column >= 0 && column < 5 ? Keys[column] : 0;
    BusyCursor wait;
    SortList(key, ascending);
}

void TNWFileListView::SortList(int key, bool ascending)
{
    // Stored even when the list is empty, so that UpdateList sorts the next load the same way.
    sortKey_ = key;
    sortAscending_ = ascending;
    if (ItemCount() == 0)
        return;
    BeginFileChanges();
    // Must come before the entries are copied: the selection travels through the sort as a flag in
    // each entry, since row numbers change. The focus is found again by name.
    StoreSelection();
    const QString focused = FocusedIndex() >= 0 ? GetItemName(FocusedIndex()) : QString();
    QList<TFileObject> entries = model_->Entries();
    filelist::SortFileObjects(entries, key, ascending);
    model_->Replace(entries);
    RestoreSelection();
    const int focus = focused.isEmpty() ? -1 : FindFileIndex(focused);
    if (focus >= 0)
        SetFocusedIndex(focus);
    EndFileChanges();
}

void TNWFileListView::StoreSelection()
{
    for (int i = 0; i < ItemCount(); ++i)
        model_->Entry(i).Selected = IsSelected(i);
}

void TNWFileListView::RestoreSelection()
{
    // Gathers the flagged rows first and applies them in one step, replacing the old selection.
    // Each range spans all columns, so whole rows are selected.
    QItemSelection selection;
    for (int i = 0; i < ItemCount(); ++i)
        if (model_->Entries().at(i).Selected)
            selection.select(model_->index(i, 0), model_->index(i, TFileListModel::ColumnCount - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// --- icons -------------------------------------------------------------------------

void TNWFileListView::StartIconRetriever()
{
    if (!icons_ || uncDirectory_.isEmpty())
        return;
    QList<TIconRequest> files;
    // Asks only for files still flagged whose icon is absent or generic; a file that already has
    // its own icon is left alone.
    for (const TFileObject& entry : model_->Entries())
        if (!entry.IsDirectory && entry.IconPending &&
            (entry.IconIndex < 0 || fileicons::IsGenericIcon(entry.IconIndex)))
            files.append({entry.Name, ExtractExtension(entry.Name)});
    if (!files.isEmpty())
        iconPass_ = icons_->Start(uncDirectory_, files, showExeIcons_);
}

bool TNWFileListView::IconRetrieverActive() const
{
    return icons_ && icons_->IsActive();
}

void TNWFileListView::IconsArrived(std::uint64_t pass, const QList<TIconAnswer>& answers)
{
    // Answers from an earlier pass may name files of a folder no longer shown. SetDirectory and
    // ClearList set iconPass_ to 0 to refuse them.
    if (pass != iconPass_)
        return;
    for (const TIconAnswer& answer : answers) {
        // Looked up by name because sorting or removals may have moved the row since the request.
        // An entry that is gone is skipped.
        const int index = FindFileIndex(answer.name);
        if (index < 0)
            continue;
        TFileObject& entry = model_->Entry(index);
        entry.IconIndex = fileicons::IconIndexOf(answer.type);
        if (!answer.type.typeName.isEmpty())
            entry.TypeName = answer.type.typeName;
        // Cleared even if the answer is a generic icon, so StartIconRetriever does not ask for the
        // same file again.
        entry.IconPending = false;
        model_->RowChanged(index);
    }
}

void TNWFileListView::LoadVisibleIcons(int from, int to)
{
    if (directory_.isEmpty())
        return;
    bool pending = false;
    for (int i = std::max(from, 0); i <= to && i < ItemCount(); ++i) {
        TFileObject& entry = model_->Entry(i);
        // Rows that already have an icon index are passed over, which keeps repeated paints cheap.
        if (entry.IsDirectory || entry.IconIndex >= 0 || !iconsOnDemand_)
            continue;
        QString type = entry.TypeName;
        entry.IconIndex = fileicons::GetFileIcon(uncDirectory_ + entry.Name, type, true, showExeIcons_);
        entry.TypeName = type;
        // A generic icon serves as a stopgap: the flag makes the retriever look for the real one.
        entry.IconPending = fileicons::IsGenericIcon(entry.IconIndex);
        pending = pending || entry.IconPending;
    }
    if (pending && !IsLoading())
        StartIconRetriever();
}

void TNWFileListView::paintEvent(QPaintEvent* event)
{
    if (iconsOnDemand_ && ItemCount() > 0) {
        const int first = std::max(rowAt(0), 0);
        int last = rowAt(viewport()->height() - 1);
        // rowAt gives -1 below the last row, so a list shorter than the viewport counts as visible
        // to its end.
        if (last < 0)
            last = ItemCount() - 1;
        LoadVisibleIcons(first, last);
    }
    TFileListView::paintEvent(event);
}

// --- changes made elsewhere ----------------------------------------------------------

void TNWFileListView::FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                                  const QString& newName)
{
    const QString name = NamePart(path);
    const int index = FindFileIndex(name);
    switch (change) {
    case FileChangeKind::Added: {
        TNWEntryInfo info{};
        // The notice brings no usable details for a new entry, so they are read from the server.
        // If that fails, the rows stay as they are.
        if (!GetEntryInfoByRef(connRef_, path, info, 0x06))
            break;
        TFileObject item;
        filelist::NWEntryToFileItem(item, info);
        item.IconPending = true;
        if (index < 0) {
            model_->Append({item});
        } else {
            // A name already listed is overwritten in place, so a repeated notice does not add a
            // second row.
            model_->Entry(index) = item;
            model_->RowChanged(index);
        }
        break;
    }
    case FileChangeKind::Removed:
    case FileChangeKind::DirectoryRemoved: // a subfolder of the one shown
        if (index >= 0)
            model_->Remove(index);
        break;
    case FileChangeKind::Changed:
        if (entry && index >= 0) {
            TFileObject& item = model_->Entry(index);
            filelist::NWEntryToFileItem(item, *entry, item.IsDirectory ? fileicons::FolderTypeName() : QString());
            model_->RowChanged(index);
        }
        break;
    case FileChangeKind::Renamed:
        // A name the list does not hold changes nothing and tells nothing.
        if (index < 0)
            return;
        model_->Entry(index).Name = newName;
        if (!model_->Entry(index).IsDirectory)
            model_->Entry(index).TypeName = ExtractExtension(newName);
        model_->RowChanged(index);
        UpdateList(false);
        NotifyChange(index);
        return;
    }
    // Inside a group of file changes the update and the notification are not made for each single
    // change.
    if (!InFileChanges()) {
        UpdateList(true);
        NotifyChange(-1);
    }
}
