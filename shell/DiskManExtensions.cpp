/*
 * Keeps command handlers and tab factories in two hashes keyed by the enum's integer value.
 * Registering a key again replaces its entry, and a found pointer leads into the hash, so a later
 * registration can invalidate it.
 */
#include "shell/DiskManExtensions.h"

void TDiskManExtensions::RegisterCommand(DiskCmd cmd, TDiskCmdHandler handler)
{
    if (handler)
        commands_.insert(int(cmd), std::move(handler));
}

const TDiskCmdHandler* TDiskManExtensions::FindCommand(DiskCmd cmd) const
{
    auto it = commands_.constFind(int(cmd));
    return it == commands_.constEnd() ? nullptr : &*it;
}

void TDiskManExtensions::RegisterTab(DiskTab tab, TDiskTabFactory factory)
{
    if (factory)
        tabs_.insert(int(tab), std::move(factory));
}

const TDiskTabFactory* TDiskManExtensions::FindTab(DiskTab tab) const
{
    auto it = tabs_.constFind(int(tab));
    return it == tabs_.constEnd() ? nullptr : &*it;
}
