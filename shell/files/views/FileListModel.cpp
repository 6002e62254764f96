/*
 * Serves a list of folder entries to a Qt table, one row per entry and one column per property.
 * Reads come in through data(), which turns raw entry fields into text, an icon or an alignment.
 * Append, Remove, Replace and Clear change the shared list between Qt's begin and end calls, so
 * attached views keep in step. A caller that edits an entry in place through Entry() has to call
 * RowChanged itself, or the table goes on showing the old values.
 */
#include "shell/files/views/FileListModel.h"

#include "shell/files/views/FileIcons.h"
#include "netware/DiskSizes.h"

#include <QLocale>

int TFileListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : int(entries_.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TFileListModel::SizeText(std::uint32_t size)
{
    // The fixed English locale groups digits the same way on every system: 1234567 becomes
    // "1,234,567".
    return QLocale(QLocale::English).toString(qulonglong(size));
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const filelist::TFileObject& entry = entries_.at(index.row());
    // A negative IconIndex still gets the default picture; 0 counts as a real index.
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return fileicons::IconAt(entry.IconIndex < 0 ? fileicons::DefaultIcon : entry.IconIndex);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn: return entry.Name;
    case SizeColumn: return entry.IsDirectory ? QString() : SizeText(entry.Size);
    case ModifiedColumn: return NWDateTimeToText(entry.Modified, QString());
    case CreatedColumn: return NWDateTimeToText(entry.Created, QString());
    case TypeColumn: return entry.TypeName;
    default: return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return tr("Name");
    case SizeColumn: return tr("Size");
    case ModifiedColumn: return tr("Modified");
    case CreatedColumn: return tr("Created");
    case TypeColumn: return tr("Type");
    default: return {};
    }
}

void TFileListModel::Append(const QList<filelist::TFileObject>& entries)
{
    if (entries.isEmpty())
        return;
    // Qt takes the first and last new row, both inclusive: 3 entries added to 10 are rows 10 to
    // 12. An empty batch has to leave before this, as its last row would lie before its first.
    beginInsertRows({}, int(entries_.size()), int(entries_.size() + entries.size()) - 1);
    entries_ += entries;
    endInsertRows();
}

void TFileListModel::Clear()
{
    if (entries_.isEmpty())
        return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void TFileListModel::Remove(int index)
{
    if (index < 0 || index >= entries_.size())
        return;
    beginRemoveRows({}, index, index);
    entries_.removeAt(index);
    endRemoveRows();
}

void TFileListModel::RowChanged(int index)
{
    if (index >= 0 && index < entries_.size())
        Q_EMIT dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
}

void TFileListModel::Replace(const QList<filelist::TFileObject>& entries)
{
    // A reset makes attached views drop their selection and current row, so a caller has to note
    // both beforehand.
    beginResetModel();
    entries_ = entries;
    endResetModel();
}

int TFileListModel::FindName(const QString& name) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
