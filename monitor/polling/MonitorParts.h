#pragma once
// The two parts a monitored server owns, as the server uses them: the
// collector behind the server (NetWare statistics, XML file counters, the
// Linux collector, the portal's health page and the NLM profile) and the
// list of monitored counters with their short histories. The server gets
// both from the factories its list hands it (TMonitorPartFactories);
// without one it gets the real ones, the server health monitor
// (TNWSrvMonitor) and the monitored-counter list (TMonitoredChartList,
// writing to the trend database its owner names). Tests give their lists factories
// of their own.
#include "foundation/KlMonitor.h"
#include "monitor/trenddb/TrendDBIntf.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class IMonitorJobServer;

namespace platform {
class RegistryKey;
}

class IServerCollector {
public:
    virtual ~IServerCollector() = default;
    // (counter object class, text, completion code)
    using ErrorCallback = std::function<void(const QString& objectClass, const QString& text, std::uint32_t code)>;

    virtual void SetConnection(std::uint32_t connection) = 0;
    virtual void SetErrorCallback(ErrorCallback callback) = 0;
    // One collection for the server (its settings are read through it).
    virtual void Collect(IKlMonitor& server) = 0;
    // Drops counters nobody read lately and stops the XML counters.
    virtual void GoIdle() = 0;
    // From another thread while Collect runs.
    virtual void Abort() = 0;
    // False (value -1) when the counter has no value yet.
    virtual bool GetValue(const QString& path, qint64& value, QDateTime& time) = 0;
    virtual bool GetPortalPage(const QString& path, QString& text) = 0;
    virtual bool GetNlmLoadList(QStringList& list) = 0;
    virtual void GetLinuxInstances(const QString& path, QStringList& list) = 0;
    virtual QString CollectorStatusText() = 0;
    virtual bool CollectorReady() = 0;
    // -1 when no health page is held.
    virtual qint32 HealthProblemCount() = 0;
};
using ServerCollectorPtr = std::unique_ptr<IServerCollector>;

class IMonitoredCounterList {
public:
    virtual ~IMonitoredCounterList() = default;
    // False when the path (ignoring case) is listed already.
    virtual bool Add(const QString& path) = 0;
    virtual void Remove(const QString& path) = 0;
    // Swaps the path with the entry at index when both are valid.
    virtual void Exchange(const QString& path, int index) = 0;
    virtual void Clear() = 0;
    virtual QStringList Paths() = 0;
    virtual bool GetHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) = 0;
    virtual bool LastValue(const QString& path, qint64& value) = 0;
    virtual void Summaries(QStringList& list) = 0;
    // After a successful check: reads each counter's value from the server
    // and keeps it (and its trend samples).
    virtual void Sample(IKlMonitor& server) = 0;
    // The server's "Trends" key: "Count" and one string per path from "0".
    // LoadFrom raises when "Count" is missing.
    virtual void LoadFrom(const platform::RegistryKey& key) = 0;
    virtual void SaveTo(platform::RegistryKey& key) = 0;
};
using MonitoredCounterListPtr = std::unique_ptr<IMonitoredCounterList>;

struct TMonitorPartFactories {
    std::function<ServerCollectorPtr()> collector;
    std::function<MonitoredCounterListPtr()> counters;
};
// A part from its factory; the basic part when the member is empty or
// makes nothing. The basic collector runs its XML-file jobs on jobs; the
// basic counter list records into trendDB's database.
ServerCollectorPtr MakeServerCollector(const TMonitorPartFactories& factories, std::weak_ptr<IMonitorJobServer> jobs);
MonitoredCounterListPtr MakeMonitoredCounterList(const TMonitorPartFactories& factories, TrendDBSource trendDB);
