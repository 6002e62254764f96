#pragma once
// Actions on a server's connections: clearing the ones nobody is logged in
// to, resolving a target (a user, a connection line, a file) to connection
// numbers, clearing a target's connections, and broadcasting messages to
// users, groups and connections (at most 62 connections per request). The
// resolving and clearing routines tell the user themselves, in message
// boxes, what they cannot do; they run on the main thread.
#include "netware/Connections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The targets of ResolveTargetConnections, ClearTargetConnections and
// SendBroadcastMessage.
namespace targetmode {
constexpr int User = 0; // a user name: every connection the user is logged in on
constexpr int All = 1; // nothing is resolved; a broadcast goes to every connection
constexpr int ConnectionLine = 2; // a number followed by ':'
constexpr int File = 4; // a file path: every connection that has it open
} // namespace targetmode

// Connection numbers per broadcast request.
constexpr int BroadcastBatchSize = 62;

// Clears every connection (from 1 to the server's maximum; the server's own
// connection 0 never) with nobody logged in, in ascending order. onProgress
// gets "Clearing connection %d" before each; false stops. Returns how many
// clears failed (0 also when no handle could be opened).
int ClearInactiveConnections(ConnRef ref, const std::function<bool(const QString& text)>& onProgress = {});

// The connection numbers of a target; false when there are none (mode 1
// and unknown modes resolve nothing).
bool ResolveTargetConnections(ConnHandle handle, const QString& target, int mode, QList<std::uint16_t>& numbers);

// Clears the target's connections, reporting connection 0 (once) and each
// failure in a box and going on.
void ClearTargetConnections(ConnRef ref, const QString& target, int mode);

// Sends "<own user name>: <message>" to the target's connections, or to
// every connection in mode 1. The completion code: 0x8801 when the target
// resolves to nothing, else the first failing request's code or 0.
std::int32_t SendBroadcastMessage(ConnRef ref, const QString& target, const QString& message, int mode);

// Sends the message (without a sender prefix) to every connection of the
// recipients, lines of a name, '=' and a value: a value that reads as a
// non-zero number marks a group, whose members receive it. Returns the
// first failing request's code or 0.
std::int32_t SendMessageToUsers(ConnRef ref, const QString& message, const QStringList& recipients);

// One item of a list of users and groups (image index non-zero: a group).
struct MessageTarget {
    QString caption;
    int imageIndex = 0;
    bool selected = false;
};
// SendMessageToUsers with the selected items as "caption=imageIndex".
std::int32_t CollectSelectedTargets(ConnRef ref, const QString& message, const QList<MessageTarget>& items);
