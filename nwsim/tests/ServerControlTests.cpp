// Whole-server control and the server's view of its network, served by the
// server-control module: logins and TTS switched by an operator only, the
// down with its force flag in the console's record, known networks and
// servers paged, protocol stacks, active LAN boards in pages of 64, and the
// test roles that add boards and cut known-server replies short.
#include "nwsim/ServerControlModule.h"
#include "nwsim/SimState.h"
#include "platform/nwwire/Roles.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace nwsim;
using nwwire::Role;
namespace wire = nwwire;

namespace {

// The order of the workstation's connections matters, since the fixture turns it into handles 1, 2
// and 3. PLAIN is in the bindery of CTL but neither operator nor manager, which makes it the user
// to be refused. NOTTS has a ttsLevel of 0 for the case of a server without TTS.
const char* const scenario = R"({
  "servers": [
    {"name": "CTL", "version": "6.50", "operators": ["ADMIN"], "managers": ["ADMIN"],
     "bindery": [{"name": "ADMIN", "type": 256}, {"name": "PLAIN", "type": 256}]},
    {"name": "NOTTS", "version": "3.12", "operators": ["ADMIN"], "facts": {"ttsLevel": 0},
     "bindery": [{"name": "ADMIN", "type": 256}]}],
  "workstation": {"connections": [{"server": "CTL", "user": "ADMIN"}, {"server": "CTL", "user": "PLAIN"},
                                  {"server": "NOTTS", "user": "ADMIN"}]}
})";

// Calls the module in-process, with no simulator program and no link: each request is written to a
// buffer, read by the module and answered into another buffer.
class ServerControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = SimState::fromScenario(QJsonDocument::fromJson(scenario).object());
        session.localUser = QStringLiteral("tester");
        // The connection table is looked up by the local user's name, so the session must carry
        // that name first. The size is asserted because the loop below indexes three entries.
        const WorkstationTable& table = state.table(session.localUser);
        ASSERT_EQ(table.connections.size(), 3);
        for (int i = 0; i < 3; ++i)
            session.handles.insert(std::uint32_t(i + 1), table.connections[i].ref);
    }

    // The completion code and the reply of a role on handle (1 admin on
    // CTL, 2 a plain user, 3 admin on NOTTS).
    std::pair<std::int32_t, QByteArray> call(Role role, std::uint32_t handle, const wire::Writer& args)
    {
        // The handle goes on the wire first and the role's own arguments follow unchanged, so a
        // test writes only what comes after the handle.
        wire::Writer all;
        all.u32(handle).raw(args.data());
        wire::Reader in(all.data());
        wire::Writer out;
        const std::int32_t code = module.handle(std::uint16_t(role), in, out, session);
        return {code, out.data()};
    }
    // The Sim roles name their server in the arguments and take no handle, so nothing is put in
    // front of them here.
    std::int32_t test(Role role, const wire::Writer& args)
    {
        wire::Reader in(args.data());
        wire::Writer out;
        return module.handle(std::uint16_t(role), in, out, session);
    }
    Server& ctl() { return *state.findServer(QStringLiteral("CTL")); }

    SimState state;
    // Must stay below state: members are built in the order they are declared, and the module is
    // given a reference to it. SetUp assigns into that same object, so ctl() shows what the module
    // changed.
    ServerControlModule module{state};
    Session session;
};

TEST_F(ServerControl, LoginsTtsAndDownNeedAnOperatorAndChangeTheServer)
{
    // Each refusal is followed by a look at the state or the answer, to show that a refused
    // request changed nothing.
    EXPECT_EQ(call(Role::SetLoginStatus, 2, wire::Writer().u8(0)).first, 0x89C6);
    EXPECT_TRUE(ctl().system.facts.loginEnabled);
    EXPECT_EQ(call(Role::SetLoginStatus, 1, wire::Writer().u8(0)).first, 0);
    EXPECT_FALSE(ctl().system.facts.loginEnabled);
    EXPECT_EQ(call(Role::SetLoginStatus, 1, wire::Writer().u8(1)).first, 0);
    EXPECT_TRUE(ctl().system.facts.loginEnabled);

    // The TTS answer: 0x89FF running, 0x89FD off, 0 without TTS.
    auto answer = [&](std::uint32_t handle) { return wire::Reader(call(Role::TtsControl, handle, wire::Writer().u8(0)).second).u16(); };
    // The control byte 0 only asks, 1 switches TTS on and 2 switches it off.
    EXPECT_EQ(answer(1), 0x89FF);
    EXPECT_EQ(call(Role::TtsControl, 2, wire::Writer().u8(2)).first, 0x89C6);
    EXPECT_EQ(call(Role::TtsControl, 1, wire::Writer().u8(2)).first, 0);
    EXPECT_EQ(answer(1), 0x89FD);
    EXPECT_EQ(call(Role::TtsControl, 1, wire::Writer().u8(1)).first, 0);
    EXPECT_EQ(answer(1), 0x89FF);
    EXPECT_EQ(answer(3), 0);
    // Here 0x89FF is the completion code of a failed request; in the checks above the same number
    // is the answer inside a successful reply.
    EXPECT_EQ(call(Role::TtsControl, 3, wire::Writer().u8(1)).first, 0x89FF) << "nothing to switch on";

    EXPECT_EQ(call(Role::DownServer, 2, wire::Writer().u8(0)).first, 0x89C6);
    EXPECT_EQ(call(Role::DownServer, 1, wire::Writer().u8(0)).first, 0);
    EXPECT_EQ(call(Role::DownServer, 1, wire::Writer().u8(1)).first, 0);
    // Three down requests were made but only two are recorded, as the plain user's left no trace.
    // The size is asserted before the entries are indexed.
    ASSERT_EQ(ctl().system.console.size(), 2);
    EXPECT_EQ(ctl().system.console[0].command, QStringLiteral("DOWN"));
    EXPECT_EQ(ctl().system.console[1].command, QStringLiteral("DOWN FORCE"));
    EXPECT_EQ(call(Role::DownServer, 99, wire::Writer().u8(0)).first, 0x8801) << "no such handle";
}

TEST_F(ServerControl, KnownNetworksAndServersComeInPagesAndCutRepliesStayCut)
{
    // Two servers' networks and twenty routes, sixteen a reply.
    std::uint32_t index = 0;
    int pages = 0;
    QList<std::uint32_t> networks;
    for (;;) {
        // The index is the number of entries read so far. With 22 networks the replies carry 16,
        // then 6, then none, and the empty one ends the loop without being counted as a page.
        auto [code, body] = call(Role::KnownNetworks, 1, wire::Writer().u32(index));
        ASSERT_EQ(code, 0);
        wire::Reader r(body);
        const std::uint32_t count = r.u32();
        if (count == 0)
            break;
        ++pages;
        for (std::uint32_t i = 0; i < count; ++i) {
            // All four fields of an entry must be read, 12 bytes in total, or the next network
            // number would be taken from the wrong place.
            networks << r.u32();
            r.u16();
            r.u16();
            r.u32();
        }
        index += count;
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(networks.size(), 22);
    EXPECT_EQ(networks.first(), 0x0A000001u);

    // Type 0xFFFF matches both servers, while the specific type asked for further down matches
    // neither.
    auto [code, body] = call(Role::KnownServers, 1, wire::Writer().u32(0).u16(0xFFFF));
    ASSERT_EQ(code, 0);
    wire::Reader r(body);
    EXPECT_EQ(r.u32(), 2u);
    const QByteArray packed = r.bytes();
    // network 0A000001, node 000000000001, socket 0451, hops 0 (itself), "CTL".
    EXPECT_EQ(packed.left(18).toHex(), QByteArray("0a000001" "000000000001" "0451" "0000" "43544c00"));
    // An entry is 14 fixed bytes and the name with its closing zero: 14 + 4 for CTL and 14 + 6 for
    // NOTTS.
    EXPECT_EQ(packed.size(), 18 + 20) << "CTL and NOTTS";
    EXPECT_EQ(wire::Reader(call(Role::KnownServers, 1, wire::Writer().u32(0).u16(0x0278)).second).u32(), 0u)
        << "no servers of another type";

    // The cut shortens the packed bytes by 5, from 38 to 33, and leaves the count alone, so a
    // client that trusts the count would read past the end.
    EXPECT_EQ(test(Role::SimCutKnownServers, wire::Writer().name(QStringLiteral("CTL")).u32(5)), 0);
    wire::Reader cut(call(Role::KnownServers, 1, wire::Writer().u32(0).u16(0xFFFF)).second);
    EXPECT_EQ(cut.u32(), 2u) << "the count still claims both";
    EXPECT_EQ(cut.bytes().size(), packed.size() - 5);
    EXPECT_EQ(test(Role::SimCutKnownServers, wire::Writer().name(QStringLiteral("NOSUCH")).u32(5)), 0x8847);
}

TEST_F(ServerControl, ProtocolStacksAndLanBoardsPage)
{
    auto [code, body] = call(Role::ProtocolStackList, 1, wire::Writer().u32(0));
    ASSERT_EQ(code, 0);
    wire::Reader r(body);
    // The reply starts with the number of stacks and the next start, then gives each stack's
    // number and name; only the first entry is read here.
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.u32(), 2u) << "the next start";
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.name(), QStringLiteral("IPX"));
    EXPECT_EQ(call(Role::ProtocolStackList, 2, wire::Writer().u32(0)).first, 0x89C6);
    // Stacks are numbered from 0, so 1 is the second one, and 7 below is a number that no stack
    // has.
    auto [configCode, config] = call(Role::ProtocolStackConfig, 1, wire::Writer().u32(1));
    ASSERT_EQ(configCode, 0);
    EXPECT_TRUE(wire::Reader(config).name().startsWith(QStringLiteral("TCP/IP")));
    EXPECT_EQ(call(Role::ProtocolStackConfig, 1, wire::Writer().u32(7)).first, 0x89FC);

    // The reply gives a count and the board numbers but no next start; a caller goes on from the
    // last number plus one.
    auto boards = [&](std::uint32_t start) {
        wire::Reader b(call(Role::ActiveLanBoards, 1, wire::Writer().u32(start)).second);
        QList<std::uint32_t> list;
        for (std::uint32_t n = b.u32(); n > 0; --n)
            list << b.u32();
        return list;
    };
    EXPECT_EQ(boards(0), (QList<std::uint32_t>{0, 1})) << "the classic two boards";
    // Adds 130 boards numbered from 1. The start is a board number and not a position: asking from
    // 65 gives board 65 first, where a position counted from 0 would give 66.
    ASSERT_EQ(test(Role::SimSetLanBoards, wire::Writer().name(QStringLiteral("CTL")).u32(130).u32(1)), 0);
    const QList<std::uint32_t> first = boards(0);
    ASSERT_EQ(first.size(), 64);
    EXPECT_EQ(first.first(), 1u);
    EXPECT_EQ(first.last(), 64u);
    EXPECT_EQ(boards(65).first(), 65u);
    EXPECT_EQ(boards(129), (QList<std::uint32_t>{129, 130}));
    EXPECT_TRUE(boards(131).isEmpty());
    // A count of 100000 is refused as a bad argument instead of being built.
    EXPECT_EQ(test(Role::SimSetLanBoards, wire::Writer().name(QStringLiteral("CTL")).u32(100000).u32(1)), 0x8836);
}

} // namespace
