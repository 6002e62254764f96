#pragma once
// The consolidated files a trend database read last, kept in memory so
// that a query does not read and check a counter's whole file again: an
// entry holds as long as its file on disk is the one it was read from or
// written as (same device, inode, size, change and modification times).
// File times are coarse: a file changed in place within the same tick
// keeps them. So an entry whose file had changed shortly before it was
// taken is read again once at its next use, when any later change shows.
// The least recently used files go first beyond a bound on the days held.
//
// Not locked: the trend database uses it under its own lock.
#include "monitor/trenddb/ConsolidatedFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <memory>

class TWatchedStamps;

class TConsolidatedCache {
public:
    // About 2.5 KB a day: a few months of some hundred counters.
    static constexpr qsizetype DefaultMaxDays = 16384;

    // The files' stamps are checked through stamps when given (kept by the
    // caller), else with a stat each time.
    explicit TConsolidatedCache(qsizetype maxDays = DefaultMaxDays, TWatchedStamps* stamps = nullptr)
        : maxDays_(maxDays), stamps_(stamps)
    {
    }

    // The days of the file at path, read again when the file changed since;
    // the reference stays valid until the next call. Snapshots taken before
    // keep the days as they were.
    TConsolidatedFile::Days& Days(const QString& path, const QString& counter);
    // The same days to read only, held as they are now for as long as the
    // caller keeps them, without a copy.
    std::shared_ptr<const TConsolidatedFile::Days> Snapshot(const QString& path, const QString& counter);
    // The days held for path as they are in memory, without a look at the
    // file; null when none are.
    std::shared_ptr<const TConsolidatedFile::Days> Held(const QString& path) const;
    // After days (from Days for the same path) were written over the file.
    void Written(const QString& path);
    // Forgets the file, as after a failed write.
    void Drop(const QString& path);
    // The days held in memory now.
    qsizetype HeldDays() const { return heldDays_; }

private:
    struct Entry {
        QString path;
        QByteArray stamp;
        bool settled = false; // the file had not changed just before the stamp
        // Shared with the snapshots handed out; copied before a change
        // while one is held.
        std::shared_ptr<TConsolidatedFile::Days> days = std::make_shared<TConsolidatedFile::Days>();
        qsizetype countedDays = 0; // the days' size as heldDays_ counts it
    };
    using Entries = std::list<Entry>;
    Entry& Lookup(const QString& path, const QString& counter);
    static void Stamp(Entry& entry);
    void Count(Entry& entry);
    void Trim();

    const qsizetype maxDays_;
    TWatchedStamps* const stamps_;
    qsizetype heldDays_ = 0;
    Entries entries_; // the most recently used first
    // Thousands of counters are queried in turn: an entry is found by its
    // path, not by a walk of the list.
    QHash<QString, Entries::iterator> byPath_;
};
