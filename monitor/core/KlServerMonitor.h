#pragma once
// The one object of klmon that brings the monitor's services up and down:
// the monitoring pool, the trend database, the password database, the
// agent registration, the default counter list and the monitor list, the
// trend compressor and the local server. It follows the trends-folder
// option while the program runs and passes monitor-list changes on to the
// windows through its change notifier (code 1).
//
// No failure of one service stops the others: each is logged with its
// source and level and the program runs on with what started.
#include "monitor/core/ChangeNotifier.h"
#include "monitor/trenddb/TrendDBIntf.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TKlMonServer;
class TKlTrendCompressor;
class TKlMonitorList;
class TMonitorThreadPool;
class TNWLoginManager;

class TConfigStorage;

// The message log's source of the owner.
inline const QString KlMonitorLogSource = QStringLiteral("Kalmora Monitor");

class TKlServerMonitor {
public:
    // Class registrations of other modules (trend queries, data lists) run
    // here, after the monitor's own classes and before the local server
    // listens.
    using RegistrationHook = std::function<void()>;

    // logins: the login manager the monitored servers ask through (none:
    // nobody is asked).
    explicit TKlServerMonitor(std::shared_ptr<TNWLoginManager> logins = {});
    ~TKlServerMonitor(); // Shutdown
    TKlServerMonitor(const TKlServerMonitor&) = delete;
    TKlServerMonitor& operator=(const TKlServerMonitor&) = delete;

    // Before Start.
    void AddClassRegistration(RegistrationHook hook);

    // Steps 1 to 11; never raises.
    void Start(TConfigStorage* storage);
    void LoadData();
    void SaveData();
    bool Active() const { return active_; }
    void SetActive(bool value);
    // Every second: switches the trend database when "TrendsPath.Text"
    // names another folder (ignoring case).
    void CheckTrendsPath(TConfigStorage* storage);
    // "TrendsPath.Text" under TrendsPathKey (the console's Options write
    // it there), else, once, under the storage's key + "Options" (older
    // settings; copied to TrendsPathKey), else the shared data folder;
    // always ends with "/".
    static QString GetTrendsPath(TConfigStorage* storage);
    static const QString TrendsPathKey;
    void Shutdown();

    TChangeNotifier& Notifier() { return notifier_; }
    // The monitor's user settings storage between Start and Shutdown.
    TConfigStorage* UserStorage() const { return storage_; }
    // The local server between Start and Shutdown (it serves the trends
    // folder the monitor follows); null otherwise.
    std::shared_ptr<TKlMonServer> LocalServer() const { return localServer_; }
    // The monitoring pool between Start and Shutdown; null otherwise or
    // when it could not be made.
    std::shared_ptr<TMonitorThreadPool> ThreadPool() const { return pool_; }
    // The monitor list between Start and Shutdown; null otherwise.
    std::shared_ptr<TKlMonitorList> MonitorList() const { return list_; }
    // The database of the trends folder the monitor follows, between Start
    // and Shutdown; null otherwise or when it could not be opened. Its
    // servers' counter lists and its compressor get it through the list.
    TrendDBPtr TrendDatabase() const { return trendDB_; }
    std::function<void()> OnStarted;
    std::function<void()> OnStopping;

private:
    void MonitorListChanged(qint32 data);

    std::shared_ptr<TNWLoginManager> logins_;
    std::vector<RegistrationHook> registrations_;
    TConfigStorage* storage_ = nullptr;
    std::shared_ptr<TKlMonServer> localServer_;
    TrendDBPtr trendDB_;
    // In the pool between Start and Shutdown.
    std::shared_ptr<TKlTrendCompressor> compressor_;
    std::shared_ptr<TMonitorThreadPool> pool_;
    std::shared_ptr<TKlMonitorList> list_;
    bool active_ = false;
    bool shutDown_ = false;
    TChangeNotifier notifier_;
};

