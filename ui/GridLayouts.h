#pragma once
// Grid operations the list pages share: a column layout kept per column
// name in a registry section, grouping by one column, and re-reading the
// rows while the grid keeps its state and its incremental search.
//
// The layout is a second format beside TGridView::SaveLayout (which keeps
// one value list per grid, columns named by caption). Here every column has
// a key of its own, Section + "\" + the column's name, holding:
//   "Visible"    integer 0/1
//   "Index"      position among the columns
//   "Width"      pixels
//   "SortOrder"  0 none, 1 ascending, 2 descending
//   "SortIndex"  place in the sort order, -1 none
//   "GroupIndex" grouping level, -1 none
// A column's name is what the source model gives for GridColumnNameRole in
// its horizontal header, else its caption.
#include "platform/Registry.h"

#include <QList>
#include <QString>
#include <qnamespace.h>

#include <functional>

class TGridView;

inline constexpr int GridColumnNameRole = Qt::UserRole + 0x4720;

QString GridColumnName(const TGridView& view, int column);

// Restores the layout stored under section of store. For each column, when
// fallbackSection is given and the store holds no "Width" for the column
// under section, the column is read from fallbackSection instead;
// usedFallback tells whether that happened for the last column (true when
// there is no store). Values missing from the store keep the column as it
// is. Two columns with the same stored "Index" end the load at the second
// of them: what was applied stays, positions and grouping are not applied.
// Failures are ignored.
void LoadGridLayout(TGridView* view, const platform::RegistryKey* store, const QString& section,
                    const QString& fallbackSection, bool& usedFallback);
// Failures (a read-only registry) are ignored.
void SaveGridLayout(const TGridView* view, platform::RegistryKey* store, const QString& section);

// Groups the view by column, or removes every grouping for -1.
void SetGridGrouping(TGridView* view, int column);

// Re-reads the grid's rows (refreshProc, or the object dataset's
// RefreshData) keeping expanded groups, the focused and the top row (by the
// key columns) and the incremental search text.
void RefreshGridDataSets(TGridView* grid, const QList<int>& keyFields,
                         const std::function<void(TGridView* grid)>& refreshProc = {});
