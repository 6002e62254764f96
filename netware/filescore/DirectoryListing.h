#pragma once
// The file names of one server directory that match a mask: through the
// agent's listing when the directory-contents option allows it, else
// through the client library's entry scan.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

// Adds the names of the files of path ("SYS:SYSTEM") that match mask to
// list: "*.*" lists every name, and "*." only names without a '.'. Hidden
// and system files are listed too. With dosNames the names are the DOS
// ones (always read by the client library: the agent lists the names of
// the volume's own name space), else those of the long name space where
// the volume has it. True when list is not empty afterwards.
// A scan that ends with anything but "no more entries" raises TNWException
// "Error getting file list"; a directory that cannot be reached lists
// nothing.
bool ListDirectory(ConnHandle handle, const QString& mask, const QString& path, bool dosNames, QStringList& list);
// The same through a reference (a handle opened for the call), with the
// long names.
bool ListServerDirectory(ConnRef ref, const QString& mask, const QString& path, QStringList& list);
