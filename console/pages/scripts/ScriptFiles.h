#pragma once
// The keyboard script files of a server: "\\<server>\SYS\SYSTEM\<name>.ACE"
// read into steps and written back, new scripts, encoded ones, deleting.
#include "netware/scriptformat/AceScript.h"
#include "netware/Connections.h"

#include <QByteArray>
#include <QString>

// Raises TNWException when the file cannot be read.
TSCList LoadScriptFile(ConnRef ref, const QString& fileName);
// Replaces the file through a temporary name (ServerFileReplace.h), so a
// failed write leaves the old script; raises TNWException.
void SaveScriptFile(ConnRef ref, const QString& fileName, const TSCList& steps);

// "\\FS1\SYS\SYSTEM\" + fileName for the connection's server.
QString ScriptFilePath(ConnRef ref, const QString& fileName);

// What a new script holds: one screen step to the server console, the
// line ended by a CR alone.
inline const QByteArray NewScriptContents = QByteArrayLiteral("\\@System Console\r");

// Creates "NEW.ACE", or "NEW(1).ACE", "NEW(2).ACE" ... whichever is the
// first that does not exist, with the new-script contents; returns the
// name ("" when none could be created).
QString NewScriptFile(ConnRef ref);
// The first byte is 0. A missing or empty file, or any error: false.
bool IsScriptEncoded(ConnRef ref, const QString& fileName);
// Clears read-only, transactional and delete-inhibit, then deletes the
// file in the long name space (hidden and system files too), and in the
// DOS name space when the server answers 0x89BF (the name goes to the
// server in its code page). Raises TNWException "Unable to delete script
// %s".
void DeleteScriptFile(ConnRef ref, const QString& fileName);
