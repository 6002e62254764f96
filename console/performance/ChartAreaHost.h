#pragma once
// What the chart area asks of the console around it: the monitor object
// of the selected server (null when none), the current connection, the
// charts' colour, and the trend viewer. The performance page answers it from the shell; tests
// answer it themselves.
#include "foundation/ColorNames.h"
#include "foundation/KlMonitor.h"

#include <QString>

class IChartAreaHost {
public:
    virtual ~IChartAreaHost() = default;
    virtual IKlMonitorPtr Monitor() = 0;
    // The current connection's reference (0 without one).
    virtual qint32 ConnRef() = 0;
    virtual QString ServerName() = 0;
    // Whether the current server is a Linux/OES server.
    virtual bool IsLinuxServer() = 0;
    // The colour of the charts' series, as the options set it.
    virtual TColor ChartColor() = 0;
    virtual void LaunchTrendViewer(const QString& node, const QString& counter) = 0;
};
