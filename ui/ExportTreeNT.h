#pragma once
// The tree export of a tree view: one row per node, its text the node's
// column 0.
#include "ui/ExportTree.h"

#include <QModelIndex>
#include <QPointer>
#include <QTreeView>

#include <functional>

class TExportTreeNT : public TCustomExportTree {
    Q_OBJECT
public:
    explicit TExportTreeNT(QObject* owner = nullptr);

    // Cleared when the tree is destroyed.
    QPointer<QTreeView> TreeNT;
    // Skip nodes under a collapsed node.
    bool VisibleOnly = true;
    // Before a node's children are read, the model may fetch them (lazy
    // trees) and OnExpanding may refuse them; the node is not expanded on
    // screen.
    bool ExpandBeforeExport = true;
    // False refuses the children of the node.
    std::function<bool(const QModelIndex& node)> OnExpanding;

protected:
    void GetRows(TExportRows& rows) override;

private:
    bool MayExportChildren(const QModelIndex& node);
};
