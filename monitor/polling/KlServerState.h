#pragma once
// The state of one monitored server, one byte on the wire, and the two
// readings clients get of it.
#include <QString>
#include <QtGlobal>

enum class TKlServerState : quint8 {
    scsUnknown = 0,
    scsDisconnected = 1,
    scsOK = 2,            // a connection, not authenticated through eDirectory
    scsAuthenticated = 3,
    scsHealthWarning = 4, // authenticated, with health problems
    scsInvalidPassword = 5,
    scsConnectionLost = 7,
};

// "Connecting...", "Disconnected", "Attached", "Logged-in", "Warning",
// "Invalid user name or password!"; any other value "Connecting...".
QString StateText(TKlServerState state);
// 0 for scsUnknown and values above 7; 2 for scsOK and scsHealthWarning; 3
// for scsAuthenticated; 1 for the others.
qint32 ConnStateOf(TKlServerState state);
// The states in which the server works: authenticated, with or without
// health problems.
inline bool IsWorkingState(TKlServerState s)
{
    return s == TKlServerState::scsAuthenticated || s == TKlServerState::scsHealthWarning;
}
