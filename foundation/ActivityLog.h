#pragma once
// The activity sink of the message log: longer steps (loading or saving a
// store) report their start, progress and end to it, so a program can show
// what it is busy with. Without a sink the calls do nothing.
#include <QString>

#include <functional>

enum class TActivityEvent { Begin, Step, End };

using ActivitySink = std::function<void(TActivityEvent event, const QString& source, const QString& text)>;

// Installs the sink (any thread may report); returns the previous one.
ActivitySink SetActivitySink(ActivitySink sink);

void LogActivityBegin(const QString& source, const QString& text);
void LogActivityStep();
void LogActivityEnd(const QString& source, const QString& text);
