#include "monitor/trenddb/DayFileMinutes.h"

#include "monitor/trenddb/TrendFiles.h"
#include "monitor/trenddb/TrendTime.h"

#include <algorithm>

namespace {
// A few sets' counters of one day; beyond it the kept minutes start over.
constexpr qsizetype MaxEntries = 512;
} // namespace

void TDayFileMinutes::Read(const QString& path, qint32 counterId, qint32* values,
                           const std::function<void(qint32* minutes)>& apply)
{
    const QPair<QString, qint32> key(path, counterId);
    // Stamped before reading: a change while it is read shows next time.
    const QByteArray stamp = trendfiles::FileStamp(path);
    const auto found = entries_.constFind(key);
    if (found != entries_.constEnd() && found->settled && found->stamp == stamp) {
        std::copy(found->minutes.begin(), found->minutes.end(), values);
        return;
    }
    entries_.remove(key);
    Entry entry{stamp, trendfiles::StampSettled(stamp), std::vector<qint32>(MinutesPerDay, NoTrendValue)};
    apply(entry.minutes.data());
    std::copy(entry.minutes.begin(), entry.minutes.end(), values);
    if (entries_.size() >= MaxEntries)
        entries_.clear();
    entries_.insert(key, std::move(entry));
}
