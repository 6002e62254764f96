#pragma once
// What the update check decides, apart from its window: the version
// comparison, the reading of an edition's update file, where the files are
// (settings under "Updates", the maker's addresses by default) and when the
// automatic check is due.
#include <QDate>
#include <QString>

namespace updatecheck {

// The edition tag of the console's update file.
inline const QString ConsoleEdition = QStringLiteral("kl7cse");
// The suite's version, which the update files are compared against.
inline const QString SuiteVersion = QStringLiteral("7.0");
inline const QString DefaultUpdateFolder = QStringLiteral("https://www.tovik.com/kalmora/updates/");
inline const QString DefaultDownloadPage = QStringLiteral("https://www.tovik.com/kalmora/download.html");

// Available against installed over four dot-separated parts (missing or
// non-numeric parts count 0): above 0 means the available one is newer.
int CompareVersions(const QString& installed, const QString& available);

// An update file: line 1 the edition tag, line 2 the newest version.
struct TUpdateFile {
    bool forEdition = false; // line 1 names the edition (letter case aside)
    QString version;         // empty when there is no second line
};
TUpdateFile ParseUpdateFile(const QString& text, const QString& edition);

// The settings under "<key>\Updates" of the current user: "UpdateFolder"
// and "DownloadPage" (the defaults above when absent), "Last Checked" (a
// whole day number, 0 when never checked).
QString UpdateFolder(const QString& key);
QString DownloadPage(const QString& key);
QString UpdateFileUrl(const QString& key, const QString& edition);
int LastChecked(const QString& key);
void SetLastChecked(const QString& key, int day);

// Whole days since 1899-12-30.
int DayNumber(const QDate& date);
// The automatic check is due when it is on and more than everyDays days
// have passed since the last one.
bool CheckDue(bool enabled, int everyDays, int lastChecked, int today);

} // namespace updatecheck
