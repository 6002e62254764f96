#pragma once
// An in-process monitor object for one server: its monitored counters in
// order, a last value and a history per counter, and the calls made.
#include "foundation/KlMonitor.h"
#include "foundation/SmartArray.h"

#include <QMap>
#include <QStringList>

class FakeMonitor : public IKlMonitor {
public:
    QStringList counters;
    QMap<QString, qint64> last;
    QMap<QString, QList<qint64>> history;
    QStringList summaries;
    QMap<QString, QStringList> linuxInstances;
    QStringList calls;
    int lastValueCalls = 0;

    qint32 GetId() const override { return 1; }
    QString GetName() override { return QStringLiteral("FS1"); }
    QString GetNdsName() override { return {}; }
    qint32 GetConnRef() override { return 1; }
    QString GetNdsTree() override { return {}; }
    QString GetIPAddress() override { return {}; }
    QString GetLogonUserName() override { return {}; }
    QString GetLogonPassword() override { return {}; }
    QString GetPortalURL() override { return {}; }
    QString GetInfo() override { return {}; }
    void GetMonitoredCounters(QStringList& list) override { list = counters; }
    bool AddMonitoredCounter(const QString& path) override
    {
        calls << QStringLiteral("add ") + path;
        if (counters.contains(path))
            return false;
        counters << path;
        return true;
    }
    void ResetDefaultCounters() override { calls << QStringLiteral("defaults"); }
    void RemoveMonitoredCounter(const QString& path) override
    {
        calls << QStringLiteral("remove ") + path;
        counters.removeAll(path);
    }
    // As the monitor does: the counter swaps places with the one at index.
    void MoveMonitoredCounter(const QString& path, qint32 index) override
    {
        calls << QStringLiteral("move %1 %2").arg(path).arg(index);
        const int i = int(counters.indexOf(path));
        if (i >= 0 && index >= 0 && index < counters.size() && i != index)
            counters.swapItemsAt(i, index);
    }
    bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& result) override
    {
        calls << QStringLiteral("history %1 %2").arg(path).arg(kind);
        if (!history.contains(path))
            return false;
        result = std::make_unique<TDynSmartArray>();
        for (qint64 v : history[path])
            result->Add(v);
        return true;
    }
    bool GetCounterLastValue(const QString& path, qint64& value) override
    {
        ++lastValueCalls;
        value = last.value(path, -1);
        return counters.contains(path);
    }
    void GetCounterSummaries(QStringList& list) override { list = summaries; }
    qint64 GetCounterValue(const QString&) override { return -1; }
    bool GetHealthItems(QStringList&) override { return false; }
    bool GetPortalPage(const QString&, QString&) override { return false; }
    qint32 GetState() override { return 2; }
    bool GetHealthMonitoring() override { return false; }
    bool GetMonitoring() override { return true; }
    bool GetXMLMonitoring() override { return false; }
    qint32 GetHealthMonitoringTime() override { return -1; }
    qint32 GetStatusCheckTime() override { return -1; }
    QDateTime GetConnectedTime() override { return {}; }
    bool GetNoAgent() override { return false; }
    bool GetIsLinux() override { return false; }
    void GetSSHData(QString&, QString&, qint32& port) override { port = 22; }
    void SetHealthMonitoring(bool) override {}
    void SetMonitoring(bool) override {}
    void SetXMLMonitoring(bool) override {}
    void SetHealthMonitoringTime(qint32) override {}
    void SetStatusCheckTime(qint32) override {}
    void SetNoAgent(bool) override {}
    void SetSSHData(const QString&, const QString&, qint32) override {}
    void GetLinuxCounterInstances(const QString& path, QStringList& list) override
    {
        list = linuxInstances.value(path);
    }
    qint32 GetConnState() override { return 0; }
    bool IsCollectorReady() override { return true; }
    QString GetCollectorStatusText() override { return {}; }
    void Touch() override {}
};

#include "console/performance/ChartAreaHost.h"

// The chart area's surroundings: one monitor, a connection reference.
class FakeHost : public IChartAreaHost {
public:
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
    qint32 connRef = 7;
    bool linuxServer = false;
    QString serverName = QStringLiteral("FS1");
    QStringList launched;

    IKlMonitorPtr Monitor() override { return monitor; }
    qint32 ConnRef() override { return connRef; }
    QString ServerName() override { return serverName; }
    bool IsLinuxServer() override { return linuxServer; }
    void LaunchTrendViewer(const QString& node, const QString& counter) override
    {
        launched << node + QLatin1Char(' ') + counter;
    }
};
