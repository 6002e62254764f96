#pragma once
// The file names of one server directory that match a mask, through the
// client library's entry scan.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

// Adds the names of the files of path ("SYS:SYSTEM") that match mask to
// list: "*.*" is scanned as "*", and "*." lists only names without a '.'.
// With dosNames the names are the DOS ones, else those of the long name
// space where the volume has it. True when list is not empty afterwards.
// A scan that ends with anything but "no more entries" raises TNWException
// "Error getting file list"; a directory that cannot be reached lists
// nothing.
bool ListDirectory(ConnHandle handle, const QString& mask, const QString& path, bool dosNames, QStringList& list);
// The same through a reference (a handle opened for the call), with the
// long names.
bool ListServerDirectory(ConnRef ref, const QString& mask, const QString& path, QStringList& list);
