/*
 * Stores a grid's column layout in the registry, reads it back, and refreshes a grid without
 * losing its search text. Loading applies visibility and width column by column while it only
 * collects sorting and positions; the sort follows, and positions and grouping come last, provided
 * no stored position occurs twice. Saving writes the same values under the same keys, so the two
 * fit together only while GridColumnName gives a column the same name both times. Refreshing
 * leaves rows, expansion and focus to RefreshGridKeepState.
 */
#include "ui/GridLayouts.h"

#include "ui/GridState.h"
#include "ui/GridView.h"

#include <QHeaderView>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// Loading and saving share these value names; renaming one cuts off what is already stored under
// the old name.
const QString kVisible = QStringLiteral("Visible");
const QString kIndex = QStringLiteral("Index");
const QString kWidth = QStringLiteral("Width");
const QString kSortOrder = QStringLiteral("SortOrder");
const QString kSortIndex = QStringLiteral("SortIndex");
const QString kGroupIndex = QStringLiteral("GroupIndex");

// With an empty section the column keys lie directly under the store.
QString ColumnKey(const QString& section, const QString& name)
{
    return section.isEmpty() ? name : section + QLatin1Char('\\') + name;
}

// A hidden section reports no size; it comes back with its last width.
int ColumnWidth(const TGridView& view, int column)
{
    // The header's default replaces a size of 0, because LoadGridLayout ignores a stored width of
    // 0.
    const int size = view.header()->sectionSize(column);
    return size > 0 ? size : view.header()->defaultSectionSize();
}

int SortOrderCode(const TGridView& view, int column)
{
    const TGridGroupModel* groups = view.GroupModel();
    // The proxy sorts by a single column, so the other columns get 0.
    if (groups->SortColumn() != column)
        return 0;
    return groups->SortOrder() == Qt::DescendingOrder ? 2 : 1;
}

} // namespace

QString GridColumnName(const TGridView& view, int column)
{
    // Tries the source's own name, then the caption, then the number: column 3 with neither
    // becomes "Column3".
    const QAbstractItemModel* model = view.SourceModel();
    QString name = model ? model->headerData(column, Qt::Horizontal, GridColumnNameRole).toString() : QString();
    if (name.isEmpty())
        name = view.ColumnCaption(column);
    if (name.isEmpty())
        name = QStringLiteral("Column%1").arg(column);
    return name;
}

void LoadGridLayout(TGridView* view, const platform::RegistryKey* store, const QString& section,
                    const QString& fallbackSection, bool& usedFallback)
{
    // Set before the early return, so a missing store, view or source model reports true; after
    // that each column overwrites it.
    usedFallback = true;
    if (!store || !view || !view->SourceModel())
        return;
    const int count = view->SourceModel()->columnCount();
    view->setUpdatesEnabled(false);
    try {
        std::map<int, int> positions; // stored index -> column
        bool duplicate = false;
        struct SortChoice {
            int sortIndex;
            int column;
            Qt::SortOrder order;
        };
        std::optional<SortChoice> sortBy; // the first of the stored sort order
        bool clearSort = false;
        for (int column = 0; column < count && !duplicate; ++column) {
            const QString name = GridColumnName(*view, column);
            std::optional<platform::RegistryKey> key = store->openSubKey(ColumnKey(section, name));
            // A key without "Width" counts as not stored, even if it holds other values.
            const bool hasWidth = key && key->readInteger(kWidth, -1) != -1;
            if (!fallbackSection.isEmpty() && !hasWidth) {
                key = store->openSubKey(ColumnKey(fallbackSection, name));
                usedFallback = true;
            } else {
                usedFallback = false;
            }
            // A column found in neither place keeps its settings and takes no part in the
            // positions below.
            if (!key)
                continue;
            // Each read passes the column's present state as the default, so a missing value
            // changes nothing.
            view->SetColumnVisible(column, key->readInteger(kVisible, view->IsColumnVisible(column) ? 1 : 0) != 0);
            const int width = key->readInteger(kWidth, ColumnWidth(*view, column));
            // Only widths from 1 to 9999 are applied; anything else leaves the column as wide as
            // it is.
            if (width > 0 && width < 10000)
                view->setColumnWidth(column, width);
            const int order = key->readInteger(kSortOrder, SortOrderCode(*view, column));
            const int sortIndex = key->readInteger(kSortIndex, order ? 0 : -1);
            if (order == 1 || order == 2) {
                // The lowest sort index wins, since the view sorts by one column: with 2 for one
                // column and 0 for a later one, the later one is used. On a tie the earlier column
                // stays.
                if (sortIndex >= 0 && (!sortBy || sortIndex < sortBy->sortIndex))
                    sortBy = SortChoice{sortIndex, column, order == 2 ? Qt::DescendingOrder : Qt::AscendingOrder};
            } else if (view->GroupModel()->SortColumn() == column) {
                // The column sorted now is stored as unsorted, so its sort must go unless another
                // column is chosen.
                clearSort = true;
            }
            const int index = key->readInteger(kIndex, view->header()->visualIndex(column));
            // emplace refuses an index that is already taken, which ends the loop and skips
            // positions and grouping.
            duplicate = !positions.emplace(index, column).second;
        }
        if (sortBy)
            view->SortBy(sortBy->column, sortBy->order);
        else if (clearSort)
            view->SortBy(-1);
        if (!duplicate) {
            // The map runs in ascending stored index, and gaps close up: 4 and 7 become positions
            // 0 and 1. Filling from the left never disturbs a column already placed, but each move
            // shifts others, so visualIndex is asked afresh.
            int position = 0;
            for (const auto& [index, column] : positions)
                view->header()->moveSection(view->header()->visualIndex(column), position++);
            std::map<int, int> grouping; // level -> column
            for (int column = 0; column < count; ++column) {
                const QString name = GridColumnName(*view, column);
                std::optional<platform::RegistryKey> key = store->openSubKey(ColumnKey(section, name));
                // Must choose between section and fallback just as the first loop does, or a
                // column would take its grouping from another place than its width.
                if ((!key || key->readInteger(kWidth, -1) == -1) && !fallbackSection.isEmpty())
                    key = store->openSubKey(ColumnKey(fallbackSection, name));
                // The grouping is replaced only after this loop, so the default is still the
                // column's old level.
                const int current = int(view->GroupColumns().indexOf(column));
                const int level = key ? key->readInteger(kGroupIndex, current) : current;
                if (level >= 0)
                    grouping.emplace(level, column);
            }
            QList<int> columns;
            for (const auto& [level, column] : grouping)
                columns << column;
            view->SetGroupColumns(columns);
        }
    } catch (const platform::RegistryError&) {
        // A damaged or unreadable registry leaves the grid as it was.
    }
    // Outside the try, so that painting resumes after a registry error too.
    view->setUpdatesEnabled(true);
}

void SaveGridLayout(const TGridView* view, platform::RegistryKey* store, const QString& section)
{
    if (!store || !view || !view->SourceModel())
        return;
    try {
        const QList<int> groups = view->GroupColumns();
        for (int column = 0; column < view->SourceModel()->columnCount(); ++column) {
            platform::RegistryKey key = store->createSubKey(ColumnKey(section, GridColumnName(*view, column)));
            const int order = SortOrderCode(*view, column);
            key.writeInteger(kVisible, view->IsColumnVisible(column) ? 1 : 0);
            key.writeInteger(kIndex, view->header()->visualIndex(column));
            // A stored width also makes a later load take the column from this section instead of
            // the fallback.
            key.writeInteger(kWidth, ColumnWidth(*view, column));
            key.writeInteger(kSortOrder, order);
            key.writeInteger(kSortIndex, order ? 0 : -1);
            key.writeInteger(kGroupIndex, int(groups.indexOf(column)));
        }
    } catch (const platform::RegistryError&) {
        // The layout is a convenience: a registry that cannot be written
        // loses it, nothing more.
    }
}

void SetGridGrouping(TGridView* view, int column)
{
    if (!view)
        return;
    view->SetGroupColumns(column >= 0 ? QList<int>{column} : QList<int>{});
}

void RefreshGridDataSets(TGridView* grid, const QList<int>& keyFields,
                         const std::function<void(TGridView* grid)>& refreshProc)
{
    // A cell editor open on the grid keeps its rows as they are.
    if (!grid || (grid->focusWidget() && grid->focusWidget() != grid && grid->isAncestorOf(grid->focusWidget())))
        return;
    // Read before the refresh and searched again only if the refresh changed it. An exception from
    // the refresh passes through and skips this step.
    const QString search = grid->SearchText();
    RefreshGridKeepState(grid, keyFields, refreshProc);
    if (!search.isEmpty() && grid->SearchText() != search)
        grid->IncSearch(search);
}
