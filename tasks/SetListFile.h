#pragma once
// Server set lists (".slt"): SET lines "name=value", one a line, in
// Windows-1252, which the Update server sets page loads and saves.
#include <QString>
#include <QStringList>

// The lines of the file. Throws with "Can't read set list file: %s" when
// it cannot be read and "Invalid set list file: %s" for a file above
// 1 MiB or a line holding control characters (a SET line must stay one
// console command).
QStringList ReadSetListFile(const QString& path);
// Written to a temporary file and renamed into place; throws "Can't write
// set list file: %s" on failure, leaving any old file as it was.
void WriteSetListFile(const QString& path, const QStringList& lines);

// Merges name=value lines into the list: a name already present (ignoring
// case) keeps its place and takes the new value, a new one is appended; leading empty rows
// are dropped afterwards.
void MergeSetLines(QStringList& list, const QStringList& lines);
