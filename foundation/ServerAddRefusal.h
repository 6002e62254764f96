#pragma once
// Why the monitor did not add a server. The answer to an add carries no
// reason for a server that is not found or cannot be logged in to, so the
// monitor writes one line of its message log per refusal, and a program
// that asked for the add reads the reason back from there.
#include <QByteArray>
#include <QString>

// The source and text of the monitor's log line.
QString ServerAddRefusalSource();
QString ServerAddRefusalText(const QString& name, const QString& reason);

// The monitor's message log ("klmon.msg" in the home's log folder).
QString MonitorMessageLogPath();

// The reason of the last refusal of the server (its name ignoring case)
// among the log's lines; empty when none.
QString FindServerAddRefusal(const QByteArray& logText, const QString& name);
