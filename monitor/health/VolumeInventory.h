#pragma once
// The schedule of volume inventories: "VolumeInventorySettings.xml" in the
// programs' data folder says per volume, per server or for all servers how
// often the server's portal is asked to write a fresh "Volume_Inventory.xml"
// for a volume (every so many hours or minutes, or daily at a time); with
// no setting that applies, every 1440 minutes. The start of the last run is
// kept in the monitor's settings ("LastInventoryTimes.<server>:<volume>"),
// so the schedule carries over a restart.
#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QTime>

#include <functional>

class TConfigStorage;

struct TInventorySchedule {
    int intervalMinutes = 1440;
    QTime timeOfDay; // invalid: none
};

// The settings file's name (the data folder's, unless set otherwise).
QString VolumeInventorySettingsFileName();
// Tests: another file; empty for the default.
void SetVolumeInventorySettingsFileName(const QString& fileName);
// Parses the settings file; throws std::runtime_error with the reason.
QDomDocument LoadVolumeInventorySettings();

// The schedule of the first node that applies: each matching "Volume" of
// each matching "Server" (names ignore case), that "Server" itself, then
// the root; the defaults when none does. A node applies through a
// positive "DoInventoryEveryHours", else a positive
// "DoInventoryEveryMinutes", else a "DoInventoryAtTime" that reads as a
// time ("HH:mm[:ss]" or the locale's format).
TInventorySchedule ChooseInventorySchedule(const QDomDocument& settings, const QString& serverName,
                                           const QString& volumeName);
// "HH:mm", "HH:mm:ss" and the locale's short and long time formats.
QTime ParseInventoryTime(const QString& text);

// Whether an inventory is due at now. neverStarted: no run of this job in
// this process, with no parsed file and no file on the server: at once.
bool InventoryDue(const TInventorySchedule& schedule, const QDateTime& lastStart, const QDateTime& now,
                  bool startedByJob, bool rootHeld, bool fileExists);

// The storage of the last starts; nullptr: neither loaded nor stored.
void SetNWXMLConfigStorage(TConfigStorage* storage);
TConfigStorage* NWXMLConfigStorage();
// The stored start of a volume's last inventory; -657434 days (year 1)
// when missing or unreadable. Reads "." and "," as the decimal separator.
QDateTime LoadLastInventoryStart(const QString& serverName, const QString& volumeName);
// Written with "." whatever the locale.
void StoreLastInventoryStart(const QString& serverName, const QString& volumeName, const QDateTime& start);
// The stored text of a date-time: days since 1899-12-30, up to 15 digits.
QString InventoryStartText(const QDateTime& start);
QDateTime InventoryStartFromText(const QString& text);

// The clock of the inventory schedule (tests set their own; empty: now).
void SetInventoryClock(std::function<QDateTime()> clock);
QDateTime InventoryNow();
