#pragma once
// Text files of the suite's own formats: lines in the ANSI code page, each
// followed by CR LF, written to a temporary file and renamed into place.
#include <QString>
#include <QStringList>

// Empty on success; else the file's error text.
QString WriteAnsiLinesFile(const QString& fileName, const QStringList& lines);
