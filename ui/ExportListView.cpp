/*
 * Feeds the table export from an item view's model and header. GetColumns sets up one column per
 * model column, ListColumnProperty fills in width and alignment through the base's
 * OnColumnProperty hook, and GetRows reads captions and cells. GetRows goes by the Columns list,
 * so that must be filled before it runs.
 */
#include "ui/ExportListView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

namespace {

// Null for views other than trees and tables; the caller then uses a fixed width.
QHeaderView* ColumnHeader(QAbstractItemView* view)
{
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

// Gives 1 for right, 2 for centred and 0 for the rest. The vertical flags are ignored, so
// AlignRight with AlignVCenter gives 1, and a header without alignment data gives 0.
quint8 AlignCode(const QVariant& alignment)
{
    const Qt::Alignment align = Qt::Alignment(alignment.toInt());
    if (align & Qt::AlignRight)
        return 1;
    if (align & Qt::AlignHCenter)
        return 2;
    return 0;
}

} // namespace

TExportListView::TExportListView(QObject* owner) : TCustomExportTable(owner)
{
    OnColumnProperty = [this](int col, TColumnProperty& column) { ListColumnProperty(col, column); };
}

bool TExportListView::Execute(QIODevice*)
{
    const auto mode = ListView ? ListView->selectionMode() : QAbstractItemView::NoSelection;
    // Worked out anew on each run, because the selection may have changed since the last one.
    AllowSelectedOnly = (mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection)
                        && SelectedRowCount() > 1;
    return TCustomExportTable::Execute(nullptr);
}

int TExportListView::SelectedRowCount() const
{
    if (!ListView || !ListView->selectionModel())
        return 0;
    // selectedRows counts only rows selected across all columns; single selected cells do not add
    // up to a row.
    return int(ListView->selectionModel()->selectedRows().size());
}

void TExportListView::GetColumns(TColumnsProperty& columns)
{
    const QAbstractItemModel* model = ListView ? ListView->model() : nullptr;
    const int count = model ? model->columnCount() : 0;
    columns.SetCount(count);
    for (int i = 0; i < count; ++i)
        columns[i].Caption = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TExportListView::ListColumnProperty(int col, TColumnProperty& column)
{
    const QAbstractItemModel* model = ListView ? ListView->model() : nullptr;
    // A column the model no longer has is hidden, which keeps it out of both captions and cells.
    if (!model || col >= model->columnCount()) {
        column.Visible = false;
        return;
    }
    const QHeaderView* header = ColumnHeader(ListView);
    // sectionSize takes the logical index, so a column the user has moved keeps its own width.
    column.Width = header ? header->sectionSize(col) : 100;
    column.Align = AlignCode(model->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole));
}

void TExportListView::GetRows(TExportRows& rows)
{
    const QAbstractItemModel* model = ListView ? ListView->model() : nullptr;
    // The caption row comes from Columns alone, so it is written even without a model.
    if (ColumnCaptions) {
        QStringList captions;
        for (int i = 0; i < Columns.Count(); ++i) {
            if (Columns[i].Visible)
                captions << Columns[i].Caption;
        }
        rows.push_back(captions);
    }
    if (!model)
        return;
    const QItemSelectionModel* selection = ListView->selectionModel();
    const int columnCount = model->columnCount();
    for (int r = 0; r < model->rowCount(); ++r) {
        // Without a selection model no row counts as selected, and SelectedOnly then leaves out
        // all of them.
        if (SelectedOnly && !(selection && selection->isRowSelected(r, QModelIndex())))
            continue;
        QStringList cells;
        // Bounded by both counts, and filtered by the same Visible flag as the captions, so cells
        // stay under their captions.
        for (int c = 0; c < columnCount && c < Columns.Count(); ++c) {
            if (Columns[c].Visible)
                cells << model->index(r, c).data(Qt::DisplayRole).toString();
        }
        rows.push_back(cells);
    }
}
