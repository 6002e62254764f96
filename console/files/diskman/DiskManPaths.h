#pragma once
// The path rules of the disk manager page: typed paths resolved against
// the current directory, "Up", names given in place, the choice between the
// page's own menu and the desktop's, and what a drop on the tree does.
#include <QString>

namespace diskman {

// "SYS:" of "SYS:PUBLIC\NW"; "" when the path names no volume.
QString VolumeOf(const QString& path);
// "SYS:" + "A" is "SYS:A", "SYS:X" + "A" is "SYS:X\A".
QString JoinPath(const QString& directory, const QString& name);
// The last component: "NW" of "SYS:PUBLIC\NW", "SYS:" of "SYS:".
QString LastComponent(const QString& path);

// A typed path as a server path: UNC paths and paths with a volume stay;
// "\X" is X on the current volume; a path without ".." goes below the
// current directory; otherwise the components apply one by one ("..": one
// level up, never above the volume root), and an empty component ends
// the walk.
QString ResolvePath(const QString& typed, const QString& currentDir);
// "Up" leads somewhere: a directory that is not a volume root.
bool CanGoUp(const QString& currentDir);

// The name an in-place rename ends with: the old name when nothing was
// typed, upper case on volumes without long names.
QString FinalName(const QString& typed, const QString& oldName, bool longNames);

// The desktop's menu shows when exactly one of the two holds: the option
// names it as the default, or Ctrl is held (or "Explorer..." asked for it).
bool UseDesktopMenu(bool desktopIsDefault, bool ctrlOrExplorerItem);

enum class DropAction { None, Copy, Move };
// A drop of source on target: nothing without a target or onto itself
// (case ignored); Ctrl copies, else moves.
DropAction ChooseDrop(const QString& source, const QString& target, bool ctrlHeld);

} // namespace diskman
