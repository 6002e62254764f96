#pragma once
// The names a server accepts for itself, its volumes and its directory
// tree, checked before a name is used anywhere (and before any folder is
// made from one), and the folder lookup that keeps made folders inside
// their parent.
#include <QString>

namespace nwsim {

constexpr int MaxServerName = 47;
constexpr int MaxVolumeName = 15;
constexpr int MaxTreeName = 32;

// Each gives what is wrong with the name ("" when it is a plain name):
// servers 1-47 letters, digits, '-' or '_'; volumes 2-15 of those or '$';
// trees 1-32 as servers. Letters are compared ignoring case (the
// simulator keeps server and volume names upper case).
QString serverNameError(const QString& name);
QString volumeNameError(const QString& name);
QString treeNameError(const QString& name);

// The folder named name directly below parent: an existing real folder
// whose name matches ignoring case (never a link), else a new one.
// Throws StorageError when the name is no single plain entry name or an
// entry of that name is something else.
QString childFolder(const QString& parent, const QString& name);

} // namespace nwsim
