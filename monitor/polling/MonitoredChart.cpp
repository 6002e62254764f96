/*
 * Keeps the recent values of a server's counters in memory and passes averages on to the trend
 * database. Sample drives it: it copies the paths, reads the values without the lock, then appends
 * them under the lock and collects the trend samples that are due, which it writes after releasing
 * the lock. Lookups go by path, ignoring letter case, and readers receive copies, so no reference
 * to a chart leaves the lock.
 */
#include "monitor/polling/MonitoredChart.h"

#include "foundation/KlMonitor.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "platform/Registry.h"

#include <algorithm>
#include <limits>

namespace {

// Drops values from the front, where the oldest are, until the capacity is met.
void trimTo(TDynSmartArray& history, qint32 capacity)
{
    while (history.Count() > capacity)
        history.DeleteAt(0);
}

} // namespace

// The creation time stands in for the last trend write, so a new counter's first trend sample
// waits the usual two minutes.
TMonitoredChart::TMonitoredChart(const QString& path, const QDateTime& created, qint32 capacity)
    : fast_(capacity, TElementKind::None, 1),
      medium_(capacity, TElementKind::None, 1),
      slow_(capacity, TElementKind::None, 1),
      path_(path),
      capacity_(capacity),
      lastTrendWrite_(created)
{
    // Room for a full history; no values yet.
    fast_.SetUsedCount(0);
    medium_.SetUsedCount(0);
    slow_.SetUsedCount(0);
}

void TMonitoredChart::Append(qint64 value)
{
    ++sampleCount_;
    fast_.Add(value);
    // The slower histories take the single value of that moment, not an average. After 60 samples
    // fast holds 60 values, medium 4 (samples 15, 30, 45 and 60) and slow 1.
    if (sampleCount_ % 15 == 0)
        medium_.Add(value);
    if (sampleCount_ % 60 == 0)
        slow_.Add(value);
    trimTo(fast_, capacity_);
    trimTo(medium_, capacity_);
    trimTo(slow_, capacity_);
}

const TDynSmartArray& TMonitoredChart::History(HistoryKind kind) const
{
    switch (kind) {
    case Medium:
        return medium_;
    case Slow:
        return slow_;
    default:
        return fast_;
    }
}

TMonitoredChart::TStatistics TMonitoredChart::Statistics() const
{
    TStatistics result;
    const qint32 count = fast_.Count();
    if (count == 0)
        return result;
    result.last = fast_.GetItem(count - 1);
    // The maximum starts at 0 once there is any sample, so a history of only -1 values gives last
    // -1, maximum 0 and average -1.
    result.maximum = 0;
    qint64 sum = 0, values = 0;
    for (qint32 i = 0; i < count; ++i) {
        const qint64 value = fast_.GetItem(i);
        if (value == -1)
            continue;
        if (value > result.maximum)
            result.maximum = value;
        sum += value;
        ++values;
    }
    // Integer division drops the fraction: 10, -1, 15 gives 25 / 2 = 12, with last and maximum 15.
    // The test also prevents a division by zero when every sample was -1.
    if (values > 0)
        result.average = sum / values;
    return result;
}

qint32 TMonitoredChart::TrendValue(qint64 average)
{
    // This must come before the clamp, which would let -1 through as a real value.
    if (average == -1)
        return NoTrendValue;
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    // -2147483648 is the "no value" mark, so the lowest real value is one above.
    return qint32(std::clamp(average, -highest, highest));
}

bool TMonitoredChart::TrendDue(const QDateTime& now)
{
    // Whole minutes, truncated: "at least two" means "more than one". A
    // clock set back does not stop the samples until it catches up.
    const qint64 seconds = lastTrendWrite_.secsTo(now);
    // 119 seconds make 1 whole minute and are refused; 120 make 2 and are due. A negative
    // difference is due at once.
    if (seconds >= 0 && seconds / 60 <= 1)
        return false;
    lastTrendWrite_ = now;
    return true;
}

TMonitoredChartList::TMonitoredChartList(TrendDBSource trendDB) : trendDB_(std::move(trendDB))
{
}

TMonitoredChartList::~TMonitoredChartList() = default;

QDateTime TMonitoredChartList::Now() const { return TrendNow(); }

// The caller must hold the lock, and the index is good only until it is released, since Remove and
// Exchange shift entries.
int TMonitoredChartList::IndexOf(const QString& path) const
{
    for (size_t i = 0; i < charts_.size(); ++i)
        if (charts_[i]->Path().compare(path, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TMonitoredChartList::Add(const QString& path)
{
    const QDateTime now = Now();
    TXLocker hold(lock_);
    // A path already listed keeps its chart and histories; only the return value tells the caller.
    if (IndexOf(path) >= 0)
        return false;
    charts_.push_back(std::make_unique<TMonitoredChart>(path, now));
    return true;
}

void TMonitoredChartList::Remove(const QString& path)
{
    TXLocker hold(lock_);
    const int i = IndexOf(path);
    if (i >= 0)
        charts_.erase(charts_.begin() + i);
}

void TMonitoredChartList::Exchange(const QString& path, qint32 index)
{
    TXLocker hold(lock_);
    const int i = IndexOf(path);
    if (i < 0 || index == i || index < 0 || index >= int(charts_.size()))
        return;
    // Only the pointers change places, so each counter keeps its histories: with A, B, C,
    // exchanging C with index 0 gives C, B, A.
    std::swap(charts_[size_t(i)], charts_[size_t(index)]);
}

bool TMonitoredChartList::GetHistory(const QString& path, int kind, std::unique_ptr<TDynSmartArray>& history) const
{
    history.reset();
    TXLocker hold(lock_);
    const int i = IndexOf(path);
    if (i < 0)
        return false;
    // The copy is made under the lock, so the caller can read it later while Sample goes on
    // appending.
    history = std::make_unique<TDynSmartArray>();
    if (kind >= TMonitoredChart::Fast && kind <= TMonitoredChart::Slow)
        history->Assign(charts_[size_t(i)]->History(TMonitoredChart::HistoryKind(kind)));
    return true;
}

bool TMonitoredChartList::LastValue(const QString& path, qint64& value) const
{
    // Set before the lookup, so a listed counter without samples gives true with -1, and an
    // unknown one false with -1.
    value = -1;
    TXLocker hold(lock_);
    const int i = IndexOf(path);
    if (i < 0)
        return false;
    const TDynSmartArray& fast = charts_[size_t(i)]->History(TMonitoredChart::Fast);
    if (fast.Count() > 0)
        value = fast.GetItem(fast.Count() - 1);
    return true;
}

void TMonitoredChartList::Summaries(QStringList& list) const
{
    list.clear();
    TXLocker hold(lock_);
    for (const auto& chart : charts_) {
        const TMonitoredChart::TStatistics s = chart->Statistics();
        list.append(QStringLiteral("%1=%2,%3,%4").arg(chart->Path()).arg(s.last).arg(s.maximum).arg(s.average));
    }
}

QStringList TMonitoredChartList::Paths() const
{
    QStringList paths;
    TXLocker hold(lock_);
    for (const auto& chart : charts_)
        paths.append(chart->Path());
    return paths;
}

int TMonitoredChartList::Count() const
{
    TXLocker hold(lock_);
    return int(charts_.size());
}

void TMonitoredChartList::Sample(IKlMonitor& monitor)
{
    // The values come from the server's collector, which may be slow:
    // read them before taking the lock.
    const QStringList paths = Paths();
    std::vector<qint64> values;
    values.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        values.push_back(monitor.GetCounterValue(path));

    struct TTrendSample {
        QString counter;
        qint32 value;
    };
    std::vector<TTrendSample> due;
    // One time for the whole pass, so all trend samples written by it carry the same minute.
    const QDateTime now = Now();
    {
        TXLocker hold(lock_);
        for (int k = 0; k < paths.size(); ++k) {
            // Looked up again by path, because the order may have changed while the values were
            // being read without the lock.
            const int i = IndexOf(paths[k]);
            if (i < 0)
                continue; // removed meanwhile
            TMonitoredChart& chart = *charts_[size_t(i)];
            chart.Append(values[size_t(k)]);
            // Append comes first, so the average sent to the trend database includes the value
            // just read.
            if (chart.TrendDue(now))
                due.push_back({chart.Path(), TMonitoredChart::TrendValue(chart.Statistics().average)});
        }
    }
    if (due.empty())
        return;
    const std::shared_ptr<IRemoteTrendDB> db = trendDB_ ? trendDB_() : nullptr;
    if (!db)
        return;
    const QString set = monitor.GetName();
    const qint32 minute = MinuteOfDay(now.time());
    for (const TTrendSample& sample : due)
        db->AddSample(set, sample.counter, minute, 1, sample.value);
}

void TMonitoredChartList::LoadFrom(const platform::RegistryKey& key)
{
    {
        // The lock covers only the clearing, as Add takes it for each path. If "Count" is missing,
        // the exception leaves the list empty.
        TXLocker hold(lock_);
        charts_.clear();
    }
    const qint32 count = key.readInteger(QStringLiteral("Count"));
    for (qint32 i = 0; i < count; ++i)
        Add(key.readString(QString::number(i)));
}

void TMonitoredChartList::SaveTo(platform::RegistryKey& key) const
{
    // Count and strings come from one snapshot, so they agree even if the list changes meanwhile.
    // Strings with higher numbers from a longer list are not removed here, but LoadFrom stops at
    // "Count".
    const QStringList paths = Paths();
    key.writeInteger(QStringLiteral("Count"), qint32(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        key.writeString(QString::number(i), paths[i]);
}
