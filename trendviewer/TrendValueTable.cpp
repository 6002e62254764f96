/*
 * Holds the grid's rows as two parallel lists, times and value vectors, and serves the cells from
 * them on demand. Table column 0 is the time and column c is element c - 1 of the row's vector; a
 * vector may be shorter than the column count, and what it lacks reads as NoValue. The editing
 * methods announce their changes to the views themselves, unless BeginChanges has opened a reset,
 * which then covers them until EndChanges.
 */
#include "trendviewer/TrendValueTable.h"

#include "trendcommon/TrendQuery.h"

TTrendValueTable::TTrendValueTable(QObject* parent) : QAbstractTableModel(parent), headers_{{QStringLiteral("Time"), {}}}
{
}

int TTrendValueTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(times_.size());
}

int TTrendValueTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TTrendValueTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (index.column() == 0)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(times_[index.row()]) : QVariant();
    const qint32 value = Value(index.row(), index.column());
    // ValueRole hands out NoValue as a number, while the display roles below leave such a cell
    // blank.
    if (role == ValueRole)
        return value;
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && value != NoValue)
        return value;
    return {};
}

Qt::ItemFlags TTrendValueTable::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant TTrendValueTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Header& header = headers_[size_t(section)];
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return header.caption;
    if (role == Qt::ToolTipRole && !header.hint.isEmpty())
        return header.hint;
    return {};
}

bool TTrendValueTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return false;
    Header& header = headers_[size_t(section)];
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        header.caption = value.toString();
    else if (role == Qt::ToolTipRole)
        header.hint = value.toString();
    else
        return false;
    if (!changing_)
        Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

void TTrendValueTable::InsertValueColumn(int column)
{
    // Column 0 stays the time: 0 is raised to 1, and a column past the end becomes an append.
    column = std::clamp(column, 1, columnCount());
    if (!changing_)
        beginInsertColumns({}, column, column);
    headers_.insert(headers_.begin() + column, Header());
    // Rows too short to reach the new column are left alone, since their missing tail reads as
    // empty anyway: in a row of 2 values, column 3 goes in at index 2, while column 5 changes
    // nothing.
    for (std::vector<qint32>& row : values_)
        if (size_t(column - 1) <= row.size())
            row.insert(row.begin() + (column - 1), NoValue);
    if (!changing_)
        endInsertColumns();
}

void TTrendValueTable::RemoveValueColumn(int column)
{
    if (column < 1 || column >= columnCount())
        return;
    if (!changing_)
        beginRemoveColumns({}, column, column);
    headers_.erase(headers_.begin() + column);
    for (std::vector<qint32>& row : values_)
        if (size_t(column - 1) < row.size())
            row.erase(row.begin() + (column - 1));
    if (!changing_)
        endRemoveColumns();
}

void TTrendValueTable::ClearRows()
{
    // Without rows the range would run from 0 to -1, which beginRemoveRows does not accept.
    if (times_.isEmpty())
        return;
    if (!changing_)
        beginRemoveRows({}, 0, rowCount() - 1);
    times_.clear();
    values_.clear();
    if (!changing_)
        endRemoveRows();
}

void TTrendValueTable::AppendRow(const QString& time, std::vector<qint32> values)
{
    const int row = rowCount();
    if (!changing_)
        beginInsertRows({}, row, row);
    times_.append(time);
    values_.push_back(std::move(values));
    if (!changing_)
        endInsertRows();
}

qint32 TTrendValueTable::Value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 1)
        return NoValue;
    const std::vector<qint32>& values = values_[size_t(row)];
    return size_t(column - 1) < values.size() ? values[size_t(column - 1)] : NoValue;
}

QString TTrendValueTable::Time(int row) const
{
    return row >= 0 && row < rowCount() ? times_[row] : QString();
}

// The flag does not count, so these pairs must not nest; TTrendbookFrame keeps its own count and
// calls only for its outermost update.
void TTrendValueTable::BeginChanges()
{
    beginResetModel();
    changing_ = true;
}

void TTrendValueTable::EndChanges()
{
    // Cleared before the reset is announced, so that a change made in answer to it signals by
    // itself again.
    changing_ = false;
    endResetModel();
}
