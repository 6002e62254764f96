/*
 * Plays a server's monitor and the chart area's surroundings in memory. A test fills the public
 * lists and maps of FakeMonitor, and the code under test reads them back through the interface,
 * while requests to add, remove, move, reset or load a history are also written to calls in order.
 * FakeHost creates the monitor and hands out the same shared object, so a change made through its
 * monitor field shows at the next read.
 */
#pragma once
// An in-process monitor object for one server: its monitored counters in
// order, a last value and a history per counter, and the calls made.
#include "console/app/tests/FakeMonitor.h"

#include <QMap>
#include <QStringList>

class FakeMonitor : public TFakeMonitor {
public:
    QStringList counters;
    QMap<QString, qint64> last;
    QMap<QString, QList<qint64>> history;
    QStringList summaries;
    QMap<QString, QStringList> linuxInstances;
    QStringList calls;

    void GetMonitoredCounters(QStringList& list) override { list = counters; }
    bool AddMonitoredCounter(const QString& path) override
    {
        // Logged before the duplicate check, so a refused add appears in calls too.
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
        // With A, B, C, moving C to 0 gives C, B, A. An unknown path or an index outside the list
        // is logged and moves nothing.
        calls << QStringLiteral("move %1 %2").arg(path).arg(index);
        const int i = int(counters.indexOf(path));
        if (i >= 0 && index >= 0 && index < counters.size() && i != index)
            counters.swapItemsAt(i, index);
    }
    bool GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& result) override
    {
        calls << QStringLiteral("history %1 %2").arg(path).arg(kind);
        // For a path without an entry result stays untouched; an entry with no values still yields
        // an empty array and true.
        if (!history.contains(path))
            return false;
        result = std::make_unique<TDynSmartArray>();
        for (qint64 v : history[path])
            result->Add(v);
        return true;
    }
    bool GetCounterLastValue(const QString& path, qint64& value) override
    {
        // Success depends on counters, not on last: a monitored counter with no value set gives -1
        // and true.
        value = last.value(path, -1);
        return counters.contains(path);
    }
    void GetCounterSummaries(QStringList& list) override { list = summaries; }
    void GetLinuxCounterInstances(const QString& path, QStringList& list) override
    {
        list = linuxInstances.value(path);
    }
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
