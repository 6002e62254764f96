/*
 * Holds the log viewer's rows as a flat, read-only table that changes only by a reset or by
 * appending at the end. SetFields fixes the columns and drops the rows. AppendRows then shapes
 * each row to those columns, which lets data index a cell without checking the row's own length.
 */
#include "console/pages/logs/LogRowModel.h"

#include "ui/GridLayouts.h"

#include <QDateTime>
#include <QLocale>

TLogRowModel::TLogRowModel(QObject* parent) : QAbstractTableModel(parent) {}

void TLogRowModel::SetFields(std::vector<Field> fields)
{
    beginResetModel();
    fields_ = std::move(fields);
    rows_.clear();
    endResetModel();
}

void TLogRowModel::AppendRows(std::vector<Row> rows)
{
    // An empty batch would announce a range whose last row lies before its first.
    if (rows.empty())
        return;
    for (Row& row : rows) {
        // Short rows gain null cells and surplus cells are dropped, so every stored row is as long
        // as fields_.
        row.resize(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].kind == FieldKind::Text && row[i].typeId() == QMetaType::QString)
                row[i] = row[i].toString().left(TextFieldLength);
    }
    // The announced range includes its last row: 500 rows added to 1000 are announced as 1000 to
    // 1499.
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TLogRowModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int TLogRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TLogRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant TLogRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size() || size_t(index.column()) >= fields_.size())
        return QVariant();
    const QVariant& value = rows_[size_t(index.row())][size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Only the display text is localised; the edit and user roles return the typed value.
        if (value.typeId() == QMetaType::QDateTime)
            return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
        return value;
    case Qt::EditRole:
    case Qt::UserRole:
        return value;
    case Qt::TextAlignmentRole:
        if (fields_[size_t(index.column())].kind == FieldKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TLogRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // As size_t a negative section becomes huge and fails the range check.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == GridColumnNameRole)
        && size_t(section) < fields_.size())
        return fields_[size_t(section)].name;
    return QVariant();
}

Qt::ItemFlags TLogRowModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
