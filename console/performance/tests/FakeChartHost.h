#pragma once
// The chart area's surroundings for the page's tests: one monitor of the
// test's own, a connection reference, the trend viewer starts recorded.
#include "console/performance/ChartAreaHost.h"
#include "shell/ConsoleOptions.h"
#include "testsupport/FakeMonitor.h"

class FakeHost : public IChartAreaHost {
public:
    std::shared_ptr<TFakeMonitor> monitor = std::make_shared<TFakeMonitor>();
    qint32 connRef = 7;
    bool linuxServer = false;
    QString serverName = QStringLiteral("FS1");
    QStringList launched;

    IKlMonitorPtr Monitor() override { return monitor; }
    qint32 ConnRef() override { return connRef; }
    QString ServerName() override { return serverName; }
    bool IsLinuxServer() override { return linuxServer; }
    TColor ChartColor() override { return TOptionValues().chartColor; }
    void LaunchTrendViewer(const QString& node, const QString& counter) override
    {
        launched << node + QLatin1Char(' ') + counter;
    }
};
