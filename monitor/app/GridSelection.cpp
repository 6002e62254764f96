/*
 * Maps the selected view rows to source rows; those without a valid source index are left out.
 */
#include "monitor/app/GridSelection.h"

#include "ui/GridView.h"

QList<int> SelectedSourceRows(const TGridView& grid)
{
    QList<int> rows;
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        if (const QModelIndex source = grid.SourceIndexOf(index); source.isValid())
            rows.append(source.row());
    return rows;
}
