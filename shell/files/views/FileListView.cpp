/*
 * Gives a table view row numbers in place of model indexes for selection, focus and notifications.
 * Signals of the selection model run through NotifyChange, which emits itemChange only while the
 * batch counter is zero; the last EndFileChanges then sends a single itemChange(-1). The bulk
 * selection methods open such a batch themselves, so listeners hear once instead of once per row.
 * Row numbers out of range are ignored or clear the focus.
 */
#include "shell/files/views/FileListView.h"

#include "foundation/MainThreadDispatcher.h"
#include "netware/FileMatch.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

TFileListView::TFileListView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
}

void TFileListView::setModel(QAbstractItemModel* model)
{
    // The base call has to come first: it installs a new selection model, and the connections
    // below must attach to that one.
    QTableView::setModel(model);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { NotifyChange(current.isValid() ? current.row() : -1); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { NotifyChange(FocusedIndex()); });
}

int TFileListView::ItemCount() const
{
    return model() ? model()->rowCount() : 0;
}

QString TFileListView::GetItemName(int index) const
{
    return model() ? model()->index(index, 0).data().toString() : QString();
}

void TFileListView::StopLoading(bool wait)
{
    if (wait)
        WaitForList();
}

void TFileListView::WaitForList()
{
    // Runs both Qt events and the dispatcher's queue until the load ends. User input is handled
    // too, so other handlers can run before this returns.
    while (IsLoading()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        MainThreadDispatcher::RunPending();
    }
}

bool TFileListView::IsSelected(int index) const
{
    if (index < 0 || index >= ItemCount() || !selectionModel())
        return false;
    return selectionModel()->isRowSelected(index, {});
}

void TFileListView::SetSelected(int index, bool selected)
{
    if (index < 0 || index >= ItemCount() || !selectionModel())
        return;
    selectionModel()->select(model()->index(index, 0), (selected ? QItemSelectionModel::Select
                                                                 : QItemSelectionModel::Deselect) |
                                                           QItemSelectionModel::Rows);
}

int TFileListView::FocusedIndex() const
{
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

void TFileListView::SetFocusedIndex(int index)
{
    if (!selectionModel())
        return;
    if (index < 0 || index >= ItemCount()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex at = model()->index(index, 0);
    // NoUpdate moves the focus without touching the selection.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    scrollTo(at);
}

QList<int> TFileListView::SelectedIndexes() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows() follows the order of the selected ranges, so sorting gives callers the rows
    // from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileListView::SelectByMask(const QString& maskText, bool select)
{
    selecting_ = true;
    BeginFileChanges();
    const QStringList masks = SplitFileMasks(maskText, false);
    int first = -1;
    for (int i = 0; i < ItemCount(); ++i) {
        // With "*.TXT" and select true, A.TXT is selected and B.DOC unselected; with select false,
        // A.TXT is unselected and B.DOC stays as it was.
        if (MatchesMaskList(masks, GetItemName(i))) {
            SetSelected(i, select);
            if (first < 0)
                first = i;
        } else if (select) {
            SetSelected(i, false);
        }
    }
    // Clears the focus first, so that no row keeps it when nothing matched.
    SetFocusedIndex(-1);
    if (first >= 0)
        SetFocusedIndex(first);
    EndFileChanges();
    selecting_ = false;
}

void TFileListView::InvertSelection()
{
    selecting_ = true;
    BeginFileChanges();
    QItemSelection flip;
    int firstUnselected = -1;
    // Has to be found before the toggle, after which this row is selected.
    for (int i = 0; i < ItemCount(); ++i)
        if (!IsSelected(i) && firstUnselected < 0)
            firstUnselected = i;
    // The rectangle spans all columns, so one toggle flips whole rows.
    if (ItemCount() > 0)
        flip.select(model()->index(0, 0), model()->index(ItemCount() - 1, model()->columnCount() - 1));
    selectionModel()->select(flip, QItemSelectionModel::Toggle);
    SetFocusedIndex(-1);
    // Falls back to row 0 when every row was selected; in an empty list 0 is out of range and the
    // focus stays cleared.
    SetFocusedIndex(firstUnselected >= 0 ? firstUnselected : 0);
    EndFileChanges();
    selecting_ = false;
}

void TFileListView::SetSortCode(int code)
{
    // Code 258 gives key 2 ascending, code 2 gives key 2 descending.
    sortKey_ = code & 15;
    sortAscending_ = code >= 256;
}

int TFileListView::GetSortCode() const
{
    return sortKey_ + (sortAscending_ ? 256 : 0);
}

void TFileListView::BeginFileChanges()
{
    ++changeLock_;
}

void TFileListView::EndFileChanges()
{
    // An end without a begin is ignored, which keeps the counter from going below zero.
    if (changeLock_ == 0)
        return;
    if (--changeLock_ == 0)
        Q_EMIT itemChange(-1);
}

void TFileListView::NotifyChange(int index)
{
    if (changeLock_ == 0)
        Q_EMIT itemChange(index);
}
