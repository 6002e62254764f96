#pragma once
// The monitor's list of monitored servers: loaded from the registry at
// start-up, added to when a user or a client names a server, saved, asked
// by id, name, address or connection. Putting a server into the list
// registers its monitoring job with the list's pool; taking it out removes
// the job.
//
// Names that become registry keys and trend-set folders must be plain
// (ServerNames.h): a server whose name is not is never added or stored.
#include "foundation/ListStorage.h"
#include "monitor/polling/DSTreeManager.h"
#include "monitor/polling/KlMonitor.h"
#include "monitor/linux/MonitoredServerLookup.h"
#include "netware/LoginManager.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class TKlMonitorList : public TListStorage, public IKlMonitorOwner {
public:
    using ChangeHandler = std::function<void(qint32 data)>;

    // logins: the program's login manager; without one the list has its
    // own, which asks nobody. jobs: the pool its servers' jobs run on (its
    // owner keeps it); without one they are never run.
    explicit TKlMonitorList(std::shared_ptr<TNWLoginManager> logins = {}, std::weak_ptr<IMonitorJobServer> jobs = {});
    ~TKlMonitorList() override;

    // 1: a server whose name or address is the text, or whose connection
    // is the given one (not 0).
    bool HasServer(const QString& nameOrAddress, quint32 connection);
    KlMonitorPtr FindServer(const QString& nameOrAddress, quint32 connection);
    // 2: a listed server (checked again with a prompt when its password was
    // refused), or with findOnly false a new one that passed a check with
    // prompt; null when none.
    // whyNot, when given, receives why a new server outside any tree was
    // not added (its login was cancelled or refused); empty otherwise.
    // Every new server refused is logged with its reason (the monitor's
    // message log, see foundation/ServerAddRefusal.h).
    bool FindOrAddServer(const QString& tree, const QString& name, bool findOnly, KlMonitorPtr& monitor,
                         QString* whyNot = nullptr);
    // 3, 13
    KlMonitorPtr GetServerById(qint32 id);
    // 4, 6: the main window's hooks, run on the main thread.
    void ShowMonitorWindow();
    void ShowAddServer();
    // The main window's hooks (show the window; show it and start adding a
    // server); empty ones do nothing.
    void SetWindowHooks(std::function<void()> showWindow, std::function<void()> addServer);
    // 5: the stored properties become the ones of servers made from now on.
    void LoadDefaultProperties();
    TDefaultServerProperties DefaultProperties() override;
    void SetDefaultProperties(const TDefaultServerProperties& properties);
    // The makers of the parts of servers made from now on (empty members:
    // the basic parts).
    TMonitorPartFactories PartFactories() override;
    void SetPartFactories(TMonitorPartFactories factories);
    // The database its servers record their monitored counters in (its
    // owner opens it and switches it with the trends folder); null: none.
    TrendDBPtr TrendDatabase() override;
    void SetTrendDatabase(TrendDBPtr database);
    // 7: "id=name"; 8: "id=name,info,state,connection state".
    void GetServerNames(QStringList& list);
    void GetServerList(QStringList& list);
    // 10, 11, 12
    void Load();
    void Save();
    void RemoveServer(qint32 id);
    // 17, 18 (18 expects the caller to hold the lock)
    int ServerCount() const { return Count(); }
    KlMonitorPtr GetServer(int index);
    // 20, 21
    bool HasTreeCredentials(const QString& tree) override;
    void StoreTreeCredentials(const QString& tree, const QString& user, const QString& context, const QString& password);
    // 19, 22: fired after Load, after an add and after RemoveServer.
    void SetOnChange(ChangeHandler handler);
    // 23
    void SetListFlags(bool value);
    bool FirstListFlag() const { return firstFlag_; }
    // 24: every server is due again one second after its last run began.
    void CheckAllSoon();
    // 25, 26
    bool GetCachePasswords() override { return cachePasswords_; }
    // Stored at once.
    void SetCachePasswords(bool value);
    // 27, 28
    qint32 TotalHealthProblems();
    qint32 ServersWithProblems();
    // 29
    bool IsAvailable() const { return true; }

    TDSTreeManager& TreeManager() override { return treeManager_; }
    TNWLoginManager& LoginManager() override { return *logins_; }
    MonitorJobServerPtr JobServer() override { return jobs_.lock(); }

    qint32 LastId() const { return lastId_; }

    // The list as the Linux data lists look servers up; it does not keep
    // the list alive.
    MonitoredServerLookupPtr ServerLookup();

protected:
    void ItemAdded(QObject* object, int index) override;
    void ItemRemoved(QObject* object, int index) override;

private:
    void FireChange(qint32 data);
    // A copy of the hook, queued to the main thread.
    void RunWindowHook(std::function<void()> TKlMonitorList::*which);
    KlMonitorPtr MonitorAt(int index) const;
    KlMonitorPtr MakeMonitor(qint32 id);
    // Takes the server out of the list without touching its key.
    void RemoveFromList(qint32 id);
    // One line of the message log: the new server was not added, and why.
    static void LogRefusal(const QString& name, const QString& reason);

    std::atomic<qint32> lastId_{0};
    std::atomic<bool> cachePasswords_{true};
    std::atomic<bool> firstFlag_{true};
    std::atomic<bool> secondFlag_{false};
    std::mutex handlerLock_;
    ChangeHandler onChange_;
    std::function<void()> showWindow_;
    std::function<void()> addServer_;
    // What servers made from now on start with.
    std::mutex newServersLock_;
    TDefaultServerProperties defaults_;
    TMonitorPartFactories parts_;
    // Read from the servers' sampling threads.
    std::mutex trendDBLock_;
    TrendDBPtr trendDB_;
    TDSTreeManager treeManager_;
    std::shared_ptr<TNWLoginManager> logins_;
    const std::weak_ptr<IMonitorJobServer> jobs_;
};
using KlMonitorListPtr = std::shared_ptr<TKlMonitorList>;

