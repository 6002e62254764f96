#pragma once
// The built-in help texts of the SET parameters and of the server's
// statistics counters, kept for the whole process and read once.
//
// Text format: lines that end with a zero byte (or a line end); an empty
// line is skipped; a line beginning with a blank is a help line of the
// current entry (kept trimmed); any other line closes the current entry
// and, unless it begins with "." (a category heading), starts a new entry
// named by it. An entry is kept only when a later such line closes it
// (the texts end with "END"); a name met a second time keeps its first
// entry.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Upper case, trimmed, without blanks: "MAXIMUMPACKETRECEIVEBUFFERS".
QString NormalizeSetName(const QString& name);

// Entries by normalised name. duplicates gets the names met again.
QHash<QString, QStringList> ParseHelpText(const QByteArray& text, QStringList* duplicates = nullptr);

// Reads both texts once (later calls do nothing; a missing text leaves its
// list empty); FreeSetDescriptions forgets them. Thread-safe.
void LoadSetDescriptions();
void FreeSetDescriptions();

// The help lines of a SET parameter or a statistics counter; empty when
// the text has none. Load on first use.
QStringList GetSetDescription(const QString& name);
QStringList GetStatDescription(const QString& name);

// The statistics help comes with the statistics pages; until then (and in
// tests) it is installed here. Replaces what was loaded.
void SetStatHelpText(const QByteArray& text);
