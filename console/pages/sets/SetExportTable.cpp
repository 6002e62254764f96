/*
 * Feeds the table export from callbacks: captions, row count and cells are asked for at export
 * time, and a callback that is not set adds nothing of its own.
 */
#include "console/pages/sets/SetExportTable.h"

TExportTable::TExportTable(QObject* owner) : TCustomExportTable(owner) {}

bool TExportTable::Execute(QIODevice* stream)
{
    ShowOptions = false;
    return TCustomExportTable::Execute(stream);
}

void TExportTable::GetColumns(TColumnsProperty& columns)
{
    QStringList captions;
    if (OnGetHeader)
        OnGetHeader(captions);
    columns.SetCount(int(captions.size()));
    for (int i = 0; i < captions.size(); ++i)
        columns[i].Caption = captions[i];
}

void TExportTable::GetRows(TExportRows& rows)
{
    // The captions become the first row, ahead of data row 0.
    if (ColumnCaptions && OnGetHeader) {
        QStringList captions;
        OnGetHeader(captions);
        rows.push_back(captions);
    }
    int count = 0;
    if (OnGetRowCount)
        OnGetRowCount(count);
    for (int r = 0; r < count; ++r) {
        QStringList cells;
        if (OnGetRow)
            OnGetRow(r, cells);
        // The row is added even when it has no cells, so the row count holds.
        rows.push_back(cells);
    }
}
