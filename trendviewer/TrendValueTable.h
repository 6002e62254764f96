#pragma once
// The value table behind the frame's grid: an item model whose changes
// between BeginChanges and EndChanges reach its views as one reset, so a
// table of thousands of columns is refilled at the cost of one layout.
#include <QStandardItemModel>

class TTrendValueTable : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    void BeginChanges()
    {
        beginResetModel();
        blockSignals(true);
    }
    void EndChanges()
    {
        blockSignals(false);
        endResetModel();
    }
};
