// The monitor's remote objects (classes 1537, 1536 and 1040) over loopback:
// the real local server, the real monitor list with a server logged in to
// the simulator, and the clients' own proxies on a real monitor client.
#include "foundation/KlMonClient.h"
#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/RemoteKlMonitor.h"
#include "foundation/RemoteRequest.h"
#include "foundation/ServerPort.h"
#include "foundation/SmartArray.h"
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvKlClient.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/core/tests/monitoring/MonitoringSupport.h"
#include "platform/Registry.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace monitoringtest;

namespace {

// Runs client proxies against a live loopback server and checks both the decoded values and the
// raw reply bytes. A call goes from a proxy or a RawObject through the client to the object the
// server created for that class id, and comes back as a result code plus reply packet. The server
// is shared by the suite, while logins, collector values, list and client belong to one test, so
// each test first points the server's object register at its own list or at none. GoogleTest owns
// the environment registered here.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// A proxy of any class that answers result codes.
class RawObject : public TCustomRemoteObj {
public:
    // The creation packet stays empty unless a server id is given. Class 1537 is opened with the
    // id of its monitored server; 1536 and 1040 are opened without one.
    RawObject(std::shared_ptr<IRemoteClient> client, qint32 classId, std::optional<qint32> serverId = {})
        : TCustomRemoteObj(std::move(client), classId)
    {
        TPacket args;
        if (serverId)
            args.WriteInteger(*serverId);
        Open(&args);
    }
    struct Answer {
        qint32 result = 0;
        QByteArray reply;
    };
    // The arguments must be written before Execute sends the request. The reply is copied into the
    // Answer because the request is released on return; it stays empty if no reply packet came.
    // Unlike the proxies, this hands the result code back as it is, so tests can tell -1, -2 and
    // -3 apart.
    Answer Call(qint32 method, const std::function<void(TPacket&)>& write = {})
    {
        const IRemoteRequestPtr request = NewMethodCall(method, 4096);
        if (write)
            write(request->GetArgs());
        request->Execute();
        Answer a;
        a.result = request->GetResult();
        if (TPacket* reply = request->GetReply())
            a.reply = reply->ToByteArray();
        return a;
    }
};

class MonitorObjects : public ::testing::Test {
protected:
    // The free port has to be stored before the first start, because the server takes its port
    // from that setting. It is written once for the suite, so a later StartServer begins from the
    // stored port again.
    static void SetUpTestSuite()
    {
        WriteServerPort(KlMonServerPortKey, testsupport::freeLoopbackPort());
        StartServer();
    }
    static void TearDownTestSuite()
    {
        server->Stop();
        server.reset();
    }
    // The assertion leaves only this helper, not its caller. On a restart the new server is
    // constructed before the assignment lets go of the old one, so the old one must already be
    // stopped.
    static void StartServer()
    {
        server = std::make_shared<TKlMonServer>();
        ASSERT_TRUE(server->Start());
    }

    // The register outlives a single test, so registering with an empty list pointer also drops
    // the previous test's list. The default counters must exist before a list adds servers, and
    // the client connects last, once the classes are in place.
    void SetUp() override
    {
        // Until a test makes its list the objects have none.
        AddMonitorObjectClasses(server->ObjectRegister(), {});
        CreateDefaultCounterList();
        client = CreateMonitorClient();
        ASSERT_TRUE(client && client->Connect());
    }
    // The client goes first so that no remote call can arrive while the list is being emptied.
    // Tests that never made a list leave the pointer null, hence the check. The default counters
    // are freed only after the list that uses them.
    void TearDown() override
    {
        client.reset();
        if (list)
            list->Clear();
        list.reset();
        FreeDefaultCounterList();
    }

    // The test's list with FS1 logged in, served by the local server.
    KlMonitorPtr ListWithFs1()
    {
        list = std::make_shared<TKlMonitorList>(logins.manager);
        // The factories must be set before the server is added, otherwise FS1 would not get the
        // fake collector whose values the tests control.
        list->SetPartFactories(parts.Factories());
        AddMonitorObjectClasses(server->ObjectRegister(), list);
        KlMonitorPtr fs1;
        // EXPECT is used because ASSERT cannot return from a function with a result. On failure
        // fs1 stays null, so callers that dereference it assert it first.
        EXPECT_TRUE(list->FindOrAddServer(QLatin1String(Tree), QStringLiteral("FS1"), false, fs1));
        // Added with the default counters; these tests count from none.
        if (fs1) {
            // The names are fetched into a separate list, so removing counters does not disturb
            // the loop.
            QStringList defaults;
            fs1->GetMonitoredCounters(defaults);
            for (const QString& path : defaults)
                fs1->RemoveMonitoredCounter(path);
        }
        return fs1;
    }

    // The suite's local server.
    inline static std::shared_ptr<TKlMonServer> server;
    Logins logins;
    FakeParts parts;
    // Null until ListWithFs1 runs. The server's objects do not keep a list alive, so this pointer
    // decides how long it lives.
    KlMonitorListPtr list;
    std::shared_ptr<IRemoteClientEx> client;
};

} // namespace

// No server has id 4711, but creating the object still succeeds and the failure shows up per call.
// Even id 99 gives -3, so the missing server is reported whichever method is asked for.
TEST_F(MonitorObjects, AServerObjectWithoutItsServerAnswersMinusThreeToEveryId)
{
    ListWithFs1();
    RawObject none(client, 1537, 4711);
    for (qint32 id : {1, 12, 18, 20, 54, 99})
        EXPECT_EQ(none.Call(id).result, -3) << id;
}

// The proxy and fs1 are two views of one server in the same process: what is set through one is
// checked through the other, and the order of the steps matters because later ones build on the
// counters added earlier.
TEST_F(MonitorObjects, AMonitoredServerThroughItsProxy)
{
    const KlMonitorPtr fs1 = ListWithFs1();
    ASSERT_TRUE(fs1);
    {
        // The fake collector takes this same non-recursive lock in GetValue. The braces release it
        // before any proxy call; holding it longer would leave the server waiting for the lock and
        // this thread waiting for the server.
        std::lock_guard hold(parts.state->lock);
        parts.state->values[QStringLiteral("Server|% Utilization")] = 37;
    }
    int removed = 0;
    const auto proxy = TRemoteKlMonitor::Create(client, fs1->GetId(), [&](IRemoteObject&) { ++removed; });
    EXPECT_EQ(proxy->GetName(), QStringLiteral("FS1"));
    EXPECT_EQ(proxy->GetNdsTree(), QLatin1String(Tree));
    EXPECT_EQ(proxy->GetIPAddress(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(proxy->GetConnRef(), fs1->GetConnRef());
    EXPECT_EQ(proxy->GetState(), 3);
    EXPECT_EQ(proxy->GetConnState(), 3);
    EXPECT_EQ(proxy->GetInfo(), fs1->GetInfo());
    EXPECT_EQ(proxy->GetLogonUserName(), fs1->GetLogonUserName());
    EXPECT_FALSE(proxy->GetIsLinux());
    EXPECT_TRUE(proxy->GetConnectedTime().isValid());

    // Counters: add (once), list, values, move, remove.
    EXPECT_TRUE(proxy->AddMonitoredCounter(QStringLiteral("Server|% Utilization")));
    // Paths are matched without regard to case, so the lower-case spelling counts as the same
    // counter and is refused.
    EXPECT_FALSE(proxy->AddMonitoredCounter(QStringLiteral("server|% utilization")));
    EXPECT_TRUE(proxy->AddMonitoredCounter(QStringLiteral("Connections|Total")));
    QStringList counters;
    proxy->GetMonitoredCounters(counters);
    EXPECT_EQ(counters, (QStringList{"Server|% Utilization", "Connections|Total"}));
    proxy->MoveMonitoredCounter(QStringLiteral("Connections|Total"), 0);
    // The list is reused without clearing. Had the call appended, entry 0 would still be the old
    // first counter; finding "Connections|Total" there shows both the move to index 0 and that the
    // contents were replaced.
    proxy->GetMonitoredCounters(counters);
    EXPECT_EQ(counters.value(0), QStringLiteral("Connections|Total"));
    // This works before the monitor has run because the value is read live from the collector. A
    // path the collector lacks gives -1.
    EXPECT_EQ(proxy->GetCounterValue(QStringLiteral("Server|% Utilization")), 37);
    EXPECT_EQ(proxy->GetCounterValue(QStringLiteral("Server|No such")), -1) << "id 15 without a live value";
    fs1->Execute(); // one run samples the counters
    qint64 last = 0;
    // The last value and the history come from recorded samples, so they need the run above,
    // unlike the live read.
    EXPECT_TRUE(proxy->GetCounterLastValue(QStringLiteral("Server|% Utilization"), last));
    EXPECT_EQ(last, 37);
    std::unique_ptr<TDynSmartArray> history;
    ASSERT_TRUE(proxy->GetCounterHistory(QStringLiteral("Server|% Utilization"), 0, history));
    ASSERT_TRUE(history);
    ASSERT_GE(history->Count(), 1);
    // The newest sample sits at the end, at index Count() - 1.
    EXPECT_EQ(history->GetItem(history->Count() - 1), 37);
    // The pointer still holds the array from the successful call, so this also proves that a
    // failed call clears it.
    EXPECT_FALSE(proxy->GetCounterHistory(QStringLiteral("Server|Not monitored"), 0, history));
    EXPECT_FALSE(history);
    QStringList summaries;
    proxy->GetCounterSummaries(summaries);
    EXPECT_EQ(summaries.size(), 2);
    proxy->RemoveMonitoredCounter(QStringLiteral("Connections|Total"));
    proxy->GetMonitoredCounters(counters);
    EXPECT_EQ(counters, QStringList{"Server|% Utilization"});

    // Settings both ways.
    proxy->SetMonitoring(false);
    proxy->SetHealthMonitoringTime(77);
    proxy->SetNoAgent(true);
    EXPECT_FALSE(fs1->GetMonitoring());
    EXPECT_EQ(proxy->GetHealthMonitoringTime(), 77);
    EXPECT_TRUE(proxy->GetNoAgent());
    proxy->SetSSHData(QStringLiteral("u"), QStringLiteral("p"), 2200);
    QString user, password;
    qint32 port = 0;
    proxy->GetSSHData(user, password, port);
    // One comparison covers all three outputs: "u" + "p" + "2200" gives "up2200".
    EXPECT_EQ(user + password + QString::number(port), QStringLiteral("up2200"));

    // Pages, modules, collector.
    QString page;
    EXPECT_TRUE(proxy->GetPortalPage(QStringLiteral("/NWHealth"), page));
    EXPECT_EQ(page, QStringLiteral("page /NWHealth"));
    // The fake collector answers every path with success, so this refusal must happen before the
    // collector is reached.
    EXPECT_FALSE(proxy->GetPortalPage(QStringLiteral("NWHealth"), page)) << "id 17 refuses a path without '/'";
    QStringList modules;
    EXPECT_TRUE(proxy->GetHealthItems(modules));
    EXPECT_EQ(modules, QStringList{"SERVER.NLM,2.5%"});
    EXPECT_TRUE(proxy->IsCollectorReady());
    // The fake collector reports "Connected", yet the text arrives empty, so for this server it is
    // not passed on.
    EXPECT_TRUE(proxy->GetCollectorStatusText().isEmpty()) << "NetWare servers have none";
    proxy->Touch();

    // Id 18 while the server is listed, then after its removal: told once.
    EXPECT_TRUE(proxy->CheckStatus());
    // Both later checks return false, but the callback fires only on the first, which keeps
    // removed at 1.
    list->RemoveServer(fs1->GetId());
    EXPECT_FALSE(proxy->CheckStatus());
    EXPECT_FALSE(proxy->CheckStatus());
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(proxy->GetName(), QStringLiteral("FS1")) << "the object keeps the server it got";
}

TEST_F(MonitorObjects, TheRawIdsOfTheServerTable)
{
    const KlMonitorPtr fs1 = ListWithFs1();
    RawObject object(client, 1537, fs1->GetId());
    // 12 for a path that is not monitored: the single byte 0.
    const auto history = object.Call(12, [](TPacket& a) {
        a.WriteString(QStringLiteral("Server|Not monitored"));
        a.WriteByte(0);
    });
    EXPECT_EQ(history.result, 0);
    EXPECT_EQ(history.reply, QByteArray(1, '\0'));
    // 15 without a live value: the int64 -1.
    const auto value = object.Call(15, [](TPacket& a) { a.WriteString(QStringLiteral("Server|No such")); });
    EXPECT_EQ(value.result, 0);
    // The value -1 has every bit set, so the eight bytes are 0xFF whatever the byte order.
    EXPECT_EQ(value.reply, QByteArray(8, '\xFF'));
    // 17 for a path without "/": the byte 0.
    const auto page = object.Call(17, [](TPacket& a) { a.WriteString(QStringLiteral("evil.example/")); });
    EXPECT_EQ(page.reply, QByteArray(1, '\0'));
    // 55: where SSH reaches the server, its own address while none is set.
    const auto sshAddress = object.Call(55);
    EXPECT_EQ(sshAddress.result, 0);
    // The expected bytes are built with the same packet writer, so the test does not repeat the
    // string encoding.
    TPacket address;
    address.WriteString(fs1->GetIPAddress());
    EXPECT_EQ(sshAddress.reply, address.ToByteArray());
    // On an object that has its server, these ids give -1, distinct from the -3 of an object
    // without one.
    for (qint32 id : {0, 42, 52, 57})
        EXPECT_EQ(object.Call(id).result, -1) << id;
    list->RemoveServer(fs1->GetId());
    // The object was created while the server was listed, so the call itself succeeds with 0 and
    // the four zero bytes carry the news. An object that never had a server answers -3 to the same
    // id.
    const auto gone = object.Call(18);
    EXPECT_EQ(gone.result, 0);
    EXPECT_EQ(gone.reply, QByteArray(4, '\0'));
}

TEST_F(MonitorObjects, ClientServicesFindOnlyBothWaysAndTheListings)
{
    ListWithFs1();
    int lost = 0;
    const auto services = TRemoteKlClient::Create(client, [&](IRemoteObject&) { ++lost; });
    EXPECT_TRUE(services->CheckStatus());
    EXPECT_TRUE(services->HasServer(QStringLiteral("fs1"), 0));
    EXPECT_TRUE(services->HasServer(QStringLiteral("127.0.0.5"), 0));
    EXPECT_FALSE(services->HasServer(QStringLiteral("APPS"), 0));

    // Find only (add false): APPS stays out; with add it comes in.
    IKlMonitorPtr monitor;
    // The flag comes last. The unchanged count of 1 shows that a plain find has no side effect on
    // the list.
    EXPECT_FALSE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("APPS"), monitor, false));
    EXPECT_FALSE(monitor);
    EXPECT_EQ(list->ServerCount(), 1);
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("APPS"), monitor, true));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->GetName(), QStringLiteral("APPS"));
    EXPECT_EQ(list->ServerCount(), 2);
    // A refused name is no server, whatever the flag.
    EXPECT_FALSE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("..\\Options"), monitor, true));

    QStringList names, details;
    services->GetServerNames(names);
    // Entries read "id=name" with ids given in the order of adding. The refused name left no entry
    // behind.
    EXPECT_EQ(names, (QStringList{"1=FS1", "2=APPS"}));
    services->GetServerList(details);
    ASSERT_EQ(details.size(), 2);
    EXPECT_TRUE(details.at(0).endsWith(QStringLiteral(",3,3"))) << details.at(0).toStdString();
    EXPECT_TRUE(services->IsTreeLoggedIn(QLatin1String(Tree)));
    EXPECT_TRUE(services->StoreTreeLogin(QStringLiteral("OTHER_TREE"), QStringLiteral("u"), QStringLiteral("ctx"),
                                         QStringLiteral("pw")));
    // Storing a login is enough for the tree to count as logged in; no server of OTHER_TREE is
    // added.
    EXPECT_TRUE(services->IsTreeLoggedIn(QStringLiteral("OTHER_TREE")));

    const auto helper = TRemoteKlMonHelper::Create(client);
    QStringList helperNames;
    ASSERT_TRUE(helper->GetServerNames(helperNames));
    EXPECT_EQ(helperNames, names);

    // The window hooks the list was handed run on the main thread.
    int shown = 0, adding = 0;
    list->SetWindowHooks([&] { ++shown; }, [&] { ++adding; });
    services->ShowMonitorWindow();
    services->ShowAddServer(10, 20);
    services->ReloadDefaults();
    // The calls may return before the hooks have run, so the test waits for both. Plain ints are
    // enough because the hooks run on the main thread.
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown == 1 && adding == 1; }));
    // The hooks capture local counters by reference, and the list outlives this function until
    // TearDown, so they must be removed here.
    list->SetWindowHooks({}, {});
    EXPECT_EQ(lost, 0);
}

// Without a list some ids still succeed with 0 and an empty or zero answer, while those that need
// the list give -2.
TEST_F(MonitorObjects, WithoutAListTheServicesAnswerTheirDefaults)
{
    ASSERT_FALSE(list);
    RawObject services(client, 1536);
    for (qint32 id : {6, 51, 52})
        EXPECT_EQ(services.Call(id, [&](TPacket& a) {
                              // Only id 51 is sent arguments; 6 and 52 go out with an empty
                              // packet.
                              if (id == 51)
                                  a.WriteArgs({0, 0});
                          }).result,
                  0)
            << id;
    const auto holds = services.Call(5);
    EXPECT_EQ(holds.result, 0);
    EXPECT_EQ(holds.reply, QByteArray(4, '\0'));
    EXPECT_EQ(services.Call(7).result, -2);
    EXPECT_EQ(services.Call(50).result, -2);
    EXPECT_EQ(services.Call(1, [](TPacket& a) {
                          a.WriteString(QStringLiteral("FS1"));
                          a.WriteInteger(0);
                      }).result,
              -2);
    // An unknown id gives -1 even without a list, so here the method is judged before the list.
    // Class 1537 does the reverse and reports its missing server first.
    EXPECT_EQ(services.Call(99).result, -1);
    RawObject helper(client, 1040);
    EXPECT_EQ(helper.Call(1).result, -2);
    EXPECT_EQ(helper.Call(2).result, -1);

    int lost = 0;
    const auto proxy = TRemoteKlClient::Create(client, [&](IRemoteObject&) { ++lost; });
    EXPECT_FALSE(proxy->CheckStatus()) << "no list: the console is told once";
    EXPECT_FALSE(proxy->CheckStatus());
    EXPECT_EQ(lost, 1);
}

// Two monitor lists in one process, each with its own pool and its own
// server objects: the same id names another server in each, and neither
// list's jobs, lookups or remote answers reach the other's servers.
TEST_F(MonitorObjects, TwoListsInOneProcessKeepTheirOwnServers)
{
    // Only the name is given in the initializer; each element makes its own pool and register
    // through the defaults. Members are destroyed in reverse order, so the pool outlives the list
    // that was built on it.
    struct Owner {
        const char* server;
        std::shared_ptr<TMonitorThreadPool> pool = MakeMonitorThreadPool(nullptr);
        KlMonitorListPtr list{};
        std::shared_ptr<TSrvObjectRegister> objects = std::make_shared<TSrvObjectRegister>();
        KlMonitorPtr added{};
    };
    Owner owners[] = {{"FS1"}, {"APPS"}};
    for (Owner& o : owners) {
        ASSERT_TRUE(o.pool);
        o.list = std::make_shared<TKlMonitorList>(logins.manager, o.pool);
        AddMonitorObjectClasses(*o.objects, o.list);
        ASSERT_TRUE(o.list->FindOrAddServer(QLatin1String(Tree), QLatin1String(o.server), false, o.added)) << o.server;
        EXPECT_EQ(o.added->GetId(), 1) << "each list counts its own ids";
    }
    // With two owners, 1 - i picks the other one: 0 gives 1 and 1 gives 0. Both servers have id 1,
    // so a lookup that crossed over would still find something, and the checks therefore compare
    // names and pointers.
    for (int i = 0; i < 2; ++i) {
        Owner& own = owners[i];
        const Owner& other = owners[1 - i];
        SCOPED_TRACE(own.server);
        EXPECT_EQ(own.list->ServerCount(), 1);
        EXPECT_FALSE(own.list->FindServer(QLatin1String(other.server), 0));
        EXPECT_EQ(own.pool->JobCount(), 1);
        EXPECT_TRUE(own.pool->FindJob(own.added.get()));
        EXPECT_FALSE(own.pool->FindJob(other.added.get()));
        // The Linux data lists' lookup and the objects answer from their own list.
        const MonitoredSshServerPtr found = own.list->ServerLookup()->GetServerById(1);
        EXPECT_EQ(found.get(), static_cast<IMonitoredSshServer*>(own.added.get()));
        TPacket creation;
        // The register is called directly, without a connection. A handle of 0 means that creation
        // failed.
        const qint32 helper = own.objects->CreateObject(0, TSrvKlMonHelper::Class, creation);
        ASSERT_NE(helper, 0);
        TPacket request, reply;
        ASSERT_EQ(own.objects->CallObject(helper, 1, &reply, request), 0);
        // Writing leaves the packet's position at its end, so it must be rewound before the names
        // can be read.
        reply.Rewind();
        QStringList names;
        reply.ReadStrings(&names);
        EXPECT_EQ(names, QStringList{QStringLiteral("1=") + QLatin1String(own.server)});
    }
    // A list that goes leaves its objects without servers; the other keeps its own.
    TPacket creation;
    // The object is created while the list still exists, because the point is what it answers once
    // the list has gone: -2, as if it had been registered without one.
    const qint32 services = owners[0].objects->CreateObject(0, TSrvKlClient::Class, creation);
    ASSERT_NE(services, 0);
    owners[0].list->RemoveServer(1);
    owners[0].list.reset();
    TPacket request, reply;
    EXPECT_EQ(owners[0].objects->CallObject(services, 7, &reply, request), -2);
    EXPECT_EQ(owners[1].list->GetServerById(1), owners[1].added);
    owners[1].list->RemoveServer(1);
}

TEST_F(MonitorObjects, ProxiesAnswerTheirDefaultsOnADeadLink)
{
    const KlMonitorPtr fs1 = ListWithFs1();
    // Both proxies are opened while the link is up, since opening them needs the server.
    const auto proxy = TRemoteKlMonitor::Create(client, fs1->GetId(), {});
    const auto services = TRemoteKlClient::Create(client, {});
    // Both steps are needed: with the server still running, the client could connect again and the
    // defaults would not be seen.
    client->Disconnect();
    server->Stop(); // nobody to reconnect to
    EXPECT_EQ(proxy->GetName(), QString());
    EXPECT_EQ(proxy->GetConnRef(), 0);
    EXPECT_EQ(proxy->GetState(), 0);
    EXPECT_EQ(proxy->GetCounterValue(QStringLiteral("Server|% Utilization")), -1);
    EXPECT_EQ(proxy->GetHealthMonitoringTime(), -1);
    EXPECT_TRUE(proxy->IsCollectorReady());
    // The variables start with other values than expected, so the test proves the failed call
    // overwrites them: the strings become empty and the port goes from 0 to 22.
    QString user = QStringLiteral("x"), password = QStringLiteral("y");
    qint32 port = 0;
    proxy->GetSSHData(user, password, port);
    EXPECT_TRUE(user.isEmpty() && password.isEmpty());
    EXPECT_EQ(port, 22);
    qint64 value = 0;
    EXPECT_FALSE(proxy->GetCounterLastValue(QStringLiteral("Server|% Utilization"), value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(services->HasServer(QStringLiteral("FS1"), 0));
    IKlMonitorPtr none;
    EXPECT_FALSE(services->FindOrAddServer(QString(), QStringLiteral("FS1"), none, true));
    // The server is shared by the suite; left stopped, the next SetUp could not connect.
    StartServer(); // for the tests after this one
}
