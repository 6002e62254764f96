// What a simulated server reports follows what its clients do: the
// connection maximum and freed numbers, the per-connection and per-link
// caps, statistics counted from real requests, files opened through the
// volume roles among the open files, attaching by address.
#include "RawLink.h"
#include "nwsim/SimState.h"
#include "nwsim/TrafficCounter.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <array>
#include <pwd.h>
#include <unistd.h>
#include <utility>

using namespace nwclient;

namespace {

// FS9 allows four connections; the workstation starts with connection 1
// (admin, console operator and manager). KLAGENT answers the statistics of
// single connections.
const char* const scenario = R"({
  "trees": [{"name": "T_TREE", "objects": [
      {"name": "admin.o", "class": "User"},
      {"name": "user.o", "class": "User"},
      {"name": "FS9.o", "class": "NCP Server", "attributes": {"Network Address":
          ["TCP:127.9.0.5:524", "IPX:0A0B0C0D:000000000001:0451", "UDP:127.9.1.5:524"]}}]}],
  "servers": [{"name": "FS9", "tree": "T_TREE", "version": "6.50", "address": "127.9.0.5",
      "directoryName": "FS9.o", "operators": ["admin.o"], "managers": ["admin.o"],
      "maxConnections": 4, "addNlms": ["KLAGENT.NLM"],
      "volumes": [{"name": "SYS", "sizeMB": 64, "blockKB": 4,
          "files": {"DATA/Report 2024.txt": "hello", "DATA/A.TXT": "a"},
          "trustees": [{"path": "DATA", "trustee": "user.o", "rights": "RWCEMF"}]}]},
    {"name": "OTHER", "version": "4.11", "address": "127.9.0.6"}],
  "workstation": {"connections": [{"server": "FS9", "user": "admin.o"}]}
})";

// The passwd entry sits in storage that getpwuid reuses, so the name is copied into a QString at
// once. A user id without an entry gives "root" in place of a null pointer.
QString ownUser()
{
    passwd* pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

// A link of this user with helpers for the roles the tests use.
class Link : public RawLink {
public:
    // A constructor cannot use the ASSERT macros, which return, so a link that does not open only
    // records a failure and the test runs on.
    explicit Link(quint16 port) { EXPECT_TRUE(open(port, ownUser())); }

    // Scans from iterator 0, which yields the first reference of the table. The reply holds the
    // next iterator before the reference, so one value is read and dropped.
    std::uint32_t firstRef()
    {
        auto [code, r] = call(Role::ScanConnRefs, wire::Writer().u32(0));
        EXPECT_EQ(code, 0);
        r.u32();
        return r.u32();
    }
    // Hands the code back instead of checking it, so that tests can expect a refusal. A refused
    // attach sets ref to 0, whatever it held before.
    std::int32_t attach(const QString& server, const QString& user, std::uint32_t& ref)
    {
        auto [code, r] = call(Role::AttachToServer, wire::Writer().name(server).name(user));
        ref = code == 0 ? r.u32() : 0;
        return code;
    }
    // The short form for attaches to FS9 that must succeed. It records a failure and returns 0
    // when the server refuses.
    std::uint32_t attach(const QString& user)
    {
        std::uint32_t ref = 0;
        EXPECT_EQ(attach("FS9", user, ref), 0);
        return ref;
    }
    std::int32_t detach(std::uint32_t ref) { return call(Role::DetachFromServer, wire::Writer().u32(ref)).first; }
    // Turns a connection reference into a handle, which the file and server requests take. The
    // handle ends with its connection, so it must be fetched again after a detach or a clear.
    std::uint32_t handleOf(std::uint32_t ref)
    {
        auto [code, r] = call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
        EXPECT_EQ(code, 0);
        return code == 0 ? r.u32() : 0;
    }
    // The item comes back as a byte string with its own length, so a second reader takes the u32
    // out of it.
    std::uint32_t numberOf(std::uint32_t ref)
    {
        auto [code, r] = call(Role::ConnInfoByRef, wire::Writer().u32(ref).u32(5));
        EXPECT_EQ(code, 0);
        return code == 0 ? wire::Reader(r.bytes()).u32() : 0;
    }
    // Records no failure itself. An error gives an empty string, which then fails the caller's
    // comparison with the expected server name.
    QString serverOf(std::uint32_t ref)
    {
        auto [code, r] = call(Role::ConnInfoByRef, wire::Writer().u32(ref).u32(7));
        return code == 0 ? QString::fromLatin1(r.bytes()) : QString();
    }
    // Flags 1 and 2 ask for reading and writing and may be combined. A refused open sets fh to 0,
    // so a handle still needed must be kept elsewhere before the same variable is passed again.
    std::int32_t openFile(std::uint32_t handle, const QString& path, std::uint8_t flags, std::uint32_t& fh)
    {
        auto [code, r] = call(Role::OpenFile, wire::Writer().u32(handle).u8(0).name(path).u8(4).u8(flags));
        fh = code == 0 ? r.u32() : 0;
        return code;
    }
    // The console's answer.
    QString console(const QString& command)
    {
        auto [code, r] = call(Role::SimConsoleCommand, wire::Writer().name("FS9").name(command));
        EXPECT_EQ(code, 0);
        return code == 0 ? r.name() : QString();
    }
    // The server's statistics record as u32 values by offset.
    std::uint32_t statistic(std::uint32_t handle, int offset)
    {
        // Asking for the record is itself a request the server counts. Two values read by two
        // calls therefore come from different moments, one request apart.
        auto [code, r] = call(Role::ServerStatistics, wire::Writer().u32(handle));
        EXPECT_EQ(code, 0);
        return code == 0 ? wire::Reader(r.bytes().mid(offset, 4)).u32() : 0;
    }
    // The agent's statistics of one connection: bytes read, bytes written,
    // requests, seconds connected.
    std::array<std::uint32_t, 4> connStats(std::uint32_t handle, std::uint32_t number)
    {
        // The agent's id is looked up once for each link and then reused, so that later calls cost
        // exactly one request and the counts in the tests stay predictable.
        if (agentId_ == 0) {
            auto [code, r] = call(Role::NcpExtensionLookup, wire::Writer().u32(handle).name("TOVIK:STD5"));
            EXPECT_EQ(code, 0);
            agentId_ = code == 0 ? r.u32() : 0;
        }
        wire::Writer request;
        request.u8(125).u32(number);
        auto [code, r] = call(Role::NcpExtensionRequest,
                              wire::Writer().u32(handle).u32(agentId_).bytes(request.data()).u16(64));
        EXPECT_EQ(code, 0);
        // The reply is the connection number and then four u32 values, 20 bytes in all. The 24
        // zero bytes used after an error keep the reads below within the data.
        wire::Reader values(code == 0 ? r.bytes() : QByteArray(24, '\0'));
        // The agent repeats the number it was asked for, which shows that the values belong to
        // that connection.
        EXPECT_EQ(values.u32(), number);
        std::array<std::uint32_t, 4> out{};
        for (std::uint32_t& v : out)
            v = values.u32();
        return out;
    }

private:
    // 0 means not looked up yet. A failed lookup leaves it at 0, so the next call tries again.
    std::uint32_t agentId_ = 0;
};

// Gives each test a simulator of its own with a fresh data directory, so connection numbers, open
// files and counters start from the scenario whatever ran before.
class NwsimTraffic : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("scenario.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(scenario);
        // Closing flushes the text to disk. The simulator is another process and would otherwise
        // find an empty or partial scenario.
        f.close();
        // A fatal failure here keeps the test body from running, so no test talks to a simulator
        // that did not start.
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, f.fileName(), dir.filePath("data"), {"--reset"}))
            << sim.errorText().toStdString();
    }

    // Members are destroyed in reverse order. Declared first, the directory outlives the simulator
    // that keeps its data in it.
    QTemporaryDir dir;
    SimProcess sim;
};

// Byte offsets into the server's statistics record, for use with Link::statistic, which reads four
// bytes from there.
constexpr int InUseOffset = 20, AllowedOffset = 24, OpenFilesOffset = 28, RequestsOffset = 40;

} // namespace

TEST_F(NwsimTraffic, ConnectionMaximumHoldsAndDetachFreesTheNumber)
{
    Link link(sim.port());
    std::uint32_t admin = link.handleOf(link.firstRef());
    // The three attaches run from left to right, so with number 1 held by the workstation they get
    // 2, 3 and 4 in that order.
    std::uint32_t second = link.attach("user.o"), third = link.attach(""), fourth = link.attach("");
    EXPECT_EQ(link.numberOf(second), 2u);
    EXPECT_EQ(link.numberOf(third), 3u);
    EXPECT_EQ(link.numberOf(fourth), 4u);
    std::uint32_t refused = 0;
    EXPECT_EQ(link.attach("FS9", "", refused), codes::NO_FREE_CONNECTION_SLOTS); // every number taken
    EXPECT_EQ(link.statistic(admin, InUseOffset), 4u);
    EXPECT_EQ(link.statistic(admin, AllowedOffset), 4u);
    // The limit is read from a second request as well, where it is a u16, and must agree with the
    // statistics record.
    auto [limitsCode, limits] = link.call(Role::ServerConnLimits, wire::Writer().u32(admin));
    ASSERT_EQ(limitsCode, 0);
    EXPECT_EQ(limits.u16(), 4u);

    // Detaching gives the number back; the reference and its handles end.
    std::uint32_t thirdHandle = link.handleOf(third);
    // The handle was opened just before, since a detached reference opens no more. It is needed to
    // show that a handle already held ends along with the reference.
    EXPECT_EQ(link.detach(third), 0);
    EXPECT_EQ(link.detach(third), codes::INVALID_CONNECTION);
    EXPECT_EQ(link.call(Role::CheckConn, wire::Writer().u32(thirdHandle)).first, codes::INVALID_CONNECTION);
    EXPECT_EQ(link.call(Role::OpenConnByRef, wire::Writer().u32(third).u32(1)).first, codes::INVALID_CONNECTION);
    // Number 3 is within the maximum but belongs to nobody now, and an unused number is answered
    // as a bad station.
    EXPECT_EQ(link.call(Role::ConnectionInformation, wire::Writer().u32(admin).u16(3)).first, codes::BAD_STATION_NUMBER);
    EXPECT_EQ(link.statistic(admin, InUseOffset), 3u);
    // With 1, 2 and 4 in use and a maximum of four, 3 is the one number left. The server is then
    // full again, as the next refusal shows.
    std::uint32_t again = link.attach("");
    EXPECT_EQ(link.numberOf(again), 3u);
    EXPECT_EQ(link.attach("FS9", "", refused), codes::NO_FREE_CONNECTION_SLOTS);

    // Clearing frees a number as well; another server's table is its own.
    EXPECT_EQ(link.call(Role::ClearConnection, wire::Writer().u32(admin).u32(4)).first, 0);
    // Connection 4 was cleared by number from the admin's connection, not detached by its own
    // reference, and its number is given out again all the same.
    EXPECT_EQ(link.numberOf(link.attach("")), 4u);
    std::uint32_t other = 0;
    EXPECT_EQ(link.attach("OTHER", "", other), 0);
    EXPECT_EQ(link.numberOf(other), 1u);
}

TEST_F(NwsimTraffic, OpenFilesAndDirectoryHandlesAreCappedPerConnectionAndPerLink)
{
    Link link(sim.port());
    std::uint32_t first = link.handleOf(link.firstRef());
    // A second connection of the same user on the same link. It tells the cap of a connection from
    // the cap of the link.
    std::uint32_t second = link.handleOf(link.attach("admin.o"));
    // The cap is lowered to 10 to reach it in a few opens. The console echoes the new value, which
    // proves the setting was taken.
    EXPECT_EQ(link.console("SET Maximum File Locks Per Connection = 10"), "Maximum File Locks Per Connection set to 10");

    std::uint32_t fh = 0;
    QList<std::uint32_t> held;
    for (int i = 0; i < 10; ++i) {
        // The same file is opened each time, because every open takes a place of its own, not
        // every distinct file.
        ASSERT_EQ(link.openFile(first, "SYS:DATA\\A.TXT", 1, fh), 0) << i;
        held << fh;
    }
    EXPECT_EQ(link.openFile(first, "SYS:DATA\\A.TXT", 1, fh), codes::NO_MORE_FILE_HANDLES);
    // A name that is not there yet meets the same cap: the connection already holds ten files.
    EXPECT_EQ(link.openFile(first, "SYS:DATA\\NEW.TXT", 4 | 2, fh), codes::NO_MORE_FILE_HANDLES);
    Link other(sim.port()); // the same user's table, a connection of its own
    std::uint32_t otherAdmin = other.handleOf(other.attach("admin.o"));
    EXPECT_EQ(link.openFile(second, "SYS:DATA\\A.TXT", 1, fh), 0); // another connection has its own count
    EXPECT_EQ(other.openFile(otherAdmin, "SYS:DATA\\A.TXT", 1, fh), 0);
    EXPECT_EQ(other.call(Role::ReadFile, wire::Writer().u32(fh).u32(0).u32(16)).first, 0);
    // Closes one of the ten handles saved in held. The variable fh could not serve, as it holds
    // the handle of the other link by now.
    ASSERT_EQ(link.call(Role::CloseFile, wire::Writer().u32(held.takeLast())).first, 0);
    EXPECT_EQ(link.openFile(first, "SYS:DATA\\A.TXT", 1, fh), 0); // a closed file frees its place

    // The link as a whole holds at most 1000, whatever the connections allow.
    EXPECT_EQ(link.console("SET Maximum File Locks Per Connection = 1000"),
              "Maximum File Locks Per Connection set to 1000");
    // This is connection 4, the last one FS9 allows: first and second are 1 and 2, and the other
    // link took 3.
    std::uint32_t third = link.handleOf(link.attach("admin.o"));
    // The link holds 11 files here: ten on first, since the closed one was replaced, and one on
    // second.
    int opened = 11;
    // The first handle takes the count from 11 to 600, the second from 600 to 1000. They end with
    // 599 and 401 files, both below the 1000 now allowed to one connection.
    for (std::uint32_t h : {first, second})
        for (; opened < (h == first ? 600 : 1000); ++opened)
            ASSERT_EQ(link.openFile(h, "SYS:DATA\\A.TXT", 1, fh), 0) << opened;
    // The third connection has no file open, so its own cap cannot be the reason. The refusal
    // comes from the 1000 files of the link.
    EXPECT_EQ(link.openFile(third, "SYS:DATA\\A.TXT", 1, fh), codes::NO_MORE_FILE_HANDLES);
    EXPECT_EQ(other.openFile(otherAdmin, "SYS:DATA\\A.TXT", 1, fh), 0); // other links go on

    // Directory handles: 255 per link.
    for (int i = 1; i <= 255; ++i) {
        // The handles are never given back, so the 256th request after the loop meets the cap.
        auto [code, r] = link.call(Role::AllocDirHandle, wire::Writer().u32(first).u8(0).name("SYS:DATA").u8(4).u8(4));
        ASSERT_EQ(code, 0) << i;
    }
    EXPECT_EQ(link.call(Role::AllocDirHandle, wire::Writer().u32(first).u8(0).name("SYS:DATA").u8(4).u8(4)).first,
              codes::NO_MORE_DIRECTORY_HANDLES);
    // The other link is the same user's, yet it has directory handles left: they are counted by
    // link, not by user.
    EXPECT_EQ(other.call(Role::AllocDirHandle, wire::Writer().u32(otherAdmin).u8(0).name("SYS:DATA").u8(4).u8(4))
                  .first,
              0);
}

TEST_F(NwsimTraffic, StatisticsCountRealReadsWritesAndRequestsNotTheClock)
{
    Link admin(sim.port());
    std::uint32_t a = admin.handleOf(admin.firstRef());
    admin.connStats(a, 1); // looks the agent up before counting
    Link worker(sim.port());
    // Attaching, asking for the number and opening a handle do not count as requests of the new
    // connection. Its request count is still 0 below, and 4 after the four file requests.
    std::uint32_t ref = worker.attach("user.o");
    std::uint32_t number = worker.numberOf(ref);

    // A fresh connection starts at zero.
    auto fresh = admin.connStats(a, number);
    EXPECT_EQ(fresh[0], 0u);
    EXPECT_EQ(fresh[1], 0u);
    EXPECT_EQ(fresh[2], 0u);
    EXPECT_LE(fresh[3], 5u); // seconds connected
    // The order of these reads matters for the sums below, because each one adds a request, a
    // packet in and a packet out.
    std::uint32_t requests0 = admin.statistic(a, RequestsOffset);
    std::uint32_t received0 = admin.statistic(a, 12), sent0 = admin.statistic(a, 16);
    std::uint32_t open0 = admin.statistic(a, OpenFilesOffset);

    // Four requests of the worker: open, write 3000 bytes, read 1000, close.
    std::uint32_t h = worker.handleOf(ref), fh = 0;
    // Both access bits are needed, since the handle is written to and then read from.
    ASSERT_EQ(worker.openFile(h, "SYS:DATA\\Report 2024.txt", 1 | 2, fh), 0);
    ASSERT_EQ(worker.call(Role::WriteFile, wire::Writer().u32(fh).u32(0).bytes(QByteArray(3000, 'w'))).first, 0);
    // The file is 3000 bytes long after the write. Reading 5000 from offset 2000 stops at its end
    // and returns 1000, and the statistics must show those 1000, not the 5000 asked for.
    auto [readCode, read] = worker.call(Role::ReadFile, wire::Writer().u32(fh).u32(2000).u32(5000));
    ASSERT_EQ(readCode, 0);
    EXPECT_EQ(read.bytes().size(), 1000);
    // Has to be read while the file is still open. It is also one of the admin's requests in the
    // sum of ten below.
    EXPECT_EQ(admin.statistic(a, OpenFilesOffset), open0 + 1);
    ASSERT_EQ(worker.call(Role::CloseFile, wire::Writer().u32(fh)).first, 0);

    auto counted = admin.connStats(a, number);
    EXPECT_EQ(counted[0], 1000u);
    EXPECT_EQ(counted[1], 3000u);
    EXPECT_EQ(counted[2], 4u);
    // Counted since the first record: that one and the next four of the
    // admin, one agent request, the worker's four; each is one packet in
    // and one out. Every record counts the requests before its own.
    EXPECT_EQ(admin.statistic(a, RequestsOffset) - requests0, 10u);
    // The received count was first read one request later than the request count, and is read
    // again one request later. The first request drops out, the record just above comes in, and
    // the sum stays ten. The sent count shifts once more in the same way.
    EXPECT_EQ(admin.statistic(a, 12) - received0, 10u);
    EXPECT_EQ(admin.statistic(a, 16) - sent0, 10u);
    EXPECT_EQ(admin.statistic(a, OpenFilesOffset), open0);

    // Time alone moves nothing but the connected seconds.
    QThread::msleep(1100);
    // Asking the agent is a request of the admin's connection. It leaves the counters of the
    // connection asked about alone, so they must equal the earlier ones exactly.
    auto later = admin.connStats(a, number);
    EXPECT_EQ(later[0], counted[0]);
    EXPECT_EQ(later[1], counted[1]);
    EXPECT_EQ(later[2], counted[2]);
    EXPECT_GE(later[3], counted[3]);
}

// Works on the state within the test itself, without a simulator process, and hands the counter
// its traffic by hand.
TEST(NwsimTrafficModel, IdleTimeIsTheTimeSinceTheLastRequest)
{
    const char* json = R"({"trees": [{"name": "T", "objects": [{"name": "u.o", "class": "User"}]}],
        "servers": [{"name": "S", "tree": "T", "version": "6.50", "maxConnections": 5,
                     "connections": [{"number": 1, "user": "u.o", "bytesRead": 70, "requests": 9}],
                     "connectionActivity": [{"number": 1, "idleMinutes": 45, "openFiles": 2}]}]})";
    nwsim::SimState state = nwsim::SimState::fromScenario(QJsonDocument::fromJson(json).object());
    nwsim::TrafficCounter counter(state);
    // A reference into the state, so what attach and count change below is seen through it.
    nwsim::Server& s = *state.findServer("S");
    // 45 minutes are 2700 seconds. The clock runs on while the test does, so the value may be
    // slightly higher.
    EXPECT_GE(nwsim::idleSecondsOf(s, s.connections[0]), 45u * 60u); // as the scenario says
    EXPECT_EQ(nwsim::openFileCount(s, s.connections[0]), 2u);

    std::uint32_t ref = 0;
    ASSERT_EQ(state.attach("me", "S", "u.o", ref), 0);
    // Number 1 is taken by the scenario's connection, so the attach got number 2.
    const nwsim::ServerConnection* attached = nwsim::findServerConnection(s, 2);
    ASSERT_NE(attached, nullptr);
    EXPECT_LT(nwsim::idleSecondsOf(s, *attached), 2u);
    nwsim::ConnStatistics zero = nwsim::statisticsOf(s, *attached);
    EXPECT_EQ(zero.bytesRead + zero.bytesWritten + zero.requests, 0u);

    // A request on the scenario's connection makes it active and counts.
    state.table("me").connections << nwsim::WorkstationConnection{0x7001, "S", "u.o", 1};
    // The session stands for one finished request: user "me", reference 0x7001, 10 bytes read and
    // 20 written. The table entry added above leads from that reference to connection 1 of server
    // S.
    nwsim::Session session;
    session.localUser = "me";
    session.traffic = {0x7001, 10, 20};
    counter.count(session);
    const nwsim::ServerConnection& used = s.connections[0];
    EXPECT_LT(nwsim::idleSecondsOf(s, used), 2u);
    nwsim::ConnStatistics st = nwsim::statisticsOf(s, used);
    // The scenario's values are the starting point: 70 + 10 bytes read, 0 + 20 written, 9 + 1
    // requests.
    EXPECT_EQ(st.bytesRead, 80u);
    EXPECT_EQ(st.bytesWritten, 20u);
    EXPECT_EQ(st.requests, 10u);
    // Counting resets the reference to 0, which marks the traffic as used up.
    EXPECT_EQ(session.traffic.ref, 0u); // taken
    // The server's own counter holds just the one request counted here. The nine the scenario
    // gives its connection are not part of it.
    EXPECT_EQ(s.connSettings.traffic.requests, 1u);
}

TEST_F(NwsimTraffic, FilesOpenedThroughTheVolumeRolesAreListedUntilTheConnectionIsCleared)
{
    Link admin(sim.port());
    std::uint32_t a = admin.handleOf(admin.firstRef());
    Link worker(sim.port());
    std::uint32_t ref = worker.attach("user.o");
    std::uint32_t number = worker.numberOf(ref);
    std::uint32_t h = worker.handleOf(ref), fh = 0;
    ASSERT_EQ(worker.openFile(h, "SYS:DATA\\Report 2024.txt", 1 | 2, fh), 0);
    // Returns the handle number, or the error code negated, so that an error cannot pass for the
    // handle 1 that the tests expect.
    auto allocDirHandle = [&](std::uint32_t handle) {
        auto [code, r] = worker.call(Role::AllocDirHandle, wire::Writer().u32(handle).u8(0).name("SYS:DATA").u8(4).u8(4));
        return code == 0 ? int(r.u8()) : -code;
    };
    EXPECT_EQ(allocDirHandle(h), 1);

    // The iterator 0 starts the list. The fields of the entry follow one another without names, so
    // they must be read in exactly this order.
    auto [listCode, entry] = admin.call(Role::OpenFilesOfConn, wire::Writer().u32(a).u16(number).u32(0));
    ASSERT_EQ(listCode, 0);
    EXPECT_EQ(entry.u32(), 1u);
    std::uint8_t volume = entry.u8();
    // Volume and entry number together identify the file, and the path request below needs both.
    std::uint32_t entryNumber = entry.u32();
    EXPECT_EQ(entry.u8(), 0x03); // access: read and write
    EXPECT_EQ(entry.u8(), 0); // lock type: none
    EXPECT_EQ(entry.u8(), 5); // lock flag: open normal
    // The list gives the short DOS name, although the file was opened by its long one.
    EXPECT_EQ(entry.bytes(), "REPORT~1.TXT");
    // The entry gave 1 as the next iterator, and going on from there ends the list: one file is
    // open.
    EXPECT_EQ(admin.call(Role::OpenFilesOfConn, wire::Writer().u32(a).u16(number).u32(1)).first, codes::GENERAL_FAILURE);

    auto [volumeCode, volumeName] = admin.call(Role::OpenFileVolumeName, wire::Writer().u32(a).u8(volume));
    ASSERT_EQ(volumeCode, 0);
    EXPECT_EQ(volumeName.name(), "SYS");
    auto [pathCode, path] = admin.call(Role::OpenFileEntryPath, wire::Writer().u32(a).u8(volume).u32(entryNumber).u8(4));
    ASSERT_EQ(pathCode, 0);
    // Each part of the path follows its length: 4 and DATA, then 15 and the file name, 21 bytes,
    // with a zero byte at the end making 22. The size is passed because the text ends in a zero,
    // and the literal is split so that the D is not read as a hex digit.
    EXPECT_EQ(path.bytes(), QByteArray("\x04" "DATA\x0F" "Report 2024.txt\x00", 22));

    // The file is found by its long and by its short name, with the same answer.
    for (const char* form : {"SYS:DATA\\Report 2024.txt", "SYS:DATA\\REPORT~1.TXT"}) {
        auto [usersCode, user] = admin.call(Role::ConnsUsingFile, wire::Writer().u32(a).name(form).u16(0));
        ASSERT_EQ(usersCode, 0) << form;
        EXPECT_EQ(user.u16(), 0xFFFFu); // the only one
        EXPECT_EQ(user.u16(), number);
        EXPECT_EQ(user.u8(), 0x03);
        EXPECT_EQ(user.u8(), 0);
        EXPECT_EQ(user.u8(), 5);
    }
    auto deleteFile = [&] {
        return admin.call(Role::DeleteFile, wire::Writer().u32(a).u8(0).name("SYS:DATA\\Report 2024.txt").u8(4).u16(6))
            .first;
    };
    EXPECT_EQ(deleteFile(), codes::NO_FILES_AFFECTED_IN_USE); // in use

    // Clearing the connection closes the file: it is no longer listed, the
    // worker's handle ends and the file may go.
    ASSERT_EQ(admin.call(Role::ClearConnection, wire::Writer().u32(a).u32(number)).first, 0);
    // The number is free after the clear, so the question fails on the connection itself and not
    // on an empty list.
    EXPECT_EQ(admin.call(Role::OpenFilesOfConn, wire::Writer().u32(a).u16(number).u32(0)).first, codes::BAD_STATION_NUMBER);
    EXPECT_EQ(admin.call(Role::ConnsUsingFile, wire::Writer().u32(a).name("SYS:DATA\\Report 2024.txt").u16(0)).first,
              codes::GENERAL_FAILURE);
    // The worker did not close the file or detach. Its handles end because another connection
    // cleared it.
    EXPECT_EQ(worker.call(Role::ReadFile, wire::Writer().u32(fh).u32(0).u32(5)).first, codes::INVALID_FILE_HANDLE);
    EXPECT_EQ(worker.call(Role::CheckConn, wire::Writer().u32(h)).first, codes::INVALID_CONNECTION);
    EXPECT_EQ(deleteFile(), 0);

    // A file left open by a link that went is no longer listed either.
    std::uint32_t freshRef = worker.attach("user.o");
    std::uint32_t fresh = worker.handleOf(freshRef);
    ASSERT_EQ(worker.openFile(fresh, "SYS:DATA\\A.TXT", 1, fh), 0);
    EXPECT_EQ(allocDirHandle(fresh), 1); // the cleared connection's handle is gone
    // Gives the first user of A.TXT with the iterator after it: 0xFFFF if there is no further
    // user. An error gives 0 and 0, which the waiting loop below takes as not finished yet.
    auto nextUser = [&] {
        auto [code, user] = admin.call(Role::ConnsUsingFile, wire::Writer().u32(a).name("SYS:DATA\\A.TXT").u16(0));
        EXPECT_EQ(code, 0);
        std::pair<std::uint16_t, std::uint16_t> out{0, 0};
        if (code == 0) {
            out.first = user.u16(); // next iterator
            out.second = user.u16(); // connection
        }
        return out;
    };
    {
        // The inner block ends this link's life without closing the file or detaching, as a client
        // that simply goes away.
        Link brief(sim.port());
        std::uint32_t bh = brief.handleOf(brief.attach("user.o"));
        ASSERT_EQ(brief.openFile(bh, "SYS:DATA\\A.TXT", 1, fh), 0);
        EXPECT_EQ(nextUser().first, 1u); // two users
    }
    // The link's end reaches the simulator some time later, so the list is asked up to 250 times,
    // 20 ms apart, about five seconds at most.
    for (int i = 0; i < 250 && nextUser().first != 0xFFFF; ++i)
        QThread::msleep(20); // until the simulator sees the link close
    auto [next, user] = nextUser();
    EXPECT_EQ(next, 0xFFFFu);
    // The user left over must be the worker's connection, whose file is still open, and not the
    // one that went.
    EXPECT_EQ(user, worker.numberOf(freshRef));
}

TEST_F(NwsimTraffic, AttachingByAnAddressWorksAsByName)
{
    Link link(sim.port());
    // Covers addresses with and without port, socket and prefix, hex digits in either case, an
    // address known only from the directory object, and incomplete or unknown ones.
    struct Case {
        const char* address;
        const char* server; // "" refused: no such server
    } cases[] = {
        {"127.9.0.5", "FS9"},
        {"127.9.0.5:524", "FS9"},
        {"127.9.1.5", "FS9"}, // a UDP address of its directory object
        {"127.9.0.6", "OTHER"},
        {"IPX:0A0B0C0D:000000000001", "FS9"},
        {"0a0b0c0d:000000000001:0451", "FS9"},
        {"127.9.0.99", ""},
        {"IPX:0A0B0C0D:000000000002", ""},
        {"127.9.0", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::uint32_t ref = 0;
        std::int32_t code = link.attach(c.address, "", ref);
        if (*c.server == 0) {
            EXPECT_EQ(code, codes::NO_SERVER_ERROR) << c.address;
            continue;
        }
        ASSERT_EQ(code, 0) << c.address;
        // The connection reports the server's name, not the address it was attached by.
        EXPECT_EQ(link.serverOf(ref), c.server) << c.address;
        // Needed for the cases after it: five of them attach to FS9, which has three numbers free
        // beside the workstation's connection.
        EXPECT_EQ(link.detach(ref), 0);
    }
    std::uint32_t ref = 0;
    EXPECT_EQ(link.attach("IPX:0A0B0C0D:000000000001", "user.o", ref), 0); // logged in, too
    // Opening a connection by name accepts the address form too.
    auto [code, r] = link.call(Role::OpenConnByName, wire::Writer().name("IPX:0A0B0C0D:000000000001").u32(2).u32(2).u32(0));
    EXPECT_EQ(code, 0);
}

// Goes through the public client functions instead of a raw link. The simulator is shared with
// other tests, so the connection is given back.
TEST(NwsimTrafficLibrary, TheClientLibraryAttachesByAddressAndDetaches)
{
    // The program's simulator (the demo scenario): FS1 is 127.0.0.5.
    ConnRef ref = 0;
    ASSERT_EQ(AttachToServer("127.0.0.5", "", ref), 0);
    // Room for 48 characters and the closing zero. It starts as zeros, so it is a valid string
    // even if the call writes nothing.
    char name[49] = {};
    ASSERT_EQ(GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name), 0);
    EXPECT_STREQ(name, "FS1");
    EXPECT_EQ(DetachFromServer(ref), 0);
    // The old reference is refused for questions and for a second detach alike.
    EXPECT_EQ(GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name), codes::INVALID_CONNECTION);
    EXPECT_EQ(DetachFromServer(ref), codes::INVALID_CONNECTION);
}
