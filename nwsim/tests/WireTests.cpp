// The simulator's link layer against the real program: who may connect,
// which roles need --test-control, faults kept to the link or server that
// set them, failures inside a role, and hostile or greedy links.
#include "RawLink.h"
#include "platform/nwwire/FrameAssembler.h"
#include "nwsim/RoleTable.h"
#include "nwsim/WireServer.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimLink.h"
#include "netware/client/SimProcess.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

using namespace nwclient;

namespace {

quint16 sharedPort()
{
    return configuredEndpoint().value().port;
}

// A simulator of the test's own, on the demo scenario.
struct PrivateSim {
    explicit PrivateSim(bool testControl = true)
    {
        sim.setTestControl(testControl);
        started = sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), dataFolder(),
                            {"--reset"});
    }
    QString dataFolder() const { return dir.filePath("data"); }
    // Resident memory of the simulator in KiB (0 when unreadable).
    long residentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(sim.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return 0;
    }
    bool alive() const { return sim.processId() != 0 && ::kill(pid_t(sim.processId()), 0) == 0; }

    QTemporaryDir dir;
    SimProcess sim;
    bool started = false;
};

// Plain blocking sockets for the floods: hundreds of links, no event loop.
int connectTo(quint16 port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what it can within a short time; the bytes the peer took.
qint64 sendFor(int fd, const QByteArray& data, int waitMs = 200)
{
    qint64 sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, waitMs) <= 0 || (p.revents & (POLLERR | POLLHUP)))
            break;
        ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            if (n < 0 && errno == EAGAIN)
                continue;
            break;
        }
        sent += n;
    }
    return sent;
}

// True when the peer closed the link within waitMs (end of stream or reset).
bool closedWithin(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, waitMs) > 0) {
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            return true;
    }
    return false;
}

QByteArray helloFrame(const QString& user)
{
    wire::Writer body;
    body.u16(std::uint16_t(Role::Hello)).u16(wire::ProtocolVersion).name(user).u32(1);
    return wire::frame(body.data());
}

QByteArray lengthOnly(std::uint32_t length)
{
    wire::Writer w;
    w.u32(length);
    return w.data();
}

std::uint32_t handleTo(RawLink& link, const QString& server)
{
    for (std::uint32_t it = 0;;) {
        auto [code, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(it));
        if (code != 0)
            return 0;
        it = scan.u32();
        const std::uint32_t ref = scan.u32();
        auto [c, info] = link.call(Role::ConnInfoByRef, wire::Writer().u32(ref).u32(conninfo::ServerName));
        if (c == 0 && QString::fromLatin1(info.bytes()).section(QChar(0), 0, 0) == server) {
            auto [opened, h] = link.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
            return opened == 0 ? h.u32() : 0;
        }
    }
}

} // namespace

TEST(NwsimPeers, OnlyTheSimulatorsOwnUserGetsIn)
{
    // A hello naming another account is refused and ends the link.
    RawLink impostor;
    EXPECT_FALSE(impostor.open(sharedPort(), QStringLiteral("somebody-else")));
    EXPECT_EQ(impostor.helloCode(), codes::INVALID_CONNECTION);
    EXPECT_TRUE(impostor.closedByPeer());
    RawLink me;
    EXPECT_TRUE(me.open(sharedPort()));

    if (geteuid() != 0)
        GTEST_SKIP() << "another Unix user's client needs root to run";
    passwd* nobody = getpwnam("nobody");
    const uid_t otherUid = nobody ? nobody->pw_uid : 65534;
    const gid_t otherGid = nobody ? nobody->pw_gid : 65534;
    const quint16 port = sharedPort();
    // The child connects as that user and sends nothing: the simulator must
    // close the link on the kernel's word alone, before any hello. A second
    // link then sends a hello naming the simulator's own account.
    const QByteArray forgedHello = helloFrame(RawLink::account());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(otherGid) != 0 || setuid(otherUid) != 0)
            _exit(3);
        int silent = connectTo(port);
        if (silent < 0)
            _exit(4);
        if (!closedWithin(silent, 5000))
            _exit(1);
        int forged = connectTo(port);
        if (forged < 0)
            _exit(4);
        ::send(forged, forgedHello.constData(), size_t(forgedHello.size()), MSG_NOSIGNAL);
        char reply[16];
        pollfd p{forged, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            _exit(2);
        ssize_t n = ::recv(forged, reply, sizeof reply, 0);
        _exit(n <= 0 ? 0 : 5); // any reply would be an answer to that user
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not closed, 2: no close after the hello, 5: the hello was answered";
    EXPECT_TRUE(me.call(Role::ScanConnRefs, wire::Writer().u32(0)).first == 0); // others go on
}

TEST(NwsimPeers, ControlRolesNeedTheOption)
{
    PrivateSim plain(false);
    ASSERT_TRUE(plain.started) << plain.sim.errorText().toStdString();
    RawLink link;
    ASSERT_TRUE(link.open(plain.sim.port()));
    const std::uint32_t fs1 = handleTo(link, "FS1");
    ASSERT_NE(fs1, 0u);
    struct Case {
        Role role;
        wire::Writer args;
    } cases[] = {
        {Role::SetFault, wire::Writer().u16(0x0101).i32(0x8801).u32(0).u8(0).u32(0)},
        {Role::ClearFaults, {}},
        {Role::SimAddServer, wire::Writer().bytes(R"({"name":"EXTRA","version":"6.50"})")},
        {Role::SimConnInbox, wire::Writer().name("FS1").u32(1)},
        {Role::SimOpenFile, wire::Writer().u32(fs1).name("SYS:ETC\\HOSTS").u8(1).u8(0).u8(0)},
        {Role::SimConsoleCommand, wire::Writer().name("FS1").name("UNLOAD KLAGENT")},
        {Role::SimWriteServerFile, wire::Writer().name("FS1").name("SYS:SYSTEM\\X.NCF").bytes("LOAD X").u8(0)},
        {Role::SimReadServerFile, wire::Writer().name("FS1").name("SYS:SYSTEM\\AUTOEXEC.NCF")},
        {Role::SimMarkRole, wire::Writer().u16(0x0101)},
        {Role::SimRoleCount, wire::Writer().u16(0x0101)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link.call(c.role, c.args).first, codes::ERR_NCP_NOT_SUPPORTED) << std::hex << int(c.role);
    // The simulator's ordinary roles are served as before.
    EXPECT_EQ(link.call(Role::CheckConn, wire::Writer().u32(fs1)).first, 0);
    EXPECT_EQ(link.call(Role::ScanConnRefs, wire::Writer().u32(0)).first, 0);

    // With the option (the shared simulator) the same roles are served.
    RawLink control;
    ASSERT_TRUE(control.open(sharedPort()));
    EXPECT_EQ(control.call(Role::SetFault, cases[0].args).first, 0);
    EXPECT_EQ(control.call(Role::ClearFaults).first, 0);
    EXPECT_EQ(control.call(Role::SimConnInbox, cases[3].args).first, 0);
}

TEST(NwsimRoleCounts, CountTheLinksOwnRequestsSinceTheMark)
{
    RawLink counted, other;
    ASSERT_TRUE(counted.open(sharedPort()));
    ASSERT_TRUE(other.open(sharedPort()));
    auto scan = [](RawLink& link) { return link.call(Role::ScanConnRefs, wire::Writer().u32(0)).first; };
    auto count = [](RawLink& link, std::uint16_t role) -> std::pair<std::int32_t, std::uint32_t> {
        auto [code, body] = link.call(Role::SimRoleCount, wire::Writer().u16(role));
        return {code, code == 0 ? body.u32() : 0u};
    };

    EXPECT_EQ(count(counted, 0x0101).first, codes::NO_SUCH_OBJECT) << "nothing is counted before a mark";
    scan(counted);
    ASSERT_EQ(counted.call(Role::SimMarkRole, wire::Writer().u16(0x0101)).first, 0);
    EXPECT_EQ(count(counted, 0x0101), std::make_pair(0, 0u)) << "requests before the mark are not counted";

    // The link's own requests of that role, failed ones too; not another
    // link's, not other roles, not the count queries themselves.
    scan(counted);
    scan(counted);
    scan(other);
    ASSERT_EQ(counted.call(Role::SetFault, wire::Writer().u16(0x0101).i32(0x8801).u32(0).u8(0).u32(1)).first, 0);
    EXPECT_EQ(scan(counted), 0x8801);
    counted.call(Role::CheckConn, wire::Writer().u32(0));
    EXPECT_EQ(count(counted, 0x0101), std::make_pair(0, 3u));
    EXPECT_EQ(count(other, 0x0101).first, codes::NO_SUCH_OBJECT);

    // A new mark starts again from 0; two roles count side by side.
    ASSERT_EQ(counted.call(Role::SimMarkRole, wire::Writer().u16(0x0101)).first, 0);
    ASSERT_EQ(counted.call(Role::SimMarkRole, wire::Writer().u16(0x0105)).first, 0);
    scan(counted);
    counted.call(Role::CheckConn, wire::Writer().u32(0));
    counted.call(Role::CheckConn, wire::Writer().u32(0));
    EXPECT_EQ(count(counted, 0x0101), std::make_pair(0, 1u));
    EXPECT_EQ(count(counted, 0x0105), std::make_pair(0, 2u));

    // The hello and the control roles are not counted; a short request is
    // refused.
    for (std::uint16_t role : {std::uint16_t(0x0001), std::uint16_t(0xF001), std::uint16_t(0xF003)})
        EXPECT_EQ(counted.call(Role::SimMarkRole, wire::Writer().u16(role)).first, codes::INVALID_PARAMETER) << role;
    EXPECT_EQ(counted.call(Role::SimMarkRole).first, codes::INVALID_PARAMETER);
    EXPECT_EQ(counted.call(Role::SimRoleCount).first, codes::INVALID_PARAMETER);

    // A link counts a bounded number of roles.
    std::int32_t last = 0;
    for (std::uint16_t role = 0x0200; role < 0x0200 + 100 && last == 0; ++role)
        last = counted.call(Role::SimMarkRole, wire::Writer().u16(role)).first;
    EXPECT_EQ(last, codes::INVALID_PARAMETER);
}

TEST(NwsimFaults, ActOnlyOnTheirLinkOrTheirServer)
{
    RawLink setter, other;
    ASSERT_TRUE(setter.open(sharedPort()));
    ASSERT_TRUE(other.open(sharedPort()));
    auto scan = [](RawLink& link) { return link.call(Role::ScanConnRefs, wire::Writer().u32(0)).first; };

    // A fault of the link.
    ASSERT_EQ(setter.call(Role::SetFault, wire::Writer().u16(0x0101).i32(0x8801).u32(0).u8(0).u32(0)).first, 0);
    EXPECT_EQ(scan(setter), 0x8801);
    EXPECT_EQ(scan(other), 0);
    ASSERT_EQ(setter.call(Role::SetFault, wire::Writer().u16(0x0101).i32(0).u32(0).u8(1).u32(1)).first, 0);
    EXPECT_EQ(scan(other), 0); // nor is another link dropped
    EXPECT_EQ(scan(setter), -1);

    // A fault of a named server: its requests from every link, no others.
    RawLink a, b;
    ASSERT_TRUE(a.open(sharedPort()));
    ASSERT_TRUE(b.open(sharedPort()));
    const std::uint32_t aFs1 = handleTo(a, "FS1"), bFs1 = handleTo(b, "FS1"), bLegacy = handleTo(b, "LEGACY");
    ASSERT_TRUE(aFs1 && bFs1 && bLegacy);
    auto check = [](RawLink& link, std::uint32_t h) { return link.call(Role::CheckConn, wire::Writer().u32(h)).first; };
    EXPECT_EQ(a.call(Role::SetFault, wire::Writer().u16(0x0105).i32(0x8801).u32(0).u8(0).u32(0).name("NOSUCH")).first,
              0x8847);
    ASSERT_EQ(a.call(Role::SetFault, wire::Writer().u16(0x0105).i32(0x89FF).u32(0).u8(0).u32(0).name("fs1")).first, 0);
    EXPECT_EQ(check(a, aFs1), 0x89FF);
    EXPECT_EQ(check(b, bFs1), 0x89FF);
    EXPECT_EQ(check(b, bLegacy), 0);
    EXPECT_EQ(scan(b), 0);
    ASSERT_EQ(a.call(Role::ClearFaults).first, 0);
    EXPECT_EQ(check(b, bFs1), 0);
}

TEST(NwsimRoles, TableRefusesARoleClaimedTwice)
{
    struct Claims : nwsim::SimModule {
        Claims(nwsim::SimState& s, QList<nwsim::RoleRange> r) : SimModule(s), ranges(std::move(r)) {}
        QList<nwsim::RoleRange> roles() const override { return ranges; }
        std::int32_t handle(std::uint16_t, wire::Reader&, wire::Writer&, nwsim::Session&) override { return 0; }
        QList<nwsim::RoleRange> ranges;
    };
    nwsim::SimState state = nwsim::SimState::fromScenario({});
    Claims volumes(state, {{0x0501, 0x057F}}), files(state, {{0x0581, 0x05FF}, {0x0AF4, 0x0AF4, true}});
    Claims overlapping(state, {{0x0570, 0x0590}}), backwards(state, {{0x0700, 0x06FF}});
    nwsim::RoleTable table;
    table.reserve({0x0000, 0x00FF});
    table.add(volumes);
    table.add(files);
    EXPECT_EQ(table.find(0x057F).module, &volumes);
    EXPECT_EQ(table.find(0x0581).module, &files);
    EXPECT_TRUE(table.find(0x0AF4).testControl);
    EXPECT_EQ(table.find(0x0580).module, nullptr);
    EXPECT_THROW(table.add(overlapping), nwsim::RoleConflict);
    EXPECT_EQ(table.find(0x0580).module, nullptr); // a refused module claims nothing
    EXPECT_THROW(table.add(backwards), nwsim::RoleConflict);
    Claims hello(state, {{0x0001, 0x0001}});
    EXPECT_THROW(table.add(hello), nwsim::RoleConflict);
}

TEST(NwsimWire, FramesReassembleFromAnyPieces)
{
    wire::Writer one, two;
    one.u16(0x0101).u32(7);
    two.u16(0x0583).bytes(QByteArray(70000, 'x'));
    const QByteArray stream = wire::frame(one.data()) + wire::frame(two.data()) + wire::frame(one.data());
    for (int piece : {1, 3, 128, 70000, int(stream.size())}) {
        nwwire::FrameAssembler frames(2, wire::MaxFrameSize);
        QList<QByteArray> bodies;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            frames.append(stream.mid(at, piece));
            while (auto body = frames.next())
                bodies << *body;
        }
        ASSERT_EQ(bodies.size(), 3) << piece;
        EXPECT_EQ(bodies[0], one.data());
        EXPECT_EQ(bodies[1], two.data());
        EXPECT_EQ(bodies[2], one.data());
        EXPECT_EQ(frames.buffered(), 0);
    }
    for (std::uint32_t bad : {0u, 1u, wire::MaxFrameSize + 1, 0xFFFFFFFFu}) {
        nwwire::FrameAssembler frames(2, wire::MaxFrameSize);
        frames.append(lengthOnly(bad) + "abc");
        EXPECT_FALSE(frames.next());
        EXPECT_TRUE(frames.invalid()) << bad;
    }
}

TEST(NwsimWire, HostileAndGreedyLinksLeaveItServingWithinItsCaps)
{
    PrivateSim sim;
    ASSERT_TRUE(sim.started) << sim.sim.errorText().toStdString();
    const quint16 port = sim.sim.port();
    const long before = sim.residentKiB();
    ASSERT_GT(before, 0);
    std::mt19937 random(19);
    auto bytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(random());
        return b;
    };
    auto serves = [&] {
        RawLink probe;
        return probe.open(port) && probe.call(Role::ScanConnRefs, wire::Writer().u32(0)).first == 0;
    };
    auto readReplies = [](int fd, int count) {
        int codes0 = 0;
        QByteArray in;
        while (count > 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            char buffer[65536];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            in.append(buffer, n);
            while (in.size() >= 8 && in.size() >= 4 + qsizetype(wire::Reader(in.left(4)).u32())) {
                const auto length = wire::Reader(in.left(4)).u32();
                codes0 += wire::Reader(in.mid(4, 4)).i32() == 0;
                in.remove(0, 4 + length);
                --count;
            }
        }
        return count == 0 ? codes0 : -1;
    };

    // Garbage instead of frames, and garbage bodies in good frames.
    for (int i = 0; i < 40; ++i) {
        int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        sendFor(fd, i % 2 ? bytes(int(random() % 4096) + 1) : helloFrame(RawLink::account()) + bytes(512));
        ::close(fd);
    }
    {
        RawLink link;
        ASSERT_TRUE(link.open(port));
        for (int i = 0; i < 400 && link.isOpen(); ++i) {
            std::uint16_t role = std::uint16_t(random());
            if ((role >> 8) == 0xF0)
                continue; // a fault of its own would only slow this link
            wire::Writer args;
            args.raw(bytes(int(random() % 64)));
            link.call(role, args);
        }
    }
    EXPECT_TRUE(serves());

    // Truncated, oversize and undersize frames: each closes its own link.
    {
        int fd = connectTo(port);
        sendFor(fd, helloFrame(RawLink::account()) + lengthOnly(100) + "short");
        ::close(fd);
    }
    for (std::uint32_t length : {0u, 1u, wire::MaxFrameSize + 1, 0x7FFFFFFFu}) {
        RawLink link;
        ASSERT_TRUE(link.open(port));
        link.sendRaw(lengthOnly(length));
        EXPECT_TRUE(link.closedByPeer()) << length;
    }

    // Hello floods: more links greeting at once than the simulator serves,
    // one link greeting again and again.
    {
        rlimit descriptors{};
        getrlimit(RLIMIT_NOFILE, &descriptors);
        descriptors.rlim_cur = std::max<rlim_t>(descriptors.rlim_cur, std::min<rlim_t>(descriptors.rlim_max, 4096));
        setrlimit(RLIMIT_NOFILE, &descriptors);
        const int flood = nwsim::WireServer::MaxLinks + 16;
        ASSERT_GT(rlim_t(descriptors.rlim_cur), rlim_t(flood + 64));
        std::vector<int> links;
        for (int i = 0; i < flood; ++i) {
            int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            sendFor(fd, helloFrame(RawLink::account()));
            links.push_back(fd);
        }
        int greeted = 0;
        for (int fd : links)
            greeted += readReplies(fd, 1) == 1;
        // Links of the earlier steps may not all be gone yet.
        EXPECT_LE(greeted, nwsim::WireServer::MaxLinks);
        EXPECT_GE(greeted, nwsim::WireServer::MaxLinks - 8);
        EXPECT_TRUE(closedWithin(links.back(), 1000));
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += helloFrame(RawLink::account());
        sendFor(links.front(), many, 2000);
        EXPECT_EQ(readReplies(links.front(), 1000), 1000);
        for (int fd : links)
            ::close(fd);
    }

    // An attach flood on one link.
    {
        RawLink link;
        ASSERT_TRUE(link.open(port));
        wire::Writer body;
        body.u16(std::uint16_t(Role::AttachToServer)).name("APPS").name("");
        QByteArray frames;
        for (int i = 0; i < 500; ++i)
            frames += wire::frame(body.data());
        link.sendRaw(frames);
        for (int i = 0; i < 499; ++i)
            link.call(Role::CheckConn, wire::Writer().u32(0)); // reads the attach replies in turn
        EXPECT_TRUE(link.isOpen());
    }
    EXPECT_TRUE(serves());

    // A link holding many open files.
    {
        RawLink link;
        ASSERT_TRUE(link.open(port));
        const std::uint32_t fs1 = handleTo(link, "FS1");
        ASSERT_NE(fs1, 0u);
        int opened = 0;
        for (int i = 0; i < 3000; ++i)
            opened += link.call(Role::OpenFile, wire::Writer().u32(fs1).u8(0).name("SYS:ETC\\HOSTS").u8(4).u8(1))
                          .first == 0;
        EXPECT_GT(opened, 0);
        EXPECT_TRUE(serves()); // others get in while it holds them
    }

    // Partial frames: links each holding most of a 1 MiB frame. Every link
    // may hold a small one; large ones share a fixed budget, and links past
    // it are closed.
    {
        std::vector<int> links;
        const QByteArray almost = lengthOnly(wire::MaxFrameSize) + QByteArray(wire::MaxFrameSize - 1, 'p');
        for (int i = 0; i < 200; ++i) {
            int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            sendFor(fd, helloFrame(RawLink::account()));
            ASSERT_EQ(readReplies(fd, 1), 1);
            sendFor(fd, almost, 300);
            links.push_back(fd);
        }
        EXPECT_TRUE(serves());
        int closed = 0;
        for (int fd : links)
            closed += closedWithin(fd, 50);
        EXPECT_GT(closed, 100);
        // 64 MiB shared, 64 KiB each and the socket layer's 64 KiB each.
        EXPECT_LT(sim.residentKiB() - before, 120 * 1024) << "partial frames held past the budget";
        for (int fd : links)
            ::close(fd);
    }

    // A reply held back: the link is not read while it waits, so whatever the
    // client pours in stays in the kernel's buffers.
    {
        int fd = connectTo(port);
        sendFor(fd, helloFrame(RawLink::account()));
        wire::Writer slow;
        slow.u16(std::uint16_t(Role::SetFault)).u16(0x0101).i32(0).u32(3000).u8(0).u32(1);
        sendFor(fd, wire::frame(slow.data()));
        ASSERT_EQ(readReplies(fd, 2), 2);
        wire::Writer scan;
        scan.u16(std::uint16_t(Role::ScanConnRefs)).u32(0);
        const QByteArray one = wire::frame(scan.data());
        QByteArray flood;
        flood.reserve(one.size() * 12'000'000);
        for (int i = 0; i < 12'000'000; ++i)
            flood += one;
        // What the kernel's buffers of both ends hold, the socket layer's
        // bound and the replies waiting to be sent; far below the flood.
        const qint64 taken = sendFor(fd, flood, 500);
        EXPECT_LT(taken, 48 * 1024 * 1024) << "the simulator buffered a waiting link's input";
        EXPECT_TRUE(serves()); // the waiting link holds back no one else
        ::close(fd);
    }

    EXPECT_TRUE(sim.alive());
    EXPECT_TRUE(serves());
    EXPECT_LT(sim.residentKiB() - before, 150 * 1024);
}

TEST(NwsimRoles, AFailureInsideARoleIsItsCodeNotTheEndOfTheProcess)
{
    PrivateSim sim;
    ASSERT_TRUE(sim.started) << sim.sim.errorText().toStdString();
    RawLink link;
    ASSERT_TRUE(link.open(sim.sim.port()));
    const std::uint32_t fs1 = handleTo(link, "FS1");
    ASSERT_NE(fs1, 0u);
    auto runNcf = [&](const char* path) {
        return link.call(Role::ExecuteNcfFile, wire::Writer().u32(fs1).name(path)).first;
    };
    const char* onSys = "SYS:SYSTEM\\AUTOEXEC.NCF";
    const char* onData = "DATA:USERS\\mkeller\\scripts\\backup.ncf";
    ASSERT_EQ(runNcf(onData), 0);

    // The metadata file of FS1's SYS volume is damaged under the running
    // simulator before it is first used (an open one is read through its
    // cache and log): the roles that reach it fail, and only they.
    QFile metadata(QDir(sim.dataFolder()).filePath("volumes/FS1/SYS.db"));
    ASSERT_TRUE(metadata.exists());
    ASSERT_TRUE(metadata.open(QIODevice::ReadWrite));
    metadata.write(QByteArray(8192, 'x'));
    metadata.close();
    EXPECT_EQ(runNcf(onSys), 0x89FF);
    EXPECT_EQ(link.call(Role::SimReadServerFile, wire::Writer().name("FS1").name(onSys)).first, 0x89FF);
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(sim.alive());
    EXPECT_EQ(runNcf(onData), 0);
    EXPECT_EQ(link.call(Role::CheckConn, wire::Writer().u32(fs1)).first, 0);
}

TEST(NwsimPeers, CheckModeAsksEveryServerOfTheScenario)
{
    auto check = [](const QString& scenario, quint16 port, QString* errors) {
        QProcess p;
        p.start(QStringLiteral(KAL_NWSIM_PATH),
                {"--check", "--scenario", scenario, "--port", QString::number(port)});
        EXPECT_TRUE(p.waitForFinished(30000));
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString errors;
    EXPECT_EQ(check(QStringLiteral(KAL_NWSIM_SCENARIO), sharedPort(), &errors), 0) << errors.toStdString();

    QTemporaryDir dir;
    QFile ghost(dir.filePath("ghost.json"));
    ASSERT_TRUE(ghost.open(QIODevice::WriteOnly));
    ghost.write(R"({"servers":[{"name":"FS1","version":"6.50"},{"name":"GHOST","version":"5.70"}]})");
    ghost.close();
    EXPECT_EQ(check(ghost.fileName(), sharedPort(), &errors), 1);
    EXPECT_TRUE(errors.contains("GHOST: the attach gave 0x8847")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("FS1")) << errors.toStdString();

    QTcpServer idle; // a port where no simulator listens
    ASSERT_TRUE(idle.listen(QHostAddress::LocalHost));
    const quint16 unused = idle.serverPort();
    idle.close();
    EXPECT_EQ(check(QStringLiteral(KAL_NWSIM_SCENARIO), unused, &errors), 1);
    EXPECT_TRUE(errors.contains("does not accept links")) << errors.toStdString();
}
