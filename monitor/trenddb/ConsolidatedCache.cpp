#include "monitor/trenddb/ConsolidatedCache.h"

#include "monitor/trenddb/TrendFiles.h"

#include <algorithm>

void TConsolidatedCache::Stamp(Entry& entry)
{
    entry.stamp = trendfiles::FileStamp(entry.path);
    entry.settled = trendfiles::StampSettled(entry.stamp);
}

void TConsolidatedCache::Count(Entry& entry)
{
    heldDays_ += qsizetype(entry.days.size()) - entry.countedDays;
    entry.countedDays = qsizetype(entry.days.size());
}

TConsolidatedFile::Days& TConsolidatedCache::Days(const QString& path, const QString& counter)
{
    const auto found = byPath_.constFind(path);
    if (found != byPath_.constEnd()) {
        entries_.splice(entries_.begin(), entries_, found.value());
        Entry& entry = entries_.front();
        // A missing file is never settled: it is looked for again each time.
        if (entry.settled && entry.stamp == trendfiles::FileStamp(path))
            return entry.days;
    } else {
        entries_.push_front(Entry{path, {}, false, {}, 0});
        byPath_.insert(path, entries_.begin());
    }
    Entry& entry = entries_.front();
    // Stamped before reading: a change while it is read shows next time.
    Stamp(entry);
    entry.days = TConsolidatedFile::Read(path, counter);
    Count(entry);
    Trim();
    return entries_.front().days;
}

void TConsolidatedCache::Written(const QString& path)
{
    const auto found = byPath_.constFind(path);
    if (found == byPath_.constEnd())
        return;
    Entry& entry = *found.value();
    Stamp(entry);
    // The days may have grown with the write.
    Count(entry);
    Trim();
}

void TConsolidatedCache::Drop(const QString& path)
{
    const auto found = byPath_.constFind(path);
    if (found == byPath_.constEnd())
        return;
    heldDays_ -= found.value()->countedDays;
    entries_.erase(found.value());
    byPath_.erase(found);
}

void TConsolidatedCache::Trim()
{
    // The file in use stays, however large.
    while (heldDays_ > maxDays_ && entries_.size() > 1) {
        heldDays_ -= entries_.back().countedDays;
        byPath_.remove(entries_.back().path);
        entries_.pop_back();
    }
}
