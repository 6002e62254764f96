#pragma once
// The monitored counters of one server: each counter path keeps three
// short histories for the console's charts (every sample, every 15th and
// every 60th, 60 values each) and writes the average of its recent values
// to the trend database about every two minutes, in the set named after
// the server.
//
// The list's lock ("MonitoredChartList.Lock") guards paths and histories.
// Sample reads the counters' values and writes trend samples outside it,
// so a slow server or a busy trend writer never holds up the clients that
// read histories.
#include "foundation/SmartArray.h"
#include "foundation/XCriticalSection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class IKlMonitor;
class IRemoteTrendDB;
namespace platform {
class RegistryKey;
}

// One monitored counter.
class TMonitoredChart {
public:
    static constexpr qint32 DefaultCapacity = 60;
    enum HistoryKind { Fast = 0, Medium = 1, Slow = 2 };

    TMonitoredChart(const QString& path, const QDateTime& created, qint32 capacity = DefaultCapacity);

    const QString& Path() const { return path_; }
    // -1 marks a sample at which the counter had no value.
    void Append(qint64 value);
    const TDynSmartArray& History(HistoryKind kind) const;
    qint32 SampleCount() const { return sampleCount_; }

    // Over the fast history, -1 values skipped: the newest value, the
    // largest (from 0) and the average; -1 where there is nothing.
    struct TStatistics {
        qint64 last = -1;
        qint64 maximum = -1;
        qint64 average = -1;
    };
    TStatistics Statistics() const;

    // The trend database's 32-bit value of an average: saturated to
    // -2147483647..2147483647; 0x80000000 ("no value") for -1.
    static qint32 TrendValue(qint64 average);

    // Whether two whole minutes have passed since the last trend sample;
    // if so, now becomes its time.
    bool TrendDue(const QDateTime& now);
    const QDateTime& LastTrendWrite() const { return lastTrendWrite_; }

private:
    TDynSmartArray fast_, medium_, slow_;
    qint32 sampleCount_ = 0;
    QString path_;
    qint32 capacity_;
    QDateTime lastTrendWrite_;
};

class TMonitoredChartList {
public:
    // The trend database samples go to; null while none is open.
    using TrendDBSource = std::function<std::shared_ptr<IRemoteTrendDB>()>;

    // Samples are timed by the trend clock (TrendNow).
    explicit TMonitoredChartList(TrendDBSource trendDB);
    ~TMonitoredChartList();
    TMonitoredChartList(const TMonitoredChartList&) = delete;
    TMonitoredChartList& operator=(const TMonitoredChartList&) = delete;

    // False when the path (ignoring letter case) is listed already.
    bool Add(const QString& path);
    void Remove(const QString& path);
    // Moves the path to index by swapping it with the counter there; an
    // index outside the list or the path's own changes nothing.
    void Exchange(const QString& path, qint32 index);
    // A copy of a history, oldest first (kind 0 fast, 1 medium, 2 slow;
    // any other kind an empty one); false and null for an unknown path.
    bool GetHistory(const QString& path, int kind, std::unique_ptr<TDynSmartArray>& history) const;
    // The newest value (-1 when none yet); false and -1 for an unknown path.
    bool LastValue(const QString& path, qint64& value) const;
    // "path=last,maximum,average" per counter, in order; cleared first.
    void Summaries(QStringList& list) const;
    QStringList Paths() const;
    int Count() const;

    // One sample of every counter after a good check of the server; trend
    // samples of the counters due go to the trend database.
    void Sample(IKlMonitor& monitor);

    // The monitor's "Trends" key: "Count" and the paths as "0", "1", ...
    // A missing "Count" raises RegistryError.
    void LoadFrom(const platform::RegistryKey& key);
    void SaveTo(platform::RegistryKey& key) const;

private:
    int IndexOf(const QString& path) const;
    QDateTime Now() const;

    TrendDBSource trendDB_;
    mutable TXCriticalSection lock_{QStringLiteral("MonitoredChartList.Lock")};
    std::vector<std::unique_ptr<TMonitoredChart>> charts_;
};
