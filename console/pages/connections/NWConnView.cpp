/*
 * Ties a list of connections to a grid and keeps the two in step with the chosen server, view type
 * and layout. Scan checks the console rights and starts the list's refresh; the list's signals
 * then lead back here, where scanCompleted writes the shares into the rows and scanApplied
 * repaints the grid and emits complete(). Rows are addressed by list row or by grid index, and
 * SourceIndexOf and ViewIndexOf convert between the two. While WaitWhileScanning runs, busy_ turns
 * Scan, ClearServer and RefreshGrid into calls without effect.
 */
#include "console/pages/connections/NWConnView.h"

#include "console/pages/connections/NWConnCells.h"
#include "netware/ServerRights.h"
#include "ui/GridLayouts.h"
#include "ui/GridView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Columns the user never sees or chooses.
bool IsInternalColumn(int column)
{
    return column == conncol::RecNo || column == conncol::ConnType || column == conncol::Logged ||
           column == conncol::TotalUtilization || column == conncol::RequestUtilization ||
           column == conncol::ReadUtilization || column == conncol::WriteUtilization;
}

bool ViewAllows(TConnViewType type, int column)
{
    switch (type) {
    case TConnViewType::Overall:
        return column != conncol::BytesReadPerSec && column != conncol::BytesWritePerSec &&
               column != conncol::requestsPerSec;
    case TConnViewType::Activity:
        return column != conncol::totalBytesRead && column != conncol::totalBytesWritten &&
               column != conncol::totalRequests;
    default:
        return true;
    }
}

} // namespace

TNWConnView::TNWConnView(QWidget* parent)
    : QWidget(parent), list_(new TNWConnObjList(this)), grid_(new TGridView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    grid_->setObjectName(QStringLiteral("tvConnGrid"));
    grid_->SetSourceModel(list_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->SetSummary(conncol::ConnNo, TSummaryKind::Count);
    grid_->SetSummary(conncol::OpenFiles, TSummaryKind::Sum);
    grid_->SetSummary(conncol::BytesReadPerSec, TSummaryKind::Sum);
    grid_->SetSummary(conncol::BytesWritePerSec, TSummaryKind::Sum);
    grid_->SetSummary(conncol::requestsPerSec, TSummaryKind::Sum);
    grid_->SortBy(conncol::Inactive, Qt::AscendingOrder);
    grid_->setColumnWidth(conncol::ConnNo, 70);

    cells_ = new TNWConnCellDelegate(this);
    grid_->setItemDelegate(cells_);
    // Entries of barColumns, maxima and bars_ with the same index belong together, and
    // SetBarColors relies on the same order: read, written, requests, utilization.
    const std::array<int, 4> barColumns{conncol::BytesReadPerSec, conncol::BytesWritePerSec,
                                        conncol::requestsPerSec, conncol::Utilization};
    // Functions rather than numbers, so that a full bar can follow the list's totals from scan to
    // scan; a utilization bar is measured against a fixed 100.
    const std::array<TNWConnCellDelegate::MaximumFn, 4> maxima{
        [this] { return double(list_->TotalReadPerSec()); }, [this] { return double(list_->TotalWritePerSec()); },
        [this] { return double(list_->TotalRequestsPerSec()); }, [] { return 100.0; }};
    for (size_t i = 0; i < bars_.size(); ++i) {
        bars_[i] = new TNWConnCellDelegate(this, maxima[i]);
        grid_->setItemDelegateForColumn(barColumns[i], bars_[i]);
    }
    SetBarColors(QColor(0x60, 0xC0, 0x60), QColor(0x60, 0x80, 0xE0), QColor(0xE0, 0xD0, 0x40),
                 palette().color(QPalette::Button).lighter(110));
    ApplyColumns();

    // viewType_ is read when the signal arrives. SetViewType changes the columns at once, but the
    // shares keep their old basis until the next completed scan.
    connect(list_, &TNWConnObjList::scanCompleted, this,
            [this] { ComputeConnShares(*list_, list_->ServerName(), viewType_); });
    connect(list_, &TNWConnObjList::scanApplied, this, [this] {
        RefreshGrid();
        Q_EMIT complete();
    });
    TGridGroupModel* groups = grid_->GroupModel();
    // The spans are set row by row, so groups that are inserted or rebuilt need them set again.
    connect(groups, &QAbstractItemModel::layoutChanged, this, [this] { UpdateGroupSpans(); });
    connect(groups, &QAbstractItemModel::modelReset, this, [this] { UpdateGroupSpans(); });
    connect(groups, &QAbstractItemModel::rowsInserted, this, [this] { UpdateGroupSpans(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!refreshing_)
            Q_EMIT changed();
    });
}

TNWConnView::~TNWConnView()
{
    // The list is a child object that lives on until the base class destructor; it is stopped
    // here, while the members that the signal handlers use still exist.
    list_->Stop();
}

void TNWConnView::ApplyColumns()
{
    for (int column = 0; column < conncol::Count; ++column) {
        bool visible = !IsInternalColumn(column) && ViewAllows(viewType_, column);
        if (column == conncol::Server)
            visible = multiServer_;
        grid_->SetColumnVisible(column, visible);
    }
}

void TNWConnView::UpdateGroupSpans(const QModelIndex& parent)
{
    // A group row's text runs across the row.
    TGridGroupModel* groups = grid_->GroupModel();
    // Relies on a level holding either groups or data rows: the first data row ends the walk,
    // which spares checking its siblings. The recursion handles groups within groups.
    for (int row = 0; row < groups->rowCount(parent); ++row) {
        const QModelIndex index = groups->index(row, 0, parent);
        if (!groups->IsGroupRow(index))
            break;
        grid_->setFirstColumnSpanned(row, parent, true);
        UpdateGroupSpans(index);
    }
}

void TNWConnView::SetViewType(TConnViewType type)
{
    viewType_ = type;
    ApplyColumns();
}

void TNWConnView::SetMultiServer(bool on)
{
    multiServer_ = on;
    ApplyColumns();
}

void TNWConnView::Scan(const QString& serverName)
{
    if (busy_)
        return;
    // A ref of 0 counts as no rights, without calling HasConsoleRights. The list is then emptied,
    // so rows of an earlier scan do not stay under the new server.
    const ConnRef ref = FindConnRefByServer(serverName, true);
    consoleRights_ = ref != 0 && ::HasConsoleRights(ref);
    for (TNWConnCellDelegate* bar : bars_)
        bar->SetBarsEnabled(consoleRights_);
    if (consoleRights_)
        list_->Refresh(int(ref));
    else
        list_->Clear();
}

void TNWConnView::ClearServer(const QString& serverName)
{
    if (busy_)
        return;
    list_->MarkServer(serverName);
    list_->SweepServer(serverName);
    RefreshGrid();
}

void TNWConnView::RefreshGrid()
{
    if (busy_)
        return;
    // The model told the grid of every change as it merged; what is left
    // is to paint the bars against the new totals and the footer.
    refreshing_ = true;
    grid_->viewport()->update();
    grid_->update();
    refreshing_ = false;
}

void TNWConnView::WaitWhileScanning()
{
    // processEvents can deliver clicks and timers that lead back into this view; the flag makes
    // the calls that would rescan, clear or repaint return at once.
    busy_ = true;
    while (list_->IsScanning()) {
        // processEvents returns early when nothing is pending, so the short sleep keeps the loop
        // from using up the processor.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    busy_ = false;
}

TNWConnObject* TNWConnView::Selected() const
{
    // The current index belongs to the grouped and sorted grid; a group row has no source index
    // and so yields null.
    const QModelIndex source = grid_->SourceIndexOf(grid_->currentIndex());
    return source.isValid() ? list_->Row(source.row()) : nullptr;
}

bool TNWConnView::FocusedIsGroupRow() const
{
    return grid_->GroupModel()->IsGroupRow(grid_->currentIndex());
}

QStringList TNWConnView::SelectedGroupValues() const
{
    QStringList values;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
        if (grid_->GroupModel()->IsGroupRow(index))
            values << index.data(TGridGroupModel::GroupTextRole).toString();
    }
    return values;
}

QList<TNWConnObject*> TNWConnView::SelectedRows() const
{
    QList<TNWConnObject*> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
        const QModelIndex source = grid_->SourceIndexOf(index);
        if (TNWConnObject* row = source.isValid() ? list_->Row(source.row()) : nullptr)
            rows << row;
    }
    return rows;
}

bool TNWConnView::FocusConnection(int connNo)
{
    // The first row with the number wins, whatever its server. The result is false too when that
    // row has no place in the grid.
    for (int r = 0; r < list_->RowCount(); ++r) {
        if (list_->Row(r)->ConnNo != connNo)
            continue;
        const QModelIndex index = grid_->ViewIndexOf(list_->index(r, conncol::ConnNo));
        if (!index.isValid())
            return false;
        // A row inside a collapsed group cannot be scrolled to, so the groups around it are opened
        // first.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            grid_->expand(p);
        grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        grid_->scrollTo(index);
        return true;
    }
    return false;
}

bool TNWConnView::FindText(const QString& text, bool fromNext)
{
    const int count = list_->RowCount();
    if (count == 0 || text.isEmpty())
        return false;
    int focused = -1;
    if (const TNWConnObject* selected = Selected())
        focused = list_->RowOf(selected);
    // With 5 rows and row 3 focused, start is 4 and the order is 4, 0, 1, 2, 3: the focused row
    // comes last and is found again if it is the sole match. The order is that of the list, not of
    // the grid's sorting.
    const int start = fromNext && focused >= 0 ? focused + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const TNWConnObject* row = list_->Row((start + step) % count);
        if ((row->ObjectName + row->Address).toUpper().contains(text))
            return FocusConnection(row->ConnNo);
    }
    return false;
}

void TNWConnView::SetHighlight(int connNo, const QColor& color)
{
    highlightConn_ = connNo;
    cells_->SetHighlight(connNo, color);
    // A column's own delegate takes the place of the grid's, so the highlight has to reach the bar
    // delegates as well as cells_.
    for (TNWConnCellDelegate* bar : bars_)
        bar->SetHighlight(connNo, color);
    grid_->viewport()->update();
}

void TNWConnView::SetBarColors(const QColor& read, const QColor& written, const QColor& requests,
                               const QColor& totals)
{
    bars_[0]->SetBarColor(read);
    bars_[1]->SetBarColor(written);
    bars_[2]->SetBarColor(requests);
    bars_[3]->SetBarColor(totals);
    grid_->viewport()->update();
}

void TNWConnView::SetRegistryPath(const QString& path)
{
    // Kept before the registry is touched, so StoreLayout has its path even when loading the
    // layout fails with a registry error.
    registryPath_ = path;
    try {
        const platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, path);
        bool usedFallback = false;
        LoadGridLayout(grid_, &store, QString(), QString(), usedFallback);
        // The view decides over the columns it hides, whatever was stored.
        for (int column = 0; column < conncol::Count; ++column) {
            // This step hides and does not show: a column that the view allows stays as the stored
            // layout left it.
            if (IsInternalColumn(column) || !ViewAllows(viewType_, column) ||
                (column == conncol::Server && !multiServer_))
                grid_->SetColumnVisible(column, false);
        }
    } catch (const platform::RegistryError&) {
    }
}

void TNWConnView::StoreLayout()
{
    if (registryPath_.isEmpty())
        return;
    try {
        platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, registryPath_);
        SaveGridLayout(grid_, &store, QString());
    } catch (const platform::RegistryError&) {
    }
}
