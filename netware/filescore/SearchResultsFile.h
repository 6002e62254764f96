#pragma once
// Results files (".sre"): one line per listed entry, in list order, the
// entry's full path in UNC form or, without it, through a workstation
// drive mapped to the entry's volume (UNC form again when no drive is
// mapped there). Windows-1252 text with CR LF line ends, as the search
// thread reads it back.
#include "netware/Connections.h"
#include "netware/filescore/SearchResults.h"

#include <QString>
#include <QStringList>

QStringList SearchResultLines(ConnRef ref, const searchresults::TFileCache& cache, bool unc);
// Written to a temporary file and renamed; false with a message.
bool WriteSearchResults(const QString& fileName, const QStringList& lines, QString* error = nullptr);
