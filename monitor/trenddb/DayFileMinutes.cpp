/*
 * Keeps one counter's minutes per day file in memory. Read and Summary both get the entry from
 * Current, which compares the file's stamp and, when it differs or had not settled, has apply fill
 * fresh minutes. The reference Current returns holds only until the hash changes, so both callers
 * use it at once.
 */
#include "monitor/trenddb/DayFileMinutes.h"

#include "monitor/trenddb/TrendFiles.h"
#include "monitor/trenddb/TrendTime.h"
#include "foundation/WatchedStamps.h"

#include <algorithm>

namespace {
// A few sets' counters of one day; beyond it the kept minutes start over.
constexpr qsizetype MaxEntries = 512;
} // namespace

TDayFileMinutes::Entry& TDayFileMinutes::Current(const QString& path, qint32 counterId,
                                                 const std::function<void(qint32* minutes)>& apply)
{
    const QPair<QString, qint32> key(path, counterId);
    // Stamped before reading: a change while it is read shows next time.
    const QByteArray stamp = stamps_ ? stamps_->Stamp(path, trendfiles::FileStamp) : trendfiles::FileStamp(path);
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->settled && found->stamp == stamp)
        return *found;
    // The old entry goes before apply runs and the new one is added after, so an exception leaves
    // neither.
    entries_.remove(key);
    Entry entry;
    entry.stamp = stamp;
    entry.settled = trendfiles::StampSettled(stamp);
    entry.minutes.assign(MinutesPerDay, NoTrendValue);
    apply(entry.minutes.data());
    if (entries_.size() >= MaxEntries)
        entries_.clear();
    return *entries_.insert(key, std::move(entry));
}

void TDayFileMinutes::Read(const QString& path, qint32 counterId, qint32* values,
                           const std::function<void(qint32* minutes)>& apply)
{
    const Entry& entry = Current(path, counterId, apply);
    std::copy(entry.minutes.begin(), entry.minutes.end(), values);
}

std::shared_ptr<const TConsolidatedDay> TDayFileMinutes::Summary(const QString& path, qint32 counterId, bool percent,
                                                                 const std::function<void(qint32* minutes)>& apply)
{
    Entry& entry = Current(path, counterId, apply);
    // One summary is kept per entry, so asking with the other percent rule replaces it; a pointer
    // handed out earlier keeps its values.
    if (!entry.summary || entry.percent != percent) {
        entry.summary = std::make_shared<const TConsolidatedDay>(TConsolidatedDay::FromMinutes(entry.minutes.data(), percent));
        entry.percent = percent;
    }
    return entry.summary;
}
