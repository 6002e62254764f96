#pragma once
// Lines of the server's start-up files: which SET parameters the server's
// AUTOEXEC.NCF and STARTUP.NCF set (a cache per server), and writing,
// replacing and removing a line in such a file.
//
// Files: AUTOEXEC.NCF is "\\<server>\SYS\SYSTEM\AUTOEXEC.NCF"; STARTUP.NCF
// is the server-local "C:\NWSERVER\STARTUP.NCF", reached through the path
// the agent gives (a "DOSFAT_" entry, or a copy the agent makes, which is
// copied back to the DOS partition after a successful edit and deleted).
//
// Matching: a key is a line's text upper-cased without blanks. A SET key
// ("SET <name>") matches a line whose key up to its "=" is exactly that, so
// "SET Auto Restart After Abend" never takes the "... Delay Time" line;
// any other key matches a line whose words begin with the key's words, so
// "SEARCH ADD SYS:PUBLIC\" does not take "SEARCH ADD SYS:PUBLIC\UTIL\". A
// commented-out line ("#SET ...") never matches.
//
// Every edit first keeps the file's contents in a ".BAK" file beside it
// (with the file's attributes), writes the new contents to a temporary
// file beside it, and only then puts that in the file's place; the file
// keeps its attributes. A failure leaves the file as it was.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

inline const QString StartupNcfPath = QStringLiteral("C:\\NWSERVER\\STARTUP.NCF");
// "\\FS1\SYS\SYSTEM\AUTOEXEC.NCF"
QString AutoexecNcfPath(ConnRef ref);

// Whether the file holds a SET line of the parameter (the name without
// "SET"). Only lines whose first word is SET count.
bool IsSetInAutoexec(ConnRef ref, const QString& name);
bool IsSetInStartup(ConnRef ref, const QString& name);
// The next query reads both files again.
void ResetNcfSetCache();

// The normalised names of the file's SET lines (nothing when it cannot be
// read).
QStringList ReadNcfSetNames(ConnRef ref, const QString& filePath, bool serverLocal);

// Puts the line name + " = " + value in place of every line that matches
// the key of name, or appends it. A failed rewrite is reported ("Unable to
// update %s (%s)") with showErrors, else thrown as Exception; a file that
// cannot be read, and a server-local file the agent cannot reach ("Can't
// modify server local file"), always throw.
void WriteSetLineToNcf(ConnRef ref, const QString& filePath, const QString& name, const QString& value,
                       bool showErrors, bool serverLocal);
// Removes every line that matches the key of name; a failed rewrite is
// reported, the other errors thrown as for WriteSetLineToNcf.
void RemoveSetLineFromNcf(ConnRef ref, const QString& filePath, const QString& name, bool serverLocal);
// In a file on a server (UNC path): every line matching key ("" = line
// itself) becomes line, or line is appended. Errors are reported.
void ReplaceFileLine(const QString& filePath, const QString& key, const QString& line);
// Removes every line matching key. A file that cannot be read throws;
// other errors are reported.
void RemoveFileLine(const QString& filePath, const QString& key);

// The file's contents in filePath with extension (".BAK") and the file's
// attributes; true when that file exists afterwards.
bool MakeBackupCopy(const QString& filePath, const QString& extension);
// Removes read-only, hidden and system when set; true when it changed them.
bool ClearFileAttributes(const QString& filePath, std::uint32_t& saved);
void RestoreFileAttributes(const QString& filePath, std::uint32_t saved, bool changed);

// The text of the lines, edited: each matching line replaced by
// replacement (none: left out); replacement appended when none matched.
QByteArray EditLines(const QByteArray& contents, const QString& key, const QString* replacement);
bool LineMatchesKey(const QString& line, const QString& key);

// Where reported errors go (the page shows a message box); by default the
// message log. Main thread.
void SetNcfErrorReporter(std::function<void(const QString&)> reporter);
