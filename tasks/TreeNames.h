#pragma once
// The directory trees of the workstation's connections.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

// Each tree once, in the order of the connections.
QStringList ListTreeNames();
// The first connection of the tree (compared with case); -1 when none.
qint64 FindConnRefByTree(const QString& tree);
// The connection's tree; empty when it has none or is not found.
QString GetConnRefTree(ConnRef ref);
