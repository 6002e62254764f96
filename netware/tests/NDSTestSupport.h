#pragma once
// Small helpers of the directory tests. They run against the simulator the
// program's environment starts with the demo scenario (ConnectionsTests.cpp).
#include "netware/Connections.h"
#include "netware/NDSNames.h"

#include <QString>

// Sets the console's default name context for one test and empties it
// again, so no other test sees it.
class DefaultContextScope {
public:
    explicit DefaultContextScope(const QString& context) { SetDefaultNDSContext(context); }
    ~DefaultContextScope() { SetDefaultNDSContext(QString()); }
};

// A new connection of the workstation to a demo server as a user ("":
// nobody logged in); 0 when refused.
inline ConnRef attach(const QString& server, const QString& user)
{
    ConnRef ref = 0;
    return nwclient::AttachToServer(server, user, ref) == 0 ? ref : 0;
}

// The demo's start connections: FS1 as admin.corp, LEGACY as SUPERVISOR.
inline ConnRef fs1Ref()
{
    return FindConnRefByServer(QStringLiteral("FS1"), true);
}

inline ConnRef legacyRef()
{
    return FindConnRefByServer(QStringLiteral("LEGACY"), true);
}
