/*
 * Answers the IKlMonitor interface from plain public fields: a test fills them in before the code
 * under test runs and reads them back afterwards. The counter methods work on the path list and on
 * maps keyed by path, and these are independent of each other, so a path can have a value or a
 * history without being monitored. Calls that change the counters or fetch a history are logged as
 * text, in call order. Most other getters give fixed answers, and the setters drop what they are
 * given.
 */
#pragma once
// A server's monitor object in the test's own process: its kind, state and
// logon texts are set by the test, its monitored counters are kept in order
// with a last value and a history each (the calls on them recorded); the
// rest answers the defaults.
#include "foundation/KlMonitor.h"
#include "foundation/SmartArray.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

class TFakeMonitor : public IKlMonitor {
public:
    bool isLinux = false;
    qint32 state = 0;
    int touches = 0;
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");
    QStringList monitored;
    QMap<QString, qint64> last;
    QMap<QString, QList<qint64>> history;
    QStringList summaries;
    QMap<QString, QStringList> linuxInstances;
    QStringList counterCalls; // "add <path>", "remove <path>", "move <path> <index>", "history <path> <kind>", "defaults"

    qint32 GetId() const override { return 1; }
    QString GetName() override { return {}; }
    QString GetNdsName() override { return {}; }
    qint32 GetConnRef() override { return 0; }
    QString GetNdsTree() override { return {}; }
    QString GetIPAddress() override { return {}; }
    QString GetLogonUserName() override { return user; }
    QString GetLogonPassword() override { return password; }
    QString GetPortalURL() override { return {}; }
    QString GetInfo() override { return {}; }
    void GetMonitoredCounters(QStringList& list) override { list = monitored; }
    // The call is logged before the duplicate check, so a refused second add of the same path
    // still shows up in counterCalls.
    bool AddMonitoredCounter(const QString& path) override
    {
        counterCalls << QStringLiteral("add ") + path;
        if (monitored.contains(path))
            return false;
        monitored << path;
        return true;
    }
    // Only the log shows this call; monitored stays as the test set it.
    void ResetDefaultCounters() override { counterCalls << QStringLiteral("defaults"); }
    void RemoveMonitoredCounter(const QString& path) override
    {
        counterCalls << QStringLiteral("remove ") + path;
        monitored.removeAll(path);
    }
    // As the monitor does: the counter swaps places with the one at index.
    void MoveMonitoredCounter(const QString& path, qint32 index) override
    {
        counterCalls << QStringLiteral("move %1 %2").arg(path).arg(index);
        // An unknown path gives -1 and fails the range check below, as does an index past the end;
        // the list then stays as it is. With a, b, c, moving a to 2 gives c, b, a and not b, c, a.
        const int i = int(monitored.indexOf(path));
        if (i >= 0 && index >= 0 && index < monitored.size() && i != index)
            monitored.swapItemsAt(i, index);
    }
    bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& result) override
    {
        counterCalls << QStringLiteral("history %1 %2").arg(path).arg(kind);
        // Emptied first, so a false return cannot leave the caller holding an earlier array.
        result.reset();
        if (!history.contains(path))
            return false;
        // A path whose stored history is an empty list still gets here and returns true with an
        // empty array; only a path without an entry returns false. The kind is logged but does not
        // choose between histories.
        result = std::make_unique<TDynSmartArray>();
        for (qint64 v : history[path])
            result->Add(v);
        return true;
    }
    bool GetCounterLastValue(const QString& path, qint64& value) override
    {
        // The value comes from last and the result from monitored: a monitored path without a
        // value returns true with -1, and an unmonitored one with a value returns false but still
        // sets it.
        value = last.value(path, -1);
        return monitored.contains(path);
    }
    void GetCounterSummaries(QStringList& list) override { list = summaries; }
    qint64 GetCounterValue(const QString&) override { return -1; }
    bool GetHealthItems(QStringList& list) override
    {
        list.clear();
        return false;
    }
    bool GetPortalPage(const QString&, QString& text) override
    {
        text.clear();
        return false;
    }
    qint32 GetState() override { return state; }
    bool GetHealthMonitoring() override { return false; }
    bool GetMonitoring() override { return false; }
    bool GetXMLMonitoring() override { return false; }
    qint32 GetHealthMonitoringTime() override { return -1; }
    qint32 GetStatusCheckTime() override { return -1; }
    QDateTime GetConnectedTime() override { return {}; }
    bool GetNoAgent() override { return false; }
    bool GetIsLinux() override { return isLinux; }
    void GetSSHData(QString& u, QString& p, qint32& port) override
    {
        u.clear();
        p.clear();
        port = 22;
    }
    void SetHealthMonitoring(bool) override {}
    void SetMonitoring(bool) override {}
    void SetXMLMonitoring(bool) override {}
    void SetHealthMonitoringTime(qint32) override {}
    void SetStatusCheckTime(qint32) override {}
    void SetNoAgent(bool) override {}
    void SetSSHData(const QString&, const QString&, qint32) override {}
    // Goes through the virtual GetIPAddress, so a subclass that overrides that one changes both
    // addresses.
    QString GetSSHAddress() override { return GetIPAddress(); }
    void SetSSHAddress(const QString&) override {}
    void GetLinuxCounterInstances(const QString& path, QStringList& list) override
    {
        list = linuxInstances.value(path);
    }
    qint32 GetConnState() override { return 0; }
    bool IsCollectorReady() override { return true; }
    QString GetCollectorStatusText() override { return {}; }
    void Touch() override { ++touches; }
};
