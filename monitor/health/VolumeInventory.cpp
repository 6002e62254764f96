/*
 * Turns the inventory settings file and a volume's last start into a yes or no on whether a new
 * inventory is due. LoadVolumeInventorySettings parses the file, ChooseInventorySchedule narrows
 * it to one schedule, and InventoryDue weighs that against the last start. No schedule is held
 * here: the caller keeps it and passes it back in. The file name and the clock are shared under
 * settingsLock, while reads and writes of the stored starts take storageAccess.
 * SetNWXMLConfigStorage has to be called before a start can be loaded or kept.
 */
#include "monitor/health/VolumeInventory.h"

#include "monitor/settings/ConfigStorage.h"
#include "platform/DelphiDateTime.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QLocale>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex settingsLock;
QString settingsFileName; // guarded by settingsLock
std::function<QDateTime()> inventoryClock; // likewise
std::atomic<TConfigStorage*> storage{nullptr};
// A storage serves one thread at a time; the inventory jobs run on many.
std::mutex storageAccess;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes out only when it returns true, so a missing, non-numeric, zero or negative value leaves
// the caller free to try the next attribute.
bool positive(const QDomElement& node, const QString& attribute, int& out)
{
    if (!node.hasAttribute(attribute))
        return false;
    bool ok = false;
    const int value = node.attribute(attribute).trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return false;
    out = value;
    return true;
}

// Whether the node applies, and its schedule.
bool applyNode(const QDomElement& node, TInventorySchedule& schedule)
{
    int value = 0;
    if (positive(node, QStringLiteral("DoInventoryEveryHours"), value)) {
        schedule.intervalMinutes = value * 60;
        return true;
    }
    if (positive(node, QStringLiteral("DoInventoryEveryMinutes"), value)) {
        schedule.intervalMinutes = value;
        return true;
    }
    if (node.hasAttribute(QStringLiteral("DoInventoryAtTime"))) {
        const QTime time = ParseInventoryTime(node.attribute(QStringLiteral("DoInventoryAtTime")));
        // A time that does not parse leaves the node without effect, and the search moves on to
        // the next node.
        if (time.isValid()) {
            schedule.timeOfDay = time;
            return true;
        }
    }
    return false;
}

QString storedItem(const QString& serverName, const QString& volumeName)
{
    return QStringLiteral("LastInventoryTimes.") + serverName + QLatin1Char(':') + volumeName;
}

// Serves as the last start when none is known: so far back that the default schedule counts it as
// overdue.
constexpr double YearOne = -657434.0;

} // namespace

QString VolumeInventorySettingsFileName()
{
    std::lock_guard guard(settingsLock);
    if (!settingsFileName.isEmpty())
        return settingsFileName;
    return QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("VolumeInventorySettings.xml"));
}

void SetVolumeInventorySettingsFileName(const QString& fileName)
{
    std::lock_guard guard(settingsLock);
    settingsFileName = fileName;
}

QDomDocument LoadVolumeInventorySettings()
{
    QFile file(VolumeInventorySettingsFileName());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // Checked before readAll, so a file above 4 MiB is refused without being loaded into memory.
    if (file.size() > 4 * 1024 * 1024)
        throw std::runtime_error("The file is too large.");
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(file.readAll(), &message, &line, &column))
        throw std::runtime_error(
            QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column).toStdString());
    return document;
}

QTime ParseInventoryTime(const QString& text)
{
    const QString t = text.trimmed();
    // The fixed formats come before the locale's, so "7:30" and "23:00:00" read the same under
    // every locale.
    for (const char* format : {"H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    const QLocale locale;
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QTime time = locale.toTime(t, type);
        if (time.isValid())
            return time;
    }
    return {};
}

TInventorySchedule ChooseInventorySchedule(const QDomDocument& settings, const QString& serverName,
                                           const QString& volumeName)
{
    TInventorySchedule schedule;
    const QDomElement root = settings.documentElement();
    if (root.isNull())
        return schedule;
    const QDomElement servers = root.firstChildElement(QStringLiteral("Servers"));
    for (QDomElement server = servers.firstChildElement(QStringLiteral("Server")); !server.isNull();
         server = server.nextSiblingElement(QStringLiteral("Server"))) {
        if (!sameName(server.attribute(QStringLiteral("Name")), serverName))
            continue;
        const QDomElement volumes = server.firstChildElement(QStringLiteral("Volumes"));
        for (QDomElement volume = volumes.firstChildElement(QStringLiteral("Volume")); !volume.isNull();
             volume = volume.nextSiblingElement(QStringLiteral("Volume")))
            if (sameName(volume.attribute(QStringLiteral("Name")), volumeName) && applyNode(volume, schedule))
                return schedule;
        // The volumes were tried first, so a volume's own setting wins over its server's. A
        // matching server that settles nothing does not end the search: a later node of the same
        // name can still apply.
        if (applyNode(server, schedule))
            return schedule;
    }
    // The result can be ignored: applyNode changes the schedule only when it applies, so otherwise
    // the defaults remain.
    applyNode(root, schedule);
    return schedule;
}

bool InventoryDue(const TInventorySchedule& schedule, const QDateTime& lastStart, const QDateTime& now,
                  bool startedByJob, bool rootHeld, bool fileExists)
{
    if (!startedByJob && !rootHeld && !fileExists)
        return true; // the inventory makes the file
    // The distance counts in both directions: after the clock was set back, a start lying three
    // days ahead gives 4320 minutes and is due under the default 1440. An invalid start gives 2^40
    // minutes, more than an int interval can hold.
    const qint64 minutes = lastStart.isValid() ? std::abs(lastStart.secsTo(now)) / 60 : qint64(1) << 40;
    if (schedule.timeOfDay.isValid()) {
        const QTime t = now.time();
        // The check can run several times within the scheduled minute. After a start at 23:00:05,
        // a check at 23:00:20 finds 0 minutes, and the 10-minute limit prevents a second start.
        if (t.hour() == schedule.timeOfDay.hour() && t.minute() == schedule.timeOfDay.minute() && minutes > 10)
            return true;
        // Catches up when no check fell into the scheduled minute, for instance because the
        // program was not running then.
        return minutes >= 1440;
    }
    return minutes >= schedule.intervalMinutes;
}

void SetNWXMLConfigStorage(TConfigStorage* s)
{
    storage = s;
}

TConfigStorage* NWXMLConfigStorage()
{
    return storage;
}

QString InventoryStartText(const QDateTime& start)
{
    // A present-day count has five digits before the point, which leaves ten decimals, far finer
    // than a millisecond.
    return QString::number(platform::toDelphiDateTime(start), 'g', 15);
}

// Empty or unreadable text ends at YearOne, so a volume without a stored start counts as overdue.
// "45000,5" and "45000.5" both give noon of day 45000.
QDateTime InventoryStartFromText(const QString& text)
{
    QString t = text.trimmed();
    // Stores of other builds wrote the locale's separator.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double days = t.toDouble(&ok);
    QDateTime result = ok ? platform::fromDelphiDateTime(days) : QDateTime();
    return result.isValid() ? result : platform::fromDelphiDateTime(YearOne);
}

QDateTime LoadLastInventoryStart(const QString& serverName, const QString& volumeName)
{
    TConfigStorage* s = storage;
    if (!s)
        return platform::fromDelphiDateTime(YearOne);
    std::lock_guard guard(storageAccess);
    return InventoryStartFromText(s->ReadString(storedItem(serverName, volumeName), QString()));
}

void StoreLastInventoryStart(const QString& serverName, const QString& volumeName, const QDateTime& start)
{
    std::lock_guard guard(storageAccess);
    if (TConfigStorage* s = storage)
        s->WriteValue(storedItem(serverName, volumeName), InventoryStartText(start));
}

void SetInventoryClock(std::function<QDateTime()> c)
{
    std::lock_guard guard(settingsLock);
    inventoryClock = std::move(c);
}

QDateTime InventoryNow()
{
    // The clock is copied under the lock and called after its release, because a clock that itself
    // took settingsLock would deadlock on the non-recursive mutex.
    std::function<QDateTime()> c;
    {
        std::lock_guard guard(settingsLock);
        c = inventoryClock;
    }
    return c ? c() : QDateTime::currentDateTime();
}
