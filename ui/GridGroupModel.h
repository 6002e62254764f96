#pragma once
// The grouping proxy under the grid view: it shows a source model's rows
// grouped by one or more of its columns, sorted by one column, with
// summaries (sums, counts, averages, minima, maxima) per group and in
// total.
//
// Filters: a column's filter is a list of values; only data rows whose
// value in that column is one of them are shown (group rows and summaries
// count the rows shown). A column that is not sortable ignores sort
// requests.
//
// Rows of the proxy:
// - group rows, one per distinct value of a group column (nested in the
//   order of GroupColumns); column 0 shows "Caption: value", summary
//   columns the group's summary; ordered by value, descending only when the
//   view is sorted descending by that column;
// - data rows, the source's top-level rows, inside their innermost group
//   (or at the top without grouping), in source order or sorted;
// - detail rows, the source's child rows below a data row (master and
//   detail, any depth), in source order and never grouped.
// Every row has the source's top-level columns; values, flags and edits
// pass through to the source. Grouping, sorting and summaries read the
// source's EditRole (DisplayRole when that is empty).
//
// Changes of the source's rows, and value changes in a group or sort
// column, re-arrange the proxy with layoutChanged, keeping persistent
// indexes (so the view keeps expanded groups, selection and the current
// row); other value changes pass through as dataChanged. A source reset or
// a change of its columns resets the proxy.
#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

enum class TSummaryKind { None, Sum, Count, Average, Min, Max };

class TGridGroupModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    enum Roles {
        RowKindRole = Qt::UserRole + 0x4700,  // a RowKind as int
        GroupValueRole,                       // group rows: the raw group value
        GroupColumnRole,                      // group rows: the source column grouped by
        GroupTextRole,                        // group rows: the group value as the source shows it
        SummaryRole,                          // group rows: the raw summary of the column
    };
    enum class RowKind { Group = 1, Data = 2, Detail = 3 };

    explicit TGridGroupModel(QObject* parent = nullptr);
    ~TGridGroupModel() override;

    // Not owned; null leaves the proxy empty.
    void setSourceModel(QAbstractItemModel* model) override;
    void SetSourceModel(QAbstractItemModel* model) { setSourceModel(model); }
    QAbstractItemModel* SourceModel() const { return source_; }

    // Source columns to group by, outermost first; unknown ones are
    // ignored.
    void SetGroupColumns(const QList<int>& columns);
    QList<int> GroupColumns() const { return groupColumns_; }

    void SetSummary(int column, TSummaryKind kind);
    TSummaryKind Summary(int column) const;
    // Over all data rows (details not counted); invalid without a summary
    // or without values.
    QVariant TotalSummary(int column) const;
    QVariant GroupSummary(const QModelIndex& groupRow, int column) const;
    // Whole numbers without decimals, others with two.
    static QString SummaryText(const QVariant& value);

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // A column of -1 restores the source order; a column that is not
    // sortable leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void SetColumnSortable(int column, bool sortable);
    bool IsColumnSortable(int column) const { return !unsortable_.contains(column); }

    // Shows only the rows whose value in the column is one of values; an
    // empty list removes the column's filter.
    void SetColumnFilter(int column, const QList<QVariant>& values);
    QList<QVariant> ColumnFilter(int column) const;
    QList<int> FilteredColumns() const;
    void ClearFilters();
    // The distinct values of the column over every source row, in sort
    // order (what a filter can choose from).
    QList<QVariant> ColumnValues(int column) const;

    RowKind Kind(const QModelIndex& index) const;
    bool IsGroupRow(const QModelIndex& index) const { return index.isValid() && Kind(index) == RowKind::Group; }
    // 0 for group and data rows, 1 for their details, and so on.
    int DetailLevel(const QModelIndex& index) const;
    // Invalid for group rows. Selections map through these (group rows
    // drop out), and the proxy stacks with other proxies either way.
    QModelIndex mapToSource(const QModelIndex& index) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    QModelIndex buddy(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Every role data gives, group rows too.
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A column that sorts by its own comparison (negative, 0, positive);
    // an empty one restores CompareValues.
    using Comparator = std::function<int(const QVariant& a, const QVariant& b)>;
    void SetColumnComparator(int column, Comparator compare);

    // Orders values as the proxy sorts them: nulls first, numbers by value,
    // texts ignoring case, other values of one type by Qt's comparison.
    static int CompareValues(const QVariant& a, const QVariant& b);
    // The same type and the same value.
    static bool VariantsEqual(const QVariant& a, const QVariant& b);

Q_SIGNALS:
    // Group or total summaries may have changed.
    void summariesChanged();

private:
    struct Accumulator {
        int rows = 0;
        int numbers = 0;
        bool integral = true;
        double sum = 0;
        double min = 0;
        double max = 0;
    };
    struct Node {
        RowKind kind = RowKind::Group;
        Node* parent = nullptr;
        int row = 0;
        int sourceRow = -1;
        int groupColumn = -1;
        QVariant groupValue;
        QString groupText;
        std::vector<std::unique_ptr<Node>> children;
        std::map<int, Accumulator> sums;
    };
    struct SavedIndex {
        QModelIndex index;
        QPersistentModelIndex source;
        std::vector<QVariant> groupPath;
        int column = 0;
    };

    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node, int column) const;
    QModelIndex SourceIndex(const Node* node, int column) const;
    QVariant SourceValue(int sourceRow, int column) const;
    QVariant SummaryValue(const Node* group, int column) const;
    bool PassesFilters(int sourceRow) const;

    void Rebuild();
    void BuildDetails(Node* node);
    void ComputeSummaries();
    void BeginRelayout();
    void EndRelayout();
    void ResetBegin();
    void ResetEnd();
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    QModelIndex FindGroup(const std::vector<QVariant>& path, int column) const;

    QPointer<QAbstractItemModel> source_;
    std::vector<QMetaObject::Connection> connections_;
    QList<int> groupColumns_;
    std::map<int, Comparator> comparators_;
    std::map<int, TSummaryKind> summaryKinds_;
    struct Filter {
        QList<QVariant> values;
        QSet<QString> keys;
    };
    std::map<int, Filter> filters_;
    QList<int> unsortable_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::unique_ptr<Node> root_;
    std::vector<Node*> topNodes_;  // by source row
    int relayoutDepth_ = 0;
    std::vector<SavedIndex> saved_;
    bool resetting_ = false;
};
