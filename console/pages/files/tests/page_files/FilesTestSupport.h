#pragma once
// What the file page tests share: the simulator for the whole program, the
// agent registered as the console registers it, readable texts in
// failures, and a connection to a demo server.
#include "netware/NetWareServerFiles.h"
#include "netware/NlmMgr.h"
#include "netware/ServerFiles.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "testsupport/SimEnvironment.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace filestest {

// Once per program (every test file includes this header).
inline const bool environmentReady = [] {
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    SetServerFiles(std::make_shared<TNetWareServerFiles>());
    return true;
}();

// A new connection of user to server.
inline nwclient::ConnRef Attach(const QString& server, const QString& user = QStringLiteral("admin.corp"))
{
    nwclient::ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0);
    return ref;
}

// The workstation's connection to server, made when there is none.
inline nwclient::ConnRef Connection(const QString& server)
{
    const nwclient::ConnRef ref = nwclient::FindServerConnection(server);
    return ref ? ref : Attach(server);
}

} // namespace filestest
