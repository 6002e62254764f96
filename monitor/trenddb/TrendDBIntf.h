#pragma once
// The trend database as its users see it: one value a minute per counter
// and set (a set is one monitored server), kept in day files and archives
// under one base folder.
#include "monitor/trenddb/ConsolidatedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>
#include <memory>
#include <optional>

// Consolidated days a reader asked for: days[i] for the i-th day key, null
// where the minutes must tell; they point into days held as they were when
// read, for as long as this answer is kept.
struct TConsolidatedDays {
    std::shared_ptr<const TConsolidatedFile::Days> held;
    std::shared_ptr<const TConsolidatedDay> today;
    std::vector<const TConsolidatedDay*> days;
};

// What the monitor's remote class 1024 serves.
class IRemoteTrendDB {
public:
    virtual ~IRemoteTrendDB();
    // CompactAll without a cancel test.
    virtual void ArchiveAllSets(qint32 keepDays) = 0;
    // Moves the set's finished day files into its archive and trims the
    // archive to keepDays when it is due (keepDays < 1 drops nothing).
    virtual void ArchiveSet(const QString& set, qint32 keepDays) = 0;
    // One value for minutes start .. start + count - 1 of the caller's day.
    virtual void AddSample(const QString& set, const QString& counter, qint32 start, qint32 count, qint32 value) = 0;
    // The instance parts of the set's counters whose counter part is name.
    virtual QStringList GetServerCounters(const QString& set, const QString& name) = 0;
    // The set's counters of today and of its archive, sorted ignoring case.
    virtual QStringList GetSetCounters(const QString& set) = 0;
    // The sets that hold the counter today or in their archive.
    virtual QStringList GetCounterSets(const QString& counter) = 0;
    // Every counter ever recorded, in id order.
    virtual QStringList GetAllCounters() = 0;
    // The base folder, with a trailing separator.
    virtual QString GetBasePath() const = 0;
};

class ITrendDB : public IRemoteTrendDB {
public:
    using CancelTest = std::function<bool(ITrendDB& db)>;

    // The day's 1440 values of a counter; NoTrendValue where none.
    virtual void ReadDay(const QString& set, const QString& counter, const QByteArray& dayKey, qint32* values) = 0;
    // ReadDay for several days at once, into 1440 values a day; a day that
    // cannot be read is false in the answer and holds NoTrendValue.
    virtual std::vector<bool> ReadDays(const QString& set, const QString& counter,
                                       const std::vector<QByteArray>& dayKeys, qint32* values);
    // The consolidated values of the days of a counter up to today, made
    // again from the day's minutes where missing or stale (today's from its
    // day file as it is now: only its closed hours may be taken from them).
    // Empty for later days and days that cannot be read: their minutes tell.
    virtual TConsolidatedDays ReadConsolidated(const QString& set, const QString& counter,
                                               const std::vector<QByteArray>& dayKeys);
    // ArchiveSet for every set folder; a set's failure is logged and the
    // next one follows. After each set, cancel (when given) may end it.
    virtual void CompactAll(qint32 keepDays, const CancelTest& cancel) = 0;
    // Stores every queued sample and closes the day files and counters.idx
    // (they reopen on demand).
    virtual void Flush() = 0;
    virtual qint32 RefCount() const = 0;
    // Deletes the set's folder with everything in it.
    virtual void DeleteSet(const QString& set) = 0;
};
using TrendDBPtr = std::shared_ptr<ITrendDB>;
// Where a user finds the database it works on, asked each time it works
// (the owner may switch it); null: none.
using TrendDBSource = std::function<TrendDBPtr()>;

// The database of a base folder, opened on first use and shared after;
// null when it cannot be opened.
TrendDBPtr OpenTrendDB(const QString& baseFolder);
// The open database whose folder is baseFolder (canonical paths compared:
// links and "." or ".." parts name the same folder); null when none is open
// or the folder does not exist. Opens and creates nothing.
TrendDBPtr FindOpenTrendDB(const QString& baseFolder);
// Drops a reference; the database is flushed when only the process-wide
// list holds it any more.
void ReleaseTrendDB(TrendDBPtr& db);
// Empties the process-wide list of open databases.
void CloseAllTrendDBs();
