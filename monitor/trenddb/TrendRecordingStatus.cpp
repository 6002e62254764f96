/*
 * Holds one failure reason per set, process-wide behind a mutex, and logs changes of state instead
 * of every report. ReportFailure stores the reason, ReportSuccess removes it, and Problem and
 * ProblemText read it, empty meaning no known problem.
 */
#include "monitor/trenddb/TrendRecordingStatus.h"

#include "foundation/MessageLog.h"

#include <QHash>

#include <mutex>

namespace trendstatus {

namespace {

const QString LogSource = QStringLiteral("Trend DataBase");

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// Case-folded set name -> reason.
QHash<QString, QString>& Problems()
{
    static QHash<QString, QString> problems;
    return problems;
}

} // namespace

void ReportFailure(const QString& set, const QString& reason)
{
    {
        std::lock_guard hold(Lock());
        QString& known = Problems()[set.toCaseFolded()];
        // The same reason reported again stays silent; a different one replaces it and is logged.
        if (known == reason)
            return;
        known = reason;
    }
    // Logged after the mutex is released, so a slow log holds up no other caller.
    LogMessage(tmsError, LogSource, QStringLiteral("The trends of %1 are not recorded: %2").arg(set, reason));
}

void ReportSuccess(const QString& set)
{
    {
        std::lock_guard hold(Lock());
        // Nothing removed means no failure was pending, so ordinary successes log nothing.
        if (Problems().remove(set.toCaseFolded()) == 0)
            return;
    }
    LogMessage(tmsMessage, LogSource, QStringLiteral("The trends of %1 are recorded again").arg(set));
}

QString Problem(const QString& set)
{
    std::lock_guard hold(Lock());
    return Problems().value(set.toCaseFolded());
}

QString ProblemText(const QString& set)
{
    const QString reason = Problem(set);
    return reason.isEmpty() ? QString() : QStringLiteral("Trends not recorded: %1").arg(reason);
}

} // namespace trendstatus
