#pragma once
// One monitored server as the monitor's clients see it: what the monitor
// knows of the server, its counters and histories, and its monitoring
// settings. The console's pages take it through this interface; the
// monitor client's proxy (RemoteKlMonitor.h) is the one implementation in
// the programs, tests make their own.
//
// Getters never raise: when the monitor cannot answer they give the
// defaults their comments name.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class TDynSmartArray;

class IKlMonitor {
public:
    virtual ~IKlMonitor();

    // The monitor's number of the server.
    virtual qint32 GetId() const = 0;
    virtual QString GetName() = 0;      // empty
    virtual QString GetNdsName() = 0;   // empty
    virtual qint32 GetConnRef() = 0;    // 0
    virtual QString GetNdsTree() = 0;   // empty
    virtual QString GetIPAddress() = 0; // empty
    virtual QString GetLogonUserName() = 0;
    virtual QString GetLogonPassword() = 0;
    virtual QString GetPortalURL() = 0;
    virtual QString GetInfo() = 0;
    // Lists are cleared first.
    virtual void GetMonitoredCounters(QStringList& list) = 0;
    virtual bool AddMonitoredCounter(const QString& path) = 0; // false
    virtual void ResetDefaultCounters() = 0;
    virtual void RemoveMonitoredCounter(const QString& path) = 0;
    virtual void MoveMonitoredCounter(const QString& path, qint32 index) = 0;
    // kind 0, 1 or 2; null and false when there is no history.
    virtual bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) = 0;
    virtual bool GetCounterLastValue(const QString& path, qint64& value) = 0; // -1 and false
    virtual void GetCounterSummaries(QStringList& list) = 0;
    virtual qint64 GetCounterValue(const QString& path) = 0; // -1
    // The modules that use the processor noticeably ("name,share").
    virtual bool GetHealthItems(QStringList& list) = 0; // false
    virtual bool GetPortalPage(const QString& path, QString& text) = 0; // empty and false
    virtual qint32 GetState() = 0; // 0
    virtual bool GetHealthMonitoring() = 0;
    virtual bool GetMonitoring() = 0;
    virtual bool GetXMLMonitoring() = 0;
    virtual qint32 GetHealthMonitoringTime() = 0; // -1
    virtual qint32 GetStatusCheckTime() = 0;      // -1
    // The server's time (the last one read plus the time since); invalid
    // when never read.
    virtual QDateTime GetConnectedTime() = 0;
    virtual bool GetNoAgent() = 0;
    virtual bool GetIsLinux() = 0;
    // Empty, empty, 22.
    virtual void GetSSHData(QString& user, QString& password, qint32& port) = 0;
    virtual void SetHealthMonitoring(bool value) = 0;
    virtual void SetMonitoring(bool value) = 0;
    virtual void SetXMLMonitoring(bool value) = 0;
    virtual void SetHealthMonitoringTime(qint32 seconds) = 0;
    virtual void SetStatusCheckTime(qint32 seconds) = 0;
    virtual void SetNoAgent(bool value) = 0;
    virtual void SetSSHData(const QString& user, const QString& password, qint32 port) = 0;
    // Where SSH reaches the server: the address set for it, else the
    // server's own address.
    virtual QString GetSSHAddress() = 0;
    // Empty: the server's own address again.
    virtual void SetSSHAddress(const QString& address) = 0;
    virtual void GetLinuxCounterInstances(const QString& path, QStringList& list) = 0;
    virtual qint32 GetConnState() = 0;     // 0
    virtual bool IsCollectorReady() = 0;   // true
    virtual QString GetCollectorStatusText() = 0;
    // Keeps the monitor collecting the server's counters for a while.
    virtual void Touch() = 0;
};
using IKlMonitorPtr = std::shared_ptr<IKlMonitor>;

// The monitor's list of monitored servers as a client sees it.
class IKlMonitorList {
public:
    virtual ~IKlMonitorList();

    // The monitor matches the text against its servers' names and
    // addresses; false when it cannot answer.
    virtual bool HasServer(const QString& name, qint32 flag) = 0;
    // True and the server's monitor object when the monitor knows the
    // server or, with add, has added it; false and null otherwise.
    virtual bool FindOrAddServer(const QString& tree, const QString& name, IKlMonitorPtr& monitor, bool add) = 0;
    // Not offered by the monitor: always null.
    virtual IKlMonitorPtr GetServerById(qint32 id) = 0;
    virtual void ShowMonitorWindow() = 0;
    // The monitor reloads its default server properties.
    virtual void ReloadDefaults() = 0;
    // The monitor opens its window for adding a server (x, y: where the
    // caller's window is; the monitor does not use them).
    virtual void ShowAddServer(qint32 x, qint32 y) = 0;
    // "id=name" per server; the list is cleared first.
    virtual void GetServerNames(QStringList& list) = 0;
    // "id=name,info,state,connection state" per server.
    virtual void GetServerList(QStringList& list) = 0;
    // Whether the monitor is logged in to the tree; false when unknown.
    virtual bool IsTreeLoggedIn(const QString& tree) = 0;
    // Stores a tree login in the monitor's password database; false when
    // the monitor did not take it.
    virtual bool StoreTreeLogin(const QString& tree, const QString& user, const QString& context,
                                const QString& password) = 0;
};
using IKlMonitorListPtr = std::shared_ptr<IKlMonitorList>;
