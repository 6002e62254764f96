// The trend database and monitor helper proxies and the counter and server
// lists over loopback, against the monitor's class 1024 and a class 1040
// that answers fixed lines.
#include "LoopbackMonitor.h"

#include "foundation/MonitorConnection.h"
#include "foundation/Packet.h"
#include "monitor/server/ServerObjects.h"
#include "trendcommon/LocalAtlasBase.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace trendloop;

namespace {

// Calls the client side of the trend database and of the server list against a monitor in the same
// process and checks the lists that come back. Samples go in through the database proxy, and
// TLocalAtlasBase reads them again as counters, filtered or whole. The server names come from this
// class, which stands in for the monitor's own helper. Most tests share one connected client
// through MonitorClient(), and since an atlas disconnects its client when it is freed, the order
// in which proxies and atlases go matters.
class FixedServerList : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;
    qint32 Call(qint32 method, TPacket&, TPacket* reply) override
    {
        // Only method 1 is answered, and only when there is a reply to write to. Anything else
        // gets an error code.
        if (method != 1 || !reply)
            return -1;
        // Each line is an id and a name. The second id is not a number, and the client has to turn
        // it into 0 and keep the name.
        reply->WriteStrings(QStringList{QStringLiteral("12=Main"), QStringLiteral("x=Odd"), QStringLiteral("3=FS1")});
        return 0;
    }
    qint32 ClassId() const override { return 1040; }
};

class TrendProxiesTest : public LoopbackMonitorTest {
protected:
    // The class registration holds for the whole process while SetUp runs before each test, so it
    // is made just once, and before the server starts. The shared client can be set only after the
    // base fixture has connected it.
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] { RegisterServerClass(1040, ServerObjectFactory<FixedServerList>()); });
        LoopbackMonitorTest::SetUp();
        MonitorClient() = client;
    }
    // The shared reference goes first, so that the base fixture's reset is not left with another
    // holder when the server stops. The message handler has to go as well: one test's handler
    // refers to a local list that no longer exists by now.
    void TearDown() override
    {
        MonitorClient().reset();
        SetAtlasMessageHandler({});
        LoopbackMonitorTest::TearDown();
    }
};

// A filter has up to three parts divided by backslashes, while a counter's own parts are divided
// by bars.
TEST(CounterFilter, PartsMatchWhenStarredEmptyOrEqual)
{
    const QString plain = QStringLiteral("Server|% Utilization");
    const QString instance = QStringLiteral("Server|% Utilization|CPU0");
    const QString perSecond = QStringLiteral("Connections|Total/sec");
    const QString other = QStringLiteral("Volume|Free|SYS");
    struct Case {
        const char* filter;
        bool plain, instance, perSecond, other;
    };
    // An empty or absent last part matches with or without an instance. Case is ignored. Total
    // matches Total/sec, so the ending for a rate need not be written in the filter. A named
    // instance does not match a counter that has none, as the cpu0 row shows for plain.
    const Case cases[] = {
        {"*\\*\\*", true, true, true, true},
        {"", true, true, true, true},
        {"Server\\% Utilization\\", true, true, false, false},
        {"server\\% UTILIZATION\\cpu0", false, true, false, false},
        {"Connections\\Total\\*", false, false, true, false},
        {"*\\Free", false, false, false, true},
        {"Volume\\Free\\VOL1", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromUtf8(c.filter);
        EXPECT_EQ(CounterMatchesFilter(plain, filter), c.plain);
        EXPECT_EQ(CounterMatchesFilter(instance, filter), c.instance);
        EXPECT_EQ(CounterMatchesFilter(perSecond, filter), c.perSecond);
        EXPECT_EQ(CounterMatchesFilter(other, filter), c.other);
    }
    // Only the bar is changed for display: the slash in Total/sec stays.
    EXPECT_EQ(CounterDisplayText(perSecond), QStringLiteral("Connections\\Total/sec"));
}

TEST_F(TrendProxiesTest, TheTrendDatabaseProxyCallsClass1024)
{
    auto trends = OpenRemoteTrendDB(client);
    ASSERT_TRUE(trends);
    // Minute 600 is 10:00, one minute long, on the day of the fixture's clock.
    trends->AddSample(Set, QStringLiteral("Server|% Utilization"), 600, 1, 5);
    trends->AddSample(Set, QStringLiteral("Server|% Utilization|CPU0"), 600, 1, 6);
    trends->AddSample(QStringLiteral("FS2"), QStringLiteral("Connections|Total/sec"), 600, 1, 7);
    EXPECT_EQ(trends->GetBasePath(), base);
    // The list joins the counters of both sets in sorted order and keeps the stored form with
    // bars.
    EXPECT_EQ(trends->GetAllCounters(), (QStringList{"Connections|Total/sec", "Server|% Utilization",
                                                     "Server|% Utilization|CPU0"}));
    EXPECT_EQ(trends->GetSetCounters(Set), (QStringList{"Server|% Utilization", "Server|% Utilization|CPU0"}));
    EXPECT_EQ(trends->GetCounterSets(QStringLiteral("Connections|Total/sec")), QStringList{"FS2"});
    // The counter is asked for without its leading "Server|", and the answer holds its instances.
    EXPECT_TRUE(trends->GetServerCounters(Set, QStringLiteral("% Utilization")).contains(QStringLiteral("CPU0")));
    trends->ArchiveSet(Set, 30);
    trends->ArchiveAllSets(30);
    // The archive calls bring no answer of their own, so a call that needs one follows them to
    // show that the connection still works.
    EXPECT_EQ(trends->GetSetCounters(Set).size(), 2) << "the one-way calls kept the session";
}

TEST_F(TrendProxiesTest, TheAtlasListsCountersAndServersInDisplayForm)
{
    auto trends = OpenRemoteTrendDB(client);
    trends->AddSample(Set, QStringLiteral("Server|% Utilization"), 600, 1, 5);
    trends->AddSample(Set, QStringLiteral("Server|% Utilization|CPU0"), 600, 1, 6);
    trends->AddSample(Set, QStringLiteral("Connections|Total/sec"), 600, 1, 7);
    // The proxy is let go while its client is still connected: the atlas below ends that
    // connection.
    trends.reset();
    {
        TLocalAtlasBase atlas;
        QStringList all;
        EXPECT_TRUE(atlas.ListAllCounters(all));
        EXPECT_EQ(all.size(), 3);
        // ListMatchingCounters appends to the list it is given, while ListAllCounters replaces the
        // contents. The results are in display form, with backslashes.
        QStringList matching{QStringLiteral("kept")};
        atlas.ListMatchingCounters(Set, QStringLiteral("Server\\% Utilization\\"), matching);
        EXPECT_EQ(matching, (QStringList{"kept", "Server\\% Utilization", "Server\\% Utilization\\CPU0"}));
        QStringList perSecond;
        atlas.ListMatchingCounters(Set, QStringLiteral("Connections\\Total\\*"), perSecond);
        EXPECT_EQ(perSecond, QStringList{"Connections\\Total/sec"});

        QList<TServerName> servers;
        atlas.ListServers(servers);
        // The monitor's order is kept, and the id that is not a number has become 0.
        EXPECT_EQ(servers, (QList<TServerName>{{"Main", 12}, {"Odd", 0}, {"FS1", 3}}));
    }
    EXPECT_FALSE(client->Connected()) << "freeing the atlas disconnects the shared client";
    // This atlas starts with a disconnected client and has to connect it by itself.
    TLocalAtlasBase again;
    QStringList all;
    EXPECT_TRUE(again.ListAllCounters(all)) << "the next user connects again";
    EXPECT_EQ(all.size(), 3);
}

TEST_F(TrendProxiesTest, WithoutADatabaseTheAtlasSaysSoAndListsNothing)
{
    QStringList messages;
    SetAtlasMessageHandler([&](const QString& text) { messages << text; });
    // The client stays connected: only server objects made from here on are without a database.
    server->SetTrendsFolder({});
    TLocalAtlasBase atlas;
    QStringList all{QStringLiteral("old")};
    // Class 1024 is made without a database and answers with an error.
    EXPECT_TRUE(atlas.ListAllCounters(all));
    EXPECT_TRUE(all.isEmpty());

    // Without a shared client an atlas has nothing to ask, and now the result is false.
    MonitorClient().reset();
    TLocalAtlasBase none;
    EXPECT_FALSE(none.ListAllCounters(all));
    QList<TServerName> servers;
    none.ListServers(servers);
    EXPECT_TRUE(servers.isEmpty());
    EXPECT_FALSE(TLocalAtlasBase::EnsureMonitorConnected(nullptr));
    // The handler was set at the start, so this covers the missing database as well as the missing
    // client.
    EXPECT_TRUE(messages.isEmpty()) << "no connection is silent";
}

// Two atlases over clients of two monitors list each its own monitor's
// counters and servers, whatever the process's client is, and let go only
// of the client they were given.
TEST_F(TrendProxiesTest, AnAtlasListsThroughTheClientItIsGiven)
{
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    const auto other = std::make_shared<TKlMonServer>();
    other->SetTrendsFolder(otherHome.path() + QStringLiteral("/trends/"));
    ASSERT_TRUE(other->Start());
    // The port is passed in so that this client reaches the second server and not the fixture's.
    const std::shared_ptr<IRemoteClientEx> otherClient = CreateMonitorClient(QStringLiteral("127.0.0.1"), other->GetPort());
    ASSERT_TRUE(otherClient->Connect());
    // Both monitors get the same set name but different counters, so an answer from the wrong
    // monitor would show.
    OpenRemoteTrendDB(client)->AddSample(Set, QStringLiteral("Server|% Utilization"), 600, 1, 5);
    OpenRemoteTrendDB(otherClient)->AddSample(Set, QStringLiteral("Volume|Free|SYS"), 600, 1, 6);

    struct Case {
        const char* process;
        std::shared_ptr<IRemoteClientEx> processClient;
    };
    for (const Case& c : {Case{"the process's client is the first", client}, Case{"no process's client", nullptr}}) {
        SCOPED_TRACE(c.process);
        MonitorClient() = c.processClient;
        // The first round starts with both clients connected. It leaves otherClient disconnected
        // and client connected, so the second round has to connect only otherClient again.
        ASSERT_TRUE(client->Connected() || client->Connect());
        ASSERT_TRUE(otherClient->Connected() || otherClient->Connect());
        {
            TLocalAtlasBase first(client);
            TLocalAtlasBase second(otherClient);
            QStringList firstCounters, secondCounters;
            EXPECT_TRUE(first.ListAllCounters(firstCounters));
            EXPECT_TRUE(second.ListAllCounters(secondCounters));
            EXPECT_EQ(firstCounters, QStringList{"Server|% Utilization"});
            EXPECT_EQ(secondCounters, QStringList{"Volume|Free|SYS"});
            QStringList matching;
            // Two parts are enough: the missing third matches the instance SYS.
            second.ListMatchingCounters(Set, QStringLiteral("Volume\\*"), matching);
            EXPECT_EQ(matching, QStringList{"Volume\\Free\\SYS"});
            QList<TServerName> servers;
            second.ListServers(servers);
            // The fixed list is registered for the process, so the second server answers with the
            // same three names.
            EXPECT_EQ(servers.size(), 3);
        }
        EXPECT_FALSE(client->Connected());
        EXPECT_FALSE(otherClient->Connected());
        // Freeing the first atlas disconnected this client. It has to be connected again, or the
        // check after the next block would prove nothing.
        ASSERT_TRUE(client->Connect());
        {
            TLocalAtlasBase second(otherClient);
            QStringList counters;
            EXPECT_TRUE(second.ListAllCounters(counters));
        }
        EXPECT_FALSE(otherClient->Connected());
        EXPECT_TRUE(client->Connected()) << "an atlas over another client leaves the first alone";
    }
    other->Stop();
}

// A null client gives a null helper, and reading names through that leaves the list as it was,
// neither cleared nor added to. Callers can therefore chain the two calls without a check between
// them.
TEST(MonitorHelper, AMissingHelperListsNothing)
{
    QList<TServerName> list{{"kept", 1}};
    ReadServerNames(nullptr, list);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(OpenMonitorHelper(nullptr), nullptr);
}

} // namespace
