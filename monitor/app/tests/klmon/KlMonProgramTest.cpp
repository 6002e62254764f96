// klmon as its own process with the test program's private home: one per
// user, hidden starts, the ready event, and an orderly end on SIGTERM that
// tells the clients once and saves the servers.
#include "foundation/ClientEventManager.h"
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "monitor/app/KlMonProgram.h"
#include "platform/NamedEvent.h"
#include "platform/Registry.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <csignal>

using platform::NamedEvent;
using platform::RegRoot;
using platform::RegistryKey;

namespace {

// Starts real klmon processes and checks them from outside, by exit code, named event, registry
// and a client connection. Klmon wraps one process and kills it if a test leaves it running; the
// fixture clears the stored servers before its tests, because a monitor loads them when it starts.
// A test waits for the ready event before it signals or connects, and reads the saved settings
// only after the process has ended.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Ends in a backslash so that a server's name can be appended to give that server's own key.
const QString ServersKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\");

class Klmon {
public:
    explicit Klmon(const QStringList& arguments = {QStringLiteral("-Embedding")})
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(KAL_KLMON_PATH), arguments);
    }
    // A failed ASSERT leaves the test early, so the monitor may still be running here; left alive,
    // it would hold the lock against the next test's klmon.
    ~Klmon()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // The event is opened by name, not through process_, so success means that a monitor is ready,
    // not that it is this one.
    bool WaitReady(int timeoutMs = 20000) { return NamedEvent::createOrOpen(MonitorSyncEventName).wait(timeoutMs); }
    void Signal(int number) { ::kill(pid_t(process_.processId()), number); }
    bool WaitEnd(int timeoutMs = 15000)
    {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended.
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
    // A process killed by a signal gives -1, which can't be mistaken for the exit codes 0 and 1
    // the tests expect.
    int ExitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

class KlmonProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto servers = RegistryKey::open(RegRoot::CurrentUser, ServersKey))
            for (const QString& name : servers->subKeyNames())
                servers->deleteSubKeyTree(name);
    }
};

} // namespace

// The switch counts only as the first argument after the program name: behind /x it is not
// recognised.
TEST(KlmonArguments, EmbeddingInAnyLetterCase)
{
    EXPECT_TRUE(IsEmbeddingStart({"klmon", "-Embedding"}));
    EXPECT_TRUE(IsEmbeddingStart({"klmon", "-eMbEdDiNg"}));
    EXPECT_FALSE(IsEmbeddingStart({"klmon"}));
    EXPECT_FALSE(IsEmbeddingStart({"klmon", "Embedding"}));
    EXPECT_FALSE(IsEmbeddingStart({"klmon", "/x", "-Embedding"}));
}

TEST_F(KlmonProgram, OnePerUserAndTheReadyEventFollowsItsLife)
{
    Klmon first({QStringLiteral("-eMbEdDiNg")});
    ASSERT_TRUE(first.WaitReady()) << "a hidden start sets the ready event";

    // Started while the first one holds the lock, so it must end by itself with code 1.
    Klmon second;
    ASSERT_TRUE(second.WaitEnd(10000));
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_TRUE(NamedEvent::createOrOpen(MonitorSyncEventName).isSet()) << "the second one leaves it alone";

    // Killed outright it cannot reset the event, which reads unset all the
    // same; the lock goes with the process and a new monitor can start.
    first.Signal(SIGKILL);
    ASSERT_TRUE(first.WaitEnd());
    EXPECT_FALSE(NamedEvent::createOrOpen(MonitorSyncEventName).isSet());
    Klmon third;
    EXPECT_TRUE(third.WaitReady());
    third.Signal(SIGTERM);
    EXPECT_TRUE(third.WaitEnd());
}

TEST_F(KlmonProgram, SigtermTellsTheClientsOnceSavesTheServersAndResetsTheEvent)
{
    // A server from an earlier run that the simulator does not have: it
    // keeps its settings as loaded.
    auto key = RegistryKey::create(RegRoot::CurrentUser, ServersKey + QStringLiteral("FS9"));
    key.writeInteger(QStringLiteral("Id"), 5);
    key.writeString(QStringLiteral("Tree"), QStringLiteral("NOWHERE"));

    Klmon klmon;
    ASSERT_TRUE(klmon.WaitReady());
    const auto client = CreateMonitorClient();
    ASSERT_TRUE(client && client->Connect());
    std::atomic<int> closing{0};
    client->Subscribe(MonitorClosingEventId,
                      MakeEventSubscriber([&](IRemoteClient&, qint32, TPacket&) { ++closing; }));
    auto services = TRemoteKlClient::Create(client, {});
    QStringList names;
    services->GetServerNames(names);
    // The stored Id 5 and the key's name FS9 come back joined as 5=FS9.
    EXPECT_EQ(names, QStringList{"5=FS9"});
    IKlMonitorPtr fs9;
    ASSERT_TRUE(services->FindOrAddServer(QString(), QStringLiteral("FS9"), fs9, false));
    // Two changes made after loading; both are looked for in the registry once klmon has ended.
    fs9->SetMonitoring(false);
    EXPECT_TRUE(fs9->AddMonitoredCounter(QStringLiteral("Server|% Utilization")));

    klmon.Signal(SIGTERM);
    // The monitor client fetches its events itself.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            client->ProcessEvents(50);
            return closing > 0;
        },
        10000));
    // The server and the services were obtained over the client, so they are released before it
    // disconnects.
    fs9.reset();
    services.reset();
    client->Disconnect();
    ASSERT_TRUE(testsupport::waitUntil([&] { return klmon.Process().state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(klmon.ExitCode(), 0);
    EXPECT_EQ(closing, 1) << "74565 once";
    EXPECT_FALSE(NamedEvent::createOrOpen(MonitorSyncEventName).isSet());

    const auto saved = RegistryKey::open(RegRoot::CurrentUser, ServersKey + QStringLiteral("FS9"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->readInteger(QStringLiteral("Monitoring")), 0);
    const auto trends = saved->openSubKey(QStringLiteral("Trends"));
    ASSERT_TRUE(trends);
    // The counter added above is stored under the value name 0.
    EXPECT_EQ(trends->readString(QStringLiteral("0")), QStringLiteral("Server|% Utilization"));
}
