#pragma once
// One monitored server of the monitor: its settings, its connection and
// login state, its health and its monitored counters.
//
// A TKlMonitor is at once the server as clients see it (IKlMonitor, which
// the remote class 1537 maps method by method), the monitor's own extra
// operations (Check, HealthProblems, ...), the server's monitoring job
// (IMonitoringJob: one Execute every 1, 30 or 60 s on a pool worker) and
// the SSH face the Linux data lists need. The monitor list holds it by
// std::shared_ptr; clients' objects may keep it a while after it left the
// list.
//
// Threads: Execute runs on a pool worker while clients call from their
// connection threads and the windows from the main thread. The state and
// the ticks are atomics; the text fields (name, tree, addresses, login
// data, info texts, portal URL cache) are replaced whole under one short
// lock and read as copies.
#include "foundation/KlMonitor.h"
#include "monitor/polling/KlServerState.h"
#include "monitor/polling/MonitorParts.h"
#include "monitor/linux/MonitoredServerLookup.h"
#include "monitor/jobs/MonitoringJob.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TDSTreeManager;
class TNWLoginManager;
struct TNWServerConnInfo;

// The properties every new server starts with (HKCU
// "...\DefServerProperties\" through the list; built-in: true, true, true,
// 30, 15, false).
struct TDefaultServerProperties {
    bool HealthMonitoring = true;
    bool Monitoring = true;
    bool XMLMonitoring = true;
    qint32 HealthMonitoringTime = 30;
    qint32 StatusCheckTime = 15;
    bool NoKLAGENT = false;
};

// What a monitor needs of the list that holds it.
class IKlMonitorOwner {
public:
    virtual ~IKlMonitorOwner() = default;
    // What a server made for the owner starts with: its properties and the
    // makers of its parts (empty ones: the basic parts).
    virtual TDefaultServerProperties DefaultProperties() { return {}; }
    virtual TMonitorPartFactories PartFactories() { return {}; }
    // The database the servers' monitored counters are recorded in, asked
    // at every sample (the owner may switch it); null: none is recorded.
    virtual TrendDBPtr TrendDatabase() { return {}; }
    virtual bool GetCachePasswords() = 0;
    // Whether the password database holds a login of the tree (false with
    // CachePasswords off or an empty tree).
    virtual bool HasTreeCredentials(const QString& tree) = 0;
    virtual TDSTreeManager& TreeManager() = 0;
    // Asks the user for the logins the servers want.
    virtual TNWLoginManager& LoginManager() = 0;
    // The pool the servers' jobs run on; null: nothing runs them.
    virtual MonitorJobServerPtr JobServer() = 0;
};

class TKlMonitor : public QObject,
                   public IKlMonitor,
                   public IMonitoringJob,
                   public IMonitoredSshServer,
                   public std::enable_shared_from_this<TKlMonitor> {
    Q_OBJECT
    Q_PROPERTY(QString PortalURL READ GetPortalURL)
    Q_PROPERTY(qint32 Id READ GetId)
    Q_PROPERTY(QString Name READ GetName)
    Q_PROPERTY(QString NdsName READ GetNdsName)
    Q_PROPERTY(qint32 ConnRef READ GetConnRef)
    Q_PROPERTY(QString NdsTree READ GetNdsTree)
    Q_PROPERTY(QString IPAddress READ GetIPAddress)
    Q_PROPERTY(QString Address READ GetIPAddress)
    Q_PROPERTY(QString LogonUserName READ GetLogonUserName)
    Q_PROPERTY(QString LogonPassword READ GetLogonPassword)
    Q_PROPERTY(QString Info READ GetInfo)
    Q_PROPERTY(QString Protocol READ Protocol)
    Q_PROPERTY(QString LoggedUser READ LoggedUser)
    Q_PROPERTY(QString ConnType READ ConnType)
    Q_PROPERTY(qint32 Requests READ Requests)
    Q_PROPERTY(qint32 Connections READ Connections)
    Q_PROPERTY(qint32 Utilization READ Utilization)
    Q_PROPERTY(QString StringState READ StringState)
    Q_PROPERTY(qint32 State READ GetState)
    Q_PROPERTY(qint32 HealthProblems READ HealthProblems)
    Q_PROPERTY(QString NlmStatusMessage READ NlmStatusMessage)
    Q_PROPERTY(qint32 ConnState READ GetConnState)

public:
    // id -1: the id comes with LoadSettings.
    TKlMonitor(std::weak_ptr<IKlMonitorOwner> owner, qint32 id);
    ~TKlMonitor() override;

    // Settings before the first check (the list's add and load).
    void SetName(const QString& name);
    void SetTree(const QString& tree);
    void SetAddress(const QString& address);
    void SetIsLinux(bool linux);
    // The state as a check leaves it (tests and the list's bookkeeping).
    TKlServerState StateValue() const { return TKlServerState(state_.load()); }
    void SetStateValue(TKlServerState state) { state_ = quint8(state); }
    // 0: no check yet.
    quint32 LastCheckTick() const { return lastCheck_.load(); }
    void SetLastCheckTick(quint32 tick) { lastCheck_ = tick; }

    // IKlMonitor
    qint32 GetId() const override { return id_.load(); }
    QString GetName() override;
    QString GetNdsName() override;
    qint32 GetConnRef() override { return qint32(connection_.load()); }
    QString GetNdsTree() override;
    QString GetIPAddress() override;
    QString GetLogonUserName() override;
    QString GetLogonPassword() override;
    QString GetPortalURL() override;
    QString GetInfo() override;
    void GetMonitoredCounters(QStringList& list) override;
    bool AddMonitoredCounter(const QString& path) override;
    void ResetDefaultCounters() override { AddDefaultCounters(); }
    void RemoveMonitoredCounter(const QString& path) override;
    void MoveMonitoredCounter(const QString& path, qint32 index) override;
    bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) override;
    bool GetCounterLastValue(const QString& path, qint64& value) override;
    void GetCounterSummaries(QStringList& list) override;
    qint64 GetCounterValue(const QString& path) override;
    bool GetHealthItems(QStringList& list) override; // the busy NLMs of the last profile
    bool GetPortalPage(const QString& path, QString& text) override;
    qint32 GetState() override { return qint32(state_.load()); }
    bool GetHealthMonitoring() override { return healthMonitoring_; }
    bool GetMonitoring() override { return monitoring_; }
    bool GetXMLMonitoring() override { return xmlMonitoring_ && !linux_; }
    qint32 GetHealthMonitoringTime() override { return healthMonitoringTime_; }
    qint32 GetStatusCheckTime() override { return statusCheckTime_; }
    QDateTime GetConnectedTime() override;
    bool GetNoAgent() override { return noAgent_; }
    bool GetIsLinux() override { return linux_; }
    void GetSSHData(QString& user, QString& password, qint32& port) override;
    // Each change below is saved (the server's whole key) before the call
    // returns once the server is stored; a failure to save raises.
    void SetHealthMonitoring(bool value) override;
    void SetMonitoring(bool value) override;
    void SetXMLMonitoring(bool value) override;
    void SetHealthMonitoringTime(qint32 seconds) override;
    void SetStatusCheckTime(qint32 seconds) override;
    void SetNoAgent(bool value) override;
    void SetSSHData(const QString& user, const QString& password, qint32 port) override;
    QString GetSSHAddress() override;
    // Checked (a host name or address, no blanks); stored with the settings
    // as "SSHAddress".
    void SetSSHAddress(const QString& address) override;
    void GetLinuxCounterInstances(const QString& path, QStringList& list) override;
    qint32 GetConnState() override { return ConnStateOf(StateValue()); }
    bool IsCollectorReady() override;
    QString GetCollectorStatusText() override;
    void Touch() override;

    // The monitor's own operations.
    // One connection and login check; prompt allows the login dialog.
    // True when the server ends authenticated.
    bool Check(bool prompt);
    // Why the last login of a server outside any tree failed (cancelled,
    // refused by the server, not stored); empty after a success and for
    // servers of a tree.
    QString BinderyLoginFailure() const;
    // Why the last check did not end authenticated (the server not found,
    // no login stored for its tree, the login refused or cancelled, ...);
    // empty after a check that did.
    QString CheckFailure() const;
    // The collector's problem count while the server works or is attached
    // and health monitoring is on; else -1.
    qint32 HealthProblems();
    QString NlmStatusMessage() const { return {}; }
    void AddDefaultCounters();
    QString StringState() const { return StateText(StateValue()); }
    QString Protocol();
    QString LoggedUser();
    QString ConnType();
    // Live values of "Server|NumOfNCPRequests/sec", "Connections|Total"
    // (both -1 for Linux servers) and "Server|% Utilization"; -1 when none.
    qint32 Requests();
    qint32 Connections();
    qint32 Utilization();

    // IMonitoringJob
    void Execute() override;
    void Abort() override;
    int IntervalSeconds() override;
    quint8 Flags() override { return MonitoringJobFlags::Enabled | MonitoringJobFlags::Killable; }

    // The registry key "Software\Tovik\Kalmora\7.0\Servers\<name>".
    // False when the key could not be read completely (logged) or is not
    // one of the list's.
    bool LoadSettings(const QString& keyPath);
    // Writes the whole key in one registry transaction; raises when it
    // cannot be written (the key then stays as it was).
    void SaveSettings();
    // Set once the server is in the list with its key written (the list's
    // add and load): from then on every change is saved at once.
    void SetStored(bool value) { stored_ = value; }
    bool Stored() const { return stored_; }
    static QString ServersKeyPath();

    // The collector's error callback: a lost connection disconnects.
    void CounterError(const QString& objectClass, const QString& text, std::uint32_t code);

    // The collector and the counters, for tests that look inside.
    IServerCollector& Collector() { return *collector_; }

private:
    struct Texts {
        QString loginMessage, name, portalURL, ndsName, tree, loginUser, loginPassword, address;
        QString sshUser, sshPassword, sshAddress, info, connType, protocol, loggedUser, binderyFailure;
        QString checkFailure;
        QDateTime connectTime, serverClock;
    };
    Texts CopyTexts() const;
    template <class F>
    void UpdateTexts(F&& change)
    {
        std::lock_guard hold(textLock_);
        change(texts_);
    }
    std::shared_ptr<IKlMonitorOwner> Owner() const { return owner_.lock(); }
    bool CachePasswords();
    void ApplyConnInfo(const TNWServerConnInfo& info, TKlServerState& s, bool loggedInNow);
    void DetectLinux();
    void RefreshTreeLogin();
    bool PromptLogin(const QString& userWithContext, const QString& tree, const QString& serverName);
    // Whether the server itself answers on the connection (not only the
    // connection table); refreshes the server clock when it does.
    bool ServerAnswers();
    // The server's clock read on the connection, kept with the time it was
    // read when it answers; the completion code.
    std::int32_t ReadServerClock(std::uint32_t connection);
    // Logged in when the server's clock reads (a Linux server found by it),
    // lost when the connection is gone.
    TKlServerState LoggedInByClock(std::uint32_t connection);
    // The login of a server outside any tree to its own bindery, with the
    // stored login or, with prompt, the one the user enters (then stored).
    TKlServerState CheckBinderyLogin(bool prompt, const TNWServerConnInfo& info, TKlServerState s);
    TKlServerState BinderyLoggedIn(const QString& user);
    bool HasOnlyBinderyLogin(const QString& tree);
    TKlServerState BinderyRefused(const QString& reason);
    // The reason of a check that ends in state s; empty for a working one.
    QString FailureOf(TKlServerState s, const QString& connectionError, bool promptCancelled) const;
    void DropConnection();
    void MarkLost() { DropConnection(); }
    qint32 LiveValue(const QString& path);
    void LoadSshData();
    // Saves the settings when the server is stored.
    void SettingsChanged();

    const std::weak_ptr<IKlMonitorOwner> owner_;
    ServerCollectorPtr collector_;
    MonitoredCounterListPtr counters_;
    std::atomic<qint32> id_;
    mutable std::mutex textLock_;
    Texts texts_; // guarded by textLock_
    std::atomic<qint32> sshPort_{22};
    std::atomic<std::uint32_t> connection_{0};
    std::atomic<bool> linux_{false};
    std::atomic<bool> linuxProbed_{false};
    std::atomic<quint32> lastTouch_{0};
    std::atomic<quint32> lastCheck_{0};
    std::atomic<quint8> state_{quint8(TKlServerState::scsUnknown)};
    std::atomic<bool> healthMonitoring_;
    std::atomic<bool> monitoring_;
    std::atomic<bool> xmlMonitoring_;
    std::atomic<bool> noAgent_;
    std::atomic<bool> stored_{false};
    // False while a stored SSH login could not be opened: it is not written
    // over until the login is set anew.
    std::atomic<bool> sshWritable_{true};
    // An SSH login was set or read: only then is "SSHData" written.
    std::atomic<bool> sshSet_{false};
    std::atomic<qint32> healthMonitoringTime_;
    std::atomic<qint32> statusCheckTime_;
    std::mutex checkLock_; // one check at a time (a worker's and a client's)
};
using KlMonitorPtr = std::shared_ptr<TKlMonitor>;
