/*
 * Builds the viewer's argument list and starts the program with it, turning a std::exception from
 * the start into a logged warning and a false result. LaunchTrendViewerFrom does the work;
 * LaunchTrendViewer only supplies the running program's folder.
 */
#include "shell/parts/TrendViewerLauncher.h"

#include "foundation/MessageLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"

QStringList TrendViewerArguments(const QString& node, const QString& counter, int x, int y)
{
    QStringList arguments;
    if (!node.isEmpty() && !counter.isEmpty())
        arguments << QStringLiteral("-node") << node << QStringLiteral("-counter") << counter;
    // One coordinate of -1 drops the whole position, so (-1, 5) adds nothing while (10, 20) adds
    // "10,20" as a single argument.
    if (x != -1 && y != -1)
        arguments << QStringLiteral("-position") << QStringLiteral("%1,%2").arg(x).arg(y);
    return arguments;
}

bool LaunchTrendViewerFrom(const QString& programFolder, const QString& node,
                           const QString& counter, int x, int y)
{
    const QString program = programFolder + QStringLiteral("/Trendbook");
    try {
        platform::process::startProgram(program, TrendViewerArguments(node, counter, x, y));
        return true;
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, QStringLiteral("Trend Viewer"),
                   QStringLiteral("Can't start %1: %2").arg(program, QString::fromUtf8(e.what())));
        return false;
    }
}

bool LaunchTrendViewer(const QString& node, const QString& counter, int x, int y)
{
    return LaunchTrendViewerFrom(platform::paths::programFolder(), node, counter, x, y);
}
