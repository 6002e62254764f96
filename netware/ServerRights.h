#pragma once
// The two rights tests on a connection, each on a handle opened on the
// reference for the call.
#include "netware/Connections.h"

// The connection is alive and the user may use the console or manage the
// server; false for the reference 0 or one that does not open.
bool HasConsoleRights(ConnRef ref);
// The user may manage the server.
bool HasServerMgmtRights(ConnRef ref);
