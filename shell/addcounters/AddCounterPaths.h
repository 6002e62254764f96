#pragma once
// What the "Add counters" dialog hands to its receiver, built from what
// the user chose: one counter path per chosen counter and instance, the
// per-second mark and the sampling or alarm suffix. Plain functions, so
// the rules are tested without the dialog.
#include <QString>
#include <QStringList>

struct TCounterChoice {
    QString object;
    // The counters' list texts; a trailing "/sec" marks a per-second counter.
    QStringList counters;
    // Instance levels of the object (2 or more: one name per level).
    int instanceCount = 0;
    bool allInstances = false;
    // The instances chosen in the list (levels below 2); empty: none.
    QStringList instances;
    // The names chosen per level (2 levels or more); an empty one skips
    // every counter.
    QStringList positional;
    // "Measure per second" checked and enabled.
    bool measurePerSecond = false;
    // "=..." or empty (CounterSuffix).
    QString suffix;
};

// The counter's name without a trailing "/sec", and whether it had one.
QString SplitCounterListText(const QString& text, bool* perSec);
// Whether a counter of that list text can be measured per second: it is
// not per second already and is no percentage.
bool CanMeasurePerSecond(const QString& counterText);
// The paths of the choice, in counter order, then instance order.
QStringList BuildCounterPaths(const TCounterChoice& choice);
// In alarm mode "=sample lower upper R|F"; else "=sample" with the
// sampling panel shown; else empty.
QString CounterSuffix(bool alarmMode, bool samplingShown, int sample, const QString& lower, const QString& upper,
                      bool raising);
