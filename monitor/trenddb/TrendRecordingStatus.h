#pragma once
// Whether the samples of each trend set (a monitored server) reach the
// trend files: the writer and the database report a failure or a success
// per set, the window shows the reason ("Trends not recorded: <reason>")
// until writing works again. A new reason and the recovery are written to
// the message log once each, never once per sample.
#include <QString>

namespace trendstatus {

// The set's samples could not be stored, for this reason.
void ReportFailure(const QString& set, const QString& reason);
// The set's samples reached their file.
void ReportSuccess(const QString& set);
// The reason of the set's last failure; empty while it records.
QString Problem(const QString& set);
// "Trends not recorded: <reason>", or empty.
QString ProblemText(const QString& set);

} // namespace trendstatus
