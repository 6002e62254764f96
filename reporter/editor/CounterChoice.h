#pragma once
// The counters a chart's new series read, as the data series panel and
// the chart wizard ask for them through the counter selection dialog.
#include <QStringList>

#include <functional>
#include <memory>

class ICounterList;
class QWidget;

struct TCounterChoice {
    QStringList Counters;
    double Scale = 1;
    int Function = 0;
};

// Where the dialog reads the counter names; the monitor's trend database
// unless a test or a program sets another source.
using TCounterListSource = std::function<std::unique_ptr<ICounterList>()>;
TCounterListSource& CounterListSource();

// Runs "Select Counters" modally. Its Add with nothing selected says
// "Please select counter" and keeps the dialog open; with a selection the
// choice is taken and the dialog closes. False when cancelled.
bool ChooseCounters(QWidget* parent, TCounterChoice& choice);
