#pragma once
// Shared by the shell's tests against the simulator: the workstation's
// authenticated connection to a server, attaching as user when there is none.
#include "netware/Connections.h"
#include "netware/client/NWClient.h"

#include <gtest/gtest.h>

namespace shelltest {

inline ConnRef attach(const QString& server, const QString& user = QStringLiteral("admin.corp"))
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0) {
        EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString();
    }
    return ref;
}

} // namespace shelltest
