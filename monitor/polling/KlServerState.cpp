/*
 * Maps a server state to a display text and to a coarser connection number; both are pure
 * functions with a fallback for values they do not list.
 */
#include "monitor/polling/KlServerState.h"

QString StateText(TKlServerState state)
{
    switch (state) {
    case TKlServerState::scsDisconnected:
        return QStringLiteral("Disconnected");
    case TKlServerState::scsOK:
        return QStringLiteral("Attached");
    case TKlServerState::scsAuthenticated:
        return QStringLiteral("Logged-in");
    case TKlServerState::scsHealthWarning:
        return QStringLiteral("Warning");
    case TKlServerState::scsInvalidPassword:
        return QStringLiteral("Invalid user name or password!");
    default:
        return QStringLiteral("Connecting...");
    }
}

qint32 ConnStateOf(TKlServerState state)
{
    const quint8 value = quint8(state);
    // The value 6 has no enumerator but passes this range test, so it ends in the default branch
    // as 1, like scsConnectionLost (7).
    if (value == 0 || value > 7)
        return 0;
    switch (state) {
    case TKlServerState::scsOK:
    case TKlServerState::scsHealthWarning:
        return 2;
    case TKlServerState::scsAuthenticated:
        return 3;
    default:
        return 1;
    }
}
