#pragma once
// klmon's program body: one instance per home (MonitorInstanceLock), the
// monitor's services started in order, the ready event set just before the
// event loop, and an orderly end on SIGTERM, SIGINT, SIGHUP or the end of
// the session.
#include <QString>
#include <QtGlobal>
#include <QStringList>

// klmon's message log file ("klmon.msg" in the log folder) is moved to
// "klmon.msg.1" when it would grow past this.
inline constexpr qint64 MonitorLogFileLimit = 1024 * 1024;

// "-Embedding" in any letter case as the first argument.
bool IsEmbeddingStart(const QStringList& arguments);
// The whole program; its exit status (1: another klmon runs).
int RunMonitorProgram(int argc, char** argv);
