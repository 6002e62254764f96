#pragma once
// The hourly monitoring job that keeps the trend database small: it moves
// every finished day of every set of the monitor's trend database into the set's archive, and archives due for compaction drop the days
// older than the user's choice (HKCU "Software\Tovik\Kalmora\7.0\Options":
// "cb_AutoDeleteTrends.Checked" "True" and "edRemoveTrendsOlder.Value").
#include "monitor/jobs/MonitoringJob.h"
#include "monitor/trenddb/TrendDBIntf.h"

#include <QString>

#include <atomic>
#include <memory>

inline const QString TrendCompressorName = QStringLiteral("Kalmora Shell Trend Compressor");

// The days to keep: 90 without the options key; the value when automatic
// deletion is "True" (any letter case; 0 for a missing, negative or
// unreadable value); 0 (keep everything) otherwise.
qint32 ReadTrendKeepDays();

class TKlTrendCompressor : public IMonitoringJob {
public:
    // trendDB: the database a run compacts, asked at the start of each run;
    // a run without one does nothing.
    explicit TKlTrendCompressor(TrendDBSource trendDB) : trendDB_(std::move(trendDB)) {}

    // One run over the database; Abort ends it after the set being
    // archived.
    void Execute() override;
    void Abort() override { cancel_ = true; }
    int IntervalSeconds() override { return 3600; }
    quint8 Flags() override { return MonitoringJobFlags::Enabled | MonitoringJobFlags::Killable; }

    // The keep days the last run read.
    qint32 KeepDays() const { return keepDays_; }

private:
    const TrendDBSource trendDB_;
    std::atomic<bool> cancel_{false};
    std::atomic<qint32> keepDays_{0};
};

// The monitor's start-up and shutdown: a new compressor of trendDB's
// database added to the pool (null when the pool refuses it), and taken out
// again. Failures are logged.
std::shared_ptr<TKlTrendCompressor> AddTrendCompressor(IMonitorJobServer& pool,
                                                       TrendDBSource trendDB);
void RemoveTrendCompressor(IMonitorJobServer& pool, const std::shared_ptr<TKlTrendCompressor>& compressor);
