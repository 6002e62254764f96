#include "monitor/trenddb/ConsolidatedCache.h"

#include "monitor/trenddb/TrendFiles.h"

#include <algorithm>

void TConsolidatedCache::Stamp(Entry& entry)
{
    entry.stamp = trendfiles::FileStamp(entry.path);
    entry.settled = trendfiles::StampSettled(entry.stamp);
}

TConsolidatedFile::Days& TConsolidatedCache::Days(const QString& path, const QString& counter)
{
    auto found = entries_.begin();
    while (found != entries_.end() && found->path != path)
        ++found;
    if (found != entries_.end()) {
        entries_.splice(entries_.begin(), entries_, found);
        Entry& entry = entries_.front();
        // A missing file is never settled: it is looked for again each time.
        if (entry.settled && entry.stamp == trendfiles::FileStamp(path))
            return entry.days;
        heldDays_ -= qsizetype(entry.days.size());
    } else {
        entries_.push_front(Entry{path, {}, false, {}});
    }
    Entry& entry = entries_.front();
    // Stamped before reading: a change while it is read shows next time.
    Stamp(entry);
    entry.days = TConsolidatedFile::Read(path, counter);
    heldDays_ += qsizetype(entry.days.size());
    Trim();
    return entries_.front().days;
}

void TConsolidatedCache::Written(const QString& path)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->path != path)
            continue;
        Stamp(*entry);
        // The days may have grown with the write.
        heldDays_ = 0;
        for (const Entry& held : entries_)
            heldDays_ += qsizetype(held.days.size());
        Trim();
        return;
    }
}

void TConsolidatedCache::Drop(const QString& path)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->path == path) {
            heldDays_ -= qsizetype(entry->days.size());
            entries_.erase(entry);
            return;
        }
    }
}

void TConsolidatedCache::Trim()
{
    // The file in use stays, however large.
    while (heldDays_ > maxDays_ && entries_.size() > 1) {
        heldDays_ -= qsizetype(entries_.back().days.size());
        entries_.pop_back();
    }
}
