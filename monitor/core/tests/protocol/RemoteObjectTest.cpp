// Remote object proxies against the real server over loopback: creation by
// class id, typed calls and their defaults, release, re-creation after the
// server restarts, the five-minute reconnect rule and a change of address.
#include "RemoteTestSupport.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteObject.h"
#include "platform/Ticks.h"

using namespace testsupport;

namespace {

IPacket calculatorArgs(const QString& name, qint32 base)
{
    IPacket args = NewPacket(0);
    args->WriteString(name);
    args->WriteInteger(base);
    return args;
}

std::shared_ptr<TKlMonClient> newClient(const QString& port)
{
    return std::make_shared<TKlMonClient>(QStringLiteral("127.0.0.1"), port);
}

} // namespace

TEST(RemoteObjects, AreCreatedByClassIdCalledWithTypedRepliesAndReleased)
{
    RestartableServer server;
    auto client = newClient(server.PortText());
    auto calculator = std::make_shared<TCustomRemoteObj>(client, kCalculatorClassId);
    calculator->Open(calculatorArgs(QStringLiteral("calc"), 10).get());
    EXPECT_EQ(calculator->GetHandle(), 0) << "not connected: made at the first connect";

    // The first call connects, which makes the object: connection 1, index 0.
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({1, 2, 3}), 16);
    EXPECT_EQ(calculator->GetHandle(), 1 * 65536 + 0);

    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"string", [&] { EXPECT_EQ(calculator->NewMethodCall(2)->AsString(), QStringLiteral("calc")); }},
        {"boolean", [&] {
             EXPECT_TRUE(calculator->NewMethodCall(3)->AsBooleanWith({5}));
             EXPECT_FALSE(calculator->NewMethodCall(3)->AsBooleanWith({-5}, true));
         }},
        {"refused: the defaults", [&] {
             auto call = calculator->NewMethodCall(5);
             EXPECT_EQ(call->AsInteger(-1), -1);
             EXPECT_EQ(call->GetResult(), -7);
             EXPECT_EQ(calculator->NewMethodCall(5)->AsString(QStringLiteral("none")), QStringLiteral("none"));
             EXPECT_TRUE(calculator->NewMethodCall(5)->AsBoolean(true));
         }},
        {"a reply too short: the default", [&] {
             EXPECT_EQ(calculator->NewMethodCall(6)->AsInteger(99), 99);
             EXPECT_EQ(calculator->NewMethodCall(6)->AsString(QStringLiteral("d")), QStringLiteral("d"));
         }},
        {"unknown method: the default", [&] { EXPECT_EQ(calculator->NewMethodCall(77)->AsInteger(-3), -3); }},
        {"a reply in parts", [&] {
             auto call = calculator->NewMethodCall(8);
             ASSERT_TRUE(call->Execute());
             EXPECT_EQ(call->GetReply()->ToByteArray(), QByteArray(20000, 'Z'));
         }},
        {"one-way", [&] {
             auto call = calculator->NewMethodCall(1, -1);
             EXPECT_EQ(call->GetReply(), nullptr);
             EXPECT_TRUE(call->Execute());
         }},
        {"a server exception raises", [&] {
             try {
                 calculator->NewMethodCall(4)->AsInteger(0);
                 ADD_FAILURE() << "no exception";
             } catch (const EServerException& e) {
                 EXPECT_EQ(e.message(), QStringLiteral("Calculator failed"));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }

    // The last outside reference releases the server object.
    EXPECT_EQ(client->RegisteredCount(), 1);
    EXPECT_EQ(server->ObjectRegister().ObjectCount(), 1);
    calculator.reset();
    EXPECT_EQ(client->RegisteredCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return server->ObjectRegister().ObjectCount() == 0; }));
}

TEST(RemoteObjects, AClassTheServerDoesNotKnowRaisesWithTheProxysClassAndId)
{
    RestartableServer server;
    auto client = newClient(server.PortText());
    ASSERT_TRUE(client->Connect());
    auto proxy = std::make_shared<TCustomRemoteObj>(client, 1537);
    try {
        proxy->Open();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't create remote object TCustomRemoteObj (601)."));
    }
    EXPECT_EQ(proxy->GetHandle(), 0);
    // A call without a server object sends nothing and gives the default.
    auto call = proxy->NewMethodCall(1);
    EXPECT_EQ(call->AsInteger(-5), -5);
    EXPECT_EQ(call->GetResult(), -1001);
}

TEST(RemoteObjects, AreMadeAgainAfterTheServerRestartsAtMostEveryFiveMinutes)
{
    platform::ticks::TestClock clock(1000);
    RestartableServer server;
    auto client = newClient(server.PortText());
    auto calculator = std::make_shared<TCustomRemoteObj>(client, kCalculatorClassId);
    int created = 0, detached = 0;
    calculator->SetOnCreated([&](IRemoteObject&) { ++created; });
    calculator->SetOnDetached([&](IRemoteObject&) { ++detached; });
    ASSERT_TRUE(client->Connect());
    calculator->Open(calculatorArgs(QStringLiteral("kept"), 100).get());
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({1}), 101);
    EXPECT_EQ(created, 1);

    server.Restart();
    // The lost connection is found; the last attempt was just now, so no
    // automatic reconnect yet: the call fails quietly.
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({1}, -1), -1);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(calculator->GetHandle(), 0);
    EXPECT_FALSE(client->Connected());

    // Five minutes later the next call reconnects and re-creates the object
    // with the arguments it was opened with.
    clock.advance(TBaseRemoteClient::ReconnectInterval);
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({1}), 101);
    EXPECT_EQ(calculator->NewMethodCall(2)->AsString(), QStringLiteral("kept"));
    EXPECT_EQ(created, 2);

    // An explicit Connect does not wait.
    server.Restart();
    EXPECT_FALSE(client->Connected());
    ASSERT_TRUE(client->Connect());
    EXPECT_EQ(calculator->NewMethodCall(1)->AsIntegerWith({2}), 102);
    EXPECT_EQ(created, 3);
}

TEST(RemoteObjects, ANewAddressIsAFullConnect)
{
    RestartableServer first;
    RestartableServer second;
    auto client = newClient(first.PortText());
    auto calculator = std::make_shared<TCustomRemoteObj>(client, kCalculatorClassId);
    calculator->Open(calculatorArgs(QStringLiteral("moved"), 1).get());
    ASSERT_EQ(calculator->NewMethodCall(2)->AsString(), QStringLiteral("moved"));
    ASSERT_EQ(first->ObjectRegister().ObjectCount(), 1);

    // The hello goes first (the server drops a client without it), then
    // the proxies are made on the new server.
    ASSERT_TRUE(client->SetAddress(QStringLiteral("127.0.0.1"), second.PortText()));
    EXPECT_EQ(calculator->NewMethodCall(2)->AsString(), QStringLiteral("moved"));
    EXPECT_EQ(second->ObjectRegister().ObjectCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return first->ObjectRegister().ObjectCount() == 0; }))
        << "the old connection went with its objects";
}
