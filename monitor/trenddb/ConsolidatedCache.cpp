#include "monitor/trenddb/ConsolidatedCache.h"

#include "monitor/trenddb/TrendFiles.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 NsPerSecond = 1000000000LL;
// Wider than the clock tick that stamps file times (a few milliseconds),
// or than a whole second where the file system keeps no fractions.
constexpr qint64 SettleNs = 50 * 1000000LL;
constexpr qint64 SettleWholeSecondsNs = 2 * NsPerSecond;

// Whether a file whose stamp this is had changed long enough before now
// that a later change shows in its times.
bool Settled(const QByteArray& stamp)
{
    qint64 fields[7];
    if (stamp.size() != qsizetype(sizeof fields))
        return false;
    std::memcpy(fields, stamp.constData(), sizeof fields);
    const qint64 changed = std::max(fields[3] * NsPerSecond + fields[4], fields[5] * NsPerSecond + fields[6]);
    const bool fractions = fields[4] != 0 || fields[6] != 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
    return now - changed > (fractions ? SettleNs : SettleWholeSecondsNs);
}

} // namespace

void TConsolidatedCache::Stamp(Entry& entry)
{
    entry.stamp = trendfiles::FileStamp(entry.path);
    entry.settled = Settled(entry.stamp);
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
