/*
 * Remembers which rows of a grid are expanded, focused and at the top, and finds them again after
 * the rows were re-read. Rows are remembered by key values rather than indexes, as paths from the
 * outermost row inwards that are looked up level by level. BeginGridRefresh saves the state, hangs
 * it on the grid and stops painting; EndGridRefresh takes it off, restores it and resumes
 * painting. RefreshGridKeepState wraps a refresh in this pair.
 */
#include "ui/GridState.h"

#include "ui/GridView.h"

#include "foundation/ObjDataSet.h"

#include <memory>

TGridState::TGridState(TGridView* grid, QList<int> keyFields, bool restoreFocus)
    : grid_(grid), keyFields_(std::move(keyFields)), restoreFocus_(restoreFocus)
{
}

// Group rows are known by their raw group value, other rows by the key column of their detail
// level. With key fields {0, 3}, a data row uses column 0 and its details column 3; deeper rows
// have no key and get an invalid value, which FindChild never matches.
TGridItem TGridState::KeyOf(const QModelIndex& row) const
{
    const TGridGroupModel* model = grid_->GroupModel();
    if (model->IsGroupRow(row))
        return {row.data(TGridGroupModel::GroupValueRole), true, {}};
    const int level = model->DetailLevel(row);
    if (level >= keyFields_.size())
        return {};
    return {row.siblingAtColumn(keyFields_[level]).data(Qt::EditRole), false, {}};
}

std::vector<TGridItem> TGridState::PathOf(QModelIndex row) const
{
    std::vector<TGridItem> path;
    // Each ancestor goes to the front, so a data row in a group gives the group's key first and
    // its own last.
    for (row = row.siblingAtColumn(0); row.isValid(); row = row.parent())
        path.insert(path.begin(), KeyOf(row));
    return path;
}

QModelIndex TGridState::FindChild(const QModelIndex& parent, const TGridItem& key) const
{
    if (!key.Value.isValid())
        return {};
    const TGridGroupModel* model = grid_->GroupModel();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        const TGridItem candidate = KeyOf(row);
        // Comparing IsGroup keeps a group value from matching a data row whose key is the same.
        // Among rows with equal keys the first is taken.
        if (candidate.IsGroup == key.IsGroup && TGridGroupModel::VariantsEqual(candidate.Value, key.Value))
            return row;
    }
    return {};
}

// Returns the deepest row it can still reach. If the path is group A, then row 7, and row 7 is
// gone, the result is group A with complete false. An empty path gives an invalid index, also not
// complete.
QModelIndex TGridState::FindPath(const std::vector<TGridItem>& path, bool& complete) const
{
    QModelIndex found;
    complete = !path.empty();
    for (const TGridItem& key : path) {
        const QModelIndex next = FindChild(found, key);
        if (!next.isValid()) {
            complete = false;
            break;
        }
        found = next;
    }
    return found;
}

void TGridState::SaveExpanded(const QModelIndex& parent, TGridItem& item) const
{
    const TGridGroupModel* model = grid_->GroupModel();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        // Skipping a collapsed row skips everything below it, so expanded rows inside it are not
        // remembered.
        if (!grid_->isExpanded(row))
            continue;
        TGridItem child = KeyOf(row);
        if (!child.Value.isValid())
            continue;
        SaveExpanded(row, child);
        item.Items.push_back(std::move(child));
    }
}

void TGridState::RestoreExpanded(const QModelIndex& parent, const TGridItem& item)
{
    for (const TGridItem& child : item.Items) {
        const QModelIndex row = FindChild(parent, child);
        // A row that is gone takes its remembered children with it.
        if (!row.isValid())
            continue;
        grid_->expand(row);
        RestoreExpanded(row, child);
    }
}

void TGridState::SaveState()
{
    // Cleared first, so that saving again does not add to an earlier state.
    expanded_ = {};
    focusPath_.clear();
    topPath_.clear();
    if (!grid_)
        return;
    SaveExpanded(QModelIndex(), expanded_);
    const QModelIndex current = grid_->currentIndex();
    if (restoreFocus_ && current.isValid()) {
        focusPath_ = PathOf(current);
        focusColumn_ = current.column();
    }
    // The row under the viewport's top left corner. An empty grid has none, and its empty path
    // later means no scrolling.
    const QModelIndex top = grid_->indexAt(QPoint(1, 1));
    if (top.isValid())
        topPath_ = PathOf(top);
}

void TGridState::RestoreState()
{
    if (!grid_)
        return;
    RestoreExpanded(QModelIndex(), expanded_);
    if (restoreFocus_ && !focusPath_.empty()) {
        bool complete = false;
        QModelIndex row = FindPath(focusPath_, complete);
        // When not even the outermost ancestor is left, the first row gets the focus; in an empty
        // grid that is invalid too and nothing is set.
        if (!row.isValid())
            row = grid_->GroupModel()->index(0, 0);
        if (row.isValid()) {
            for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent())
                grid_->expand(parent);
            grid_->setCurrentIndex(row.siblingAtColumn(focusColumn_));
        }
    }
    bool complete = false;
    const QModelIndex top = FindPath(topPath_, complete);
    // Comes last, because expanding rows and setting the current index can both move the view. A
    // partly found path would only lead to an ancestor, so it is not used.
    if (complete)
        grid_->ScrollRowToTop(top);
}

// --- refreshes

namespace {

// A grid's pending refresh lives with the grid, as its child, so that it
// goes when the grid goes and no grid sees another's.
class TPendingRefresh : public QObject {
public:
    static constexpr const char* kName = "PendingGridRefresh";

    TPendingRefresh(TGridView* grid, std::unique_ptr<TGridState> state) : QObject(grid), State(std::move(state))
    {
        setObjectName(QLatin1String(kName));
    }

    static TPendingRefresh* Of(const TGridView* grid)
    {
        // The class has no Q_OBJECT, so qobject_cast cannot be used here.
        return dynamic_cast<TPendingRefresh*>(
            grid->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    const std::unique_ptr<TGridState> State;
};

} // namespace

void BeginGridRefresh(TGridView* grid, const QList<int>& keyFields, bool restoreFocus)
{
    if (!grid)
        return;
    // Refreshes of one grid do not nest: a second begin before the end throws and leaves the first
    // one's state alone.
    if (TPendingRefresh::Of(grid))
        throw EGridRefreshError(QStringLiteral("The grid \"%1\" is already being refreshed").arg(grid->objectName()));
    auto state = std::make_unique<TGridState>(grid, keyFields, restoreFocus);
    // Saved before the pending object exists and painting stops, so an exception here leaves the
    // grid without a half-begun refresh.
    state->SaveState();
    new TPendingRefresh(grid, std::move(state));
    grid->setUpdatesEnabled(false);
}

void EndGridRefresh(TGridView* grid)
{
    if (!grid)
        return;
    const std::unique_ptr<TPendingRefresh> pending(TPendingRefresh::Of(grid));
    if (!pending)
        return;
    // Ownership passes from the grid to the local pointer, and TPendingRefresh::Of no longer finds
    // this refresh.
    pending->setParent(nullptr);
    // RestoreState only expands rows, so it has to start from a collapsed tree.
    grid->collapseAll();
    pending->State->RestoreState();
    grid->setUpdatesEnabled(true);
}

void RefreshGridKeepState(TGridView* grid, const QList<int>& keyFields,
                          const std::function<void(TGridView* grid)>& refreshProc)
{
    if (!grid)
        return;
    // Outside the try, so that its exception for a grid already being refreshed does not end that
    // other refresh.
    BeginGridRefresh(grid, keyFields, true);
    try {
        if (refreshProc)
            refreshProc(grid);
        else if (auto* dataSet = qobject_cast<TObjDataSet*>(grid->SourceModel()))
            dataSet->RefreshData();
    } catch (...) {
        // Restores the state and painting even when the refresh fails, then passes the exception
        // on.
        EndGridRefresh(grid);
        throw;
    }
    EndGridRefresh(grid);
}
