/*
 * Answers questions about directory trees by walking the connection references with one shared
 * helper, whose visitor returns false to stop early.
 */
#include "tasks/TreeNames.h"

#include <functional>

namespace {

// Calls visit for every connection reference until it returns false.
void ForEachConnRef(const std::function<bool(ConnRef)>& visit)
{
    std::uint32_t iterator = 0;
    ConnRef ref = 0;
    // Any nonzero result ends the walk, whether an error or the end of the list.
    while (nwclient::ScanConnRefs(iterator, ref) == 0)
        if (!visit(ref))
            return;
}

} // namespace

QStringList ListTreeNames()
{
    QStringList trees;
    ForEachConnRef([&](ConnRef ref) {
        const QString tree = GetConnTreeName(ref);
        if (!tree.isEmpty() && !trees.contains(tree))
            trees << tree;
        return true;
    });
    return trees;
}

qint64 FindConnRefByTree(const QString& tree)
{
    qint64 found = -1;
    ForEachConnRef([&](ConnRef ref) {
        // An empty name is refused, or it would match a connection without a tree.
        if (!tree.isEmpty() && GetConnTreeName(ref) == tree) {
            found = qint64(ref);
            return false;
        }
        return true;
    });
    return found;
}

QString GetConnRefTree(ConnRef ref)
{
    QString tree;
    ForEachConnRef([&](ConnRef candidate) {
        // The tree is read only once the walk has met the reference, so an unlisted one gives an
        // empty string.
        if (candidate != ref)
            return true;
        tree = GetConnTreeName(ref);
        return false;
    });
    return tree;
}
