#pragma once
// Folders and files as the Software kind copies them: a path is either a
// folder of this workstation or a server path (UNC, "SERVER/VOL:..." or
// "VOL:..." on the task's connection), and every call works on both. This
// is the small part of the file operations the kind needs; NetWare entry
// information beyond the attributes (dates, owners, trustees) is not
// carried across.
#include "netware/Connections.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace taskfiles {

bool IsOnServer(const QString& path);
// The server a path names; "" for a workstation path.
QString PathServer(const QString& path);
// path + separator + name, with the separator of the path's kind.
QString JoinPath(const QString& path, const QString& name);
bool FolderExists(const QString& path);
// Files (folders left out, hidden ones kept) whose names match the masks.
QStringList ListFiles(const QString& folder, const QString& masks);
// Subfolder names; "." and ".." left out.
QStringList ListSubfolders(const QString& folder);
// Creates the folder with its parents; false when one cannot be made.
bool MakeFolders(const QString& path);
bool FileExists(const QString& path);
// Attributes of a server file or folder; 0 for workstation paths and on
// failure.
std::uint32_t Attributes(const QString& path);
// Writes the attributes of a server entry; ignored for workstation paths.
bool SetAttributes(const QString& path, std::uint32_t attributes);
// Copies the content, replacing the target; false on any failure.
bool CopyFile(const QString& source, const QString& target);
// The 8.3 name of a file: the server's DOS name for server files, else
// one made from the name ("Long Name.txt" -> "LONGNA~1.TXT") that none of
// taken holds.
QString ShortName(const QString& path, const QStringList& taken);
// A name that can be created in a folder as it is: no separators, no
// control characters, not "." or "..".
bool IsPlainName(const QString& name);

} // namespace taskfiles
