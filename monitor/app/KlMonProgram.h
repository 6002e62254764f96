#pragma once
// klmon's program body: one instance per home (MonitorInstanceLock), the
// monitor's services started in order, the ready event set just before the event loop, and an
// orderly end on SIGTERM, SIGINT, SIGHUP or the end of the session.
#include <QString>
#include <QStringList>

// "-Embedding" in any letter case as the first argument.
bool IsEmbeddingStart(const QStringList& arguments);
// The whole program; its exit status (1: another klmon runs).
int RunMonitorProgram(int argc, char** argv);
