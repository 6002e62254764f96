#pragma once
// The counters a chart's new series read, as the data series panel and
// the chart wizard ask for them through the counter selection dialog.
#include <QStringList>

#include <memory>

class ICounterList;
class IRemoteClient;
class QWidget;

struct TCounterChoice {
    QStringList Counters;
    double Scale = 1;
    int Function = 0;
};

// Runs "Select Counters" modally on the counter names of counters. Its Add
// with nothing selected says "Please select counter" and keeps the dialog
// open; with a selection the choice is taken and the dialog closes. False
// when cancelled.
bool ChooseCounters(QWidget* parent, TCounterChoice& choice, std::unique_ptr<ICounterList> counters);
// The same on the counters of the monitor's trend database, over the
// window's monitor client (the process's client without one).
bool ChooseMonitorCounters(QWidget* parent, TCounterChoice& choice, std::shared_ptr<IRemoteClient> client = {});
