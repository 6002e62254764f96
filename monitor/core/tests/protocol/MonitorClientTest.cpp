// The monitor client: its port from the registry (12008 without one), its
// hello against the monitor's real local server, and the closing event
// reaching a client that waits for events.
#include "RemoteTestSupport.h"
#include "foundation/KlMonClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "platform/Registry.h"

#include <thread>

using namespace testsupport;

namespace {

void forgetStoredPort()
{
    using namespace platform;
    if (auto key = RegistryKey::open(RegRoot::LocalMachine, KlMonServerPortKey))
        key->deleteValue(QStringLiteral("Port"));
}

QString portOf(const std::shared_ptr<IRemoteClientEx>& client)
{
    return std::dynamic_pointer_cast<TKlMonClient>(client)->Session().Port();
}

class MonitorClientTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterCalculatorClass(); }
    void TearDown() override { server->Stop(); }

    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
};

} // namespace

TEST_F(MonitorClientTest, TakesTheStoredPortOr12008)
{
    forgetStoredPort();
    EXPECT_EQ(ReadServerPort(KlMonServerPortKey, KlMonDefaultPort), 12008);
    EXPECT_EQ(portOf(CreateMonitorClient()), QStringLiteral("12008"));
    EXPECT_EQ(portOf(CreateMonitorClient(QStringLiteral("127.0.0.1"), QStringLiteral("4000"))), QStringLiteral("4000"));

    // The monitor stores the port it listens on; a new client finds it and
    // the monitor accepts its hello.
    WriteServerPort(KlMonServerPortKey, 0);
    ASSERT_TRUE(server->Start());
    const auto client = CreateMonitorClient();
    EXPECT_EQ(portOf(client), server->GetPort());
    EXPECT_FALSE(client->Connected()) << "it connects at its first request";
    auto calculator = std::make_shared<TCustomRemoteObj>(client, kCalculatorClassId);
    calculator->Open();
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({20, 22}), 42);
    EXPECT_TRUE(client->Connected());
}

TEST_F(MonitorClientTest, AnyRemoteClientRefusesAnEmptyHello)
{
    try {
        TCustomRemoteClient client(QStringLiteral("127.0.0.1"), false, 0, QByteArray(), QStringLiteral("1"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Empty Hello String not allowed!"));
    }
}

TEST_F(MonitorClientTest, TheClosingEventReachesAWaitingClient)
{
    WriteServerPort(KlMonServerPortKey, 0);
    ASSERT_TRUE(server->Start());
    const auto client = CreateMonitorClient();
    std::atomic<int> closing{0};
    std::atomic<qint32> data{-1};
    client->Subscribe(MonitorClosingEventId, MakeEventSubscriber([&](IRemoteClient&, qint32 id, TPacket& event) {
                          if (id == MonitorClosingEventId) {
                              data = event.ReadInteger();
                              ++closing;
                          }
                      }));

    // The wait is on the server; the closing monitor ends it.
    std::thread waiter([&] { client->ProcessEvents(10000); });
    server->NotifyClientsAndStop();
    waiter.join();
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(data, 0);
}
