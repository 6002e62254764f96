#pragma once
// The collector behind one monitored server. Each run of the server's
// monitoring job (Collect) refreshes the counters clients have asked for:
// NetWare statistics groups, XML-file counters and, for Linux/OES servers,
// the SSH collector's counters ("OES." paths). With health monitoring on it
// also reads the portal's health page and the modules' processor shares.
// A counter is kept only while somebody reads it.
//
// Threads: Collect, GoIdle, SetConnection and Purge run on the server's
// pool worker; GetValue and the other readers come from any thread.
// The worker does its network calls holding only the counter lock, which
// no reader takes: it publishes each group's values under a short leaf
// lock, and readers queue new requests there for the next pass, so a
// client's GetValue never waits for a slow server. The health lock
// ("NwSrvMonitor.HealthLock") serialises the portal importer between the
// health import and GetPortalPage.
#include "counters/NlmProfiler.h"
#include "foundation/XCriticalSection.h"
#include "netware/Connections.h"
#include "platform/Ticks.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IHTMLPageSource;
class IKlMonitor;
class IMonitorJobServer;
class THTMLPageImporter;
class TLinuxPerfMon;
class TNWCustomCounterObject;
class TNWPortalHealthMonitorPageData;
class TNWXMLCounters;

// What a server monitor is made with.
struct TNWSrvMonitorOptions {
    // The collection script (empty: linuxcollect.sh of the program data folder).
    QString scriptPath;
    QString serverFolder = QStringLiteral("~/.Kalmora/");
    // The portal's pages (null: an importer of our own) and the module
    // page reader of the NLM profiler (null: the portal reader).
    std::shared_ptr<IHTMLPageSource> pageSource;
    std::unique_ptr<TNlmPageReader> nlmReader;
    // Certificate and plain-HTTP settings for the importers made here.
    std::function<void(THTMLPageImporter&)> configureImporter;
    // The server's XML-file counters (null: a collection of our own over
    // the process-wide definitions, whose file jobs run on jobServer).
    std::shared_ptr<TNWXMLCounters> xmlCounters;
    std::weak_ptr<IMonitorJobServer> jobServer;
    // The millisecond tick clock (empty: platform::ticks::now).
    std::function<platform::ticks::Tick()> clock;
};

class TNWSrvMonitor {
public:
    using ErrorCallback = std::function<void(TNWCustomCounterObject& object, const QString& text, std::int32_t code)>;

    using TOptions = TNWSrvMonitorOptions;

    explicit TNWSrvMonitor(ConnRef connection);
    TNWSrvMonitor(ConnRef connection, TOptions options);
    ~TNWSrvMonitor();
    TNWSrvMonitor(const TNWSrvMonitor&) = delete;
    TNWSrvMonitor& operator=(const TNWSrvMonitor&) = delete;

    // A new reference: every statistics group starts again (the counters
    // asked for are asked for again); 0 goes idle.
    void SetConnection(ConnRef connection);
    ConnRef Connection() const { return connection_.load(); }
    void SetErrorCallback(ErrorCallback callback);

    // One pass; never raises.
    void Collect(IKlMonitor& server);
    void GoIdle();
    // Ends the pass under way soon (any thread).
    void Abort();

    // The counter's value and its time. A counter asked for the first time
    // answers false and has a value after the next pass.
    bool GetValue(const QString& path, qint64& value, QDateTime& time);
    // Asks for a statistics counter for the next pass.
    void RequestCounter(const QString& path);
    // Drops what nobody read for 10 s.
    void Purge();

    // "/NWHealth" from the last pass, any other page of the portal fetched
    // now; false without health monitoring and for a path that does not
    // start with "/".
    bool GetPortalPage(const QString& path, QString& text);
    // "name,share%" per module above 1 % of the processor.
    bool GetNlmLoadList(QStringList& list) const;
    void GetLinuxInstances(const QString& path, QStringList& list) const;
    QString CollectorStatusText() const;
    bool CollectorReady() const;
    // Blue, red and lost rows of the last health page; -1 without one.
    qint32 HealthProblems() const;
    // The SSH collector, once a Linux pass made one.
    std::shared_ptr<TLinuxPerfMon> LinuxCollector() const;
    TNWXMLCounters& XMLCounters() const { return *options_.xmlCounters; }
    // Diagnostics: the statistics groups held, and how often the SSH
    // collector was set up (logins tried).
    int StatisticsObjectCount();
    int CollectorAttempts() const { return collectorAttempts_.load(); }

    static constexpr qint32 Period = 1000;
    static constexpr platform::ticks::Tick UnreadLimit = Period * 10;
    static constexpr platform::ticks::Tick CollectorRetryMs = 60000;
    static constexpr platform::ticks::Tick CollectIntervalMs = 5000;

private:
    struct TPublished;
    struct TRequest {
        QString object, instance;
    };

    platform::ticks::Tick Now() const;
    void ProfileNlms(IKlMonitor& server);
    void ImportHealth(IKlMonitor& server);
    bool EnsureLinuxCollector(IKlMonitor& server);
    void CollectLinux(IKlMonitor& server);
    void CollectStatistics(ConnHandle handle);
    void ApplyRequests();
    void Publish(TNWCustomCounterObject& object);
    TNWCustomCounterObject* FindObject(const QString& group) const;
    static QString Key(const QString& object, const QString& instance);

    TOptions options_;
    std::atomic<ConnRef> connection_;
    std::atomic<bool> abort_{false};
    ErrorCallback errorCallback_; // guarded by the leaf lock

    // The counter lock: the statistics groups, the worker's alone.
    TXCriticalSection counterLock_{QStringLiteral("NwSrvMonitor.CounterLock")};
    std::vector<std::unique_ptr<TNWCustomCounterObject>> objects_;

    // The leaf lock: what readers see and what they asked for.
    mutable TXCriticalSection valuesLock_{QStringLiteral("NwSrvMonitor.ValuesLock")};
    QHash<QString, std::shared_ptr<TPublished>> published_;
    std::vector<TRequest> requests_;
    QString healthText_;
    qint32 healthProblems_ = -1;
    QStringList busyNlms_;
    std::shared_ptr<TLinuxPerfMon> collector_;

    TXCriticalSection healthLock_{QStringLiteral("NwSrvMonitor.HealthLock")};
    std::shared_ptr<IHTMLPageSource> pageSource_;
    std::unique_ptr<TNWPortalHealthMonitorPageData> healthPage_;
    TNlmProfiler profiler_;

    // Worker only.
    std::optional<platform::ticks::Tick> lastHealthFetch_, lastNlmProfile_;
    std::optional<platform::ticks::Tick> lastCollectorAttempt_, lastLinuxCollect_;
    std::atomic<int> collectorAttempts_{0};
    QString collectorAddress_; // where the collector connected last
};
