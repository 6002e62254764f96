#pragma once
// The real simulator with the selection scenario for the tests of this
// folder, and what they share: the workstation's connections of the
// scenario, the NLM manager's agent entry read from the shipped marker,
// and server files through the client library.
#include "testsupport/SimEnvironment.h"
#include "netware/Connections.h"
#include "netware/NetWareServerFiles.h"
#include "netware/NlmMgr.h"
#include "netware/ServerFiles.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace seltest {

// Beside the scenario's folder: the program data with KLAGENT.NLM.
inline QString ShareFolder()
{
    return QFileInfo(QStringLiteral(KAL_NWSIM_SCENARIO)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
}

inline ConnRef Connection(const QString& server)
{
    const ConnRef ref = FindConnRefByServer(server, true);
    EXPECT_NE(ref, 0u) << server.toStdString();
    return ref;
}

inline QString ReadServerText(const QString& path)
{
    QByteArray data;
    return nwclient::ReadServerFile(path, data) == 0 ? QString::fromLatin1(data) : QString();
}

inline std::uint32_t Attributes(const QString& path)
{
    nwclient::ServerEntry entry;
    return nwclient::StatServerEntry(path, entry) == 0 ? entry.attributes : 0xFFFFFFFFu;
}

// The agent as the console registers it, its files from a folder of the
// test's own whose copy may be made newer than any server's (so a
// server's copy counts as older). The manager keeps the first entry it was
// given for the rest of the process, so the folder stays as long.
struct AgentCatalogue {
    explicit AgentCatalogue(bool newerThanServers = false)
    {
        static QTemporaryDir* folder = nullptr;
        if (!folder) {
            folder = new QTemporaryDir;
            const QString copy = folder->filePath(QStringLiteral("KLAGENT.NLM"));
            QFile::copy(QDir(ShareFolder()).filePath(QStringLiteral("KLAGENT.NLM")), copy);
            if (newerThanServers) {
                QFile file(copy);
                file.open(QIODevice::ReadWrite);
                file.setFileTime(QDateTime::currentDateTime().addDays(3), QFileDevice::FileModificationTime);
            }
            NlmMgr().SetNlmFolder(folder->path());
            NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"),
                            4.11);
        }
        if (!ServerFiles())
            SetServerFiles(std::make_shared<TNetWareServerFiles>());
    }
};

} // namespace seltest
