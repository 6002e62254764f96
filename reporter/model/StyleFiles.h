#pragma once
// Chart style files (name.sty) in the user's Styles folder and in the one
// shipped with the programs; a user's file hides a shipped one of the same
// name. Names must be plain file names: one with a folder part, "." or
// ".." counts as missing, so a template from elsewhere reads nothing
// outside the Styles folders.
#include <QString>
#include <QStringList>

bool IsPlainStyleName(const QString& name);
// The file name.sty: the user's or the shipped one that exists, else the
// user's (where a new one is written); empty for a name that is not plain.
QString StyleFileName(const QString& name);
// The existing file of that name, the name used as stored (with its
// extension); empty when missing or not plain.
QString FindStyleFile(const QString& storedName);
// Clears the list, then the style names (without .sty) of both folders,
// once each, sorted ignoring case.
void ListStyleFiles(QStringList& list);
