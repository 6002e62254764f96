#pragma once
// Reading the text of a configuration file named by an entry of the
// server's file lists ("label=path"), wherever it lives: on a volume, on
// the server's DOS partition or in its startup folders (both through the
// agent).
#include "netware/Connections.h"

#include <QString>

// The file's text (its byte-order mark honoured, ANSI without one); false
// when no file could be named or read, text then empty. A copy the agent
// made for the read is deleted afterwards.
bool ReadKnownServerFile(ConnRef server, const QString& entry, QString& text);
