#pragma once
// The column layouts of the four snapshot grids (modules, SET parameters,
// configuration files, search paths), one registry key each: the prefix
// followed by "modules", "parameters", "cfgfiles" and "searchpaths".
#include <QString>

#include <array>

class TGridView;

using TSnapshotGrids = std::array<TGridView*, 4>;

// A grid without a stored layout keeps its own; registry failures are
// ignored.
void RestoreSnapshotGridLayouts(const TSnapshotGrids& grids, const QString& keyPrefix);
void SaveSnapshotGridLayouts(const TSnapshotGrids& grids, const QString& keyPrefix);
