#pragma once
// The table export of a flat item view (a list in report style: a
// QTreeWidget, QTreeView or QTableView over a table model). Columns are
// the model's columns, with the header's captions, widths (in pixels,
// turned into percentages) and alignments; rows are the top-level rows.
#include "ui/ExportTable.h"

#include <QAbstractItemView>
#include <QPointer>

class TExportListView : public TCustomExportTable {
    Q_OBJECT
public:
    explicit TExportListView(QObject* owner = nullptr);

    // Cleared when the view is destroyed.
    QPointer<QAbstractItemView> ListView;

    // Offers "Selected only" when the view allows several selected rows and
    // more than one is selected; always to a file.
    bool Execute(QIODevice* stream = nullptr) override;

protected:
    void GetColumns(TColumnsProperty& columns) override;
    void GetRows(TExportRows& rows) override;

private:
    void ListColumnProperty(int col, TColumnProperty& column);
    int SelectedRowCount() const;
};
