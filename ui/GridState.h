#pragma once
// Keeping a grid's state across a reload of its data: which rows were
// expanded, which row had the focus and which row was at the top, all
// remembered by key and put back afterwards, so that rows are found again
// when their positions changed; rows whose key is gone stay collapsed.
//
// Keys: a group row is known by its group value; a data row by its value
// in keyFields[0], a detail row by keyFields[level] for its detail level
// (1, 2, ...). Values match when they have the same type and value. A
// level without a key column is not remembered.
#include "foundation/Exception.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class TGridView;

// A second BeginGridRefresh for a grid that has one pending.
class EGridRefreshError : public Exception {
public:
    using Exception::Exception;
};

struct TGridItem {
    QVariant Value;
    bool IsGroup = false;
    std::vector<TGridItem> Items;
};

class TGridState {
public:
    TGridState(TGridView* grid, QList<int> keyFields, bool restoreFocus);

    void SaveState();
    // Collapses nothing itself: expands the remembered rows, focuses the
    // remembered row and scrolls the remembered top row to the top.
    void RestoreState();

    // What was saved (tests and diagnostics).
    const TGridItem& Expanded() const { return expanded_; }
    const std::vector<TGridItem>& FocusPath() const { return focusPath_; }
    const std::vector<TGridItem>& TopRowPath() const { return topPath_; }

private:
    TGridItem KeyOf(const QModelIndex& row) const;
    std::vector<TGridItem> PathOf(QModelIndex row) const;
    QModelIndex FindChild(const QModelIndex& parent, const TGridItem& key) const;
    // The deepest row found along the path, and whether all of it was.
    QModelIndex FindPath(const std::vector<TGridItem>& path, bool& complete) const;
    void SaveExpanded(const QModelIndex& parent, TGridItem& item) const;
    void RestoreExpanded(const QModelIndex& parent, const TGridItem& item);

    QPointer<TGridView> grid_;
    QList<int> keyFields_;
    bool restoreFocus_;
    TGridItem expanded_;
    std::vector<TGridItem> focusPath_;
    int focusColumn_ = 0;
    std::vector<TGridItem> topPath_;
};

// Remembers the grid's state and stops its painting until EndGridRefresh.
// Throws EGridRefreshError when the grid has a pending refresh.
void BeginGridRefresh(TGridView* grid, const QList<int>& keyFields, bool restoreFocus);
// Collapses every row, puts the remembered state back and paints again;
// nothing when no refresh is pending.
void EndGridRefresh(TGridView* grid);
// Begin, refresh (refreshProc, or when none and the source is an object
// dataset its RefreshData), End, also when the refresh throws.
void RefreshGridKeepState(TGridView* grid, const QList<int>& keyFields,
                          const std::function<void(TGridView* grid)>& refreshProc = {});
