// What klmon answers success for is on disk: each kind of change a client
// makes, then kill -9, a restart, and the change read back through the
// monitor's remote objects. The real klmon against the simulator's demo.
#include "KlmonUnderTest.h"

#include "foundation/KlMonitor.h"
#include "foundation/ServerPort.h"
#include "platform/Registry.h"
#include "testsupport/FastWallClock.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegRoot;
using platform::RegistryKey;

namespace {

// The initializer runs before main, so GoogleTest knows the environment when the tests start.
// GoogleTest also takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

constexpr const char* Tree = "DEMO_TREE";
const QString ServersKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\");

// Returns null when the monitor refuses. The checks after a restart pass add as false, so that a
// server lost in the kill shows up as missing instead of being added again.
IKlMonitorPtr Server(TRemoteKlClient& services, const QString& name, bool add)
{
    IKlMonitorPtr server;
    if (!services.FindOrAddServer(QLatin1String(Tree), name, server, add))
        return nullptr;
    return server;
}

// Asks the monitor anew on each call. The order of the list counts, since the callers compare it
// with an exact sequence.
QStringList Counters(IKlMonitor& server)
{
    QStringList list;
    server.GetMonitoredCounters(list);
    return list;
}

class KlmonDurability : public ::testing::Test {
protected:
    // Runs before each test and before klmon is started. All tests share one home, so servers or
    // values left by an earlier test would otherwise be taken for results of this one.
    void SetUp() override
    {
        if (auto servers = RegistryKey::open(RegRoot::CurrentUser, ServersKey))
            for (const QString& name : servers->subKeyNames())
                servers->deleteSubKeyTree(name);
        // The values directly under the base key include passdb, the stored logins, so each test
        // starts without any.
        if (auto base = RegistryKey::open(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0")))
            for (const QString& value : base->valueNames())
                base->deleteValue(value);
    }
};

// One kind of change: what the client does (true: answered success) and
// how it reads back after the restart.
struct TChangeKind {
    const char* name;
    // Has to return true only after the monitor has answered, because the kill may follow at once.
    std::function<bool(TRemoteKlClient&)> change;
    // Returns nothing because the ASSERT macros used in the checks need a function returning void.
    std::function<void(TRemoteKlClient&)> check;
};

} // namespace

// Makes all the changes in one run, kills klmon once and checks everything against a single
// restart. A change must therefore not undo what an earlier entry of the table checks.
TEST_F(KlmonDurability, EveryAnsweredChangeSurvivesKill9)
{
    const QString utilization = QStringLiteral("Server|% Utilization");
    const QString requests = QStringLiteral("Server|NumOfNCPRequests/sec");
    const QString cache = QStringLiteral("Cache|Total Cache Buffers");
    // The order matters: the tree login comes first because adding a server without one waits in a
    // login dialog, and the later entries use the FS1 and OES1 that the second entry adds.
    const std::vector<TChangeKind> kinds = {
        {"tree login (1536 id 4)",
         [](TRemoteKlClient& s) {
             return s.StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                     QStringLiteral("Kalmora-Admin1"));
         },
         [](TRemoteKlClient& s) {
             EXPECT_TRUE(s.IsTreeLoggedIn(QLatin1String(Tree)));
             // The stored login logs the server in again.
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), false);
             ASSERT_TRUE(fs1);
             // Polled for up to 20 seconds, since the restarted monitor may be ready for clients
             // before the server is logged in.
             EXPECT_TRUE(testsupport::waitUntil([&] { return fs1->GetState() == 3; }, 20000))
                 << "state " << fs1->GetState();
         }},
        {"server added (1536 id 2)",
         [](TRemoteKlClient& s) {
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), true);
             const IKlMonitorPtr oes1 = Server(s, QStringLiteral("OES1"), true);
             return fs1 && oes1;
         },
         [](TRemoteKlClient& s) {
             QStringList names;
             s.GetServerNames(names);
             // SetUp removed all servers, so exactly two names means that neither was lost and
             // none was stored twice.
             EXPECT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
             EXPECT_TRUE(Server(s, QStringLiteral("FS1"), false));
             EXPECT_TRUE(Server(s, QStringLiteral("OES1"), false));
         }},
        {"counters added, moved and removed (1537 ids 10, 19, 11)",
         [&](TRemoteKlClient& s) {
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), false);
             // Whatever counters the new server came with are removed, so that the list can be
             // compared exactly. The loop walks a copy, which the removals do not disturb.
             for (const QString& path : Counters(*fs1))
                 fs1->RemoveMonitoredCounter(path);
             const bool added = fs1->AddMonitoredCounter(utilization) && fs1->AddMonitoredCounter(requests) &&
                                fs1->AddMonitoredCounter(cache);
             // The adds gave utilization, requests, cache. Moving cache to 0 gives cache,
             // utilization, requests, and removing requests leaves cache, utilization. The result
             // differs from the order of adding, so a lost move would show.
             fs1->MoveMonitoredCounter(cache, 0);
             fs1->RemoveMonitoredCounter(requests);
             // The move is a one-way call: this answer comes after it.
             return added && Counters(*fs1) == QStringList({cache, utilization});
         },
         [&](TRemoteKlClient& s) {
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), false);
             ASSERT_TRUE(fs1);
             EXPECT_EQ(Counters(*fs1), QStringList({cache, utilization}));
         }},
        {"server settings (1537 ids 28 to 34)",
         [](TRemoteKlClient& s) {
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), false);
             fs1->SetMonitoring(false);
             fs1->SetHealthMonitoring(false);
             fs1->SetHealthMonitoringTime(77);
             fs1->SetStatusCheckTime(33);
             fs1->SetNoAgent(true);
             // The setters' outcome is judged by reading back two of the five settings. The other
             // three are compared after the restart.
             return !fs1->GetMonitoring() && fs1->GetStatusCheckTime() == 33;
         },
         [](TRemoteKlClient& s) {
             const IKlMonitorPtr fs1 = Server(s, QStringLiteral("FS1"), false);
             ASSERT_TRUE(fs1);
             EXPECT_FALSE(fs1->GetMonitoring());
             EXPECT_FALSE(fs1->GetHealthMonitoring());
             EXPECT_EQ(fs1->GetHealthMonitoringTime(), 77);
             EXPECT_EQ(fs1->GetStatusCheckTime(), 33);
             EXPECT_TRUE(fs1->GetNoAgent());
         }},
        {"SSH data (1537 id 37)",
         [](TRemoteKlClient& s) {
             const IKlMonitorPtr oes1 = Server(s, QStringLiteral("OES1"), false);
             // The blank and the quotes in the password show whether it is stored and read back
             // character for character.
             oes1->SetSSHData(QStringLiteral("root"), QStringLiteral("s3cret \"pass\""), 2222);
             QString user, password;
             qint32 port = 0;
             oes1->GetSSHData(user, password, port);
             // The password is left to the check after the restart, which compares all three
             // values.
             return user == QLatin1String("root") && port == 2222;
         },
         [](TRemoteKlClient& s) {
             const IKlMonitorPtr oes1 = Server(s, QStringLiteral("OES1"), false);
             ASSERT_TRUE(oes1);
             QString user, password;
             qint32 port = 0;
             oes1->GetSSHData(user, password, port);
             EXPECT_EQ(user, QStringLiteral("root"));
             EXPECT_EQ(password, QStringLiteral("s3cret \"pass\""));
             EXPECT_EQ(port, 2222);
         }},
    };

    {
        KlmonUnderTest klmon;
        ASSERT_TRUE(klmon.WaitReady());
        for (const TChangeKind& kind : kinds)
            ASSERT_TRUE(kind.change(klmon.Services())) << kind.name << " was not answered with success";
        // Follows the last answer directly, so a change that was still waiting for a later save
        // would be lost here. It also waits for the process to end, so the next klmon has the home
        // to itself.
        klmon.KillOutright();
    }
    KlmonUnderTest again;
    ASSERT_TRUE(again.WaitReady());
    for (const TChangeKind& kind : kinds) {
        // Names the kind in each failure message. A failed ASSERT leaves only the check it stands
        // in, so the remaining kinds are still checked.
        SCOPED_TRACE(kind.name);
        kind.check(again.Services());
    }
}

// A tree login sealed under another key cannot be read; the monitor keeps
// it aside instead of saving its empty database over it, and a login
// stored afterwards is saved beside the copy.
TEST_F(KlmonDurability, AnUnreadablePasswordDatabaseIsKeptAside)
{
    // Written before klmon starts, so that it meets these bytes when it loads its stored logins.
    const QByteArray foreign(64, '\x01');
    RegistryKey::create(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"))
        .writeBinary(QStringLiteral("passdb"), foreign);
    {
        KlmonUnderTest klmon;
        ASSERT_TRUE(klmon.WaitReady());
        // The unreadable value counts as no login at all, and the monitor still starts and
        // answers.
        EXPECT_FALSE(klmon.Services().IsTreeLoggedIn(QLatin1String(Tree)));
        ASSERT_TRUE(klmon.Services().StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"),
                                                    QStringLiteral("corp"), QStringLiteral("Kalmora-Admin1")));
        klmon.Signal(SIGTERM); // the orderly end saves again: still beside the copy
        klmon.DropClient();
        // The process has to end by itself. If it did not, the destructor would kill it and the
        // save at the end would go untested.
        ASSERT_TRUE(klmon.WaitEnd(10000));
    }
    const auto base = RegistryKey::open(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    ASSERT_TRUE(base);
    // A missing copy reads as the empty default, which differs from the 64 bytes, so this also
    // fails when nothing was kept aside.
    EXPECT_EQ(base->readBinary(QStringLiteral("passdb.unreadable"), {}), foreign);
    // A second save must not take the monitor's own new database for another unreadable one.
    EXPECT_FALSE(base->valueExists(QStringLiteral("passdb.unreadable-2"))) << "kept aside once";

    KlmonUnderTest again;
    ASSERT_TRUE(again.WaitReady());
    EXPECT_TRUE(again.Services().IsTreeLoggedIn(QLatin1String(Tree)));
}

// What klmon writes under the home is the user's alone: the trends folders
// and files, and its message log.
TEST_F(KlmonDurability, WhatKlmonWritesUnderTheHomeIsPrivate)
{
    // klmon logs a warning when its port is taken (it then takes another):
    // the port held here (or by another run's monitor) makes sure its log
    // gets a line.
    const int portTaken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(KlMonDefaultPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed bind is fine: someone else then holds the port, which serves the test just as well.
    if (::bind(portTaken, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        ::listen(portTaken, 1);
    // Closes the socket on every way out, including a failed ASSERT. It is declared before klmon
    // and so destroyed after it, which keeps the port taken for as long as klmon runs.
    const std::unique_ptr<const int, void (*)(const int*)> closing(&portTaken, [](const int* fd) { ::close(*fd); });
    KlmonUnderTest klmon(testsupport::FastWallClockEnvironment());
    ASSERT_TRUE(klmon.WaitReady());
    TRemoteKlClient& services = klmon.Services();
    // Stored before the add below, which would otherwise wait for someone to fill in the login
    // dialog.
    ASSERT_TRUE(services.StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                        QStringLiteral("Kalmora-Admin1")));
    const IKlMonitorPtr fs1 = Server(services, QStringLiteral("FS1"), true);
    ASSERT_TRUE(fs1);
    fs1->AddMonitoredCounter(QStringLiteral("Server|% Utilization"));

    const QString home = qEnvironmentVariable("KALMORA_HOME");
    QString dayFile;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // Each poll walks the whole home again, because the folders appear while klmon runs.
            // The path found is kept in dayFile for the checks below.
            for (QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                const QString path = it.next();
                if (path.contains(QStringLiteral("/trends/FS1/")) && path.endsWith(QStringLiteral(".TRD")))
                    dayFile = path;
            }
            return !dayFile.isEmpty();
        },
        20000))
        << "no day file was written";
    klmon.Signal(SIGTERM);
    klmon.DropClient();
    ASSERT_TRUE(klmon.WaitEnd(10000));

    // Gives the permission bits alone, or -1 when the file cannot be read, so a missing file
    // matches no expected mode. Failures print in decimal: 0600 shows as 384.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QString set = QFileInfo(dayFile).absolutePath();
    // For X/trends/FS1/D.TRD, set is X/trends/FS1 and base is X. The folder between them,
    // X/trends, is checked in the loop below as the parent of set.
    const QString base = QFileInfo(set + QStringLiteral("/../..")).canonicalFilePath();
    EXPECT_EQ(mode(dayFile), 0600);
    EXPECT_EQ(mode(base + QStringLiteral("/counters.idx")), 0600);
    for (const QString& folder : {set, QFileInfo(set).absolutePath(), base})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    // Without this flag the test would pass when no log exists, as the loop would then check
    // nothing.
    bool logFound = false;
    for (QDirIterator it(home, {QStringLiteral("klmon.msg")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        logFound = true;
        EXPECT_EQ(mode(it.next()), 0600);
    }
    EXPECT_TRUE(logFound) << "klmon writes its message log to a file";
}
