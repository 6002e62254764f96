// The monitor proxies against the real local server, with scripted objects
// of classes 1536, 1537 and 1040 that record what each call sends and the
// reply room it offers: every id, argument and reply size of the tables,
// the defaults of failed calls, and the status timers telling a loss once.
#include "RemoteTestSupport.h"
#include "foundation/KlMonClient.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/RemoteKlMonitor.h"
#include "foundation/SmartArray.h"
#include "foundation/TimerEvents.h"

#include <QMutex>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

using namespace testsupport;

namespace {

// One call as the server object saw it. The request holds the bytes from the packet's read
// position on, which are the arguments without what the server itself had read before.
struct RecordedCall {
    qint32 classId = 0;
    qint32 method = 0;
    qint32 room = -1; // -1: a one-way call
    QByteArray request;
};

// What the scripted objects answer: per class and method a result and the
// reply bytes; anything unscripted answers -1.
struct Script {
    // Calls arrive on the server's threads while the test scripts answers and reads records on its
    // own, so each member function takes this lock.
    QMutex lock;
    // The key is class and method, the value the result code and the reply bytes.
    std::map<std::pair<qint32, qint32>, std::pair<qint32, QByteArray>> answers;
    std::vector<RecordedCall> calls;
    std::vector<QByteArray> creations;

    // A second answer for the same method replaces the first. Tests use this to change what a
    // status check finds while the timers are running.
    void Answer(qint32 classId, qint32 method, const QByteArray& reply, qint32 result = 0)
    {
        QMutexLocker hold(&lock);
        answers[{classId, method}] = {result, reply};
    }
    // Drops the answers and the records together: afterwards all methods fail with -1, and
    // positions taken earlier in the call list no longer hold.
    void Reset()
    {
        QMutexLocker hold(&lock);
        answers.clear();
        calls.clear();
        creations.clear();
    }
    // Returns a copy, so callers can search it without the lock while new calls come in.
    std::vector<RecordedCall> Calls()
    {
        QMutexLocker hold(&lock);
        return calls;
    }
};
// The server makes its objects through a factory and the test never gets hold of them, so both
// sides meet in this one process-wide script.
Script& Scripted()
{
    static Script script;
    return script;
}

// The class id is a template argument, so one body serves three remote classes and each records
// its calls under its own id.
template <qint32 Class>
class TScriptedObject : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;
    // Keeps the creation arguments, which show the id a proxy was created with.
    void Init(TPacket& creation) override
    {
        QMutexLocker hold(&Scripted().lock);
        Scripted().creations.push_back(creation.ToByteArray().mid(int(creation.GetPosition())));
    }
    // Records first and looks up the answer afterwards, so calls nobody scripted are recorded too.
    // The room is taken before anything is written, and a null reply marks a one-way call.
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override
    {
        Script& script = Scripted();
        QMutexLocker hold(&script.lock);
        script.calls.push_back({Class, method, reply ? reply->Room() : -1,
                                request.ToByteArray().mid(int(request.GetPosition()))});
        const auto answer = script.answers.find({Class, method});
        if (answer == script.answers.end())
            return -1;
        // A one-way call has no packet to write to, yet its scripted result is still returned.
        if (reply)
            reply->WriteBuffer(answer->second.second);
        return answer->second.first;
    }
    qint32 ClassId() const override { return Class; }
};

void RegisterScriptedClasses()
{
    // A local static is initialised once per process, so the SetUp of later tests does not
    // register the classes again.
    static const bool registered = [] {
        RegisterServerClass(1536, ServerObjectFactory<TScriptedObject<1536>>());
        RegisterServerClass(1537, ServerObjectFactory<TScriptedObject<1537>>());
        RegisterServerClass(1040, ServerObjectFactory<TScriptedObject<1040>>());
        return true;
    }();
    (void)registered;
}

// Bytes as a packet writes them.
template <class Write>
QByteArray Bytes(Write write)
{
    // Expected bytes come from the same packet writer the proxies use. The comparisons thus check
    // the order, type and value of arguments, not the encoding itself.
    TPacket packet;
    write(packet);
    return packet.ToByteArray();
}
QByteArray TextBytes(const QString& text)
{
    return Bytes([&](TPacket& p) { p.WriteString(text); });
}
QByteArray IntBytes(qint32 value)
{
    return Bytes([&](TPacket& p) { p.WriteInteger(value); });
}
QByteArray ByteBytes(quint8 value)
{
    return Bytes([&](TPacket& p) { p.WriteByte(value); });
}
QByteArray ListBytes(const QStringList& list)
{
    return Bytes([&](TPacket& p) { p.WriteStrings(list); });
}

class MonitorProxiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterScriptedClasses();
        // The script outlives a single test, so what an earlier one left is cleared before this
        // test's client can make a call.
        Scripted().Reset();
        client_ = CreateMonitorClient(QStringLiteral("127.0.0.1"), server_.PortText());
    }
    void TearDown() override { Scripted().Reset(); }

    RecordedCall LastCall()
    {
        const auto calls = Scripted().Calls();
        // Without any call this gives an empty record with class 0, which fails the caller's
        // comparison instead of reading the end of an empty list.
        return calls.empty() ? RecordedCall{} : calls.back();
    }

    // The first call of the method recorded from position `from` on, once
    // the server has it. Not simply the latest call: the proxies' status
    // timers fire on the main thread while the wait lets events run, and
    // their checks may land after a one-way call the server got first.
    std::optional<RecordedCall> WaitForCall(qint32 method, size_t from)
    {
        std::optional<RecordedCall> found;
        waitUntil(
            [&] {
                const auto calls = Scripted().Calls();
                // The start is clamped to the list's size, because a position past the end would
                // be an invalid iterator. The search goes by method alone, so tests ask for the
                // class separately.
                const auto it = std::find_if(calls.begin() + qMin(from, calls.size()), calls.end(),
                                             [&](const RecordedCall& call) { return call.method == method; });
                if (it != calls.end())
                    found = *it;
                return found.has_value();
            },
            5000);
        return found;
    }

    // Declared before the client and so destroyed after it: the client goes away while its server
    // still exists.
    RestartableServer server_;
    std::shared_ptr<IRemoteClientEx> client_;
};

// One operation of the server proxy: its id, what it sends, the room it
// offers, a scripted reply with what the operation makes of it, and what
// it gives when the monitor fails the call.
struct MonitorCase {
    const char* name;
    qint32 id;
    QByteArray request;
    qint32 room;
    QByteArray reply;
    std::function<void(IKlMonitor&)> answered;
    std::function<void(IKlMonitor&)> failed;
};

// Builds the table that both server proxy tests run through. The closures are called after this
// function has returned, so they capture the path, the member pointers and the expected values by
// copy.
std::vector<MonitorCase> MonitorCases()
{
    using M = IKlMonitor;
    const QString path = QStringLiteral("\\NW\\CPU");
    // Makes the pair of checks for a text getter: the scripted value when the call works, an empty
    // string when it fails.
    auto text = [](QString (M::*get)(), const char* value) {
        return std::pair{std::function<void(M&)>([=](M& m) { EXPECT_EQ((m.*get)(), QString::fromLatin1(value)); }),
                         std::function<void(M&)>([=](M& m) { EXPECT_EQ((m.*get)(), QString()); })};
    };
    std::vector<MonitorCase> cases;
    auto addText = [&](const char* name, qint32 id, qint32 room, QString (M::*get)()) {
        auto [ok, bad] = text(get, "value");
        cases.push_back({name, id, {}, room, TextBytes(QStringLiteral("value")), ok, bad});
    };
    addText("GetName", 1, 255, &M::GetName);
    addText("GetNdsName", 2, 255, &M::GetNdsName);
    addText("GetNdsTree", 4, 255, &M::GetNdsTree);
    addText("GetIPAddress", 5, 255, &M::GetIPAddress);
    addText("GetLogonUserName", 6, 255, &M::GetLogonUserName);
    addText("GetLogonPassword", 7, 255, &M::GetLogonPassword);
    addText("GetPortalURL", 8, 256, &M::GetPortalURL);
    addText("GetInfo", 22, 256, &M::GetInfo);
    addText("GetCollectorStatusText", 54, 256, &M::GetCollectorStatusText);

    // The fallback is given per operation, since some getters report 0 and others -1 on failure.
    // The scripted 1234 differs from both.
    auto integer = [&](const char* name, qint32 id, qint32 room, qint32 (M::*get)(), qint32 fallback) {
        cases.push_back({name, id, {}, room, IntBytes(1234), [=](M& m) { EXPECT_EQ((m.*get)(), 1234); },
                         [=](M& m) { EXPECT_EQ((m.*get)(), fallback); }});
    };
    integer("GetConnRef", 3, 4, &M::GetConnRef, 0);
    integer("GetState", 20, 4, &M::GetState, 0);
    integer("GetHealthMonitoringTime", 26, 4, &M::GetHealthMonitoringTime, -1);
    integer("GetStatusCheckTime", 27, 4, &M::GetStatusCheckTime, -1);
    // The room offered is a single byte although the scripted answer is a four-byte integer, and
    // the test expects 1234 to arrive whole.
    integer("GetConnState", 39, 1, &M::GetConnState, 0);

    auto boolean = [&](const char* name, qint32 id, bool (M::*get)(), bool fallback) {
        // The scripted byte is the opposite of the fallback, so a call that silently failed cannot
        // pass for an answered one. For IsCollectorReady, which falls back to true, the reply is
        // therefore 0.
        cases.push_back({name, id, {}, 1, ByteBytes(fallback ? 0 : 1),
                         [=](M& m) { EXPECT_EQ((m.*get)(), !fallback); },
                         [=](M& m) { EXPECT_EQ((m.*get)(), fallback); }});
    };
    boolean("GetHealthMonitoring", 23, &M::GetHealthMonitoring, false);
    boolean("GetMonitoring", 24, &M::GetMonitoring, false);
    boolean("GetXMLMonitoring", 25, &M::GetXMLMonitoring, false);
    boolean("GetNoAgent", 35, &M::GetNoAgent, false);
    boolean("GetIsLinux", 38, &M::GetIsLinux, false);
    boolean("IsCollectorReady", 53, &M::IsCollectorReady, true);

    const QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    auto list = [&](const char* name, qint32 id, QByteArray request, std::function<void(M&, QStringList&)> get) {
        cases.push_back({name, id, request, 256, ListBytes(lines),
                         [=](M& m) {
                             // The old entry shows whether the proxy replaces the list or only
                             // appends to it; on failure the same entry has to disappear.
                             QStringList out{QStringLiteral("old")};
                             get(m, out);
                             EXPECT_EQ(out, lines);
                         },
                         [=](M& m) {
                             QStringList out{QStringLiteral("old")};
                             get(m, out);
                             EXPECT_TRUE(out.isEmpty());
                         }});
    };
    list("GetMonitoredCounters", 9, {}, [](M& m, QStringList& l) { m.GetMonitoredCounters(l); });
    list("GetCounterSummaries", 14, {}, [](M& m, QStringList& l) { m.GetCounterSummaries(l); });
    list("GetLinuxCounterInstances", 41, TextBytes(path),
         [=](M& m, QStringList& l) { m.GetLinuxCounterInstances(path, l); });

    cases.push_back({"AddMonitoredCounter", 10, TextBytes(path), 1, ByteBytes(1),
                     [=](M& m) { EXPECT_TRUE(m.AddMonitoredCounter(path)); },
                     [=](M& m) { EXPECT_FALSE(m.AddMonitoredCounter(path)); }});
    // 5000000000 does not fit in 32 bits, so a value cut on the way would come back as another
    // number.
    cases.push_back({"GetCounterValue", 15, TextBytes(path), 256,
                     Bytes([](TPacket& p) { p.WriteInt64(5000000000LL); }),
                     [=](M& m) { EXPECT_EQ(m.GetCounterValue(path), 5000000000LL); },
                     [=](M& m) { EXPECT_EQ(m.GetCounterValue(path), -1); }});
    // The reply leads with a flag that becomes the return value, and the counter follows. On
    // failure the output is not left alone: the 0 put in beforehand must turn into -1.
    cases.push_back({"GetCounterLastValue", 13, TextBytes(path), 256, Bytes([](TPacket& p) {
                         p.WriteBoolean(true);
                         p.WriteInt64(77);
                     }),
                     [=](M& m) {
                         qint64 value = 0;
                         EXPECT_TRUE(m.GetCounterLastValue(path, value));
                         EXPECT_EQ(value, 77);
                     },
                     [=](M& m) {
                         qint64 value = 0;
                         EXPECT_FALSE(m.GetCounterLastValue(path, value));
                         EXPECT_EQ(value, -1);
                     }});
    // The byte after the path is the second argument of the call, 2. The reply carries a flag and
    // then a whole array object, which the proxy has to rebuild for the caller to own.
    cases.push_back({"GetCounterHistory", 12, Bytes([&](TPacket& p) {
                         p.WriteString(path);
                         p.WriteByte(2);
                     }),
                     256, Bytes([](TPacket& p) {
                         TDynSmartArray history;
                         history.Add(3);
                         history.Add(4);
                         p.WriteBoolean(true);
                         p.WriteObject(&history);
                     }),
                     [=](M& m) {
                         std::unique_ptr<TDynSmartArray> history;
                         ASSERT_TRUE(m.GetCounterHistory(path, 2, history));
                         ASSERT_TRUE(history);
                         EXPECT_EQ(history->Count(), 2);
                     },
                     [=](M& m) {
                         // Starts with an array in place, so the check shows that a failed call
                         // clears the pointer and does not leave the caller with old data.
                         std::unique_ptr<TDynSmartArray> history = std::make_unique<TDynSmartArray>();
                         EXPECT_FALSE(m.GetCounterHistory(path, 2, history));
                         EXPECT_FALSE(history);
                     }});
    cases.push_back({"GetHealthItems", 16, {}, 256, Bytes([&](TPacket& p) {
                         p.WriteBoolean(true);
                         p.WriteStrings(lines);
                     }),
                     [=](M& m) {
                         QStringList out;
                         EXPECT_TRUE(m.GetHealthItems(out));
                         EXPECT_EQ(out, lines);
                     },
                     [=](M& m) {
                         QStringList out{QStringLiteral("old")};
                         EXPECT_FALSE(m.GetHealthItems(out));
                         EXPECT_TRUE(out.isEmpty());
                     }});
    // Same shape as the health items, a flag and then the content, but with an argument of its
    // own. A page left from before must be emptied on failure.
    cases.push_back({"GetPortalPage", 17, TextBytes(QStringLiteral("/NWHealth")), 256, Bytes([](TPacket& p) {
                         p.WriteBoolean(true);
                         p.WriteString(QStringLiteral("<html>"));
                     }),
                     [](M& m) {
                         QString page;
                         EXPECT_TRUE(m.GetPortalPage(QStringLiteral("/NWHealth"), page));
                         EXPECT_EQ(page, QStringLiteral("<html>"));
                     },
                     [](M& m) {
                         QString page = QStringLiteral("old");
                         EXPECT_FALSE(m.GetPortalPage(QStringLiteral("/NWHealth"), page));
                         EXPECT_TRUE(page.isEmpty());
                     }});
    // The double counts days from 30 December 1899 with the time as a fraction: 45000 is 15 March
    // 2023 and .5 is noon. A failed call gives an invalid date, not the first day of that count.
    cases.push_back({"GetConnectedTime", 33, {}, 8, Bytes([](TPacket& p) { p.WriteDouble(45000.5); }),
                     [](M& m) {
                         EXPECT_EQ(m.GetConnectedTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
                     },
                     [](M& m) { EXPECT_FALSE(m.GetConnectedTime().isValid()); }});
    // Three values follow each other without a flag. On failure the texts become empty and the
    // port becomes 22, the usual SSH port, instead of the 0 it held.
    cases.push_back({"GetSSHData", 36, {}, 256, Bytes([](TPacket& p) {
                         p.WriteString(QStringLiteral("root"));
                         p.WriteString(QStringLiteral("pw"));
                         p.WriteInteger(2222);
                     }),
                     [](M& m) {
                         QString user, password;
                         qint32 port = 0;
                         m.GetSSHData(user, password, port);
                         EXPECT_EQ(user, QStringLiteral("root"));
                         EXPECT_EQ(password, QStringLiteral("pw"));
                         EXPECT_EQ(port, 2222);
                     },
                     [](M& m) {
                         QString user = QStringLiteral("x"), password = QStringLiteral("y");
                         qint32 port = 0;
                         m.GetSSHData(user, password, port);
                         EXPECT_TRUE(user.isEmpty());
                         EXPECT_TRUE(password.isEmpty());
                         EXPECT_EQ(port, 22);
                     }});

    // Calls whose reply is not read: the room they offer, or none.
    auto command = [&](const char* name, qint32 id, QByteArray request, qint32 room, std::function<void(M&)> call) {
        // The same closure serves as answered and as failed check, because there is no result to
        // compare: in the failure runs the call only has to return without an exception.
        cases.push_back({name, id, request, room, {}, call, call});
    };
    // A room of -1 in this table stands for a call sent without waiting for a reply, so a failure
    // on the server cannot reach the caller.
    command("ResetDefaultCounters", 21, {}, -1, [](M& m) { m.ResetDefaultCounters(); });
    command("RemoveMonitoredCounter", 11, TextBytes(path), 256, [=](M& m) { m.RemoveMonitoredCounter(path); });
    // Arguments follow each other without separators, so the expected request is the path's bytes
    // joined with the four of the position.
    command("MoveMonitoredCounter", 19, TextBytes(path) + IntBytes(3), -1,
            [=](M& m) { m.MoveMonitoredCounter(path, 3); });
    command("SetHealthMonitoring", 28, ByteBytes(1), 256, [](M& m) { m.SetHealthMonitoring(true); });
    command("SetMonitoring", 29, ByteBytes(0), 256, [](M& m) { m.SetMonitoring(false); });
    command("SetXMLMonitoring", 30, ByteBytes(1), 256, [](M& m) { m.SetXMLMonitoring(true); });
    command("SetHealthMonitoringTime", 31, IntBytes(300), 256, [](M& m) { m.SetHealthMonitoringTime(300); });
    command("SetStatusCheckTime", 32, IntBytes(60), 256, [](M& m) { m.SetStatusCheckTime(60); });
    command("SetNoAgent", 34, ByteBytes(1), 256, [](M& m) { m.SetNoAgent(true); });
    command("SetSSHData", 37, TextBytes(QStringLiteral("u")) + TextBytes(QStringLiteral("p")) + IntBytes(22), -1,
            [](M& m) { m.SetSSHData(QStringLiteral("u"), QStringLiteral("p"), 22); });
    command("Touch", 40, {}, 256, [](M& m) { m.Touch(); });
    return cases;
}

} // namespace

TEST_F(MonitorProxiesTest, TheServerProxyCallsEveryIdWithItsArgumentsAndReplySize)
{
    const auto monitor = TRemoteKlMonitor::Create(client_, 7, {});
    EXPECT_EQ(monitor->GetId(), 7) << "answered by the proxy";
    // Nothing is scripted yet, so this call fails on the server, but it forces the connection and
    // the creation of the server object that the next lines look at.
    monitor->GetName(); // the client connects at its first request
    ASSERT_EQ(Scripted().creations.size(), 1u);
    EXPECT_EQ(Scripted().creations[0], IntBytes(7)) << "created with the server's id";

    const auto cases = MonitorCases();
    // Guards the table against a forgotten operation: 42 rows plus GetId, which never goes over
    // the wire.
    EXPECT_EQ(cases.size() + 1, 43u) << "every operation but GetId";
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted().Answer(1537, c.id, c.reply);
        // Taken before the call, so the wait below cannot be satisfied by an older call of the
        // same method.
        const size_t before = Scripted().Calls().size();
        c.answered(*monitor);
        // One-way calls are not waited for: the server gets them soon.
        const auto call = WaitForCall(c.id, before);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->classId, 1537);
        EXPECT_EQ(call->request, c.request);
        EXPECT_EQ(call->room, c.room);
    }
    // Monitor failures (unscripted ids answer -1) give the defaults.
    Scripted().Reset();
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.failed(*monitor);
    }
    // So do replies too short for what they should hold.
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Operations whose full reply is one byte or none are left out, since a single byte is not
        // short for them. For the others it is: an integer needs four bytes and a double eight.
        if (c.reply.size() > 1) {
            Scripted().Answer(1537, c.id, QByteArray(1, '\x7f'));
            c.failed(*monitor);
        }
    }
}

TEST_F(MonitorProxiesTest, TheDefaultsHoldWithoutAConnection)
{
    const auto monitor = TRemoteKlMonitor::Create(client_, 7, {});
    server_.Stop();
    // Turned off so that the calls below meet a lost server and give up, and do not try to connect
    // anew for each row.
    client_->SetAutoReconnect(false);
    for (const MonitorCase& c : MonitorCases()) {
        SCOPED_TRACE(c.name);
        c.failed(*monitor);
    }
}

TEST_F(MonitorProxiesTest, TheClientServicesProxyCallsItsIds)
{
    const auto services = TRemoteKlClient::Create(client_, {});
    const QStringList lines{QStringLiteral("1=FS1"), QStringLiteral("2=FS2")};
    struct Case {
        const char* name;
        qint32 id;
        QByteArray request;
        qint32 room;
        QByteArray reply;
        // These closures refer to the services proxy and the lists by reference, which holds
        // because they run inside this same test.
        std::function<void()> call;
    } cases[] = {
        {"HasServer", 1, TextBytes(QStringLiteral("FS1")) + IntBytes(1), 1, ByteBytes(1),
         [&] { EXPECT_TRUE(services->HasServer(QStringLiteral("FS1"), 1)); }},
        {"IsTreeLoggedIn", 3, TextBytes(QString()) + TextBytes(QStringLiteral("CORP")), 1, ByteBytes(1),
         [&] { EXPECT_TRUE(services->IsTreeLoggedIn(QStringLiteral("CORP"))); }},
        {"StoreTreeLogin", 4,
         TextBytes(QStringLiteral("CORP")) + TextBytes(QStringLiteral("admin")) + TextBytes(QStringLiteral("o=corp")) +
             Bytes([](TPacket& p) { p.WriteWideString(QStringLiteral("secret")); }),
         256, {},
         [&] {
             // The scripted reply is empty, so the true comes from the call's result of 0 alone.
             EXPECT_TRUE(services->StoreTreeLogin(QStringLiteral("CORP"), QStringLiteral("admin"),
                                                  QStringLiteral("o=corp"), QStringLiteral("secret")));
         }},
        {"CheckStatus", 5, {}, 16, IntBytes(1), [&] { EXPECT_TRUE(services->CheckStatus()); }},
        {"ShowMonitorWindow", 6, {}, -1, {}, [&] { services->ShowMonitorWindow(); }},
        {"GetServerNames", 7, {}, 256, ListBytes(lines),
         [&] {
             QStringList out;
             services->GetServerNames(out);
             EXPECT_EQ(out, lines);
         }},
        {"GetServerList", 50, {}, 256, ListBytes(lines),
         [&] {
             QStringList out;
             services->GetServerList(out);
             EXPECT_EQ(out, lines);
         }},
        {"ShowAddServer", 51, IntBytes(640) + IntBytes(400), -1, {}, [&] { services->ShowAddServer(640, 400); }},
        {"ReloadDefaults", 52, {}, -1, {}, [&] { services->ReloadDefaults(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Same steps as for the server proxy: script the answer, note the position, call, then
        // compare what the server object recorded.
        Scripted().Answer(1536, c.id, c.reply);
        const size_t before = Scripted().Calls().size();
        c.call();
        const auto call = WaitForCall(c.id, before);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->classId, 1536);
        EXPECT_EQ(call->request, c.request);
        EXPECT_EQ(call->room, c.room);
    }
    EXPECT_FALSE(services->GetServerById(1));

    // Failed calls: false and empty lists.
    Scripted().Reset();
    // The leftover entry shows that a failed listing empties the caller's list.
    QStringList out{QStringLiteral("old")};
    services->GetServerList(out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(services->HasServer(QStringLiteral("FS1"), 0));
    EXPECT_FALSE(services->IsTreeLoggedIn(QStringLiteral("CORP")));
    EXPECT_FALSE(services->StoreTreeLogin(QStringLiteral("CORP"), {}, {}, {}));

    // The trend programs' listing.
    Scripted().Answer(1040, 1, ListBytes(lines));
    // Another proxy on the same connection, for class 1040, with a listing method that also
    // returns whether it worked.
    const auto helper = TRemoteKlMonHelper::Create(client_);
    EXPECT_TRUE(helper->GetServerNames(out));
    EXPECT_EQ(out, lines);
    // The latest call is certain to be the helper's here: the services proxy's status timer needs
    // the main thread to run events, and nothing since the listing has done so.
    EXPECT_EQ(LastCall().classId, 1040);
    EXPECT_EQ(LastCall().room, 256);
    Scripted().Reset();
    EXPECT_FALSE(helper->GetServerNames(out));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(MonitorProxiesTest, FindOrAddSendsTheFindOnlyFlagAndMakesAServerProxy)
{
    int lost = 0;
    const auto services = TRemoteKlClient::Create(client_, [&](IRemoteObject&) { ++lost; });
    // The reply to a successful find is a flag followed by the server's id, from which the proxy
    // for that server is made.
    Scripted().Answer(1536, 2, Bytes([](TPacket& p) {
                          p.WriteBoolean(true);
                          p.WriteInteger(42);
                      }));
    // Both status checks must answer 1 from the start, method 5 for the services and 18 for the
    // server. Otherwise a timer would report a loss before the test causes one.
    Scripted().Answer(1536, 5, IntBytes(1));
    Scripted().Answer(1537, 18, IntBytes(1));
    IKlMonitorPtr monitor;
    ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("CORP"), QStringLiteral("FS1"), monitor, true));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->GetId(), 42);
    // The first recorded call is the find itself. Making the server's proxy may add further calls
    // behind it.
    const auto find = Scripted().Calls().front();
    EXPECT_EQ(find.method, 2);
    EXPECT_EQ(find.room, 16);
    EXPECT_EQ(find.request, TextBytes(QStringLiteral("CORP")) + TextBytes(QStringLiteral("FS1")) +
                                Bytes([](TPacket& p) { p.WriteWord(0); }))
        << "adding is the find-only flag's zero";
    // The new proxy has its server object created with the id from the reply, 42.
    ASSERT_FALSE(Scripted().creations.empty());
    EXPECT_EQ(Scripted().creations.back(), IntBytes(42));

    IKlMonitorPtr none;
    // A lone false flag with no id behind it means not found, so the pointer must stay null.
    Scripted().Answer(1536, 2, ByteBytes(0));
    EXPECT_FALSE(services->FindOrAddServer(QString(), QStringLiteral("NOSUCH"), none, false));
    EXPECT_FALSE(none);
    // The last argument was false this time, meaning do not add, and it goes out inverted as a
    // word of 1.
    EXPECT_TRUE(Scripted().Calls().back().request.endsWith(Bytes([](TPacket& p) { p.WriteWord(1); })));

    // The server leaves the monitor's list: the console's monitor-lost
    // handler hears it once, from the server's own timer.
    Scripted().Answer(1537, 18, IntBytes(0));
    EXPECT_TRUE(WaitForCondition([&] { return lost > 0; }, 4000));
    // The condition never holds, so this simply lets events run for the whole 2.5 seconds, time
    // enough for a second report to show up if the timer kept on checking.
    WaitForCondition([] { return false; }, 2500);
    EXPECT_EQ(lost, 1);
    // The timer is switched off after its report, which is what keeps the count at one.
    EXPECT_FALSE(std::dynamic_pointer_cast<TRemoteKlMonitor>(monitor)->StatusTimer()->GetEnabled());
}

TEST_F(MonitorProxiesTest, TheStatusTimersTellALostMonitorOnce)
{
    int lost = 0;
    IRemoteObject* told = nullptr;
    // Scripted before the proxy exists, so that the very first tick of its timer already finds the
    // monitor well.
    Scripted().Answer(1536, 5, IntBytes(1));
    const auto services = TRemoteKlClient::Create(client_, [&](IRemoteObject& proxy) {
        ++lost;
        told = &proxy;
    });
    ASSERT_TRUE(services->StatusTimer()) << "made on the main thread";
    EXPECT_EQ(services->StatusTimer()->GetName(), QStringLiteral("Client Status Timer"));
    EXPECT_EQ(services->StatusTimer()->GetInterval(), 1000);
    // Longer than one interval of 1000, so at least one check runs and has to pass without a
    // report.
    WaitForCondition([] { return false; }, 1500);
    EXPECT_EQ(lost, 0);
    const auto calls = Scripted().Calls();
    const auto checks = std::count_if(calls.begin(), calls.end(), [](const RecordedCall& c) { return c.method == 5; });
    // A lower bound only, since the number of ticks in a given time depends on how busy the
    // machine is.
    EXPECT_GE(checks, 1);

    // "No server list" counts as lost; so does a monitor that has gone.
    Scripted().Answer(1536, 5, IntBytes(0));
    EXPECT_TRUE(WaitForCondition([&] { return lost > 0; }, 3000));
    // The loss has been told by now. Stopping the server adds a second reason for one, which must
    // not be told again.
    server_.Stop();
    WaitForCondition([] { return false; }, 2500);
    EXPECT_EQ(lost, 1);
    // The handler is handed the proxy that noticed the loss, so one handler can serve several
    // proxies and tell them apart.
    EXPECT_EQ(told, services.get());
    EXPECT_FALSE(services->StatusTimer()->GetEnabled());
    // Asking directly still works without the timer and gives false, but it does not call the
    // handler, as the unchanged count shows.
    EXPECT_FALSE(services->CheckStatus());
    EXPECT_EQ(lost, 1);

    // A proxy made on another thread has no client timer.
    std::shared_ptr<TRemoteKlClient> fromWorker;
    server_.Start(QString());
    // A new client, made after the restart so that it takes the port the server listens on now.
    const auto other = CreateMonitorClient(QStringLiteral("127.0.0.1"), server_.PortText());
    // Joined at once, so the proxy made on the worker is complete and can be read here without a
    // lock.
    std::thread([&] { fromWorker = TRemoteKlClient::Create(other, {}); }).join();
    ASSERT_TRUE(fromWorker);
    EXPECT_FALSE(fromWorker->StatusTimer());
}
