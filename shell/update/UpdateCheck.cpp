/*
 * Holds the rules of the update check as free functions without state of their own. Addresses and
 * the last check's day are read from the registry at each call, with fallbacks when nothing usable
 * is stored; the comparisons work on their arguments alone.
 */
#include "shell/update/UpdateCheck.h"

#include "platform/Registry.h"

#include <QStringList>

namespace updatecheck {

namespace {

int Part(const QStringList& parts, int index)
{
    if (index >= parts.size())
        return 0;
    // Text that is no number, or one too large for an int, counts as 0.
    bool ok = false;
    const int value = parts[index].trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString Setting(const QString& key, const QString& name, const QString& fallback)
{
    const auto updates = platform::RegistryKey::open(platform::RegRoot::CurrentUser, key + QStringLiteral("\\Updates"));
    const QString value = updates ? updates->readString(name, QString()).trimmed() : QString();
    // A value of blanks alone also gives the fallback.
    return value.isEmpty() ? fallback : value;
}

} // namespace

int CompareVersions(const QString& installed, const QString& available)
{
    const QStringList have = installed.split(QLatin1Char('.'));
    const QStringList offered = available.split(QLatin1Char('.'));
    int difference = 0;
    for (int part = 0; part < 4; ++part) {
        // The first differing part decides: 7.0.0.1590 against 7.0.1 gives 1 at the third part,
        // and 1590 is not looked at. Against 7.0 the fourth part gives -1590. Parts after the
        // fourth are ignored.
        difference = Part(offered, part) - Part(have, part);
        if (difference != 0)
            break;
    }
    return difference;
}

TUpdateFile ParseUpdateFile(const QString& text, const QString& edition)
{
    TUpdateFile file;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return file;
    // Trimming also removes the carriage return of Windows line ends.
    file.forEdition = QString::localeAwareCompare(lines[0].trimmed().toLower(), edition.toLower()) == 0;
    if (file.forEdition && lines.size() > 1)
        file.version = lines[1].trimmed();
    return file;
}

QString UpdateFolder(const QString& key)
{
    return Setting(key, QStringLiteral("UpdateFolder"), DefaultUpdateFolder);
}

QString DownloadPage(const QString& key)
{
    return Setting(key, QStringLiteral("DownloadPage"), DefaultDownloadPage);
}

QString UpdateFileUrl(const QString& key, const QString& edition)
{
    QString folder = UpdateFolder(key);
    // The stored folder may end with a slash or not.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + edition + QStringLiteral(".txt");
}

int LastChecked(const QString& key)
{
    const auto updates = platform::RegistryKey::open(platform::RegRoot::CurrentUser, key + QStringLiteral("\\Updates"));
    return updates ? updates->readInteger(QStringLiteral("Last Checked"), 0) : 0;
}

void SetLastChecked(const QString& key, int day)
{
    auto updates = platform::RegistryKey::create(platform::RegRoot::CurrentUser, key + QStringLiteral("\\Updates"));
    updates.writeInteger(QStringLiteral("Last Checked"), day);
}

int DayNumber(const QDate& date)
{
    return int(QDate(1899, 12, 30).daysTo(date));
}

bool CheckDue(bool enabled, int everyDays, int lastChecked, int today)
{
    // A last check of 0 lies so far back that the check is due at any usual interval; a last day
    // in the future is not due.
    return enabled && today - lastChecked > everyDays;
}

} // namespace updatecheck
