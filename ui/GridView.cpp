/*
 * A tree view over TGridGroupModel, which sits between the source model and the view and does the
 * grouping, sorting, filtering and totals; the view's setters mostly pass on to it. Around that
 * the view adds a footer aligned with the columns, a header menu, saved layouts and an incremental
 * search. The search lives in searchText_, which any change of the current cell clears unless
 * searching_ is set, as FocusRow does for its own moves. The footer is placed by updateGeometries
 * in a margin kept free below the viewport.
 */
#include "ui/GridView.h"

#include "ui/ExportOptionsForm.h"
#include "ui/GridBarDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

// The strip under the rows that shows the total summaries, each under its
// column.
class TGridView::Footer : public QWidget {
public:
    explicit Footer(TGridView* view) : QWidget(view), view_(view) {}

    // The width is 0 because updateGeometries stretches the footer to the viewport and takes only
    // the height from here.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        const QHeaderView* header = view_->header();
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // Goes through the columns in the order shown and skips hidden ones, so totals follow
        // columns that the user has moved.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            // The position already includes horizontal scrolling, and the footer starts at the
            // viewport's left edge, so the header's coordinates fit here unchanged.
            const QRect cell(header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
            if (cell.right() < 0 || cell.left() > width())
                continue;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = view_->FooterText(column);
            if (text.isEmpty())
                continue;
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(cell.adjusted(4, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
    }

private:
    TGridView* view_;
};

TGridView::TGridView(QWidget* parent) : QTreeView(parent), groups_(new TGridGroupModel(this)), footer_(new Footer(this))
{
    // TGridStyles::ApplyStyle reads this property to choose the sheet for the view.
    setProperty("kalGridView", QStringLiteral("TableView"));
    // Lets the view take one row's height for all instead of measuring each, which matters with
    // many rows.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    // Lists of server data are read, not edited in place; typing searches.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    setModel(groups_);
    header()->setSortIndicatorClearable(true);
    // Must come before sorting is enabled: setSortingEnabled sorts at once by the current
    // indicator, and with no section there the rows keep the source's order.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    header()->setSectionsMovable(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Beside the last column the logical index is -1, which CreateHeaderMenu accepts. The menu
        // is a child of the view, so without the delete each right click would leave one behind
        // until the view goes.
        QMenu* menu = CreateHeaderMenu(header()->logicalIndexAt(at));
        menu->exec(header()->mapToGlobal(at));
        delete menu;
    });
    // Bound to the footer itself: header signals still come while the view
    // is being destroyed.
    auto repaintFooter = [footer = footer_] { footer->update(); };
    connect(header(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(header(), &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(header(), &QHeaderView::geometriesChanged, footer_, repaintFooter);
    connect(groups_, &TGridGroupModel::summariesChanged, footer_, repaintFooter);
    // A click on a column that does not sort puts the indicator back where
    // the model's order is.
    connect(header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder) {
        if (column >= 0 && !groups_->IsColumnSortable(column)) {
            // Without the blocker, putting the indicator back would emit sortIndicatorChanged
            // again, and so run this handler and the view's sorting once more.
            const QSignalBlocker blocker(header());
            header()->setSortIndicator(groups_->SortColumn(), groups_->SortOrder());
        }
    });
    connect(groups_, &QAbstractItemModel::modelReset, this, &TGridView::UpdateDecoration);
    connect(groups_, &QAbstractItemModel::layoutChanged, this, &TGridView::UpdateDecoration);
}

TGridView::~TGridView()
{
    // The model outlives this part of the view for a moment; it must not
    // call back into it.
    disconnect(groups_, nullptr, this, nullptr);
}

// Text typed so far refers to the old rows, so the search ends before the model changes.
void TGridView::SetSourceModel(QAbstractItemModel* model)
{
    ClearSearch();
    groups_->SetSourceModel(model);
}

void TGridView::SetGroupColumns(const QList<int>& columns)
{
    groups_->SetGroupColumns(columns);
}

// A negative column removes the sorting; a column that may not be sorted is ignored. The header
// signals only a changed indicator, so the direct sort is what makes a repeated call with the same
// column and order take effect.
void TGridView::SortBy(int column, Qt::SortOrder order)
{
    if (column >= 0 && !IsColumnSortable(column))
        return;
    header()->setSortIndicator(column, order);
    groups_->sort(column, order);
}

void TGridView::SetColumnSortable(int column, bool sortable)
{
    groups_->SetColumnSortable(column, sortable);
    if (!sortable && header()->sortIndicatorSection() == column) {
        // The header's signals are blocked so that clearing the arrow does not start another sort
        // through the view.
        const QSignalBlocker blocker(header());
        header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

// --- filtering

void TGridView::SetColumnFilter(int column, const QList<QVariant>& values)
{
    groups_->SetColumnFilter(column, values);
    footer_->update();
}

void TGridView::SetColumnFilterable(int column, bool filterable)
{
    // Removing first keeps the column from being listed twice. Making it unfilterable also drops
    // its filter, since its header menu would no longer offer a way to remove just that one.
    unfilterable_.removeAll(column);
    if (filterable)
        return;
    unfilterable_ << column;
    SetColumnFilter(column, {});
}

// True only when the dialog was accepted with at least one value ticked. With values A, B, C and
// the filter {B}, only B starts ticked; ticking A as well sets {A, B}, and ticking all three
// clears the filter.
bool TGridView::ShowColumnFilter(int column)
{
    if (column < 0 || column >= groups_->columnCount() || !IsColumnFilterable(column))
        return false;
    const QList<QVariant> values = groups_->ColumnValues(column);
    const QList<QVariant> current = ColumnFilter(column);
    QStringList captions;
    QList<bool> ticked;
    for (const QVariant& value : values) {
        captions << (value.isNull() || !value.isValid() ? QStringLiteral("(Blanks)") : value.toString());
        // An empty filter means that the column is not filtered, so every value starts ticked.
        ticked << (current.isEmpty()
                   || std::any_of(current.begin(), current.end(), [&](const QVariant& v) {
                          return TGridGroupModel::VariantsEqual(v, value);
                      }));
    }
    TOptionsForm form(this);
    form.setWindowTitle(QStringLiteral("Filter: %1").arg(ColumnCaption(column)));
    form.SetItems(captions, ticked);
    if (form.exec() != QDialog::Accepted)
        return false;
    const QList<bool> checked = form.Checked();
    QList<QVariant> chosen;
    for (int i = 0; i < checked.size() && i < values.size(); ++i) {
        if (checked[i])
            chosen << values[i];
    }
    // No value ticked would show no row at all: the filter stays as it was.
    if (chosen.isEmpty())
        return false;
    // Every value ticked is no filter.
    if (chosen.size() == values.size())
        chosen.clear();
    SetColumnFilter(column, chosen);
    return true;
}

// Shows the expand marks when the rows are grouped or some top-level row has children. The loop
// stops at the first such row; a flat list is checked to its end on each reset or layout change.
void TGridView::UpdateDecoration()
{
    bool tree = !groups_->GroupColumns().isEmpty();
    for (int r = 0; !tree && r < groups_->rowCount(); ++r)
        tree = groups_->hasChildren(groups_->index(r, 0));
    setRootIsDecorated(tree);
}

// --- summaries and bars

void TGridView::SetSummary(int column, TSummaryKind kind)
{
    groups_->SetSummary(column, kind);
}

void TGridView::SetFooterVisible(bool on)
{
    footerVisible_ = on;
    updateGeometries();
}

// A column with its own format passes the raw total to it, also when there is none, so the
// function must cope with an invalid value.
QString TGridView::FooterText(int column) const
{
    const auto format = footerFormats_.find(column);
    if (format != footerFormats_.end())
        return format->second(groups_->TotalSummary(column));
    return TGridGroupModel::SummaryText(groups_->TotalSummary(column));
}

// An empty function removes the column's format and brings back the standard text.
void TGridView::SetFooterFormat(int column, std::function<QString(const QVariant& summary)> format)
{
    if (format)
        footerFormats_[column] = std::move(format);
    else
        footerFormats_.erase(column);
    footer_->update();
}

TGridBarDelegate* TGridView::BarDelegate(int column) const
{
    const auto it = bars_.find(column);
    return it == bars_.end() ? nullptr : it->second;
}

// Zero or less removes the bar, another value adds or changes it: 100 creates the delegate, a
// later 250 reuses it with the new maximum, and 0 takes it away.
void TGridView::SetBarColumn(int column, double maximum)
{
    const auto it = bars_.find(column);
    if (maximum <= 0) {
        if (it != bars_.end()) {
            // The view must let go of the delegate before it is deleted, or it would go on
            // painting through a dangling pointer.
            setItemDelegateForColumn(column, nullptr);
            delete it->second;
            bars_.erase(it);
        }
        return;
    }
    if (it != bars_.end()) {
        it->second->SetMaximum(maximum);
    } else {
        auto* delegate = new TGridBarDelegate(maximum, this);
        bars_[column] = delegate;
        setItemDelegateForColumn(column, delegate);
    }
    viewport()->update();
}

// The 0 returned for a column without a bar is also the value that removes one in SetBarColumn.
double TGridView::BarMaximum(int column) const
{
    const auto it = bars_.find(column);
    return it == bars_.end() ? 0 : it->second->Maximum();
}

void TGridView::updateGeometries()
{
    // The base class goes first because it sets the viewport margins for the header; the strip for
    // the footer is then reserved on top of that. Margins are set only when the height differs,
    // since changing them lays the viewport out again.
    QTreeView::updateGeometries();
    const int height = footerVisible_ ? footer_->sizeHint().height() : 0;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    // Read after the margins are set, so that it is the reduced area. QRect::bottom is the last
    // row inside: a viewport at 24 with height 200 ends at 223, and the footer starts at 224.
    const QRect area = viewport()->geometry();
    footer_->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
    footer_->setVisible(footerVisible_);
}

void TGridView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Vertical scrolling leaves the columns, and so the footer, where they are.
    if (dx != 0)
        footer_->update();
}

// --- columns

QList<int> TGridView::VisibleColumns() const
{
    // Logical column numbers in the order shown from left to right: with the third of three
    // columns dragged to the front the result is 2, 0, 1.
    QList<int> columns;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(column))
            columns << column;
    }
    return columns;
}

QString TGridView::ColumnCaption(int column) const
{
    return groups_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TGridView::SetColumnVisible(int column, bool visible)
{
    setColumnHidden(column, !visible);
    footer_->update();
}

bool TGridView::ShowColumnChooser()
{
    TOptionsForm form(this);
    form.setWindowTitle(QStringLiteral("Columns"));
    QStringList captions;
    QList<bool> shown;
    // Links the dialog's lines to the columns, as columns that cannot be chosen are left out. With
    // column 1 of four left out this holds 0, 2, 3, so the second tick belongs to column 2.
    QList<int> listed;
    for (int column = 0; column < groups_->columnCount(); ++column) {
        if (!IsColumnChoosable(column))
            continue;
        listed << column;
        captions << ColumnCaption(column);
        shown << IsColumnVisible(column);
    }
    form.SetItems(captions, shown);
    if (form.exec() != QDialog::Accepted)
        return false;
    const QList<bool> checked = form.Checked();
    for (int i = 0; i < checked.size() && i < listed.size(); ++i)
        SetColumnVisible(listed[i], checked[i]);
    return true;
}

// Decides only whether the chooser lists the column; its present visibility stays as it is.
void TGridView::SetColumnChoosable(int column, bool choosable)
{
    unchoosable_.removeAll(column);
    if (!choosable)
        unchoosable_ << column;
}

// The caller owns the returned menu and has to delete it. A negative column gets only the entries
// that concern the whole grid.
QMenu* TGridView::CreateHeaderMenu(int column)
{
    auto* menu = new QMenu(this);
    QList<int> grouped = GroupColumns();
    if (column >= 0 && !grouped.contains(column)) {
        // The grouping is read again when the entry is triggered, and the column is added as the
        // last group column.
        menu->addAction(QStringLiteral("Group by this column"), this, [this, column] {
            SetGroupColumns(GroupColumns() << column);
        });
    }
    if (column >= 0 && grouped.contains(column)) {
        menu->addAction(QStringLiteral("Remove from grouping"), this, [this, column] {
            QList<int> columns = GroupColumns();
            columns.removeAll(column);
            SetGroupColumns(columns);
        });
    }
    if (!grouped.isEmpty())
        menu->addAction(QStringLiteral("Remove all grouping"), this, [this] { SetGroupColumns({}); });
    if (column >= 0 && IsColumnFilterable(column)) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Filter..."), this, [this, column] { ShowColumnFilter(column); });
        if (!ColumnFilter(column).isEmpty())
            menu->addAction(QStringLiteral("Remove filter"), this, [this, column] { SetColumnFilter(column, {}); });
    }
    if (!groups_->FilteredColumns().isEmpty())
        menu->addAction(QStringLiteral("Remove all filters"), this, [this] { ClearFilters(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Column chooser..."), this, [this] { ShowColumnChooser(); });
    return menu;
}

// --- layouts

namespace {

// These names are part of the saved layouts: RestoreLayout gives up when "Columns" is missing, so
// a renamed value would lose what users have stored.
const QString kColumns = QStringLiteral("Columns");
const QString kGroupBy = QStringLiteral("GroupBy");
const QString kSortColumn = QStringLiteral("SortColumn");
const QString kSortOrder = QStringLiteral("SortOrder");

// A caption as a layout names it: on one line, without the tab that
// separates the fields.
QString LayoutName(const QString& caption)
{
    // Saving and restoring both go through here, so the names compare equal. A caption broken by a
    // carriage return and a line feed gets one space: the line feed becomes it and the carriage
    // return is removed.
    QString name = caption;
    name.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name.remove(QLatin1Char('\r'));
}

} // namespace

// Columns are written in the order shown, which is what RestoreLayout replays. An error while
// writing is not caught here and reaches the caller.
void TGridView::SaveLayout(platform::RegistryKey key) const
{
    QStringList columns;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        const bool hidden = header()->isSectionHidden(column);
        // A hidden section reports size 0; keep the width it will come back with.
        const int width = hidden ? columnWidth(column) : header()->sectionSize(column);
        // A visible column "Price" 80 wide is stored as the fields Price, 80 and 1; a hidden one
        // ends in 0.
        columns << QStringLiteral("%1\t%2\t%3").arg(LayoutName(ColumnCaption(column))).arg(width).arg(hidden ? 0 : 1);
    }
    QStringList grouping;
    for (int column : GroupColumns())
        grouping << LayoutName(ColumnCaption(column));
    key.writeMultiString(kColumns, columns);
    key.writeMultiString(kGroupBy, grouping);
    const int sorted = groups_->SortColumn();
    // An empty name stands for no sorting.
    key.writeString(kSortColumn, sorted >= 0 ? LayoutName(ColumnCaption(sorted)) : QString());
    key.writeInteger(kSortOrder, groups_->SortOrder() == Qt::DescendingOrder ? 1 : 0);
}

bool TGridView::RestoreLayout(const platform::RegistryKey& key)
{
    QStringList columns;
    QStringList grouping;
    QString sortColumn;
    int sortOrder = 0;
    // Everything is read before the grid is touched, so a missing layout or a failed read returns
    // false and leaves the grid as it was.
    try {
        if (!key.valueExists(kColumns))
            return false;
        columns = key.readMultiString(kColumns);
        grouping = key.readMultiString(kGroupBy, {});
        sortColumn = key.readString(kSortColumn, QString());
        sortOrder = key.readInteger(kSortOrder, 0);
    } catch (const platform::RegistryError&) {
        return false;
    }
    const int count = groups_->columnCount();
    QList<bool> used(count, false);
    // Skips columns already taken, so that with two columns of the same caption the first entry
    // goes to the first and the second to the other. Case is ignored; -1 means that no free column
    // has the name.
    auto find = [&](const QString& name) {
        for (int column = 0; column < count; ++column) {
            if (!used[column] && LayoutName(ColumnCaption(column)).compare(name, Qt::CaseInsensitive) == 0)
                return column;
        }
        return -1;
    };
    int position = 0;
    for (const QString& entry : columns) {
        const QStringList fields = entry.split(QLatin1Char('\t'));
        if (fields.size() != 3)
            continue;
        const int column = find(fields[0]);
        if (column < 0)
            continue;
        used[column] = true;
        // The visual index is looked up each time because earlier moves shift it. The position
        // advances only for columns found: with A, B, C in the grid and C, X, A saved, C goes to
        // 0, X is skipped, A goes to 1, and B, which is not in the layout, ends last.
        header()->moveSection(header()->visualIndex(column), position++);
        bool ok = false;
        const int width = fields[1].toInt(&ok);
        // Text that is not a number and widths outside 1 to 9999 leave the column's width alone.
        if (ok && width > 0 && width < 10000)
            setColumnWidth(column, width);
        setColumnHidden(column, fields[2] == QLatin1String("0"));
    }
    QList<int> groupColumns;
    // Cleared because a column placed above may also be a group column; the same holds for the
    // sort column below.
    std::fill(used.begin(), used.end(), false);
    for (const QString& name : grouping) {
        const int column = find(name);
        if (column >= 0) {
            used[column] = true;
            groupColumns << column;
        }
    }
    SetGroupColumns(groupColumns);
    std::fill(used.begin(), used.end(), false);
    // No name, or one that matches no column, gives -1 and so removes the sorting.
    SortBy(sortColumn.isEmpty() ? -1 : find(sortColumn), sortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    footer_->update();
    return true;
}

void TGridView::ScrollRowToTop(const QModelIndex& row)
{
    // A layout still pending would leave row positions and the scroll range out of date, and the
    // scroll could then stop short of the row. Both are brought up to date first.
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(row, QAbstractItemView::PositionAtTop);
}

// --- incremental search

QModelIndexList TGridView::AllRows() const
{
    // Lists group rows, data rows and the rows of collapsed branches, all as column 0 indexes, in
    // display order. Children go on the stack last to first so that the first comes off next: G1
    // with a and b, followed by G2, gives G1, a, b, G2.
    QModelIndexList rows;
    std::vector<QModelIndex> stack;
    for (int r = groups_->rowCount() - 1; r >= 0; --r)
        stack.push_back(groups_->index(r, 0));
    while (!stack.empty()) {
        const QModelIndex row = stack.back();
        stack.pop_back();
        rows << row;
        for (int r = groups_->rowCount(row) - 1; r >= 0; --r)
            stack.push_back(groups_->index(r, 0, row));
    }
    return rows;
}

// Compares the start of the displayed text and ignores case. Group rows never match, so the search
// passes over them.
bool TGridView::Matches(const QModelIndex& row, int column, const QString& text) const
{
    if (groups_->IsGroupRow(row))
        return false;
    return row.siblingAtColumn(column).data(Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive);
}

void TGridView::FocusRow(const QModelIndex& index)
{
    // The row may lie in collapsed branches, as AllRows lists those too, so its ancestors are
    // opened first.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    // setCurrentIndex leads straight to currentChanged, which would clear the search text if this
    // flag were not set.
    searching_ = true;
    setCurrentIndex(index);
    searching_ = false;
    scrollTo(index);
}

bool TGridView::FindFrom(const QString& text, int start, int step, bool includeStart)
{
    const QModelIndexList rows = AllRows();
    if (rows.isEmpty() || text.isEmpty())
        return false;
    const QModelIndex current = currentIndex();
    // Searches the current cell's column, or the first visible one when there is no current cell,
    // or column 0 if all are hidden.
    const int column = current.isValid() ? current.column() : VisibleColumns().value(0, 0);
    const int count = int(rows.size());
    // From the start row (or the one after it) once round, the start row
    // last when it is not included first.
    const int first = includeStart ? 0 : 1;
    const int last = includeStart ? count - 1 : count;
    for (int i = first; i <= last; ++i) {
        // In C++ the remainder of a negative number is negative, so count is added before the
        // second remainder. Five rows, start 1, step -1 and the start not included visit 0, 4, 3,
        // 2, 1.
        const int at = ((start + step * i) % count + count) % count;
        if (Matches(rows[at], column, text)) {
            FocusRow(rows[at].siblingAtColumn(column));
            return true;
        }
    }
    return false;
}

// The current row is tried first, so the focus stays put while its text still matches the longer
// input. Without a match neither the focus nor the search text changes, which means that a typed
// character leading nowhere is dropped. Empty text ends the search and counts as success.
bool TGridView::IncSearch(const QString& text)
{
    if (text.isEmpty()) {
        ClearSearch();
        return true;
    }
    const QModelIndexList rows = AllRows();
    // AllRows holds column 0 indexes, hence the sibling. Without a current row the lookup gives
    // -1, which is raised to 0 so that the search starts at the top.
    const int start = std::max(0, int(rows.indexOf(currentIndex().siblingAtColumn(0))));
    if (!FindFrom(text, start, 1, true))
        return false;
    searchText_ = text;
    return true;
}

// Leaves the current row until last, so a single match finds itself again and still returns true.
// Returns false when no search is going on.
bool TGridView::IncSearchNext(bool forward)
{
    if (searchText_.isEmpty())
        return false;
    const QModelIndexList rows = AllRows();
    const int start = std::max(0, int(rows.indexOf(currentIndex().siblingAtColumn(0))));
    return FindFrom(searchText_, start, forward ? 1 : -1, false);
}

void TGridView::ClearSearch()
{
    searchText_.clear();
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // Moving by other means ends the search, as does another column.
    if (!searching_)
        ClearSearch();
}

// Replaces Qt's own type-ahead, which forgets its text after a pause, so that both ways in share
// searchText_.
void TGridView::keyboardSearch(const QString& search)
{
    IncSearch(searchText_ + search);
}

void TGridView::keyPressEvent(QKeyEvent* event)
{
    const bool searching = !searchText_.isEmpty();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Taken only during a search; otherwise Escape goes on to the base class, and a dialog can
    // still close on it.
    if (searching && event->key() == Qt::Key_Escape) {
        ClearSearch();
        event->accept();
        return;
    }
    if (searching && event->key() == Qt::Key_Backspace && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // Searching for "ab" after "abc" starts at the current row, which normally still matches,
        // so the focus stays. If nothing matches the shorter text, it is kept all the same so that
        // Backspace always removes a character.
        const QString shorter = searchText_.chopped(1);
        if (shorter.isEmpty())
            ClearSearch();
        else if (!IncSearch(shorter))
            searchText_ = shorter;
        event->accept();
        return;
    }
    if (searching && (mods & Qt::ControlModifier) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        IncSearchNext(event->key() == Qt::Key_Down);
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // On a group row these characters are the tree's own keys for expanding and collapsing; on a
    // data row they are searched for like other text.
    const bool treeKey = groups_->IsGroupRow(currentIndex())
                         && (text == QLatin1String("+") || text == QLatin1String("-") || text == QLatin1String("*"));
    // Shift is allowed and a space counts as printable, so both can be part of the search. Enter
    // and similar keys carry control characters and go on to the base class.
    if (plain && !text.isEmpty() && text.at(0).isPrint() && !treeKey) {
        IncSearch(searchText_ + text);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
