#pragma once
// The source rows of a grid's selected data rows (group rows left out).
#include <QList>

class TGridView;

QList<int> SelectedSourceRows(const TGridView& grid);
