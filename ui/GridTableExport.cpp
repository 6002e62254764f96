/*
 * Turns a grid view into rows of text for the table export. GetColumns fixes captions and
 * visibility from the source model; GetRows then writes the captions and walks the group model,
 * taking cells by the same Columns flags so that both line up.
 */
#include "ui/GridTableExport.h"

#include "ui/GridView.h"

TExportcxGrid::TExportcxGrid(QObject* owner) : TCustomExportTable(owner)
{
    // Columns past the grid's own (the grid changed after GetColumns) are
    // never exported.
    OnColumnProperty = [this](int col, TColumnProperty& column) {
        // Without a grid or a source model every column is hidden.
        const QAbstractItemModel* model = GridView ? GridView->SourceModel() : nullptr;
        if (!model || col >= model->columnCount())
            column.Visible = false;
    };
}

void TExportcxGrid::GetColumns(TColumnsProperty& columns)
{
    const QAbstractItemModel* model = GridView ? GridView->SourceModel() : nullptr;
    const int count = model ? model->columnCount() : 0;
    columns.SetCount(count);
    for (int column = 0; column < count; ++column) {
        TColumnProperty& property = columns[column];
        property.Caption = GridView->ColumnCaption(column);
        // A handler replaces the visibility test altogether: a column hidden in the grid is
        // exported if the handler leaves this true.
        bool allow = true;
        if (OnAllowExportColumn)
            OnAllowExportColumn(*this, column, allow);
        else
            allow = GridView->IsColumnVisible(column);
        property.Visible = allow;
        if (OnGetExportColumnParams)
            OnGetExportColumnParams(*this, column, property.Params);
    }
}

void TExportcxGrid::GetRows(TExportRows& rows)
{
    if (ColumnCaptions) {
        QStringList captions;
        for (int i = 0; i < Columns.Count(); ++i) {
            if (Columns[i].Visible)
                captions << Columns[i].Caption;
        }
        rows.push_back(captions);
    }
    if (GridView && GridView->SourceModel())
        AppendRows(QModelIndex(), rows);
}

// Adds rows depth first, so a group's rows follow it directly as on screen. Only expanded group
// rows are entered; children of data rows are not exported. The caller must have checked that
// GridView is set.
void TExportcxGrid::AppendRows(const QModelIndex& parent, TExportRows& rows) const
{
    const TGridGroupModel* groups = GridView->GroupModel();
    for (int row = 0; row < groups->rowCount(parent); ++row) {
        const QModelIndex first = groups->index(row, 0, parent);
        QStringList cells;
        for (int column = 0; column < Columns.Count() && column < groups->columnCount(); ++column) {
            if (Columns[column].Visible)
                cells << groups->index(row, column, parent).data(Qt::DisplayRole).toString();
        }
        // A group row's text stands in its first column, which may be one
        // that is not exported.
        if (groups->IsGroupRow(first) && !cells.isEmpty() && !(Columns.Count() > 0 && Columns[0].Visible))
            cells[0] = first.data(Qt::DisplayRole).toString();
        rows.push_back(cells);
        if (groups->IsGroupRow(first) && GridView->isExpanded(first))
            AppendRows(first, rows);
    }
}
