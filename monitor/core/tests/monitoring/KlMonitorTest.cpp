// Monitored servers and the monitor list against the real simulator (demo
// scenario): checks, logins through the login dialog's hook, settings in
// the private home's registry, and the list's lookups, adds and removals.
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/polling/ServerNames.h"
#include "monitor/core/tests/monitoring/MonitoringSupport.h"
#include "netware/Connections.h"
#include "netware/NWErrors.h"
#include "netware/client/NWClient.h"
#include "platform/Registry.h"
#include "netware/client/NWClient.h"
#include "testsupport/SimEnvironment.h"

#include <gtest/gtest.h>

using namespace monitoringtest;
using platform::RegRoot;
using platform::RegistryKey;
using S = TKlServerState;

namespace {

// The initializer registers the environment before main runs the tests, which is all the variable
// is for. Google Test takes ownership and deletes the object.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Removes each server's key with its subkeys and leaves the parent key in place. When the parent
// does not exist there is nothing to do.
void DeleteServerKeys()
{
    if (auto servers = RegistryKey::open(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath()))
        for (const QString& name : servers->subKeyNames())
            servers->deleteSubKeyTree(name);
}

// Stores the least a saved server has. With no "Trends" subkey it loads without counters, and its
// missing flags keep their defaults. The name is appended directly because ServersKeyPath() ends
// with a separator.
void WriteServerKey(const QString& name, qint32 id, const QString& address = {})
{
    auto key = RegistryKey::create(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + name);
    key.writeInteger(QStringLiteral("Id"), id);
    key.writeString(QStringLiteral("Address"), address);
    key.writeString(QStringLiteral("Tree"), QLatin1String(Tree));
}

// Gives each test an empty server registry, the default counter list and a monitor list whose
// login dialog is the counting hook in logins. Keys are deleted before and after, so leftovers of
// an aborted run do no harm.
class MonitoredServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteServerKeys();
        // Created before any server exists, because servers without a stored key take their
        // counters from it. TearDown frees it only after the list is cleared.
        CreateDefaultCounterList();
        list = std::make_shared<TKlMonitorList>(logins.manager);
    }
    void TearDown() override
    {
        list->Clear();
        FreeDefaultCounterList();
        DeleteServerKeys();
    }
    // Makes a server that knows the list as its owner but is not a member of it: lookups and
    // totals do not see it until Add. Tests that load from the registry pass -1, which the stored
    // id then replaces.
    KlMonitorPtr Monitor(qint32 id, const QString& name)
    {
        auto m = std::make_shared<TKlMonitor>(std::weak_ptr<IKlMonitorOwner>(list), id);
        m->SetName(name);
        m->SetTree(QLatin1String(Tree));
        return m;
    }

    // Declared before the list, so it is destroyed after the list that was given its manager.
    Logins logins;
    KlMonitorListPtr list;
};

} // namespace

// Walks through the waiting times: 1 second before the first check has ended, then 60 when
// disconnected, 30 when the connection was lost and 1 with a health warning.
TEST_F(MonitoredServer, IsDueEverySecondUntilItsFirstCheckEnds)
{
    const KlMonitorPtr m = Monitor(1, QStringLiteral("NOSUCH"));
    // This state has an interval of 60 once a check has ended, so the 1 below can come only from
    // the missing check.
    m->SetStateValue(S::scsDisconnected);
    EXPECT_EQ(m->IntervalSeconds(), 1) << "no check yet";
    EXPECT_FALSE(m->Check(false));
    EXPECT_NE(m->LastCheckTick(), 0u);
    EXPECT_EQ(m->IntervalSeconds(), 60) << m->GetState();
    m->SetStateValue(S::scsConnectionLost);
    EXPECT_EQ(m->IntervalSeconds(), 30);
    // A warning is still a connected state, so the server stays on the short interval.
    m->SetStateValue(S::scsHealthWarning);
    EXPECT_EQ(m->IntervalSeconds(), 1);
}

// Repeated logins with a refused password are avoided by leaving Execute early in this state. Only
// a check that may ask the user gets out of it.
TEST_F(MonitoredServer, ARefusedPasswordStopsScheduledRunsUntilACheckWithPrompt)
{
    const KlMonitorPtr m = Monitor(1, QStringLiteral("FS1"));
    m->SetStateValue(S::scsInvalidPassword);
    for (int run = 0; run < 3; ++run) {
        m->Execute();
        // A tick still at 0 shows that no check took place, not merely that one failed.
        EXPECT_EQ(m->LastCheckTick(), 0u) << "the run returned at once";
    }
    EXPECT_EQ(logins.asked, 0);
    EXPECT_EQ(m->StateValue(), S::scsInvalidPassword);

    EXPECT_TRUE(m->Check(true));
    EXPECT_EQ(logins.asked, 1);
    EXPECT_EQ(m->StateValue(), S::scsAuthenticated);
    EXPECT_EQ(m->StringState(), QStringLiteral("Logged-in"));
    EXPECT_EQ(m->GetIPAddress(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(m->GetNdsTree(), QLatin1String(Tree));
    EXPECT_TRUE(m->GetConnectedTime().isValid());
    // Allows for the time the check took and for a second boundary between the two clock readings.
    EXPECT_LE(std::abs(m->GetConnectedTime().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_NE(m->GetConnRef(), 0);
    EXPECT_FALSE(m->GetIsLinux());

    // The login went to the password database: later checks need no prompt.
    EXPECT_TRUE(list->HasTreeCredentials(QLatin1String(Tree)));
    // The count staying at 1 shows the stored login was used.
    EXPECT_TRUE(m->Check(false));
    EXPECT_EQ(logins.asked, 1);
}

// A list made without the program's login manager has one of its own that
// asks nobody: the check with prompt fails without a dialog.
TEST_F(MonitoredServer, AListWithoutTheProgramsLoginManagerAsksNobody)
{
    const auto own = std::make_shared<TKlMonitorList>();
    auto m = std::make_shared<TKlMonitor>(std::weak_ptr<IKlMonitorOwner>(own), 7);
    m->SetName(QStringLiteral("FS1"));
    m->SetTree(QLatin1String(Tree));
    // The state in which the fixture's list would open the dialog, so the difference comes from
    // the login manager alone.
    m->SetStateValue(S::scsInvalidPassword);
    EXPECT_FALSE(m->Check(true));
    // The counter belongs to the fixture's manager, and this list was not given that one.
    EXPECT_EQ(logins.asked, 0);
    EXPECT_NE(m->StateValue(), S::scsAuthenticated);
    // TearDown clears only the fixture's own list.
    own->Clear();
}

// Two lists in one process (two monitors' worth) each give their servers
// their own parts and their own starting properties.
TEST_F(MonitoredServer, EachListGivesItsServersItsOwnPartsAndDefaults)
{
    FakeParts parts;
    // Factories and defaults have to be set before the server is made, since it takes both when it
    // is created.
    list->SetPartFactories(parts.Factories());
    TDefaultServerProperties slow;
    // Both values differ from the defaults of 15 and true, so a server that ignored its list would
    // show.
    slow.StatusCheckTime = 45;
    slow.HealthMonitoring = false;
    list->SetDefaultProperties(slow);
    const auto other = std::make_shared<TKlMonitorList>();

    // The fake collector names one instance of every Linux counter; the
    // real one, never connected, none.
    const auto instances = [](const KlMonitorPtr& server) {
        QStringList list;
        server->GetLinuxCounterInstances(QStringLiteral("OES.CPU|% Busy"), list);
        return list;
    };
    const KlMonitorPtr faked = Monitor(1, QStringLiteral("FS1"));
    const KlMonitorPtr real = std::make_shared<TKlMonitor>(std::weak_ptr<IKlMonitorOwner>(other), 2);
    EXPECT_EQ(instances(faked), QStringList{QStringLiteral("_Total")});
    EXPECT_TRUE(instances(real).isEmpty()) << "the other list's server has the real collector";
    EXPECT_EQ(faked->GetStatusCheckTime(), 45);
    EXPECT_FALSE(faked->GetHealthMonitoring());
    EXPECT_EQ(real->GetStatusCheckTime(), 15);
    EXPECT_TRUE(real->GetHealthMonitoring());
    EXPECT_EQ(other->DefaultProperties().StatusCheckTime, 15);

    // What a list is given later counts for its next servers only.
    list->SetPartFactories({});
    EXPECT_EQ(instances(faked), QStringList{QStringLiteral("_Total")});
    EXPECT_TRUE(instances(Monitor(3, QStringLiteral("FS3"))).isEmpty());
    other->Clear();
}

// The connection table answers for a server that stopped answering: the
// server itself is asked, and the server is sought again while it is away.
TEST_F(MonitoredServer, AServerThatStopsAnsweringTurnsLostUntilItAnswersAgain)
{
    const KlMonitorPtr m = Monitor(1, QStringLiteral("FS1"));
    // Logs in first, so the later runs have a connection to lose and a stored login to come back
    // with.
    ASSERT_TRUE(m->Check(true));
    ASSERT_EQ(m->StateValue(), S::scsAuthenticated);

    // Every request that reaches FS1 for its information drops the link.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::ServerInformation, 0, 0, true, 0, "FS1"), 0);
    // Several runs, because the state must hold: a run that trusted the connection table would
    // turn the server back to logged in while it is still silent.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        m->Execute();
        EXPECT_EQ(m->StateValue(), S::scsConnectionLost);
        EXPECT_EQ(m->StringState(), QStringLiteral("Connecting..."));
        EXPECT_EQ(m->GetConnState(), 1);
        EXPECT_EQ(m->IntervalSeconds(), 30);
        // The reference is given up with the connection, so 0 means there is none to use.
        EXPECT_EQ(m->GetConnRef(), 0);
    }

    ASSERT_EQ(nwclient::SimClearFaults(), 0);
    // One scheduled run is enough to log in again, without a check that prompts.
    m->Execute();
    EXPECT_EQ(m->StateValue(), S::scsAuthenticated);
    EXPECT_EQ(m->GetConnState(), 3);
    EXPECT_EQ(m->IntervalSeconds(), 1);
    EXPECT_NE(m->GetConnRef(), 0);
}

// Refusing the dialog leaves the server in the same state as a refused password, so its scheduled
// runs stop as well.
TEST_F(MonitoredServer, ARefusedDialogEndsInTheInvalidPasswordState)
{
    logins.refuse = true;
    const KlMonitorPtr m = Monitor(1, QStringLiteral("APPS"));
    EXPECT_FALSE(m->Check(true));
    EXPECT_EQ(m->StateValue(), S::scsInvalidPassword);
    EXPECT_EQ(m->StringState(), QStringLiteral("Invalid user name or password!"));
}

// Pins the numbers behind the states, as the list lines carry them to their readers. One text can
// stand for different connection states: 0 and 6 both read "Connecting..." but give 0 and 1. The
// values 8 and 255 answer just as 0 does.
TEST(ServerState, TextsAndConnectionStates)
{
    struct Case {
        quint8 value;
        const char* text;
        qint32 connState;
    };
    const Case cases[] = {
        {0, "Connecting...", 0},   {1, "Disconnected", 1}, {2, "Attached", 2},
        {3, "Logged-in", 3},       {4, "Warning", 2},      {5, "Invalid user name or password!", 1},
        {6, "Connecting...", 1},   {7, "Connecting...", 1}, {8, "Connecting...", 0},
        {255, "Connecting...", 0},
    };
    for (const Case& c : cases) {
        // The cast to int makes a failure print the number, where a quint8 would be printed as a
        // character.
        EXPECT_EQ(StateText(TKlServerState(c.value)), QLatin1String(c.text)) << int(c.value);
        EXPECT_EQ(ConnStateOf(TKlServerState(c.value)), c.connState) << int(c.value);
    }
}

// The getter combines the stored flag with the server's kind, and becoming a Linux server does not
// clear the flag.
TEST_F(MonitoredServer, XmlMonitoringIsOffForLinuxServersWhateverTheField)
{
    const KlMonitorPtr m = Monitor(1, QStringLiteral("OES1"));
    m->SetXMLMonitoring(true);
    EXPECT_TRUE(m->GetXMLMonitoring());
    m->SetIsLinux(true);
    EXPECT_FALSE(m->GetXMLMonitoring());
    // Cleared before the server stops being Linux, so the last false comes from the flag and not
    // from the kind.
    m->SetXMLMonitoring(false);
    m->SetIsLinux(false);
    EXPECT_FALSE(m->GetXMLMonitoring());
}

// Covers three sources in turn: no key at all, a key without counters, and a key written by
// another server object.
TEST_F(MonitoredServer, SettingsLoadWithAndWithoutTheirKeyAndTrends)
{
    // No key: the default counters of its kind.
    const KlMonitorPtr fresh = Monitor(-1, QStringLiteral("FS1"));
    fresh->LoadSettings(TKlMonitor::ServersKeyPath() + QStringLiteral("FS1"));
    QStringList counters;
    fresh->GetMonitoredCounters(counters);
    EXPECT_EQ(counters, (QStringList{"Server|% Memory used", "Server|% Utilization", "Connections|Total"}));

    // A key without "Trends": no counters.
    WriteServerKey(QStringLiteral("APPS"), 7, QStringLiteral("127.0.0.9"));
    const KlMonitorPtr apps = Monitor(-1, QStringLiteral("APPS"));
    apps->LoadSettings(TKlMonitor::ServersKeyPath() + QStringLiteral("APPS"));
    // The list still holds the three names read above, so this also shows that the call replaces
    // the contents instead of adding to them.
    apps->GetMonitoredCounters(counters);
    EXPECT_TRUE(counters.isEmpty());
    EXPECT_EQ(apps->GetId(), 7);
    EXPECT_EQ(apps->GetIPAddress(), QStringLiteral("127.0.0.9"));
    EXPECT_TRUE(apps->GetMonitoring()) << "missing flags keep the defaults";

    // What a save writes reads back, the SSH login sealed.
    const KlMonitorPtr oes = Monitor(12, QStringLiteral("OES1"));
    oes->SetIsLinux(true);
    oes->SetMonitoring(false);
    oes->SetHealthMonitoringTime(45);
    oes->AddMonitoredCounter(QStringLiteral("OES.Memory|% Used"));
    oes->AddMonitoredCounter(QStringLiteral("OES.System|Users"));
    // Comes last so that the key it stores holds the flags, interval and counters set above.
    oes->SetSSHData(QStringLiteral("root"), QStringLiteral("s3cret"), 2222); // stores the key
    const auto key = RegistryKey::open(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + QStringLiteral("OES1"));
    ASSERT_TRUE(key);
    // The password must not appear as readable bytes in the stored value. Reading it back below
    // shows that it can still be recovered.
    EXPECT_FALSE(key->readBinary(QStringLiteral("SSHData")).contains("s3cret"));
    // A second object with no id of its own, so whatever it reports was read from the registry.
    const KlMonitorPtr back = Monitor(-1, QStringLiteral("OES1"));
    back->LoadSettings(TKlMonitor::ServersKeyPath() + QStringLiteral("OES1"));
    EXPECT_EQ(back->GetId(), 12);
    EXPECT_TRUE(back->GetIsLinux());
    EXPECT_FALSE(back->GetMonitoring());
    EXPECT_EQ(back->GetHealthMonitoringTime(), 45);
    back->GetMonitoredCounters(counters);
    EXPECT_EQ(counters, (QStringList{"OES.Memory|% Used", "OES.System|Users"}));
    QString user, password;
    qint32 port = 0;
    back->GetSSHData(user, password, port);
    EXPECT_EQ(user, QStringLiteral("root"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    EXPECT_EQ(port, 2222);
}

// A path is accepted only when it starts with a single slash, which keeps the request on the
// server's own host.
TEST_F(MonitoredServer, PortalPagesOnlyForPathsOfTheServersOwnHost)
{
    FakeParts parts;
    list->SetPartFactories(parts.Factories());
    const KlMonitorPtr m = Monitor(1, QStringLiteral("FS1"));
    QString text;
    EXPECT_TRUE(m->GetPortalPage(QStringLiteral("/NWHealth"), text));
    EXPECT_EQ(text, QStringLiteral("page /NWHealth"));
    // The third path does start with a slash, but two of them name another host in a URL, so
    // checking the first character alone is not enough.
    for (const char* path : {"NWHealth", "", "//evil.example/x", "http://evil.example/"}) {
        EXPECT_FALSE(m->GetPortalPage(QLatin1String(path), text)) << path;
        // The accepted page was still in text before the loop, so a refusal has to clear it.
        EXPECT_TRUE(text.isEmpty());
    }
}

// --- The monitor list -------------------------------------------------------

TEST_F(MonitoredServer, ListLoadTakesTheHighestIdAndTheNextAddGoesAboveIt)
{
    std::atomic<int> changes{0};
    // The handler is called once for the whole load and once more for the server added below,
    // hence 1 and then 2.
    list->SetOnChange([&](qint32) { ++changes; });
    WriteServerKey(QStringLiteral("APPS"), 4);
    WriteServerKey(QStringLiteral("LEGACY"), 9);
    WriteServerKey(QStringLiteral("OES1"), 2);
    list->Load();
    EXPECT_EQ(list->ServerCount(), 3);
    // The highest id counts, neither the number of servers nor the last key read. With ids 4, 9
    // and 2 it is 9, and the next server gets 10.
    EXPECT_EQ(list->LastId(), 9);
    EXPECT_EQ(changes, 1);

    KlMonitorPtr added;
    // The false lets the list add a server it does not find, where true would only search.
    ASSERT_TRUE(list->FindOrAddServer(QLatin1String(Tree), QStringLiteral("FS1"), false, added));
    EXPECT_EQ(added->GetId(), 10);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(RegistryKey::exists(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + QStringLiteral("FS1")));
    QStringList names;
    list->GetServerNames(names);
    // Each entry has the form id=name.
    EXPECT_TRUE(names.contains(QStringLiteral("10=FS1"))) << names.join(' ').toStdString();

    // A NetWare server starts with the NetWare half of the default list, stored with it.
    QStringList counters;
    added->GetMonitoredCounters(counters);
    EXPECT_EQ(counters, QStringList({"Server|% Memory used", "Server|% Utilization", "Connections|Total"}));
    const auto trends =
        RegistryKey::open(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + QStringLiteral("FS1\\Trends"));
    ASSERT_TRUE(trends);
    // Count holds the number of stored counters, the three checked above.
    EXPECT_EQ(trends->readInteger(QStringLiteral("Count")), 3);
}

// An address is first compared with the stored ones. Only when none matches is the server checked,
// and the name it reports is then looked up, so one server cannot be listed twice under its name
// and its address.
TEST_F(MonitoredServer, ListFindsAnAddressWithoutACheckAndDedupesByTheReportedName)
{
    WriteServerKey(QStringLiteral("FS1"), 3, QStringLiteral("127.0.0.5"));
    list->Load();
    KlMonitorPtr found;
    // The tree is left empty, as the address alone identifies the server here.
    ASSERT_TRUE(list->FindOrAddServer(QString(), QStringLiteral("127.0.0.5"), false, found));
    EXPECT_EQ(found->GetId(), 3);
    EXPECT_EQ(found->LastCheckTick(), 0u) << "found without a check";
    EXPECT_EQ(logins.asked, 0);

    // Without the address in the list, the check of the address finds the
    // server's own name, which is listed: nothing is added.
    found->SetAddress(QString());
    KlMonitorPtr again;
    ASSERT_TRUE(list->FindOrAddServer(QLatin1String(Tree), QStringLiteral("127.0.0.5"), false, again));
    // The caller gets the listed object itself, not the one that was made to check the address.
    EXPECT_EQ(again.get(), found.get());
    EXPECT_EQ(list->ServerCount(), 1);
    // No key may be left behind under the address that was typed.
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + QStringLiteral("127.0.0.5")));

    // Find only: a server the list does not have stays unlisted.
    KlMonitorPtr none;
    EXPECT_FALSE(list->FindOrAddServer(QLatin1String(Tree), QStringLiteral("APPS"), true, none));
    EXPECT_FALSE(none);
    EXPECT_EQ(list->ServerCount(), 1);
}

// The handler gets the id that was asked for whether or not a server had it, so a listener must
// expect ids it does not know.
TEST_F(MonitoredServer, RemovingAnUnknownIdChangesNothingButStillTellsTheHandler)
{
    WriteServerKey(QStringLiteral("APPS"), 4);
    list->Load();
    std::vector<qint32> told;
    // Set after Load, so the load's own call is not among the recorded ids.
    list->SetOnChange([&](qint32 data) { told.push_back(data); });
    list->RemoveServer(99);
    EXPECT_EQ(list->ServerCount(), 1);
    EXPECT_EQ(told, std::vector<qint32>{99});
    list->RemoveServer(4);
    EXPECT_EQ(list->ServerCount(), 0);
    // Removing a server deletes its stored settings too, so it does not return with the next load.
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath() + QStringLiteral("APPS")));
    EXPECT_EQ(told, (std::vector<qint32>{99, 4}));
}

// A server counts only while its health monitoring is on. Of the three, only number 2 has it, so
// the total is 3 from one server and not 9 from three.
TEST_F(MonitoredServer, HealthTotalsCountOnlyServersWithProblems)
{
    FakeParts parts;
    list->SetPartFactories(parts.Factories());
    parts.state->healthProblems = 3;
    for (int id = 1; id <= 3; ++id) {
        const KlMonitorPtr m = Monitor(id, QStringLiteral("S%1").arg(id));
        m->SetStateValue(S::scsAuthenticated);
        m->SetHealthMonitoring(id == 2);
        // The list takes its members as QObject pointers. It shares ownership, so the server lives
        // on when m goes out of scope.
        list->Add(std::static_pointer_cast<QObject>(m));
    }
    EXPECT_EQ(list->TotalHealthProblems(), 3);
    EXPECT_EQ(list->ServersWithProblems(), 1);

    // The list line of a server with a warning ends with state 4 and
    // connection state 2.
    list->GetServerById(2)->SetStateValue(S::scsHealthWarning);
    QStringList lines;
    list->GetServerList(lines);
    // Has to stop the test on a wrong size, since at(1) below needs a second line. Servers were
    // added in id order, so that line is server 2.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("2=S2,"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(",4,2"))) << lines.at(1).toStdString();
}

// The server name becomes a registry key name. A separator or a dot entry could lead to another
// key, so such names are refused before anything is checked or stored. Control characters and
// names over 47 characters are refused too.
TEST_F(MonitoredServer, NamesThatAreNoPlainKeyAreRefusedAndWriteNothing)
{
    const QString names[] = {QString(),
                             QStringLiteral("."),
                             QStringLiteral(".."),
                             QStringLiteral("FS1\\..\\..\\Options"),
                             QStringLiteral("../etc"),
                             QStringLiteral("a/b"),
                             QStringLiteral("FS\x01"),
                             QStringLiteral("FS1\n"),
                             QString(48, QLatin1Char('A'))};
    // Each refusal must also leave the result pointer empty.
    for (const QString& name : names) {
        KlMonitorPtr m;
        EXPECT_FALSE(list->FindOrAddServer(QLatin1String(Tree), name, false, m)) << name.toStdString();
        EXPECT_FALSE(m);
    }
    EXPECT_EQ(list->ServerCount(), 0);
    EXPECT_EQ(logins.asked, 0) << "nothing was checked";
    const auto servers = RegistryKey::open(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath());
    // The parent key may be missing or present without subkeys, because DeleteServerKeys leaves it
    // in place.
    EXPECT_TRUE(!servers || servers->subKeyNames().isEmpty());
    // The other side of the length limit: 47 characters pass, the 48 in the table do not.
    EXPECT_TRUE(IsPlainServerName(QString(47, QLatin1Char('A'))));
}

// Joining the list puts the server's job into the pool and removal takes it out, so a removed
// server is not run again.
TEST_F(MonitoredServer, ListMembershipRegistersTheServersJob)
{
    const auto pool = MakeMonitorThreadPool(nullptr);
    ASSERT_TRUE(pool);
    const auto pooled = std::make_shared<TKlMonitorList>(logins.manager, pool);
    const auto m = std::make_shared<TKlMonitor>(std::weak_ptr<IKlMonitorOwner>(pooled), 1);
    m->SetName(QStringLiteral("FS1"));
    pooled->Add(std::static_pointer_cast<QObject>(m));
    // The job is looked up by the server's address. The test's own pointer keeps the server alive
    // after its removal, so the second lookup still uses a valid one.
    EXPECT_TRUE(pool->FindJob(m.get()));
    pooled->RemoveServer(1);
    EXPECT_FALSE(pool->FindJob(m.get()));
}

// --- Servers outside any tree ------------------------------------------------

TEST_F(MonitoredServer, ABinderyServerLogsInWithItsStoredLoginAndARefusedOneStopsScheduledRuns)
{
    // OLD4 is in no tree, whatever tree the caller expected; its logins
    // are kept under its own key.
    const QString key = BinderyLoginKey(QStringLiteral("OLD4"));
    EXPECT_EQ(key, QStringLiteral("\\\\OLD4"));
    // The order matters. The first case needs a key that has no login yet, and the next two store
    // theirs under that same key, where it stays for the cases after them.
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        bool works;
    } cases[] = {
        {"nothing stored", nullptr, nullptr, false},
        {"a wrong password", "guest", "wrong", false},
        {"the supervisor without a password", "supervisor", "", true},
    };
    for (const Case& c : cases) {
        if (c.user)
            StoreCredentials(key, QLatin1String(c.user), QString(), QLatin1String(c.password));
        // A new server for each case, as the refused state of the one before would affect its
        // checks.
        const KlMonitorPtr m = Monitor(1, QStringLiteral("OLD4"));
        EXPECT_EQ(m->Check(false), c.works) << c.what;
        // Monitor() did set a tree name, so the check has to replace it with what the server
        // reports.
        EXPECT_TRUE(m->GetNdsTree().isEmpty()) << c.what;
        if (c.works) {
            EXPECT_EQ(m->StateValue(), S::scsAuthenticated) << c.what;
            EXPECT_EQ(m->ConnType(), QStringLiteral("BINDERY"));
            // The login was stored in lower case, and the name is reported in capitals.
            EXPECT_EQ(m->LoggedUser(), QStringLiteral("SUPERVISOR"));
            EXPECT_TRUE(m->BinderyLoginFailure().isEmpty());
            EXPECT_EQ(m->GetInfo(), QStringLiteral("NetWare 4.0"));
            // The next scheduled run stays logged in.
            EXPECT_TRUE(m->Check(false)) << c.what;
            continue;
        }
        EXPECT_EQ(m->StateValue(), S::scsInvalidPassword) << c.what;
        EXPECT_FALSE(m->BinderyLoginFailure().isEmpty()) << c.what;
        // Only a login that was really tried ends with the error's text. With nothing stored there
        // is still a failure text, but this ending is not required of it.
        if (c.user)
            EXPECT_TRUE(m->BinderyLoginFailure().endsWith(NWErrorText(0x89FF))) << m->BinderyLoginFailure().toStdString();
        // Scheduled runs do not try again; no dialog hook: a prompt is
        // refused as a Cancel is.
        EXPECT_FALSE(m->Check(false));
        EXPECT_EQ(logins.asked, 0) << "the tree's dialog is not the bindery's";
    }
    // The connection can outlast the server objects, so it is closed here to keep a logged-in
    // session from reaching later tests. A reference of 0 means there is none.
    if (const ConnRef ref = FindConnRefByServer(QStringLiteral("OLD4"), false))
        nwclient::DetachFromServer(ref);
}
