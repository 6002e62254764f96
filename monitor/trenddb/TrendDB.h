#pragma once
// The trend database of one base folder:
//   <base>counters.idx               counter names and their ids
//   <base>trends/<set>/<day key>.TRD one day's records of a set
//   <base>trends/<set>/trends.arc    the set's finished days
//
// Samples go through one queue to the single writer thread (TTrendWriter);
// reads first wait until what was queued before them is stored.
//
// Locks, in the order they may be held: "TrendArchive.Lock" (one archiving
// or deleting run at a time), "TrendDB.Lock" (reads and the moving of days
// into archives), the writer's list lock, "DayLogStream.Lock";
// "CounterIndex.Lock" is never held while another is taken.
//
// Set names from clients are used as folder names only when plain; others
// raise "Invalid trend set name".
#include "foundation/WatchedStamps.h"
#include "foundation/XCriticalSection.h"

#include "monitor/trenddb/ConsolidatedCache.h"
#include "monitor/trenddb/CounterIndex.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendWriter.h"
#include "monitor/trenddb/DayFileMinutes.h"
#include "monitor/trenddb/SetFolderIndex.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <shared_mutex>

class TArchiveFile;

class TTrendDB : public ITrendDB, public std::enable_shared_from_this<TTrendDB> {
public:
    // baseFolder with its trailing separator.
    explicit TTrendDB(const QString& baseFolder);
    ~TTrendDB() override;

    void ArchiveAllSets(qint32 keepDays) override;
    void ArchiveSet(const QString& set, qint32 keepDays) override;
    void AddSample(const QString& set, const QString& counter, qint32 start, qint32 count, qint32 value) override;
    QStringList GetServerCounters(const QString& set, const QString& name) override;
    QStringList GetSetCounters(const QString& set) override;
    QStringList GetCounterSets(const QString& counter) override;
    QStringList GetAllCounters() override;
    QString GetBasePath() const override { return baseFolder_; }
    void ReadDay(const QString& set, const QString& counter, const QByteArray& dayKey, qint32* values) override;
    std::vector<bool> ReadDays(const QString& set, const QString& counter, const std::vector<QByteArray>& dayKeys,
                               qint32* values) override;
    TConsolidatedDays ReadConsolidated(const QString& set, const QString& counter,
                                       const std::vector<QByteArray>& dayKeys) override;
    void CompactAll(qint32 keepDays, const CancelTest& cancel) override;
    void Flush() override;
    qint32 RefCount() const override;
    void DeleteSet(const QString& set) override;

private:
    struct TArchivedDay {
        QByteArray key;
        QString path;
        qint64 size = 0;
    };
    // Adds the day file's counters to the archive; true when every one of
    // them was added. Their names go to counters.
    bool ArchiveDay(const QString& set, const TArchivedDay& day, TArchiveFile& archive, QSet<QString>& counters);
    void DeleteArchivedDays(const QString& set, const std::vector<TArchivedDay>& days);
    qint32 CounterId(const QString& counter);
    // The set's archive opened read-only for one counter, kept open for the
    // next read while the file stays as it was; lock_ held.
    TArchiveFile& ReadArchive(const QString& folder, const QString& counter);
    void CloseReadArchive();
    QString SetFolder(const QString& set) const; // empty when missing
    QString TrendsFolder() const { return baseFolder_ + QStringLiteral("trends"); }
    static void CheckSetName(const QString& set);

    const QString baseFolder_;
    TXCriticalSection archiveLock_{QStringLiteral("TrendArchive.Lock")};
    TXCriticalSection lock_{QStringLiteral("TrendDB.Lock")};
    TCounterIndex index_;
    // The stamps of the set folders and their files the reads below check;
    // taken in once per read, lock_ held.
    TWatchedStamps stamps_;
    struct TReadArchive {
        QString path, counter;
        QByteArray stamp;
        std::unique_ptr<TArchiveFile> file;
    } readArchive_;
    // The consolidated files read last; lock_ held.
    TConsolidatedCache consolidated_{TConsolidatedCache::DefaultMaxDays, &stamps_};
    // Today's minutes of the counters read from the day files; lock_ held.
    TDayFileMinutes todayMinutes_{&stamps_};
    // The set folders' day files; lock_ held.
    TSetFolderIndex setFolders_;
    std::unique_ptr<TTrendWriter> writer_;
    // Ids handed out never change: callers find known names here without
    // the index's lock.
    std::shared_mutex knownIdsLock_;
    QHash<QString, qint32> knownIds_;
};
