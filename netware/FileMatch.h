#pragma once
// File masks and server paths: splitting a mask text into masks, matching
// file names and NetWare paths against them, splitting a path into volume,
// folder and name, and building a target name from a wildcard pattern.
// Pure functions; letter case is ignored in matching (ASCII upper case).
#include <QString>
#include <QStringList>

// The masks of a text separated by ',' or ';' (runs of them count as one),
// each trimmed; blank items are skipped. An empty text gives "*.*", or no
// mask when keepEmpty is set.
QStringList SplitFileMasks(const QString& maskText, bool keepEmpty);
bool MatchesFileMasks(const QString& fileName, const QString& maskText);
bool MatchesServerPathMasks(const QString& path, const QString& maskText);

struct TServerPathParts {
    QString VolumePart; // "SRV\VOL:" (may carry a server prefix), "" when none
    QString FolderPart; // "DIR\" (ends with '\'), "" when none
    QString NamePart; // "FILE.TXT"
};
// SRV\VOL:DIR\FILE.TXT gives SRV\VOL: / DIR\ / FILE.TXT; VOL:FILE.TXT
// gives VOL: / / FILE.TXT; DIR\FILE.TXT gives / DIR\ / FILE.TXT.
TServerPathParts SplitServerPath(const QString& path);
void SplitServerPath(const QString& path, QString& volumePart, QString& folderPart, QString& namePart);

// True when path is empty or some mask's three parts all match the path's
// (a part left empty in the mask matches anything).
bool MatchesPathList(const QStringList& masks, const QString& path);
// True when fileName is empty or its name part matches some mask's name
// part.
bool MatchesMaskList(const QStringList& masks, const QString& fileName);
// '*' matches any run of characters (with backtracking: "AAB" matches
// "*AB*"); every other character, '?' included, matches itself. An empty
// mask, "*" and "*.*" match everything.
bool MatchWildcard(const QString& name, const QString& mask);
// The name a wildcard pattern makes of name: REPORT.TXT with *.BAK gives
// REPORT.BAK, with NEW* gives NEWORT.TXT, with R? gives RE.
QString ApplyWildcardName(const QString& name, const QString& pattern);
