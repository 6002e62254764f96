/*
 * Fits the server health monitor and the chart list to the two interfaces a monitored server uses,
 * and chooses between a factory's part and these adapters. Calls are mostly forwarded unchanged;
 * the error callback, the trend source and Clear need work of their own. Each adapter holds its
 * target by value, so both live and die together.
 */
#include "monitor/polling/MonitorParts.h"

#include "foundation/SmartArray.h"
#include "monitor/polling/MonitoredChart.h"
#include "monitor/health/NWCounterObject.h"
#include "monitor/health/NWSrvMonitor.h"
#include "platform/Registry.h"

namespace {

class TSrvMonitorCollector : public IServerCollector {
public:
    explicit TSrvMonitorCollector(std::weak_ptr<IMonitorJobServer> jobs) : monitor_(0, OptionsWith(std::move(jobs))) {}
    void SetConnection(std::uint32_t connection) override { monitor_.SetConnection(connection); }
    void SetErrorCallback(ErrorCallback callback) override
    {
        // An empty callback must be passed on as empty: wrapped in the lambda below it would look
        // set, and calling it would throw std::bad_function_call.
        if (!callback) {
            monitor_.SetErrorCallback({});
            return;
        }
        // The lambda keeps its own copy of the callback. The counter object is reduced to its
        // group name, and the signed code keeps its bits, so -1 arrives as 0xFFFFFFFF.
        monitor_.SetErrorCallback([callback](TNWCustomCounterObject& object, const QString& text, std::int32_t code) {
            callback(object.GroupName(), text, std::uint32_t(code));
        });
    }
    void Collect(IKlMonitor& server) override { monitor_.Collect(server); }
    void GoIdle() override { monitor_.GoIdle(); }
    void Abort() override { monitor_.Abort(); }
    bool GetValue(const QString& path, qint64& value, QDateTime& time) override
    {
        return monitor_.GetValue(path, value, time);
    }
    bool GetPortalPage(const QString& path, QString& text) override { return monitor_.GetPortalPage(path, text); }
    bool GetNlmLoadList(QStringList& list) override { return monitor_.GetNlmLoadList(list); }
    void GetLinuxInstances(const QString& path, QStringList& list) override { monitor_.GetLinuxInstances(path, list); }
    QString CollectorStatusText() override { return monitor_.CollectorStatusText(); }
    bool CollectorReady() override { return monitor_.CollectorReady(); }
    qint32 HealthProblemCount() override { return monitor_.HealthProblems(); }

private:
    static TNWSrvMonitorOptions OptionsWith(std::weak_ptr<IMonitorJobServer> jobs)
    {
        TNWSrvMonitorOptions options;
        options.jobServer = std::move(jobs);
        return options;
    }

    TNWSrvMonitor monitor_;
};

class TChartListCounters : public IMonitoredCounterList {
public:
    // The wrapper turns the source's pointer into the type the list expects. It is never empty
    // itself, so the list's own test for an empty source cannot notice an empty trendDB; that is
    // why it is tested here.
    explicit TChartListCounters(TrendDBSource trendDB)
        : list_([trendDB = std::move(trendDB)]() -> std::shared_ptr<IRemoteTrendDB> {
              return trendDB ? trendDB() : nullptr;
          })
    {
    }
    bool Add(const QString& path) override { return list_.Add(path); }
    void Remove(const QString& path) override { list_.Remove(path); }
    void Exchange(const QString& path, int index) override { list_.Exchange(path, index); }
    void Clear() override
    {
        // Paths returns a copy, so removing entries does not disturb the loop. Each Remove locks
        // separately, and a path added by another thread meanwhile stays.
        for (const QString& path : list_.Paths())
            list_.Remove(path);
    }
    QStringList Paths() override { return list_.Paths(); }
    bool GetHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) override
    {
        return list_.GetHistory(path, kind, history);
    }
    bool LastValue(const QString& path, qint64& value) override { return list_.LastValue(path, value); }
    void Summaries(QStringList& list) override { list_.Summaries(list); }
    void Sample(IKlMonitor& server) override { list_.Sample(server); }
    void LoadFrom(const platform::RegistryKey& key) override { list_.LoadFrom(key); }
    void SaveTo(platform::RegistryKey& key) override { list_.SaveTo(key); }

private:
    TMonitoredChartList list_;
};

} // namespace

ServerCollectorPtr MakeServerCollector(const TMonitorPartFactories& factories, std::weak_ptr<IMonitorJobServer> jobs)
{
    // A factory that returns null falls through to the basic part, so the caller gets a part
    // either way.
    if (factories.collector)
        if (ServerCollectorPtr made = factories.collector())
            return made;
    return std::make_unique<TSrvMonitorCollector>(std::move(jobs));
}

MonitoredCounterListPtr MakeMonitoredCounterList(const TMonitorPartFactories& factories, TrendDBSource trendDB)
{
    if (factories.counters)
        if (MonitoredCounterListPtr made = factories.counters())
            return made;
    return std::make_unique<TChartListCounters>(std::move(trendDB));
}
