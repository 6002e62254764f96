#pragma once
// Starts the trend viewer, Trendbook, for a server and a counter path
// ("Server|% Utilization"), optionally at a screen position.
#include <QString>
#include <QStringList>

// The viewer's arguments: "-node" and "-counter" when both are given,
// "-position" "X,Y" when neither coordinate is -1.
QStringList TrendViewerArguments(const QString& node, const QString& counter, int x, int y);

// Starts "Trendbook" beside the running program without waiting; a failed
// start is logged, never shown. Returns whether it started.
bool LaunchTrendViewer(const QString& node, const QString& counter, int x = -1, int y = -1);
// The same with the viewer looked for in the given folder.
bool LaunchTrendViewerFrom(const QString& programFolder, const QString& node,
                           const QString& counter, int x = -1, int y = -1);
