#pragma once
// A connection of the local user to a server of the running simulator,
// with the console's agent registered as the console does at start-up, so
// that files on the DOS partition are reached through it.
#include "netware/NlmMgr.h"
#include "netware/client/ConnectionServices.h"

#include <QString>

#include <gtest/gtest.h>

inline ConnRef AttachWithAgent(const QString& server, const QString& user)
{
    static const bool registered = [] {
        NlmMgr().AddNlm("KLAGENT", "KLAGENT.NLM", "TOVIK:STD5", 4.11);
        return true;
    }();
    (void)registered;
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString();
    return ref;
}
