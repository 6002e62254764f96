#pragma once
// Server paths in their forms: joined and split, in UNC form, through
// mapped workstation drives; the ANSI/OEM code-page conversion; copying a
// file over another (workstation or server files).
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QString>

// Dir + Name with one '\' between them (none after "/", ":" or "\").
QString JoinServerPath(const QString& dir, const QString& name);
// The folder that holds the entry ("SYS:" for "SYS:PUBLIC", "SYS:A" for
// "SYS:A\B"); "" for a volume root and for a path without ':' or '\'.
QString ExtractParentPath(const QString& path);

// "\\SERVER\VOL\DIR" of "VOL:DIR" on the reference's server; a path
// without ':' is returned as it is.
QString BuildUNCPath(nwclient::ConnRef ref, const QString& path);
// The same on a handle; UNC paths and paths with a drive letter are
// returned unchanged, a leading "SERVER/" is dropped; "" when the server's
// name cannot be read.
QString GetUNCPath(nwclient::ConnHandle handle, const QString& path);
QString GetUNCPathByRef(nwclient::ConnRef ref, const QString& path);
// Also reads "SERVER/VOL:DIR" on the user's connection to that server;
// the path itself when it cannot be read.
QString GetUNCPathEx(nwclient::ConnHandle handle, const QString& path);

// "F:\DIR\NAME" of "VOL:DIR\NAME" with drive 'F'.
QString ReplaceVolumeByDrive(nwclient::ConnRef ref, const QString& path, char drive);
// The first drive from D: to Z: mapped to the root of the path's volume on
// the reference's server; 0 when none.
char FindMappedDrive(nwclient::ConnRef ref, const QString& path);
// The last unused drive from Z: down to D:; 0 when none.
char FindFreeDrive();
bool MapDrive(nwclient::ConnRef ref, char drive, const QString& path);
// True when the drive is a network drive mapped to the root of volume.
bool IsDriveOnVolume(char drive, const QString& volume);
// The path through a drive mapped to its volume (mapping a free drive
// when there is none); its UNC form when no drive can be had.
QString GetMappedPath(nwclient::ConnRef ref, const QString& path);

// The Windows code-page conversions; the result is as long as the text.
QByteArray OemToAnsi(const QByteArray& text);
QByteArray AnsiToOem(const QByteArray& text);

// Copies source over dest (workstation files, or server files in any of
// the forms of netware/client/ServerFiles.h). A read-only or system
// dest is writable for the copy and gets its attributes back. Raises
// Exception when a file cannot be read or written.
void CopyFileOver(const QString& source, const QString& dest);
