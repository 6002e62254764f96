// The real klmon follows a server that stops answering: its simulator is
// ended under it and started again on the same port and data. The state
// and the load are read through the client services, as the console and
// the trend programs read them.
#include "../klmon_durability/KlmonUnderTest.h"

#include "foundation/KlMonitor.h"
#include "monitor/polling/KlServerState.h"
#include "platform/Registry.h"
#include "netware/client/SimProcess.h"
#include "testsupport/TestSupport.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using platform::RegistryKey;
using platform::RegRoot;

// The files of this folder are built as one unit: the names are its own.
namespace {

constexpr const char* GoneTree = "DEMO_TREE";
const QString GoneServersKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\");
const QString GoneRequestsPath = QStringLiteral("Server|NumOfNCPRequests/sec");

class ServerGone : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(StartSim({QStringLiteral("--reset")}));
        // klmon reaches this simulator, whatever others the program runs.
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
        if (auto servers = RegistryKey::open(RegRoot::CurrentUser, GoneServersKey))
            for (const QString& name : servers->subKeyNames())
                servers->deleteSubKeyTree(name);
    }
    bool StartSim(const QStringList& args)
    {
        const bool started = sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), args);
        if (!started)
            ADD_FAILURE() << sim.errorText().toStdString();
        return started;
    }
    // The simulator again, on the port klmon knows, with the state it left.
    bool RestartSim(quint16 port) { return StartSim({QStringLiteral("--port"), QString::number(port)}); }

    static bool StateBecomes(IKlMonitor& server, TKlServerState state, int timeoutMs)
    {
        return testsupport::waitUntil([&] { return server.GetState() == qint32(state); }, timeoutMs);
    }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
};

} // namespace

TEST_F(ServerGone, TurnsLostWhenTheServerStopsAndLoggedInWhenItReturns)
{
    KlmonUnderTest klmon;
    ASSERT_TRUE(klmon.WaitReady());
    TRemoteKlClient& services = klmon.Services();
    ASSERT_TRUE(services.StoreTreeLogin(QLatin1String(GoneTree), QStringLiteral("admin"), QStringLiteral("corp"),
                                        QStringLiteral("Kalmora-Admin1")));
    IKlMonitorPtr fs1;
    ASSERT_TRUE(services.FindOrAddServer(QLatin1String(GoneTree), QStringLiteral("FS1"), fs1, true));
    ASSERT_TRUE(StateBecomes(*fs1, TKlServerState::scsAuthenticated, 30000)) << fs1->GetState();
    EXPECT_TRUE(testsupport::waitUntil([&] { return fs1->GetCounterValue(GoneRequestsPath) >= 0; }, 30000));
    EXPECT_EQ(fs1->GetConnState(), 3);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const quint16 port = sim.port();
        sim.stop();
        // Checks run every second while the server works: the next one
        // finds it gone.
        ASSERT_TRUE(StateBecomes(*fs1, TKlServerState::scsConnectionLost, 10000)) << fs1->GetState();
        EXPECT_TRUE(testsupport::waitUntil([&] { return fs1->GetCounterValue(GoneRequestsPath) == -1; }))
            << "no load of a lost server";
        EXPECT_EQ(fs1->GetConnState(), 1);
        // It stays lost while the server is away, however often asked.
        QThread::msleep(3000);
        EXPECT_EQ(fs1->GetState(), qint32(TKlServerState::scsConnectionLost));

        ASSERT_TRUE(RestartSim(port));
        // A lost server is sought again every 30 seconds.
        ASSERT_TRUE(StateBecomes(*fs1, TKlServerState::scsAuthenticated, 75000)) << fs1->GetState();
        EXPECT_TRUE(testsupport::waitUntil([&] { return fs1->GetCounterValue(GoneRequestsPath) >= 0; }, 30000));
        EXPECT_EQ(fs1->GetConnState(), 3);
    }
}
