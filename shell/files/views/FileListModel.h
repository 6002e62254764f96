#pragma once
// The rows of a folder listing for a table: the view's own copy of the
// entries (the list thread fills a cache of its own and hands batches
// over), shown as Name, Size, Modified, Created and Type.
#include "netware/filescore/FileList.h"

#include <QAbstractTableModel>
#include <QList>

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, CreatedColumn, TypeColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The entries as one block (no reset while rows are shown).
    const QList<filelist::TFileObject>& Entries() const { return entries_; }
    filelist::TFileObject& Entry(int index) { return entries_[index]; }
    void Append(const QList<filelist::TFileObject>& entries);
    void Clear();
    void Remove(int index);
    // Tells the table that row index changed.
    void RowChanged(int index);
    // The entries in a new order (the caller keeps the selection).
    void Replace(const QList<filelist::TFileObject>& entries);
    // Index of the first entry named name ignoring case; -1 when none.
    int FindName(const QString& name) const;

    static QString SizeText(std::uint32_t size);

private:
    QList<filelist::TFileObject> entries_;
};
