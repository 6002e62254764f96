/*
 * Presents a flat or master-detail source model as a tree of group rows, data rows and detail
 * rows, with filters, sorting and summaries. Rebuild reads the source into a tree of nodes, and
 * the model indexes handed out carry pointers to those nodes. Sorting, filtering and source row
 * changes run between BeginRelayout and EndRelayout, which carry persistent indexes over to the
 * new tree; grouping, column changes and source resets use a full model reset instead. Summaries
 * are accumulated from the data rows into each enclosing group, and the root's accumulators give
 * the totals.
 */
#include "ui/GridGroupModel.h"

#include "foundation/VariantOrder.h"

#include <QFont>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Bool and the date types are left out on purpose of the list: QVariant can turn a Bool into a
// double, but it must not enter a sum.
bool IsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool IsIntegralType(const QVariant& value)
{
    return IsNumber(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
}

// A key that tells group values apart as VariantsEqual does.
QString GroupKey(const QVariant& value)
{
    // The type number in front keeps equal texts of different types apart: the integer 5 gives
    // "2:5", the string "5" gives "10:5". Invalid and null values share the one key "null", which
    // has no colon and so cannot meet a typed key, not even that of the string "null".
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
}

} // namespace

// The root exists from the start, so row counts and totals work before a source is set.
TGridGroupModel::TGridGroupModel(QObject* parent) : QAbstractProxyModel(parent), root_(std::make_unique<Node>()) {}

TGridGroupModel::~TGridGroupModel()
{
    // The nodes are destroyed before the QObject base drops its connections, so the source is cut
    // off here, while the members its signals reach still exist.
    for (const auto& connection : connections_)
        disconnect(connection);
}

// An empty function removes the column's comparator. Nothing is sorted here: the comparator is
// used the next time Rebuild sorts by this column. Group rows are ordered by CompareValues even
// when their column has a comparator.
void TGridGroupModel::SetColumnComparator(int column, Comparator compare)
{
    if (compare)
        comparators_[column] = std::move(compare);
    else
        comparators_.erase(column);
}

int TGridGroupModel::CompareValues(const QVariant& a, const QVariant& b)
{
    return CompareVariants(a, b, Qt::CaseSensitive);
}

bool TGridGroupModel::VariantsEqual(const QVariant& a, const QVariant& b)
{
    // QVariant's own comparison converts between numeric types, so an integer 1 would equal a
    // double 1.0. The type check prevents that and keeps such values in separate groups.
    return a.metaType() == b.metaType() && a == b;
}

void TGridGroupModel::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    // Only the connections made below are cut; those that QAbstractProxyModel makes for itself are
    // left to it.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = model;
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        auto add = [this](QMetaObject::Connection c) { connections_.push_back(c); };
        // Changes to the columns, like a source reset, end in a full reset, since group, sort,
        // filter and summary settings refer to columns by number. Row changes become layout
        // changes, because one source row may land anywhere in the tree, or create or remove
        // groups. The "about to" signals matter: BeginRelayout has to take its persistent source
        // indexes before the source moves its rows.
        add(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TGridGroupModel::ResetBegin));
        add(connect(model, &QAbstractItemModel::modelReset, this, &TGridGroupModel::ResetEnd));
        add(connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, &TGridGroupModel::ResetBegin));
        add(connect(model, &QAbstractItemModel::columnsInserted, this, &TGridGroupModel::ResetEnd));
        add(connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, &TGridGroupModel::ResetBegin));
        add(connect(model, &QAbstractItemModel::columnsRemoved, this, &TGridGroupModel::ResetEnd));
        add(connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, &TGridGroupModel::ResetBegin));
        add(connect(model, &QAbstractItemModel::columnsMoved, this, &TGridGroupModel::ResetEnd));
        add(connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TGridGroupModel::BeginRelayout));
        add(connect(model, &QAbstractItemModel::rowsInserted, this, &TGridGroupModel::EndRelayout));
        add(connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TGridGroupModel::BeginRelayout));
        add(connect(model, &QAbstractItemModel::rowsRemoved, this, &TGridGroupModel::EndRelayout));
        add(connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &TGridGroupModel::BeginRelayout));
        add(connect(model, &QAbstractItemModel::rowsMoved, this, &TGridGroupModel::EndRelayout));
        add(connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &TGridGroupModel::BeginRelayout));
        add(connect(model, &QAbstractItemModel::layoutChanged, this, &TGridGroupModel::EndRelayout));
        add(connect(model, &QAbstractItemModel::dataChanged, this, &TGridGroupModel::SourceDataChanged));
        // Only columns pass through: the proxy's rows are not the source's.
        add(connect(model, &QAbstractItemModel::headerDataChanged, this,
                    [this](Qt::Orientation orientation, int first, int last) {
                        if (orientation == Qt::Horizontal)
                            Q_EMIT headerDataChanged(orientation, first, last);
                    }));
        // Without this, source_ would point to a destroyed model; with no source the tree is just
        // an empty root.
        add(connect(model, &QObject::destroyed, this, [this] { setSourceModel(nullptr); }));
    }
    Rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

void TGridGroupModel::SetGroupColumns(const QList<int>& columns)
{
    if (columns == groupColumns_)
        return;
    // A new grouping changes the levels themselves, so the group paths saved by BeginRelayout
    // would find no counterpart. Hence a reset, after which views lose selection and expansion,
    // unlike with sorting and filtering.
    beginResetModel();
    groupColumns_ = columns;
    Rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

// Each column has at most one kind; setting another replaces it, and None removes it. The node
// tree stays as it is, only the accumulators are filled again.
void TGridGroupModel::SetSummary(int column, TSummaryKind kind)
{
    if (kind == TSummaryKind::None)
        summaryKinds_.erase(column);
    else
        summaryKinds_[column] = kind;
    ComputeSummaries();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT summariesChanged();
}

TSummaryKind TGridGroupModel::Summary(int column) const
{
    const auto it = summaryKinds_.find(column);
    return it == summaryKinds_.end() ? TSummaryKind::None : it->second;
}

void TGridGroupModel::sort(int column, Qt::SortOrder order)
{
    // A negative column is let through and switches sorting off, which brings the data rows back
    // to source order. Columns marked unsortable are ignored.
    if ((column == sortColumn_ && order == sortOrder_) || (column >= 0 && !IsColumnSortable(column)))
        return;
    BeginRelayout();
    sortColumn_ = column;
    sortOrder_ = order;
    EndRelayout();
}

void TGridGroupModel::SetColumnSortable(int column, bool sortable)
{
    // Removing first keeps the column from being listed twice when it is marked unsortable again.
    unsortable_.removeAll(column);
    if (sortable)
        return;
    unsortable_ << column;
    // A sort already active on this column is dropped, so the rows return to source order at once.
    if (column == sortColumn_) {
        BeginRelayout();
        sortColumn_ = -1;
        EndRelayout();
    }
}

// --- filters

void TGridGroupModel::SetColumnFilter(int column, const QList<QVariant>& values)
{
    // An empty list means "no filter", not "no row passes"; when the column has no filter anyway,
    // a needless relayout is spared.
    if (values.isEmpty() && !filters_.count(column))
        return;
    BeginRelayout();
    if (values.isEmpty()) {
        filters_.erase(column);
    } else {
        Filter& filter = filters_[column];
        filter.values = values;
        // The keys serve the row test, while the values are kept as given for ColumnFilter. Since
        // keys contain the type, a filter value must have the same type as the cell: the string
        // "5" does not let an integer 5 through.
        filter.keys.clear();
        for (const QVariant& value : values)
            filter.keys.insert(GroupKey(value));
    }
    EndRelayout();
}

QList<QVariant> TGridGroupModel::ColumnFilter(int column) const
{
    const auto it = filters_.find(column);
    return it == filters_.end() ? QList<QVariant>() : it->second.values;
}

QList<int> TGridGroupModel::FilteredColumns() const
{
    QList<int> columns;
    for (const auto& entry : filters_)
        columns << entry.first;
    return columns;
}

void TGridGroupModel::ClearFilters()
{
    if (filters_.empty())
        return;
    BeginRelayout();
    filters_.clear();
    EndRelayout();
}

// Reads all source rows, including those the current filters hide, so values that are filtered out
// are still listed. Duplicates are dropped by GroupKey, and the result is in ascending order.
QList<QVariant> TGridGroupModel::ColumnValues(int column) const
{
    QList<QVariant> values;
    if (!source_ || column < 0 || column >= source_->columnCount())
        return values;
    QSet<QString> seen;
    for (int r = 0; r < source_->rowCount(); ++r) {
        const QVariant value = SourceValue(r, column);
        if (!seen.contains(GroupKey(value))) {
            seen.insert(GroupKey(value));
            values << value;
        }
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const QVariant& a, const QVariant& b) { return CompareValues(a, b) < 0; });
    return values;
}

bool TGridGroupModel::PassesFilters(int sourceRow) const
{
    // The filters are combined with "and": the row must match one listed value in every filtered
    // column. A filter on a column beyond the source's last one is passed over.
    for (const auto& [column, filter] : filters_) {
        if (column < source_->columnCount() && !filter.keys.contains(GroupKey(SourceValue(sourceRow, column))))
            return false;
    }
    return true;
}

// --- structure

QVariant TGridGroupModel::SourceValue(int sourceRow, int column) const
{
    const QModelIndex index = source_->index(sourceRow, column);
    // The edit value comes first because it keeps its type: numbers then sort as 9, 10 and not as
    // the texts "10", "9". The display text is the fallback for models without an edit value.
    const QVariant value = index.data(Qt::EditRole);
    return value.isValid() ? value : index.data(Qt::DisplayRole);
}

// Builds the whole tree anew, which frees the nodes that existing indexes point to. Callers must
// therefore be inside a model reset or, as EndRelayout does, keep the old root alive until the
// persistent indexes are moved.
void TGridGroupModel::Rebuild()
{
    root_ = std::make_unique<Node>();
    topNodes_.clear();
    if (!source_)
        return;
    const int rows = source_->rowCount();
    const int columns = source_->columnCount();
    // Indexed by source row; a row that fails the filters keeps a null entry, which mapFromSource
    // and ComputeSummaries check for.
    topNodes_.assign(size_t(rows), nullptr);

    std::vector<int> order;
    order.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        if (PassesFilters(r))
            order.push_back(r);
    }
    if (sortColumn_ >= 0 && sortColumn_ < columns) {
        // The sort values are read once per row, not at each comparison, and are indexed by source
        // row like the entries of order.
        std::vector<QVariant> keys(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            keys[size_t(r)] = SourceValue(r, sortColumn_);
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        const auto own = comparators_.find(sortColumn_);
        const Comparator compare = own != comparators_.end() ? own->second : Comparator(CompareValues);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = compare(keys[size_t(a)], keys[size_t(b)]);
            // Descending swaps the test instead of reversing the result, so rows with equal values
            // stay in source order both ways.
            return descending ? c > 0 : c < 0;
        });
    }

    QList<int> groups;
    for (int column : groupColumns_) {
        // Columns the source doesn't have and repeated ones are skipped here, while groupColumns_
        // keeps the list as it was set.
        if (column >= 0 && column < columns && !groups.contains(column))
            groups << column;
    }
    // For each parent node, its groups by key. The same value under different parents thus gives
    // separate groups.
    QHash<Node*, QHash<QString, Node*>> groupIndex;
    for (int r : order) {
        Node* parent = root_.get();
        // Walks down one level per group column and creates missing groups on the way. With group
        // columns 2 and 0, a row with "Open" in column 2 and 7 in column 0 goes under root,
        // "Open", 7.
        for (int column : groups) {
            const QVariant value = SourceValue(r, column);
            Node*& group = groupIndex[parent][GroupKey(value)];
            if (!group) {
                auto node = std::make_unique<Node>();
                node->kind = RowKind::Group;
                node->parent = parent;
                node->groupColumn = column;
                node->groupValue = value;
                // The group shows the display text of its first row in sort order, even if later
                // rows with the same key display it differently.
                node->groupText = source_->index(r, column).data(Qt::DisplayRole).toString();
                group = node.get();
                parent->children.push_back(std::move(node));
            }
            parent = group;
        }
        auto node = std::make_unique<Node>();
        node->kind = RowKind::Data;
        node->parent = parent;
        node->sourceRow = r;
        topNodes_[size_t(r)] = node.get();
        parent->children.push_back(std::move(node));
    }

    // Groups in the order of their values; rows keep their order.
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // Every row passes through the same group columns, so children are either all groups or
        // all data rows, and the first one tells which.
        if (!node->children.empty() && node->children.front()->kind == RowKind::Group) {
            // Groups are ascending unless the sort column is the column they group by; sorting by
            // another column only orders the rows inside them.
            const bool descending = sortOrder_ == Qt::DescendingOrder
                                    && node->children.front()->groupColumn == sortColumn_;
            std::stable_sort(node->children.begin(), node->children.end(), [&](const auto& a, const auto& b) {
                const int c = CompareValues(a->groupValue, b->groupValue);
                return descending ? c > 0 : c < 0;
            });
        }
        for (size_t i = 0; i < node->children.size(); ++i) {
            Node* child = node->children[i].get();
            // Set only after the sort above, since IndexOf takes the row number of an index from
            // here.
            child->row = int(i);
            if (child->kind == RowKind::Group)
                pending.push_back(child);
            else
                BuildDetails(child);
        }
    }
    ComputeSummaries();
}

void TGridGroupModel::BuildDetails(Node* node)
{
    // Details of any depth, without recursion.
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* master = pending.back();
        pending.pop_back();
        // Works for a master whose parents are already linked: SourceIndex climbs the parent
        // pointers to find the source row.
        const QModelIndex sourceParent = SourceIndex(master, 0);
        const int rows = source_->rowCount(sourceParent);
        for (int r = 0; r < rows; ++r) {
            auto detail = std::make_unique<Node>();
            detail->kind = RowKind::Detail;
            detail->parent = master;
            // Details are neither sorted nor filtered, so child r is source row r. mapFromSource
            // relies on this when it looks a detail up by its row.
            detail->row = r;
            detail->sourceRow = r;
            pending.push_back(detail.get());
            master->children.push_back(std::move(detail));
        }
    }
}

void TGridGroupModel::ComputeSummaries()
{
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // Old sums go first, on the root and all groups, so that removing the last summary also
        // leaves none behind.
        node->sums.clear();
        for (const auto& child : node->children) {
            if (child->kind == RowKind::Group)
                pending.push_back(child.get());
        }
    }
    if (summaryKinds_.empty() || !source_)
        return;
    // Only data rows that pass the filters count; details are not summed.
    for (Node* row : topNodes_) {
        if (!row)
            continue;
        for (const auto& [column, kind] : summaryKinds_) {
            if (column < 0 || column >= source_->columnCount())
                continue;
            const QVariant value = SourceValue(row->sourceRow, column);
            bool ok = false;
            const double number = value.toDouble(&ok);
            // Text that reads as a number counts as one. Other types are refused even where the
            // conversion succeeds, as it does for Bool.
            const bool numeric = ok && (IsNumber(value) || value.typeId() == QMetaType::QString);
            // Adds the row to every group above it and finally to the root, so the sums of nested
            // groups need no second pass.
            for (Node* group = row->parent; group; group = group->parent) {
                Accumulator& acc = group->sums[column];
                // Rows and numbers are counted separately: for the cells 10, empty and 20, Count
                // gives 3 but Average gives 30 / 2 = 15.
                ++acc.rows;
                if (!numeric)
                    continue;
                acc.min = acc.numbers == 0 ? number : std::min(acc.min, number);
                acc.max = acc.numbers == 0 ? number : std::max(acc.max, number);
                acc.sum += number;
                ++acc.numbers;
                // One number with a fraction clears this for good; 2.0 still counts as whole.
                acc.integral = acc.integral && (IsIntegralType(value) || number == std::floor(number));
            }
        }
    }
}

QVariant TGridGroupModel::SummaryValue(const Node* group, int column) const
{
    const TSummaryKind kind = Summary(column);
    if (kind == TSummaryKind::None || !group)
        return {};
    const auto it = group->sums.find(column);
    const Accumulator acc = it == group->sums.end() ? Accumulator{} : it->second;
    switch (kind) {
    case TSummaryKind::Count:
        return acc.rows;
    case TSummaryKind::Sum:
        // A whole sum is returned as an integer only below 9.0e15, where a double still holds
        // whole numbers exactly; larger sums stay doubles.
        if (acc.integral && std::abs(acc.sum) < 9.0e15)
            return qlonglong(acc.sum);
        return acc.sum;
    case TSummaryKind::Average:
        return acc.numbers > 0 ? QVariant(acc.sum / acc.numbers) : QVariant();
    case TSummaryKind::Min:
    case TSummaryKind::Max:
        if (acc.numbers == 0)
            return {};
        {
            const double v = kind == TSummaryKind::Min ? acc.min : acc.max;
            return acc.integral ? QVariant(qlonglong(v)) : QVariant(v);
        }
    case TSummaryKind::None:
        break;
    }
    return {};
}

QVariant TGridGroupModel::TotalSummary(int column) const
{
    return SummaryValue(root_.get(), column);
}

QVariant TGridGroupModel::GroupSummary(const QModelIndex& groupRow, int column) const
{
    const Node* node = NodeOf(groupRow);
    // Data and detail rows give an invalid value, as does an index of another model.
    return node && node->kind == RowKind::Group ? SummaryValue(node, column) : QVariant();
}

QString TGridGroupModel::SummaryText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    if (IsIntegralType(value))
        return QString::number(value.toLongLong());
    const double number = value.toDouble();
    // Whole doubles lose their decimals, others get two: 15.0 becomes "15" and 2.5 becomes "2.50".
    if (number == std::floor(number) && std::abs(number) < 9.0e15)
        return QString::number(qlonglong(number));
    return QString::number(number, 'f', 2);
}

// --- relayout and reset

void TGridGroupModel::BeginRelayout()
{
    // Nested calls only raise the depth, so the outermost pair alone saves and restores. During a
    // reset nothing is counted, and EndRelayout skips its part under the same condition, which
    // keeps the calls balanced.
    if (resetting_ || relayoutDepth_++ > 0)
        return;
    Q_EMIT layoutAboutToBeChanged();
    saved_.clear();
    for (const QModelIndex& index : persistentIndexList()) {
        SavedIndex saved;
        saved.index = index;
        saved.column = index.column();
        const Node* node = NodeOf(index);
        if (!node)
            continue;
        if (node->kind == RowKind::Group) {
            // Groups have no source index, so they are remembered by their values from the
            // outermost group down. The loop stops before the root, which has no value.
            for (const Node* n = node; n && n->parent; n = n->parent)
                saved.groupPath.insert(saved.groupPath.begin(), n->groupValue);
        } else {
            // The source itself keeps this index current while it changes; it turns invalid when
            // its row is removed. Column 0 is enough, since the column is saved separately.
            saved.source = QPersistentModelIndex(SourceIndex(node, 0));
        }
        saved_.push_back(std::move(saved));
    }
}

void TGridGroupModel::EndRelayout()
{
    if (resetting_ || relayoutDepth_ <= 0 || --relayoutDepth_ > 0)
        return;
    // The old nodes live until the persistent indexes have moved off them.
    const std::unique_ptr<Node> old = std::move(root_);
    Rebuild();
    QModelIndexList from;
    QModelIndexList to;
    // The two lists are matched by position, so each saved index must add exactly one entry to
    // both. An invalid target drops the persistent index, as for a vanished group or a row now
    // filtered out.
    for (const SavedIndex& saved : saved_) {
        from << saved.index;
        if (!saved.groupPath.empty()) {
            to << FindGroup(saved.groupPath, saved.column);
        } else if (saved.source.isValid()) {
            const QModelIndex mapped = mapFromSource(saved.source);
            to << (mapped.isValid() ? mapped.siblingAtColumn(saved.column) : QModelIndex());
        } else {
            to << QModelIndex();
        }
    }
    changePersistentIndexList(from, to);
    saved_.clear();
    Q_EMIT layoutChanged();
    Q_EMIT summariesChanged();
}

void TGridGroupModel::ResetBegin()
{
    if (resetting_)
        return;
    // From here to ResetEnd, row and data signals of the source are ignored, because the rebuild
    // reads everything afresh.
    resetting_ = true;
    beginResetModel();
}

void TGridGroupModel::ResetEnd()
{
    if (!resetting_)
        return;
    Rebuild();
    // A relayout still open when the reset came has nothing left to restore: its saved indexes
    // belong to the old tree.
    relayoutDepth_ = 0;
    saved_.clear();
    resetting_ = false;
    endResetModel();
    Q_EMIT summariesChanged();
}

QModelIndex TGridGroupModel::FindGroup(const std::vector<QVariant>& path, int column) const
{
    const Node* node = root_.get();
    // Each value selects a group one level further down; if any is missing, the result is invalid,
    // not the nearest group above.
    for (const QVariant& value : path) {
        const Node* next = nullptr;
        for (const auto& child : node->children) {
            if (child->kind == RowKind::Group && VariantsEqual(child->groupValue, value)) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return {};
        node = next;
    }
    return IndexOf(node, column);
}

void TGridGroupModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles)
{
    // While a reset or relayout is open, the coming Rebuild picks up the new values anyway.
    if (resetting_ || relayoutDepth_ > 0 || !topLeft.isValid())
        return;
    const bool topLevel = !topLeft.parent().isValid();
    const int first = topLeft.column();
    const int last = bottomRight.column();
    auto inRange = [&](int column) { return column >= first && column <= last; };
    bool structural = false;
    if (topLevel) {
        // A changed value in a sort, group or filter column may move, regroup or hide the row, so
        // the tree is rebuilt. The unset sort column -1 is never in range. Details are left out
        // since none of this applies to them.
        structural = inRange(sortColumn_);
        for (int column : groupColumns_)
            structural = structural || inRange(column);
        for (const auto& entry : filters_)
            structural = structural || inRange(entry.first);
    }
    if (structural) {
        BeginRelayout();
        EndRelayout();
        return;
    }
    // Neighbouring source rows may lie far apart in the tree, so each is announced separately;
    // filtered rows have no index and are skipped.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex mapped = mapFromSource(topLeft.sibling(r, first));
        if (mapped.isValid())
            Q_EMIT dataChanged(mapped, mapped.siblingAtColumn(last), roles);
    }
    bool summaries = false;
    for (const auto& entry : summaryKinds_)
        summaries = summaries || inRange(entry.first);
    if (topLevel && summaries) {
        ComputeSummaries();
        // Every group row above the changed rows shows new summaries.
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            const Node* row = r < int(topNodes_.size()) ? topNodes_[size_t(r)] : nullptr;
            // Stops before the root, which is not a row; the totals it holds are announced by
            // summariesChanged.
            for (Node* group = row ? row->parent : nullptr; group && group->parent; group = group->parent) {
                const QModelIndex index = IndexOf(group, 0);
                Q_EMIT dataChanged(index, index.siblingAtColumn(columnCount() - 1));
            }
        }
        Q_EMIT summariesChanged();
    }
}

// --- mapping

TGridGroupModel::Node* TGridGroupModel::NodeOf(const QModelIndex& index) const
{
    // The model check guards the cast: the internal pointer of a foreign index is not one of our
    // nodes.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex TGridGroupModel::IndexOf(const Node* node, int column) const
{
    // The root is the only node without a parent and stands for the invalid index, as Qt expects
    // for the top level.
    if (!node || !node->parent)
        return {};
    return createIndex(node->row, column, node);
}

QModelIndex TGridGroupModel::SourceIndex(const Node* node, int column) const
{
    if (!source_ || !node || node->kind == RowKind::Group)
        return {};
    if (node->kind == RowKind::Data)
        return source_->index(node->sourceRow, column);
    // Climbs from detail to master until a data row is reached: detail 2 of source row 5 becomes
    // row 2 under source index (5, 0).
    return source_->index(node->sourceRow, column, SourceIndex(node->parent, 0));
}

QModelIndex TGridGroupModel::mapToSource(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    if (!node || node->kind == RowKind::Group)
        return {};
    const QModelIndex sourceIndex = SourceIndex(node, index.column());
    return sourceIndex;
}

QModelIndex TGridGroupModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!source_ || !sourceIndex.isValid() || sourceIndex.model() != source_)
        return {};
    if (!sourceIndex.parent().isValid()) {
        const int r = sourceIndex.row();
        if (r < 0 || r >= int(topNodes_.size()) || !topNodes_[size_t(r)])
            return {};
        return IndexOf(topNodes_[size_t(r)], sourceIndex.column());
    }
    // A detail is found through its master. If the top row is filtered out, the master maps to an
    // invalid index, and so do all details below it.
    const QModelIndex master = mapFromSource(sourceIndex.parent());
    Node* node = NodeOf(master);
    if (!node || sourceIndex.row() >= int(node->children.size()))
        return {};
    return IndexOf(node->children[size_t(sourceIndex.row())].get(), sourceIndex.column());
}

TGridGroupModel::RowKind TGridGroupModel::Kind(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    // An invalid index also reports Group, so callers that must tell the two apart have to check
    // validity first.
    return node ? node->kind : RowKind::Group;
}

int TGridGroupModel::DetailLevel(const QModelIndex& index) const
{
    int level = 0;
    // Groups and data rows give 0, a detail directly below a data row 1, its own details 2.
    for (const Node* node = NodeOf(index); node && node->kind == RowKind::Detail; node = node->parent)
        ++level;
    return level;
}

// --- the model

QModelIndex TGridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, the usual Qt convention for trees; rowCount follows the same
    // rule.
    if (column < 0 || column >= columnCount() || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* node = parent.isValid() ? NodeOf(parent) : root_.get();
    if (!node || row >= int(node->children.size()))
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex TGridGroupModel::parent(const QModelIndex& child) const
{
    const Node* node = NodeOf(child);
    if (!node || !node->parent || node->parent == root_.get())
        return {};
    return IndexOf(node->parent, 0);
}

int TGridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* node = parent.isValid() ? NodeOf(parent) : root_.get();
    return node ? int(node->children.size()) : 0;
}

// Rows of every kind and depth have the source's top-level column count, so a group row has a cell
// for each summary.
int TGridGroupModel::columnCount(const QModelIndex&) const
{
    return source_ ? source_->columnCount() : 0;
}

bool TGridGroupModel::hasChildren(const QModelIndex& parent) const
{
    // Counts this model's own nodes. A group maps to no source index, so asking the source about
    // it would tell nothing about the group.
    return rowCount(parent) > 0;
}

QVariant TGridGroupModel::data(const QModelIndex& index, int role) const
{
    const Node* node = NodeOf(index);
    if (!node)
        return {};
    // Answered before the rows part ways, so the source never sees this role; for data and detail
    // rows all other roles go to the source.
    if (role == RowKindRole)
        return int(node->kind);
    if (node->kind != RowKind::Group) {
        const QModelIndex sourceIndex = SourceIndex(node, index.column());
        return sourceIndex.isValid() ? sourceIndex.data(role) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        // Column 0 carries the group's title, for example "State: Open" when the grouped column is
        // captioned "State", so a summary on column 0 is not displayed here. The other columns
        // show their summary text, empty where none is set.
        if (index.column() == 0) {
            const QString caption = source_->headerData(node->groupColumn, Qt::Horizontal).toString();
            return caption.isEmpty() ? node->groupText : caption + QStringLiteral(": ") + node->groupText;
        }
        return SummaryText(SummaryValue(node, index.column()));
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    case GroupValueRole:
        return node->groupValue;
    case GroupColumnRole:
        return node->groupColumn;
    case GroupTextRole:
        return node->groupText;
    case SummaryRole:
        return SummaryValue(node, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() > 0 && Summary(index.column()) != TSummaryKind::None)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QModelIndex TGridGroupModel::sibling(int row, int column, const QModelIndex& index) const
{
    // Group rows have no source row to go through.
    return index.isValid() ? this->index(row, column, parent(index)) : QModelIndex();
}

QModelIndex TGridGroupModel::buddy(const QModelIndex& index) const
{
    // The index is its own buddy: going through the source would lose group rows, which have no
    // source index.
    return index;
}

QMap<int, QVariant> TGridGroupModel::itemData(const QModelIndex& index) const
{
    return QAbstractItemModel::itemData(index);
}

bool TGridGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex sourceIndex = mapToSource(index);
    // Group rows map to an invalid index and so refuse edits.
    return sourceIndex.isValid() && source_->setData(sourceIndex, value, role);
}

QVariant TGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns have the same numbers here and in the source, so sections pass through unchanged;
    // row headers stay empty.
    if (!source_ || orientation != Qt::Horizontal)
        return {};
    return source_->headerData(section, orientation, role);
}

Qt::ItemFlags TGridGroupModel::flags(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // Groups can be selected but lack the editable flag, in line with setData.
    if (node->kind == RowKind::Group)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QModelIndex sourceIndex = SourceIndex(node, index.column());
    return sourceIndex.isValid() ? source_->flags(sourceIndex) : Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}
