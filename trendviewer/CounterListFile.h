#pragma once
// Counter list files (".tvc"): the trends of the window with their shown
// value kinds and colours, the range kind, the period start and the
// "Show Min && Max" state, as XML:
//
//   <TrendViewCntList ShowMinMax="true">
//     <Date RangeType="Day" Value="05-03-2026"/>
//     <Counter><Name>Server|% Utilization</Name><Server>FS1</Server>
//       <Function Name="Average" Enabled="true" Color="$00FF0000"/> ...
//
// Written to a temporary file and renamed into place; a file that cannot
// be read or parsed raises Exception with the reason.
#include "ui/ColorUtils.h"

#include <QDateTime>
#include <QString>

#include <vector>

// Value kinds of a trend: 0 Average, 1 Minimum, 2 Maximum, 3 Availability.
inline constexpr int TrendKindCount = 4;
// "Average", "Minimum", "Maximum", "Availibility" (the files' spelling).
QString FunctionName(int kind);
// The kind of a function name (ignoring case); -1 for none of the four.
int FunctionKind(const QString& name);
// "Avg", "Min", "Max", "Avail": series keys, fields and captions.
QString KindShortName(int kind);

// "Day", "Week", "Month" for range kinds 1 to 3; and back (0 when none).
QString RangeTypeName(int rangeKind);
int RangeKindOfName(const QString& name);

// "$" and eight upper-case hex digits; and back: "$" hex or decimal
// integers, $FF0000 for text that is no number.
QString ColorText(TColor color);
TColor ReadColorText(const QString& text);

// "dd-MM-yyyy", with " hh:mm:ss" when the time is not midnight; reading
// takes either form and fails on anything else.
QString PeriodValueText(const QDateTime& start);
bool ReadPeriodValue(const QString& text, QDateTime& start);

struct TCounterListFunction {
    QString name;
    bool enabled = false;
    TColor color = 0;
};

struct TCounterListEntry {
    QString counter;
    QString server;
    std::vector<TCounterListFunction> functions;
};

struct TCounterList {
    bool showMinMax = false;
    QString rangeType;
    QString value;
    std::vector<TCounterListEntry> counters;
};

void WriteCounterList(const QString& fileName, const TCounterList& list);
TCounterList ReadCounterList(const QString& fileName);
