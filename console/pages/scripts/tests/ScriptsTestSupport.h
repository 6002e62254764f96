#pragma once
// What the script page tests share: the simulator for the whole program,
// server files through the client library, readable texts in failures,
// and connections to demo servers.
#include "netware/NetWareServerFiles.h"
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

namespace scriptstest {

inline const bool environmentReady = [] {
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);
    SetServerFiles(std::make_shared<TNetWareServerFiles>());
    return true;
}();

// The workstation's connection to server, made when there is none.
inline nwclient::ConnRef Connection(const QString& server)
{
    nwclient::ConnRef ref = nwclient::FindServerConnection(server);
    if (!ref) {
        EXPECT_EQ(nwclient::AttachToServer(server, QStringLiteral("admin.corp"), ref), 0);
    }
    return ref;
}

inline QByteArray ServerBytes(const QString& path)
{
    QByteArray data;
    EXPECT_EQ(nwclient::ReadServerFile(path, data), 0) << path.toStdString();
    return data;
}

inline void PutServerFile(const QString& path, const QByteArray& data)
{
    ASSERT_EQ(nwclient::WriteServerFile(path, data), 0) << path.toStdString();
}

} // namespace scriptstest
