#pragma once
// Shared by the tests of the agent requests, the server operations and the
// NLM manager: server files through the simulator, the NLM catalogue with
// the agent from the source tree's share/, and readers of what reached the
// simulated servers (console record, last agent request).
#include "SimServerFiles.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/client/ServerMgmtClient.h"

#include <QFile>
#include <gtest/gtest.h>

namespace agenttest {

inline QString shareFolder()
{
    return QStringLiteral(KAL_SOURCE_DIR "/share");
}

inline ConnRef refOf(const QString& server)
{
    return FindConnRefByServer(server, true);
}

// Installs the simulator's files as the server files and registers the
// agent in the process's NLM manager, once.
inline std::shared_ptr<SimServerFiles> setUpServerFiles()
{
    static std::shared_ptr<SimServerFiles> files = [] {
        auto f = std::make_shared<SimServerFiles>();
        NlmMgr().SetNlmFolder(shareFolder());
        NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
        return f;
    }();
    files->refuseWrites = false;
    SetServerFiles(files);
    return files;
}

inline QList<nwclient::SimConsoleEntry> console(const QString& server, std::uint32_t from = 0)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    EXPECT_EQ(nwclient::SimReadConsole(server, from, entries, total), 0);
    return entries;
}

inline std::uint32_t consoleSize(const QString& server)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    EXPECT_EQ(nwclient::SimReadConsole(server, 0xFFFFFFFFu, entries, total), 0);
    return total;
}

inline QStringList commands(const QList<nwclient::SimConsoleEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.command;
    return out;
}

inline QString runConsole(const QString& server, const QString& line)
{
    QString answer;
    EXPECT_EQ(nwclient::SimRunConsoleCommand(server, line, answer), 0);
    return answer;
}

// The last agent request as hex and the reply buffer size it came with.
inline std::pair<QByteArray, int> lastRequest(const QString& server)
{
    QByteArray request;
    std::uint16_t capacity = 0;
    EXPECT_EQ(nwclient::SimReadLastAgentRequest(server, request, capacity), 0);
    return {request.toHex(), capacity};
}

inline QByteArray agentMarker()
{
    QFile f(shareFolder() + QStringLiteral("/KLAGENT.NLM"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// KLAGENT running on the server, loaded from its marker in SYS:SYSTEM.
inline void loadAgent(const QString& server)
{
    ASSERT_EQ(nwclient::SimWriteServerFile(server, QStringLiteral("SYS:SYSTEM\\KLAGENT.NLM"), agentMarker()), 0);
    runConsole(server, QStringLiteral("LOAD KLAGENT"));
}

inline bool hasService(const QString& server, const QString& service)
{
    ConnHandle h = 0;
    if (nwclient::OpenConnByReference(refOf(server), 1, 0, h) != 0)
        return false;
    std::uint32_t id = 0;
    std::uint8_t a, b, c;
    bool found = nwclient::GetNCPExtensionInfoByName(h, service, id, a, b, c) == 0;
    nwclient::CloseConn(h);
    return found;
}

} // namespace agenttest
