#pragma once
// The grid of the suite's pages and lists: a tree view over the grouping
// proxy (GridGroupModel.h) of a source model the page owns.
//
// What it adds to a plain view:
// - grouping by one or more columns (SetGroupColumns, or the header's
//   menu "Group by this column");
// - sorting by a header click (a third click restores the source order),
//   on the columns that allow it (SetColumnSortable);
// - filtering by the values of a column (SetColumnFilter, or the header's
//   menu "Filter..." on the columns that allow it, SetColumnFilterable);
// - a footer under the rows with the total summaries of the columns that
//   have one (SetSummary); group rows show the group's summaries;
// - bar cells (SetBarColumn): a bar for the value against a maximum;
// - a column chooser (ShowColumnChooser, also in the header's menu);
// - saved and restored column layouts (order, widths, hidden columns,
//   grouping and sorting) in a registry key, columns named by caption;
// - incremental search: typed text finds the next row whose cell in the
//   current column starts with it (ignoring case), expanding groups;
//   Backspace shortens the text, Escape ends the search, Ctrl+Down and
//   Ctrl+Up find the next and previous match. On a group row "+", "-" and
//   "*" keep their meaning (expand, collapse, expand all).
// Everything else is the tree view's: keyboard navigation, selection of
// rows (extended), expanding and collapsing. Cells are not edited in place
// unless a page sets edit triggers of its own.
//
// The view does not own the source model; column numbers are the source's.
#include "ui/GridGroupModel.h"

#include "platform/Registry.h"

#include <QList>
#include <QString>
#include <QTreeView>

#include <functional>
#include <map>

class TGridBarDelegate;
class QMenu;

class TGridView : public QTreeView {
    Q_OBJECT
public:
    explicit TGridView(QWidget* parent = nullptr);
    ~TGridView() override;

    // --- data
    void SetSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* SourceModel() const { return groups_->SourceModel(); }
    TGridGroupModel* GroupModel() const { return groups_; }
    QModelIndex SourceIndexOf(const QModelIndex& viewIndex) const { return groups_->mapToSource(viewIndex); }
    QModelIndex ViewIndexOf(const QModelIndex& sourceIndex) const { return groups_->mapFromSource(sourceIndex); }

    // --- grouping and sorting
    void SetGroupColumns(const QList<int>& columns);
    QList<int> GroupColumns() const { return groups_->GroupColumns(); }
    // A column of -1 restores the source order; a column that is not
    // sortable leaves the order as it is.
    void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // Every column sorts until told otherwise.
    void SetColumnSortable(int column, bool sortable);
    bool IsColumnSortable(int column) const { return groups_->IsColumnSortable(column); }

    // --- filtering
    // Shows only rows whose value in the column is one of values; an empty
    // list removes the column's filter.
    void SetColumnFilter(int column, const QList<QVariant>& values);
    QList<QVariant> ColumnFilter(int column) const { return groups_->ColumnFilter(column); }
    void ClearFilters() { groups_->ClearFilters(); }
    // Whether the header's menu offers a filter for the column (every
    // column does until told otherwise); a column made unfilterable loses
    // its filter.
    void SetColumnFilterable(int column, bool filterable);
    bool IsColumnFilterable(int column) const { return !unfilterable_.contains(column); }
    // The column's values to tick, modal; true when the user confirmed a
    // choice. Ticking every value removes the filter; ticking none changes
    // nothing.
    bool ShowColumnFilter(int column);

    // --- summaries and bars
    void SetSummary(int column, TSummaryKind kind);
    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool on);
    // The footer's text for the column; empty without a summary.
    QString FooterText(int column) const;
    // Shows the column's total summary through format (the raw summary in,
    // the text out) instead of as a plain number; empty restores that.
    void SetFooterFormat(int column, std::function<QString(const QVariant& summary)> format);
    // Bars for the column's values against maximum; 0 or less removes them.
    void SetBarColumn(int column, double maximum = 100.0);
    double BarMaximum(int column) const;
    // The column's bar painter (segments and all); null without bars.
    TGridBarDelegate* BarDelegate(int column) const;

    // --- columns
    // Source columns shown, in display order.
    QList<int> VisibleColumns() const;
    QString ColumnCaption(int column) const;
    void SetColumnVisible(int column, bool visible);
    bool IsColumnVisible(int column) const { return !isColumnHidden(column); }
    // The column chooser, modal; true when the user confirmed. Columns
    // taken out of it (SetColumnChoosable) are not listed.
    bool ShowColumnChooser();
    void SetColumnChoosable(int column, bool choosable);
    bool IsColumnChoosable(int column) const { return !unchoosable_.contains(column); }
    // The header's menu for a column (the caller shows and frees it).
    QMenu* CreateHeaderMenu(int column);

    // --- layouts
    // Writes "Columns" (caption, width and shown flag per column in display
    // order), "GroupBy", "SortColumn" and "SortOrder" under the key;
    // throws platform::RegistryError when it cannot.
    void SaveLayout(platform::RegistryKey key) const;
    // Applies a saved layout; columns whose caption is not found are
    // skipped, columns the layout does not name stay as they are. False
    // when the key holds no layout (or an unreadable one).
    bool RestoreLayout(const platform::RegistryKey& key);

    // Lays out pending changes (expanded rows) first, so that the row can
    // reach the top.
    void ScrollRowToTop(const QModelIndex& row);

    // --- incremental search
    QString SearchText() const { return searchText_; }
    // Finds text from the current row on; true when found (the search text
    // is then the text; otherwise it stays as it was).
    bool IncSearch(const QString& text);
    bool IncSearchNext(bool forward = true);
    void ClearSearch();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Footer;

    // Every row in display order, collapsed ones included.
    QModelIndexList AllRows() const;
    bool Matches(const QModelIndex& row, int column, const QString& text) const;
    bool FindFrom(const QString& text, int start, int step, bool includeStart);
    void FocusRow(const QModelIndex& index);
    void UpdateDecoration();

    TGridGroupModel* groups_;
    Footer* footer_;
    bool footerVisible_ = true;
    std::map<int, TGridBarDelegate*> bars_;
    std::map<int, std::function<QString(const QVariant&)>> footerFormats_;
    QString searchText_;
    bool searching_ = false;
    QList<int> unchoosable_;
    QList<int> unfilterable_;
};
