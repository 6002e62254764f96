#pragma once
// The servers a template chart is analysed for while it is edited, so
// that its author sees the trends the monitor records: the sets of the
// monitor's trend database that record one of the chart's counters (for a
// path with "*", one of the recorded counters it matches), numbered from 1
// in the order found, through the window's monitor client (the process's
// client without one). None without a monitor connection.
#include "reporter/model/ChartTemplate.h"

#include <memory>

class IRemoteClient;

QList<TServerEntry> RecordingServers(const TChartTemplate& chart, std::shared_ptr<IRemoteClient> client = {});
