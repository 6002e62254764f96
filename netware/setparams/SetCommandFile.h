#pragma once
// A server's whole SET configuration as a command file:
//
//   # Commands stored by Kalmora <date and time>
//   # Server: FS1
//   # ---------------------------------------------------------
//   #
//   # <category>
//   #
//   SET <name> = <value>
//   ...
//
// Windows-1252 text with CR LF line ends, written to a temporary file and
// renamed over fileName. Hidden parameters only with includeHidden. When
// the server cannot be read only the three header lines are written.
// Throws Exception when the file cannot be written.
#include "netware/setparams/SetReads.h"

#include <QByteArray>
#include <QDateTime>

void SaveSetCommands(ConnRef ref, const QString& fileName, bool includeHidden = HiddenSetsShown());

// The file's contents for the categories and the parameters read.
QByteArray SetCommandsText(const QString& serverName, const QDateTime& when, const QStringList& categories,
                           const QList<TSetRead>& parameters);
