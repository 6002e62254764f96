/*
 * Restores and saves the layouts of four grids under per-user registry keys, both functions
 * walking the same key names so that a saved layout is found again.
 */
#include "tasks/forms/SnapshotGridLayouts.h"

#include "platform/Registry.h"
#include "ui/GridView.h"

#include <exception>

namespace {

// Matched to the grids by position, so the callers' array must keep this order.
const char* const GridKeys[4] = {"modules", "parameters", "cfgfiles", "searchpaths"};

} // namespace

void RestoreSnapshotGridLayouts(const TSnapshotGrids& grids, const QString& keyPrefix)
{
    for (int i = 0; i < 4; ++i) {
        // Caught inside the loop, so one bad layout does not stop the remaining grids.
        try {
            // The name is joined as it stands: the prefix must bring its own final backslash for
            // the grids to get subkeys.
            if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                       keyPrefix + QLatin1String(GridKeys[i])))
                grids[i]->RestoreLayout(*key);
        } catch (const std::exception&) {
            // An unreadable layout leaves the grid as built.
        }
    }
}

void SaveSnapshotGridLayouts(const TSnapshotGrids& grids, const QString& keyPrefix)
{
    for (int i = 0; i < 4; ++i) {
        try {
            grids[i]->SaveLayout(
                platform::RegistryKey::create(platform::RegRoot::CurrentUser, keyPrefix + QLatin1String(GridKeys[i])));
        } catch (const std::exception&) {
            // A registry that cannot be written keeps the last layouts.
        }
    }
}
