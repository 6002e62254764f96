/*
 * Reads a tree view's model into rows for the tree export, depth first from the view's root index.
 * Each row holds one empty text per level and then the node's text, the form from which the base
 * class's FillData rebuilds the tree.
 */
#include "ui/ExportTreeNT.h"

#include <QAbstractItemModel>

#include <vector>

TExportTreeNT::TExportTreeNT(QObject* owner) : TCustomExportTree(owner) {}

bool TExportTreeNT::MayExportChildren(const QModelIndex& node)
{
    QAbstractItemModel* model = TreeNT->model();
    // Fetching comes first, so that OnExpanding and the caller's later rowCount see the loaded
    // rows.
    if (model->canFetchMore(node))
        model->fetchMore(node);
    return !OnExpanding || OnExpanding(node);
}

void TExportTreeNT::GetRows(TExportRows& rows)
{
    if (!TreeNT || !TreeNT->model())
        return;
    QAbstractItemModel* model = TreeNT->model();
    // Depth first with an explicit stack, children in order.
    struct Pending {
        QModelIndex node;
        int level;
    };
    std::vector<Pending> stack;
    const QModelIndex root = TreeNT->rootIndex();
    // Pushed from last to first, so that the first row is popped first.
    for (int r = model->rowCount(root) - 1; r >= 0; --r)
        stack.push_back({model->index(r, 0, root), 0});
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        QStringList row;
        for (int i = 0; i < item.level; ++i)
            row << QString();
        row << item.node.data(Qt::DisplayRole).toString();
        rows.push_back(row);
        if (!model->hasChildren(item.node))
            continue;
        // Children of a collapsed node are not visible.
        if (VisibleOnly && !TreeNT->isExpanded(item.node))
            continue;
        // Comes after the collapsed test, so that branches left out by VisibleOnly are not fetched
        // from a lazy model.
        if (ExpandBeforeExport && !MayExportChildren(item.node))
            continue;
        for (int r = model->rowCount(item.node) - 1; r >= 0; --r)
            stack.push_back({model->index(r, 0, item.node), item.level + 1});
    }
}
