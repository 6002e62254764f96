#pragma once
// The rows of the Running NLM List grid: one per module of the list shown,
// texts in the display role, raw values (sorting, sums, bars) in the edit
// role. The page replaces the rows as a whole when a new list comes in.
#include "console/pages/nlm/NlmObject.h"

#include <QAbstractTableModel>
#include <QList>

class TNlmGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        RecNo, NlmType, Name, Version, Date, Description, Code, Data, AllocMem, TotalMem, Utilization, IsNovell,
        Extension, ColumnCount
    };
    static const char* TypeText(int nlmType);

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(const QList<TNlmObject>& rows);
    const QList<TNlmObject>& Rows() const { return rows_; }
    // The row's module, null past the rows.
    const TNlmObject* Module(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }
    int RowOf(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TNlmObject> rows_;
};
