#pragma once
// The client's proxy of one monitored server: the monitor's class 1537,
// created with the server's id. Every operation of IKlMonitor (but GetId,
// which the proxy knows) is one numbered call; a failed call gives the
// operation's default. The "Monitor Status Timer" asks the monitor once a
// second, on the main thread, whether the server is still in its list
// (method 18) and tells the server-removed handler once when it is not or
// the monitor does not answer.
#include "foundation/KlMonitor.h"
#include "foundation/MonitorProxy.h"

class TRemoteKlMonitor : public TMonitorProxy, public IKlMonitor {
public:
    static constexpr qint32 RemoteClassId = 1537;

    // Creates the server object (raises when the monitor refuses) and
    // starts the status timer.
    static std::shared_ptr<TRemoteKlMonitor> Create(std::shared_ptr<IRemoteClient> client, qint32 serverId,
                                                    Handler onRemoved);
    // Neither creates the server object nor starts the timer (Create does).
    TRemoteKlMonitor(std::shared_ptr<IRemoteClient> client, qint32 serverId, Handler onRemoved);

    qint32 GetId() const override { return serverId_; }
    QString GetName() override;
    QString GetNdsName() override;
    qint32 GetConnRef() override;
    QString GetNdsTree() override;
    QString GetIPAddress() override;
    QString GetLogonUserName() override;
    QString GetLogonPassword() override;
    QString GetPortalURL() override;
    QString GetInfo() override;
    void GetMonitoredCounters(QStringList& list) override;
    bool AddMonitoredCounter(const QString& path) override;
    void ResetDefaultCounters() override;
    void RemoveMonitoredCounter(const QString& path) override;
    void MoveMonitoredCounter(const QString& path, qint32 index) override;
    bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) override;
    bool GetCounterLastValue(const QString& path, qint64& value) override;
    void GetCounterSummaries(QStringList& list) override;
    qint64 GetCounterValue(const QString& path) override;
    bool GetHealthItems(QStringList& list) override;
    bool GetPortalPage(const QString& path, QString& text) override;
    qint32 GetState() override;
    bool GetHealthMonitoring() override;
    bool GetMonitoring() override;
    bool GetXMLMonitoring() override;
    qint32 GetHealthMonitoringTime() override;
    qint32 GetStatusCheckTime() override;
    QDateTime GetConnectedTime() override;
    bool GetNoAgent() override;
    bool GetIsLinux() override;
    void GetSSHData(QString& user, QString& password, qint32& port) override;
    void SetHealthMonitoring(bool value) override;
    void SetMonitoring(bool value) override;
    void SetXMLMonitoring(bool value) override;
    void SetHealthMonitoringTime(qint32 seconds) override;
    void SetStatusCheckTime(qint32 seconds) override;
    void SetNoAgent(bool value) override;
    void SetSSHData(const QString& user, const QString& password, qint32 port) override;
    QString GetSSHAddress() override;
    void SetSSHAddress(const QString& address) override;
    void GetLinuxCounterInstances(const QString& path, QStringList& list) override;
    qint32 GetConnState() override;
    bool IsCollectorReady() override;
    QString GetCollectorStatusText() override;
    void Touch() override;

protected:
    // Method 18: the server is still in the monitor's list.
    bool StatusOk() override;

private:
    void Send(qint32 method, qint32 replySize, const ArgWriter& write);

    const qint32 serverId_;
};
