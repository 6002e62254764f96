/*
 * Keeps parsed days per file path in a list ordered by use, with a hash from path to list
 * position. Days and Snapshot both go through Lookup, which serves the held entry while its file
 * stamp matches and otherwise reads the file again and trims. After writing changed days to disk
 * the caller calls Written, or Drop on failure, so that the entry never stands for another state
 * of the file.
 */
#include "monitor/trenddb/ConsolidatedCache.h"

#include "monitor/trenddb/TrendFiles.h"
#include "foundation/WatchedStamps.h"

#include <algorithm>

void TConsolidatedCache::Stamp(Entry& entry)
{
    entry.stamp = trendfiles::FileStamp(entry.path);
    entry.settled = trendfiles::StampSettled(entry.stamp);
}

// Adds only the difference since the last count: an entry counted at 30 days that now has 31
// raises heldDays_ by 1.
void TConsolidatedCache::Count(Entry& entry)
{
    heldDays_ += qsizetype(entry.days->size()) - entry.countedDays;
    entry.countedDays = qsizetype(entry.days->size());
}

TConsolidatedCache::Entry& TConsolidatedCache::Lookup(const QString& path, const QString& counter)
{
    const auto found = byPath_.constFind(path);
    if (found != byPath_.constEnd()) {
        // Splicing moves the node without invalidating iterators, so byPath_ needs no update.
        entries_.splice(entries_.begin(), entries_, found.value());
        Entry& entry = entries_.front();
        // A missing file is never settled: it is looked for again each time.
        if (entry.settled && entry.stamp == (stamps_ ? stamps_->Stamp(path, trendfiles::FileStamp) : trendfiles::FileStamp(path)))
            return entry;
    } else {
        entries_.push_front(Entry{path, {}, false});
        byPath_.insert(path, entries_.begin());
    }
    Entry& entry = entries_.front();
    // Stamped before reading: a change while it is read shows next time.
    Stamp(entry);
    entry.days = std::make_shared<TConsolidatedFile::Days>(TConsolidatedFile::Read(path, counter));
    Count(entry);
    Trim();
    return entries_.front();
}

TConsolidatedFile::Days& TConsolidatedCache::Days(const QString& path, const QString& counter)
{
    Entry& entry = Lookup(path, counter);
    // A count above 1 means a snapshot shares these days; the copy takes the caller's changes and
    // the snapshot keeps its own.
    if (entry.days.use_count() > 1)
        entry.days = std::make_shared<TConsolidatedFile::Days>(*entry.days);
    return *entry.days;
}

std::shared_ptr<const TConsolidatedFile::Days> TConsolidatedCache::Snapshot(const QString& path,
                                                                            const QString& counter)
{
    return Lookup(path, counter).days;
}

std::shared_ptr<const TConsolidatedFile::Days> TConsolidatedCache::Held(const QString& path) const
{
    const auto found = byPath_.constFind(path);
    return found == byPath_.constEnd() ? nullptr : found.value()->days;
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
    // Uses countedDays, not the current size, since that is what heldDays_ includes.
    heldDays_ -= found.value()->countedDays;
    entries_.erase(found.value());
    byPath_.erase(found);
}

void TConsolidatedCache::Trim()
{
    // The file in use stays, however large.
    while (heldDays_ > maxDays_ && entries_.size() > 1) {
        heldDays_ -= entries_.back().countedDays;
        // The hash entry goes first, as its key is read from the list node that pop_back destroys.
        byPath_.remove(entries_.back().path);
        entries_.pop_back();
    }
}
