// The simulator's saved state and the names that become folders: hostile
// names refused at load and by the role without anything made outside
// the data folder, a restart giving back the same state, and a simulator
// killed at random points while it writes losing nothing it acknowledged.
#include "RawLink.h"
#include "nwsim/ScenarioGenerator.h"
#include "nwsim/ServerAddresses.h"
#include "nwsim/SimState.h"
#include "nwsim/StateStore.h"
#include "nwsim/VolumeStore.h"
#include "netware/client/SimProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace nwclient;
using namespace nwwire;
namespace wire = nwwire;

namespace {

constexpr std::uint32_t ConnNumberItem = 5; // connection information item: the connection number

// The path is fixed when the tests are built, so every test here that needs the demo reads the
// same scenario file.
QString demoScenario()
{
    return QStringLiteral(KAL_NWSIM_SCENARIO);
}

// Every path below folder, relative to it.
QStringList contentsOf(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are listed as well, so a dot file or a dangling link made by a bad
    // name shows up too. Linked folders are not entered, because the iterator is not told to
    // follow links.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The iterator gives entries in no fixed order, so they are sorted to make the result
    // comparable.
    out.sort();
    return out;
}

// Makes the missing parent folders and replaces a file already there. The assertion returns from
// this helper only, which is why it must be void, and the calling test goes on after a failure.
// The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The smallest server the tests use: one name and one SYS volume. The name goes through the JSON
// writer, which escapes it, so a name with a control character still gives valid JSON and has to
// be refused by the name check, not by the parser.
QByteArray serverJson(const QString& name)
{
    QJsonObject server{{"name", name},
                       {"version", "6.50"},
                       {"volumes", QJsonArray{QJsonObject{{"name", "SYS"}, {"sizeMB", 64}}}}};
    return QJsonDocument(server).toJson(QJsonDocument::Compact);
}

// The names a server must refuse, with why.
struct BadName {
    QString name;
    const char* what;
};
// The last name has 48 letters, one more than the 47 the load error allows.
const BadName badNames[] = {
    {QStringLiteral("../x"), "a path upwards"},
    {QStringLiteral("A/B"), "a path"},
    {QString(), "empty"},
    {QStringLiteral("BAD\x01NAME"), "a control character"},
    {QString(48, u'L'), "too long"},
};

// Attaches over the link and returns the connection reference, which is the first number in the
// reply. A failed call gives 0, and code tells why; the kill test below takes -1 as the link being
// gone. An empty user is allowed.
std::uint32_t attachTo(RawLink& link, const char* server, const char* user, std::int32_t& code)
{
    auto [c, r] = link.call(Role::AttachToServer, wire::Writer().name(server).name(user));
    code = c;
    return c == 0 ? r.u32() : 0;
}

// Collects the connection references the link's account holds by calling the scan until it fails.
// Each reply carries the iterator for the next call and then one reference. Any nonzero code ends
// the scan with what has been gathered so far.
QSet<std::uint32_t> tableOf(RawLink& link)
{
    QSet<std::uint32_t> refs;
    for (std::uint32_t it = 0;;) {
        auto [code, r] = link.call(Role::ScanConnRefs, wire::Writer().u32(it));
        if (code != 0)
            return refs;
        // The iterator comes first in the reply, so it must be read before the reference.
        it = r.u32();
        refs.insert(r.u32());
    }
}

} // namespace

TEST(NwsimNames, HostileServerNamesAreRefusedAtLoadAndByTheRole)
{
    // At load: the program refuses the scenario and makes no folder.
    for (const BadName& bad : badNames) {
        // A fresh folder for each name, so something left by one name cannot be blamed on another.
        // The data folder lies two levels down, which keeps a short step upwards from it still
        // inside dir, where the listing below finds it.
        QTemporaryDir dir;
        QString scenario = dir.filePath("scenario.json");
        writeFile(scenario, "{\"servers\":[" + serverJson(bad.name) + "]}");
        QProcess sim;
        sim.start(QStringLiteral(KAL_NWSIM_PATH), {"--scenario", scenario, "--data", dir.filePath("data/sim"),
                                                   "--reset", "--port", "0"});
        // The program has to end by itself on a refused scenario. One that accepted the name would
        // go on running and fail here after ten seconds.
        ASSERT_TRUE(sim.waitForFinished(10000)) << bad.what;
        EXPECT_NE(sim.exitCode(), 0) << bad.what;
        EXPECT_TRUE(sim.readAllStandardError().contains("a server name has 1 to 47 letters")) << bad.what;
        // The data folder itself may be made before the refusal; an entry anywhere else may not.
        for (const QString& entry : contentsOf(dir.path()))
            EXPECT_TRUE(entry == "scenario.json" || entry.startsWith("data")) << bad.what << ": " << entry.toStdString();
        // Even inside the data folder no server folders may exist, since the names are checked
        // before volumes are made.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/sim/volumes"))) << bad.what;
    }

    // By the role: refused, nothing outside the data folder, also after a
    // restart; a plain name is taken and kept.
    QTemporaryDir dir;
    QString data = dir.filePath("data/sim");
    SimProcess sim;
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, demoScenario(), data, {"--reset"})) << sim.errorText().toStdString();
    {
        // The link lives in its own block so that it is closed before the simulator is started
        // again.
        RawLink link;
        ASSERT_TRUE(link.open(sim.port(), RawLink::account()));
        for (const BadName& bad : badNames)
            EXPECT_EQ(link.call(Role::SimAddServer, wire::Writer().bytes(serverJson(bad.name))).first, 0x8836)
                << bad.what;
        // A hyphen, a digit and an underscore are plain characters in a server name, so the check
        // must not be so strict that it refuses them.
        EXPECT_EQ(link.call(Role::SimAddServer, wire::Writer().bytes(serverJson("NEW-1_A"))).first, 0);
    }
    // Started again on the same data folder without --reset, so NEW-1_A can come only from the
    // saved state.
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, demoScenario(), data)) << sim.errorText().toStdString();
    {
        RawLink link;
        ASSERT_TRUE(link.open(sim.port(), RawLink::account()));
        std::int32_t code = -1;
        // The name is given in lower case on purpose: servers are found without regard to case,
        // while the folder checked below keeps the spelling the server was added with.
        attachTo(link, "new-1_a", "", code);
        EXPECT_EQ(code, 0);
    }
    sim.stop();
    EXPECT_TRUE(QFileInfo(data + "/volumes/NEW-1_A/SYS").isDir());
    // These are exact lists, not searches for known names, so an entry of any name beside the data
    // folder fails the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"data"});
    EXPECT_EQ(QDir(dir.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sim"});
    QStringList servers = QDir(data + "/volumes").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The demo's nine servers and the added one, in name order. A server added to the demo
    // scenario has to be added here as well.
    EXPECT_EQ(servers, (QStringList{"APPS", "BR1", "FAR1", "FS1", "FS2", "LEGACY", "NEW-1_A", "NW5", "OES1", "OLD4"}));
}

TEST(NwsimNames, TreeAndVolumeNamesAreCheckedAndLinksAreNotFollowed)
{
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"trees":[{"name":"../T"}]})", "a tree name has 1 to 32"},
        {R"({"trees":[{"name":"T\u0007"}]})", "a tree name has 1 to 32"},
        {R"({"trees":[{"name":"T23456789012345678901234567890123"}]})", "a tree name has 1 to 32"},
        {R"({"servers":[{"name":"FS1","version":"6.50","volumes":[{"name":"../SYS"}]}]})", "a volume name has"},
        {R"({"servers":[{"name":"FS1","version":"6.50","volumes":[{"name":"SY/S"}]}]})", "a volume name has"},
        {R"({"servers":[{"name":"F S","version":"6.50"}]})", "a server name has"},
    };
    for (const Case& c : cases) {
        try {
            // The check belongs to reading the scenario, so no data folder is needed. Reaching the
            // next line means the name was accepted.
            nwsim::SimState::fromScenario(QJsonDocument::fromJson(c.json).object());
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const nwsim::ScenarioError& e) {
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what();
        }
    }

    // A link planted where a server's folder belongs is refused, and
    // nothing is written where it points.
    QTemporaryDir dir;
    QString scenario = dir.filePath("scenario.json");
    writeFile(scenario, "{\"servers\":[" + serverJson("FS1") + "]}");
    QString data = dir.filePath("data");
    {
        // The first run makes the data folder and the folder of FS1. Both objects must be gone
        // before the state is opened again, because a data folder can be held by only one state at
        // a time.
        nwsim::SimState state = nwsim::SimState::open(scenario, data, true);
        nwsim::VolumeStore volumes(state);
    }
    QDir().mkpath(dir.filePath("elsewhere"));
    // The real folder has to go first, since making a link fails when something already has its
    // name.
    QDir(data + "/volumes/FS1").removeRecursively();
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), data + "/volumes/FS1"));
    // Opened without a reset, so the data folder is used as it stands, with the planted link in
    // it.
    nwsim::SimState state = nwsim::SimState::open(scenario, data, false);
    try {
        // The refusal comes from the constructor, before any volume could be made through the
        // link.
        nwsim::VolumeStore volumes(state);
        ADD_FAILURE() << "a linked server folder was used";
    } catch (const nwsim::ScenarioError& e) {
        EXPECT_NE(std::strstr(e.what(), "is not a folder"), nullptr) << e.what();
    }
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
}

TEST(NwsimState, RestartWithoutResetGivesTheSameState)
{
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    QJsonObject before;
    {
        nwsim::SimState state = nwsim::SimState::open(demoScenario(), data, true);
        std::uint32_t ref = 0, kept = 0, gone = 0;
        // The three attaches cover two users and different servers. One of user-a's is detached
        // again, so the saved tables must show both a connection that stays and one that went.
        ASSERT_EQ(state.attach("user-a", "FS1", "jsmith.sales.corp", kept), 0);
        ASSERT_EQ(state.attach("user-a", "OES1", "", gone), 0);
        ASSERT_EQ(state.attach("user-b", "APPS", "mkeller.it.corp", ref), 0);
        ASSERT_EQ(state.detach("user-a", gone), 0);
        // Detaching the same reference twice is an error the second time; the reference does not
        // stay valid after the first detach.
        EXPECT_EQ(state.detach("user-a", gone), 0x8801);
        nwsim::Server* fs1 = state.findServer("fs1");
        ASSERT_NE(fs1, nullptr);
        bool ok = false;
        fs1->system.set.apply("Maximum Packet Receive Buffers = 777", false, ok);
        ASSERT_TRUE(ok);
        fs1->volumes[1].mounted = false;
        fs1->connections[0].details.inbox << "going down at noon";
        // The value, the mount state and the inbox were changed directly in the server object.
        // This call hands them to the store; without it the reopened state would differ from the
        // one in memory.
        state.save(*fs1);
        QString error;
        EXPECT_TRUE(state.addServer(QJsonDocument::fromJson(serverJson("ADDED")).object(), error))
            << error.toStdString();
        // The same name in other letters counts as a duplicate, so no second server is added.
        EXPECT_FALSE(state.addServer(QJsonDocument::fromJson(serverJson("added")).object(), error));
        state.table("user-c"); // a table made at its first hello
        // Taken after the last change, and before the block ends and releases the data folder for
        // the next open.
        before = state.toJson();
    }
    {
        nwsim::SimState again = nwsim::SimState::open(demoScenario(), data, false);
        QJsonObject after = again.toJson();
        // Compared part by part, and the servers one by one in order, so a failure names the part
        // that differs instead of printing the whole state.
        for (const char* key : {"trees", "workstation", "tables"})
            EXPECT_EQ(after.value(key), before.value(key)) << key;
        QJsonArray a = after.value("servers").toArray(), b = before.value("servers").toArray();
        // An assertion, because the loop below indexes both arrays with one counter.
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], b[i]) << b[i].toObject().value("name").toString().toStdString();
    }

    // With --reset the scenario comes back.
    nwsim::SimState reset = nwsim::SimState::open(demoScenario(), data, true);
    EXPECT_EQ(reset.findServer("ADDED"), nullptr);
    EXPECT_FALSE(reset.toJson().value("tables").toObject().contains("user-a"));
}

TEST(NwsimState, AStateFileInUseOrDamagedIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    {
        // Kept open while the second open is tried. That one is refused even though it comes from
        // the same process, so the hold belongs to the open state and not to the process.
        nwsim::SimState first = nwsim::SimState::open(demoScenario(), data, true);
        try {
            nwsim::SimState::open(demoScenario(), data, false);
            ADD_FAILURE() << "a second simulator shared the data folder";
        } catch (const nwsim::StorageError& e) {
            EXPECT_NE(std::strstr(e.what(), "in use by another process"), nullptr) << e.what();
        }
    }
    {
        // A record that does not read names what it is.
        nwsim::StateStore store(data + "/state.db");
        store.records("server");
        // Written past SimState, straight into the store, because SimState would save only well
        // formed records. A server record has an empty owner and is found by its name.
        store.put("server", "", "FS1", "{not json");
    }
    try {
        nwsim::SimState::open(demoScenario(), data, false);
        ADD_FAILURE() << "a damaged state was read";
    } catch (const nwsim::ScenarioError& e) {
        // The message has to give the kind and the name of the record, so that a user can tell
        // what is damaged.
        EXPECT_NE(std::strstr(e.what(), "saved state: server FS1 does not read"), nullptr) << e.what();
    }
    // A reset does not read the old records, so it is the way out of a damaged state.
    EXPECT_NO_THROW(nwsim::SimState::open(demoScenario(), data, true));
}

// Servers alike and unlike in a row, from the scenario and from the saved
// state: each keeps its own modules and SET values, and a change to one
// server's modules or values leaves its like neighbours as they were.
TEST(NwsimState, ServersAlikeOrNotKeepTheirOwnModulesAndSetValues)
{
    // What a server adds to the plain one, and what is expected of it. In buffers, 0 stands for
    // the standard value, which the test reads from PLAIN1 and does not fix.
    struct Row {
        const char* name;
        QJsonObject extra;
        bool agent;
        std::int64_t buffers;
    };
    const QJsonObject withAgent{{"addNlms", QJsonArray{"KLAGENT.NLM"}}};
    const QJsonObject withValue{{"setValues", QJsonObject{{"Maximum Packet Receive Buffers", 4321}}}};
    // Like servers stand both side by side and apart, so anything shared between neighbours, or
    // carried over from the server before, would show in one of the rows.
    const Row rows[] = {
        {"PLAIN1", {}, false, 0},      {"PLAIN2", {}, false, 0}, {"AGENT1", withAgent, true, 0},
        {"VALUE1", withValue, false, 4321}, {"PLAIN3", {}, false, 0}, {"AGENT2", withAgent, true, 0},
    };
    QJsonArray servers;
    for (const Row& row : rows) {
        QJsonObject server = QJsonDocument::fromJson(serverJson(row.name)).object();
        for (auto it = row.extra.begin(); it != row.extra.end(); ++it)
            server.insert(it.key(), it.value());
        servers << server;
    }
    QTemporaryDir dir;
    const QString scenario = dir.filePath("alike.json");
    writeFile(scenario, QJsonDocument(QJsonObject{{"servers", servers}}).toJson());
    const QString data = dir.filePath("data");

    // The value of the parameter on one server, or -1 when the server does not know it.
    const auto buffersOf = [](nwsim::Server& server) {
        const nwsim::SetParameter* p = server.system.set.find("Maximum Packet Receive Buffers");
        return p ? p->value : -1;
    };
    std::int64_t standard = 0;
    QString dropped; // a module unloaded on one of the alike servers
    {
        nwsim::SimState state = nwsim::SimState::open(scenario, data, true);
        standard = buffersOf(*state.findServer("PLAIN1"));
        // VALUE1 proves nothing if its value happens to be the standard one.
        ASSERT_NE(standard, 4321);
        for (const Row& row : rows) {
            nwsim::Server* server = state.findServer(row.name);
            ASSERT_NE(server, nullptr) << row.name;
            EXPECT_EQ(server->system.nlms.findLoaded("KLAGENT") != nullptr, row.agent) << row.name;
            EXPECT_EQ(buffersOf(*server), row.buffers ? row.buffers : standard) << row.name;
        }
        // One of the alike servers changes; its neighbours keep theirs.
        nwsim::Server* changed = state.findServer("PLAIN2");
        bool ok = false;
        changed->system.set.apply("Maximum Packet Receive Buffers = 777", false, ok);
        ASSERT_TRUE(ok);
        // A list of its own, so that unloading a module does not disturb the loop over it.
        const QList<nwsim::SimNlm> loaded = changed->system.nlms.loaded();
        for (const nwsim::SimNlm& module : loaded)
            if (changed->system.nlms.unload(module.fileName) == 0) {
                dropped = module.moduleName();
                break;
            }
        ASSERT_FALSE(dropped.isEmpty());
        state.save(*changed);
        // Checked in memory before the restart as well, so that sharing between live servers is
        // told apart from sharing in the saved form.
        for (const char* neighbour : {"PLAIN1", "PLAIN3"}) {
            EXPECT_EQ(buffersOf(*state.findServer(neighbour)), standard) << neighbour;
            EXPECT_NE(state.findServer(neighbour)->system.nlms.findLoaded(dropped), nullptr) << neighbour;
        }
    }
    nwsim::SimState again = nwsim::SimState::open(scenario, data, false);
    for (const Row& row : rows) {
        nwsim::Server* server = again.findServer(row.name);
        ASSERT_NE(server, nullptr) << row.name;
        const bool changed = QLatin1String(row.name) == QLatin1String("PLAIN2");
        EXPECT_EQ(server->system.nlms.findLoaded("KLAGENT") != nullptr, row.agent) << row.name;
        // The module must be missing on PLAIN2 and on no other server, so both directions are
        // checked at once.
        EXPECT_EQ(server->system.nlms.findLoaded(dropped) == nullptr, changed) << row.name;
        // PLAIN2 expects the changed 777, VALUE1 its own 4321, and the others the standard value.
        EXPECT_EQ(buffersOf(*server), changed ? 777 : row.buffers ? row.buffers : standard) << row.name;
    }
}

// With a commit listener the store hands transactions to its writer and
// returns at once: every one reaches the file, the listener hears of it,
// nothing unchanged or rolled back is handed over, and what was handed
// over just before the store closes is there when it opens again.
TEST(NwsimState, TransactionsHandedToTheWriterAllReachTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.db");
    // The listener may run on the writer's thread, so the counter is atomic. It is declared before
    // the store's block because the listener may be called until the store is closed.
    std::atomic<int> heard{0};
    {
        nwsim::StateStore store(path);
        store.setCommitListener([&] { ++heard; });
        // Each pass is one transaction and takes one sequence number, however many records it
        // touches. Pass 3 puts "3" and removes "2" together, so after 200 passes the 100 odd names
        // are left.
        for (int i = 0; i < 200; ++i) {
            nwsim::StateStore::Change change(store);
            store.put("k", "o", QString::number(i), "body" + QByteArray::number(i));
            if (i % 2 == 1)
                store.remove("k", "o", QString::number(i - 1));
            change.commit();
        }
        const std::uint64_t last = store.queuedSeq();
        EXPECT_EQ(last, 200u);
        store.put("k", "o", "199", "body199"); // unchanged
        {
            // Leaving the block without a commit rolls the change back, so it must not take a
            // sequence number either.
            nwsim::StateStore::Change dropped(store);
            store.put("k", "o", "dropped", "x");
        }
        EXPECT_EQ(store.queuedSeq(), last);
        // Waits for the writer, so that from here on everything queued is also committed.
        store.flush();
        EXPECT_EQ(store.committedSeq(), last);
        // Only that the listener was called is checked, not how often.
        EXPECT_GT(heard.load(), 0);
        for (std::uint64_t seq = 1; seq <= last; ++seq)
            EXPECT_FALSE(store.failed(seq)) << seq;
        EXPECT_EQ(store.records("k", "o").size(), 100);
        EXPECT_FALSE(store.contains("k", "o", "dropped"));
        // No flush follows, so closing the store has to wait for this write itself.
        store.put("k", "o", "closing", "y"); // in flight as the store closes
    }
    nwsim::StateStore again(path);
    EXPECT_TRUE(again.contains("k", "o", "closing"));
    EXPECT_TRUE(again.contains("k", "o", "199"));
    EXPECT_FALSE(again.contains("k", "o", "198"));
}

namespace {

// The simulator with the demo on the data folder of dir: its port, 0 when
// it did not start.
quint16 startSimulator(QProcess& sim, const QString& dir, bool reset)
{
    const QString portFile = dir + QStringLiteral("/port");
    // The port file is the sign that the simulator is ready. One left by the run before would end
    // the wait at once and give a port that no longer answers.
    QFile::remove(portFile);
    QStringList args{"--scenario", demoScenario(), "--data", dir + QStringLiteral("/data"), "--port",
                     "0",          "--port-file",  portFile, "--test-control"};
    if (reset)
        args << "--reset";
    sim.start(QStringLiteral(KAL_NWSIM_PATH), args);
    if (!sim.waitForStarted(10000))
        return 0;
    // Waits up to ten seconds, 1000 times 10 ms. If the file does not appear, opening it fails
    // below and the result is 0.
    for (int i = 0; i < 1000 && !QFileInfo::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QFile f(portFile);
    return f.open(QIODevice::ReadOnly) ? quint16(f.readLine().trimmed().toUInt()) : quint16(0);
}

// The names of records, in the order given.
QStringList namesOf(const QList<nwsim::StateStore::Record>& records)
{
    QStringList names;
    for (const nwsim::StateStore::Record& r : records)
        names << r.name;
    return names;
}

// The value of a SET parameter of FS1 as its console shows it; -1 when
// the console does not answer with it.
std::int64_t consoleValue(RawLink& link, const QString& parameter)
{
    // A SET without a value asks for the current one. An answer such as "Maximum Packet Receive
    // Buffers: 4321" gives 4321; an answer with another start, or with anything but a number after
    // the colon, gives -1.
    auto [code, r] = link.call(Role::SimConsoleCommand, wire::Writer().name("FS1").name("SET " + parameter));
    if (code != 0)
        return -1;
    const QString answer = r.name();
    const QString prefix = parameter + QStringLiteral(": ");
    bool ok = false;
    const std::int64_t value = answer.startsWith(prefix) ? answer.mid(prefix.size()).toLongLong(&ok) : -1;
    return ok ? value : -1;
}

} // namespace

// A kind's records come in the order they were first written, also when
// the file was closed between the writes and a record was written again;
// an owner's records come in the order of their names.
TEST(NwsimState, RecordsKeepTheOrderOfTheirFirstWriteAcrossReopens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.db");
    // The second write to "z" changes its body only. The store is opened afresh for each write, so
    // the order cannot come from memory and has to be kept in the file.
    const char* const writes[][2] = {{"z", "1"}, {"b", "1"}, {"m", "1"}, {"z", "2"}, {"a", "1"}};
    for (const auto& write : writes) {
        nwsim::StateStore store(path);
        store.records("k");
        store.put("k", "o", write[0], write[1]);
    }
    nwsim::StateStore store(path);
    // "z" keeps the first place from its first write, although "b" and "m" were written before its
    // second.
    EXPECT_EQ(namesOf(store.records("k")), QStringList({"z", "b", "m", "a"}));
    EXPECT_EQ(namesOf(store.records("k", "o")), QStringList({"a", "b", "m", "z"}));
    const QList<nwsim::StateStore::Record> all = store.records("k");
    EXPECT_EQ(all.first().body, "2");
}

// A SET acknowledged, at the console or through the library's call, is in
// the saved state when the simulator is killed right after its reply.
TEST(NwsimState, ASetAcknowledgedJustBeforeAKillIsKept)
{
    struct Case {
        const char* how;
        bool console;
        const char* parameter;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"the console", true, "Maximum Packet Receive Buffers", 4321},
        {"the library's call", false, "Maximum Concurrent Disk Cache Writes", 1234},
    };
    QTemporaryDir dir;
    // One start more than there are cases. Round 0 sets 4321 and is killed; round 1 finds 4321,
    // sets 1234 and is killed; round 2 finds both and ends normally. Each value must therefore
    // outlast the kills that come after it too.
    for (int round = 0; round <= int(std::size(cases)); ++round) {
        QProcess sim;
        const quint16 port = startSimulator(sim, dir.path(), round == 0);
        ASSERT_NE(port, 0) << sim.readAllStandardError().toStdString();
        RawLink link;
        ASSERT_TRUE(link.open(port, RawLink::account()));
        for (int done = 0; done < round; ++done)
            EXPECT_EQ(consoleValue(link, cases[done].parameter), cases[done].value)
                << "after the kill, the SET through " << cases[done].how;
        if (round == int(std::size(cases))) {
            sim.terminate();
            sim.waitForFinished(5000);
            break;
        }
        const Case& c = cases[round];
        if (c.console) {
            const QString command = QStringLiteral("SET %1 = %2").arg(c.parameter).arg(c.value);
            ASSERT_EQ(link.call(Role::SimConsoleCommand, wire::Writer().name("FS1").name(command)).first, 0);
        } else {
            std::int32_t code = -1;
            std::uint32_t ref = attachTo(link, "FS1", "admin.corp", code);
            ASSERT_EQ(code, 0);
            // The library's call takes a connection handle, not a reference, so the attached
            // connection is opened first.
            auto [openCode, h] = link.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
            ASSERT_EQ(openCode, 0);
            ASSERT_EQ(link.call(Role::SetNumericValue, wire::Writer().u32(h.u32()).name(c.parameter).u32(c.value))
                          .first,
                      0);
        }
        ::kill(pid_t(sim.processId()), SIGKILL);
        // The process has to be gone before the next round starts on the same data folder.
        ASSERT_TRUE(sim.waitForFinished(5000));
    }
}

// The simulator is killed (SIGKILL) at a random moment while a client
// attaches and clears connections and sets SET parameters (at the console
// and through the library's call), and a second link keeps it busy; after
// each restart every attach, clear and value it acknowledged is there,
// whatever was in flight.
TEST(NwsimState, AKillAtARandomPointLosesNothingCommitted)
{
    QTemporaryDir dir;
    auto start = [&](QProcess& sim, bool reset) { return startSimulator(sim, dir.path(), reset); };

    // References that must be in the table after a restart, and references that must not. One
    // whose clearing was in flight at the kill is in neither set. A reference given out a second
    // time would break the check.
    QSet<std::uint32_t> attached, cleared;
    QList<std::uint32_t> open; // attached and not cleared, oldest first
    // Kept across the rounds, so a connection from an earlier round is cleared by the number it
    // had before the kill.
    QMap<std::uint32_t, std::uint32_t> numbers; // their connection numbers
    constexpr int MaxOpen = 120; // well below the server's connection maximum
    // Two parameters, one set at the console, one through the library's
    // call: the value acknowledged last, and the one in flight at the kill.
    struct Setting {
        QString parameter;
        bool console;
        std::int64_t acknowledged = -1, inFlight = -1;
    };
    Setting settings[] = {{QStringLiteral("Maximum Packet Receive Buffers"), true},
                          {QStringLiteral("Maximum Concurrent Disk Cache Writes"), false}};
    // Each SET takes the next number, so no value is sent twice and an older one found after a
    // restart cannot pass for the newest.
    std::int64_t nextValue = 100;
    // The fixed seed gives the same delays in each run; where the kill lands still depends on the
    // timing.
    QRandomGenerator random(19);
    const int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        QProcess sim;
        quint16 port = start(sim, round == 0);
        ASSERT_NE(port, 0) << sim.readAllStandardError().toStdString();
        RawLink link;
        ASSERT_TRUE(link.open(port, RawLink::account()));

        QSet<std::uint32_t> table = tableOf(link);
        for (std::uint32_t ref : attached)
            EXPECT_TRUE(table.contains(ref)) << "round " << round << ": lost the attach of " << ref;
        for (std::uint32_t ref : cleared)
            EXPECT_FALSE(table.contains(ref)) << "round " << round << ": lost the clearing of " << ref;
        // The SET in flight may or may not have reached the file, and both are right. With 100
        // acknowledged and 102 in flight, 100 or 102 passes. The value found then becomes the one
        // to expect in the next round.
        for (Setting& setting : settings) {
            const std::int64_t value = consoleValue(link, setting.parameter);
            if (setting.acknowledged >= 0 && value != setting.inFlight)
                EXPECT_EQ(value, setting.acknowledged)
                    << "round " << round << ": lost the value of " << setting.parameter.toStdString();
            setting.acknowledged = value;
            setting.inFlight = -1;
        }
        if (round == rounds - 1) {
            sim.terminate();
            sim.waitForFinished(5000);
            break;
        }

        std::int32_t code = -1;
        // A new admin connection for each round, to clear others with. It is put in attached but
        // not in open, so the loop does not clear the connection it works through.
        std::uint32_t admin = attachTo(link, "FS1", "admin.corp", code);
        ASSERT_EQ(code, 0);
        attached.insert(admin);
        auto [openCode, h] = link.call(Role::OpenConnByRef, wire::Writer().u32(admin).u32(1));
        ASSERT_EQ(openCode, 0);
        std::uint32_t handle = h.u32();

        // A second link kept busy beside it: changes are then also left to
        // the store's writer, and their replies wait for the file.
        std::thread neighbour([port] {
            RawLink busy;
            if (!busy.open(port, RawLink::account()))
                return;
            // The scan only reads, so it adds nothing to check. It ends when the link breaks with
            // the kill, which is what lets the join below return.
            while (busy.call(Role::ScanConnRefs, wire::Writer().u32(0)).first != -1) {
            }
        });
        pid_t pid = pid_t(sim.processId());
        // From 5 to 64 ms, drawn here because the generator is used by this thread only.
        int delayMs = 5 + int(random.bounded(60));
        std::thread killer([pid, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid, SIGKILL);
        });
        // Runs until a call gives -1, the sign that the simulator is gone. Operations 3, 7, 11 are
        // SETs, taking the two parameters in turn; of the others, those with a remainder of 2 by 3
        // clear. So it starts attach, attach, clear, SET, attach, clear, attach, SET.
        for (int op = 0;; ++op) {
            if (op % 4 == 3) {
                Setting& setting = settings[(op / 4) % 2];
                const std::int64_t value = nextValue++;
                // Noted before the call, because the kill may come after the value is written and
                // before its reply arrives.
                setting.inFlight = value;
                std::int32_t c = 0;
                if (setting.console) {
                    const QString command = QStringLiteral("SET %1 = %2").arg(setting.parameter).arg(value);
                    c = link.call(Role::SimConsoleCommand, wire::Writer().name("FS1").name(command)).first;
                } else {
                    c = link.call(Role::SetNumericValue,
                                  wire::Writer().u32(handle).name(setting.parameter).u32(std::uint32_t(value)))
                            .first;
                }
                if (c == -1)
                    break;
                ASSERT_EQ(c, 0) << setting.parameter.toStdString();
                setting.acknowledged = value;
                setting.inFlight = -1;
                continue;
            }
            // Two attaches to a clearing, fewer attaches once many stand.
            if ((op % 3 == 2 || open.size() >= MaxOpen) && !open.isEmpty()) {
                // The oldest goes first, so in later rounds connections that have already come
                // through a restart are cleared.
                std::uint32_t ref = open.takeFirst();
                auto [c, r] = link.call(Role::ClearConnection, wire::Writer().u32(handle).u32(numbers[ref]));
                if (c == -1) {
                    attached.remove(ref); // in flight: either way is right
                    break;
                }
                ASSERT_EQ(c, 0);
                attached.remove(ref);
                cleared.insert(ref);
                continue;
            }
            std::uint32_t ref = attachTo(link, "FS1", "", code);
            // An attach in flight may have been saved, but its reference was not received. It can
            // leave an entry in the table that no check looks at.
            if (code == -1)
                break;
            ASSERT_EQ(code, 0);
            // Noted as soon as it is acknowledged, before its number is asked for. If the kill
            // comes between the two, the attach is still checked after the restart, but it is not
            // put in open, since it cannot be cleared without its number.
            attached.insert(ref);
            auto [c, r] = link.call(Role::ConnInfoByRef, wire::Writer().u32(ref).u32(ConnNumberItem));
            if (c == -1)
                break;
            QByteArray value = r.bytes();
            ASSERT_EQ(value.size(), 4);
            numbers[ref] = wire::Reader(value).u32();
            open << ref;
        }
        killer.join();
        neighbour.join();
        ASSERT_TRUE(sim.waitForFinished(5000));
        // Ended by the signal and not by an exit of its own, so the round did test a kill.
        EXPECT_EQ(sim.exitStatus(), QProcess::CrashExit);
    }
    // Guards against a run in which no clearing was acknowledged and the checks on cleared
    // references had nothing to look at.
    EXPECT_GT(cleared.size(), 0);
    for (const Setting& setting : settings)
        EXPECT_GE(setting.acknowledged, 100) << setting.parameter.toStdString() << " was never set";
}

TEST(NwsimScenarioGenerator, AddsCountServersOfTheirOwnToTheBaseScenario)
{
    QFile demo(QStringLiteral(KAL_SOURCE_DIR "/share/nwsim/demo.json"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QJsonObject base = QJsonDocument::fromJson(demo.readAll()).object();
    base.remove(QStringLiteral("seedFiles")); // a file beside the demo
    // Counted from the file, so servers can be added to the demo without changing this test.
    const int baseServers = base.value(QStringLiteral("servers")).toArray().size();
    const QJsonObject generated = nwsim::generateScenario(base, 300);
    nwsim::SimState state = nwsim::SimState::fromScenario(generated);
    ASSERT_EQ(state.servers().size(), baseServers + 300);
    QSet<QString> addresses;
    for (const nwsim::Server& s : state.servers())
        addresses.insert(s.address);
    EXPECT_EQ(addresses.size(), baseServers + 300) << "every server has an address of its own";
    // Generated names carry the server's number in four digits, so the 300th is NW0300. Finding it
    // shows that the numbering runs to the end.
    const nwsim::Server* last = state.findServer(QStringLiteral("NW0300"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->major, 6);
    EXPECT_EQ(last->minor, 50);
    EXPECT_EQ(last->tree, QStringLiteral("DEMO_TREE"));
}

TEST(NwsimLoopbackNet, OnlyWholeLoopbackAddressesMove)
{
    const struct {
        const char* text;
        const char* moved;
    } cases[] = {
        {"127.0.0.5", "127.42.0.5"},
        {"\"TCP:127.0.0.7:524\"", "\"TCP:127.42.0.7:524\""},
        {"URL:https://127.0.1.5:8009/portal", "URL:https://127.42.1.5:8009/portal"},
        {"127.0.0.31,127.0.0.32", "127.42.0.31,127.42.0.32"},
        {"1127.0.0.5", "1127.0.0.5"},
        {"3.127.0.0.5", "3.127.0.0.5"},
        {"127.0.0.5.6", "127.0.0.5.6"},
        {"127.1.0.5", "127.1.0.5"},
        {"10.0.0.5", "10.0.0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nwsim::MoveToLoopbackNet(c.text, 42), QByteArray(c.moved)) << c.text;
    // Net 0 is the default one, so the text stays as it is.
    EXPECT_EQ(nwsim::MoveToLoopbackNet("127.0.0.5", 0), "127.0.0.5");
}

TEST(NwsimLoopbackNet, TheDemoOnANetOfItsOwnKeepsNoAddressOfTheDefaultNet)
{
    const nwsim::SimState state = nwsim::SimState::loadScenarioFile(demoScenario(), 42);
    ASSERT_FALSE(state.servers().isEmpty());
    for (const nwsim::Server& s : state.servers())
        EXPECT_TRUE(s.address.startsWith(QLatin1String("127.42."))) << s.name.toStdString() << " " << s.address.toStdString();
    // The whole state is searched as text, because addresses also stand inside other values and
    // not only in the servers' address field.
    const QByteArray all = QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(all.contains("127.0.")) << "an address left on the default net";
    EXPECT_TRUE(all.contains("TCP:127.42.0.7:524")) << "OES1's directory address";
    // The net becomes one number of an IPv4 address, which goes up to 255, so 256 has to be
    // refused.
    EXPECT_THROW(nwsim::SimState::loadScenarioFile(demoScenario(), 256), nwsim::ScenarioError);
}
