/*
 * Answers requests about a whole simulated server and its network, and the test requests that
 * shape those answers. The high byte of the role picks the path: 0x07 goes to serverRole, which
 * finds the server through the caller's connection, and the rest goes to testRole, which finds it
 * by name. Both work on the same ServerFacts, so board numbers or a cut set by a test role show up
 * in later replies of serverRole. Long lists are not remembered between requests: the caller sends
 * the index to go on from, and the list is built again.
 */
#include "nwsim/ServerControlModule.h"

#include "nwsim/ConsoleCommands.h"

#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/Roles.h"

#include <algorithm>
#include <iterator>

namespace nwsim {

namespace {

namespace codes = nwwire::codes;
namespace wire = nwwire;
using nwwire::Role;

constexpr std::int32_t NoRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::int32_t NoSuchObject = codes::NO_SUCH_OBJECT;
// What the library's TTS query answers: 0 no TTS on the server, 0x89FF it
// runs, anything else it is there but switched off.
constexpr std::uint16_t TtsRunning = 0x89FF;
constexpr std::uint16_t TtsSwitchedOff = 0x89FD;
constexpr std::uint16_t AllServerTypes = 0xFFFF;
constexpr std::uint16_t FileServerType = 0x0004;
constexpr std::uint16_t NcpSocket = 0x0451;
// Routes beyond the servers' own networks, so that the list pages.
constexpr std::uint32_t ExtraRoutes = 20;

// An empty user name never has rights, whatever the lists hold. Otherwise being in either list is
// enough, and letter case does not count.
bool hasConsoleRights(const Server& s, const QString& user)
{
    return !user.isEmpty() && (s.operators.contains(user, Qt::CaseInsensitive) ||
                               s.managers.contains(user, Qt::CaseInsensitive));
}

// A server's internal network number (as it travels: most significant
// byte first).
std::uint32_t networkOf(const SimState& state, int index)
{
    (void)state;
    // The number depends only on the position in the server list, so the network list and the
    // server list give one server the same network.
    return 0x0A000001u + std::uint32_t(index);
}

struct KnownNetwork {
    std::uint32_t number = 0;
    std::uint16_t hops = 0;
    std::uint16_t ticks = 0;
    std::uint32_t status = 0;
};

// The servers' networks come first, then the extra routes, with values computed from the position
// so that pages agree while the servers stay the same. Server 4 gets 4 % 3 + 1 = 2 hops and 2 * 2
// + 1 = 5 ticks; route 5 gets 3 hops, 8 ticks and status 1.
QList<KnownNetwork> knownNetworks(const SimState& state)
{
    QList<KnownNetwork> list;
    const int servers = int(state.servers().size());
    for (int i = 0; i < servers; ++i)
        list << KnownNetwork{networkOf(state, i), std::uint16_t(i % 3 + 1), std::uint16_t((i % 3 + 1) * 2 + 1), 0};
    for (std::uint32_t k = 0; k < ExtraRoutes; ++k)
        list << KnownNetwork{0xC0A80000u + k, std::uint16_t(k % 4 + 2), std::uint16_t(k % 4 * 3 + 5), k % 5 == 0 ? 1u : 0u};
    return list;
}

// Appends the low width bytes of v; width may be at most 4, as v has 32 bits. 0x0451 with width 2
// gives 04 51.
void putBigEndian(QByteArray& b, std::uint32_t v, int width)
{
    for (int i = width - 1; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// One packed known-server entry: network, node, socket (most significant
// byte first), hops (low byte first), the name and a NUL.
QByteArray knownServerEntry(std::uint32_t network, int index, std::uint16_t hops, const QString& name)
{
    QByteArray entry;
    putBigEndian(entry, network, 4);
    // The node is 6 bytes, more than one 32-bit value holds, so two zero bytes go before the index
    // + 1.
    putBigEndian(entry, 0, 2);
    putBigEndian(entry, std::uint32_t(index + 1), 4);
    putBigEndian(entry, NcpSocket, 2);
    entry.append(char(hops & 0xFF)).append(char(hops >> 8));
    // The name ends the entry and makes its length vary: 14 fixed bytes, the name and the NUL, so
    // FS1 takes 18 bytes. A reader finds the next entry only by the NUL.
    entry.append(name.toUpper().toLatin1()).append('\0');
    return entry;
}

struct ProtocolStack {
    std::uint32_t id;
    const char* name;
    const char* configuration;
};
// The list request pages by position in this table, while the configuration request searches by
// id.
const ProtocolStack stacks[] = {
    {0, "IPX", "IPX version 3.30, frame ETHERNET_802.2, internal network bound"},
    {1, "TCP/IP", "TCP/IP version 6.82, forwarding off, 2 interfaces bound"},
};

} // namespace

QList<RoleRange> ServerControlModule::roles() const
{
    return {{0x0780, 0x0787}, {0x0B50, 0x0B57, true}};
}

std::int32_t ServerControlModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    return (role >> 8) == 0x07 ? serverRole(role, args, out, session) : testRole(role, args);
}

std::int32_t ServerControlModule::serverRole(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                             Session& session)
{
    // The connection number leads the arguments of each role handled here, so it must be read
    // before the switch takes the rest. An unknown connection and an unknown server end with the
    // same code.
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    Server& s = *srv;
    ServerFacts& f = s.system.facts;
    // Worked out once but tested only in the cases that need it: the TTS query and the lists of
    // networks and servers answer without console rights.
    const bool console = hasConsoleRights(s, conn->user);
    switch (static_cast<Role>(role)) {
    case Role::SetLoginStatus: {
        const bool enable = args.u8() != 0;
        if (!console)
            return NoRights;
        f.loginEnabled = enable;
        state_.save(s);
        return 0;
    }
    case Role::TtsControl: {
        const std::uint8_t op = args.u8();
        if (op == 0) {
            // Level 0 answers 0 even if ttsRunning is set, since the level decides whether there
            // is any TTS to speak of.
            out.u16(f.ttsLevel == 0 ? 0 : f.ttsRunning ? TtsRunning : TtsSwitchedOff);
            return 0;
        }
        if (!console)
            return NoRights;
        if (f.ttsLevel == 0)
            return codes::GENERAL_FAILURE;
        // Operation 1 switches tracking on; any other operation but 0, which was answered above,
        // switches it off.
        f.ttsRunning = op == 1;
        state_.save(s);
        return 0;
    }
    case Role::DownServer: {
        const bool force = args.u8() != 0;
        if (!console)
            return NoRights;
        // The simulated server comes straight back; its console keeps the
        // record of the down.
        console::recordEntry(s, force ? QStringLiteral("DOWN FORCE") : QStringLiteral("DOWN"));
        return 0;
    }
    case Role::KnownNetworks: {
        const std::uint32_t index = args.u32();
        const QList<KnownNetwork> all = knownNetworks(state_);
        const std::uint32_t total = std::uint32_t(all.size());
        // Testing index against total first keeps the unsigned subtraction from wrapping. With 3
        // servers there are 23 networks: index 0 gives 16, index 16 gives 7 and index 23 gives
        // none, which is still a success.
        const std::uint32_t count = index < total ? std::min<std::uint32_t>(NetworksPerReply, total - index) : 0;
        out.u32(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const KnownNetwork& n = all[int(index + i)];
            out.u32(n.number).u16(n.hops).u16(n.ticks).u32(n.status);
        }
        return 0;
    }
    case Role::KnownServers: {
        const std::uint32_t index = args.u32();
        const std::uint16_t type = args.u16();
        // Holds positions in the server list, because the network, node and hops of an entry are
        // derived from that position. A type other than file server or the wildcard leaves it
        // empty, and the reply has count 0.
        QList<int> matching;
        if (type == AllServerTypes || type == FileServerType)
            for (int i = 0; i < int(state_.servers().size()); ++i)
                matching << i;
        const std::uint32_t total = std::uint32_t(matching.size());
        const std::uint32_t count = index < total ? std::min<std::uint32_t>(ServersPerReply, total - index) : 0;
        QByteArray packed;
        for (std::uint32_t i = 0; i < count; ++i) {
            const int at = matching[int(index + i)];
            const Server& known = state_.servers()[at];
            // The server asked is 0 hops from itself; the others get the same hops as in
            // knownNetworks.
            const std::uint16_t hops = known.name.compare(s.name, Qt::CaseInsensitive) == 0 ? 0 : std::uint16_t(at % 3 + 1);
            packed += knownServerEntry(networkOf(state_, at), at, hops, known.name);
        }
        // Only the packed bytes are shortened. The count written below still includes the entries
        // that were cut, so the reply announces more than it carries.
        if (f.knownServersCut > 0 && count > 0)
            packed.chop(std::min<qsizetype>(f.knownServersCut, packed.size()));
        out.u32(count).bytes(packed);
        return 0;
    }
    case Role::ProtocolStackList: {
        const std::uint32_t start = args.u32();
        if (!console)
            return NoRights;
        const std::uint32_t total = std::uint32_t(std::size(stacks));
        // All remaining stacks go into one reply. The second number is where to go on: start 0
        // gives count 2 and next 2, and start 2 gives count 0 and next 2.
        const std::uint32_t count = start < total ? total - start : 0;
        out.u32(count).u32(start + count);
        for (std::uint32_t i = 0; i < count; ++i)
            out.u32(stacks[start + i].id).name(QString::fromLatin1(stacks[start + i].name));
        return 0;
    }
    case Role::ProtocolStackConfig: {
        const std::uint32_t id = args.u32();
        if (!console)
            return NoRights;
        for (const ProtocolStack& stack : stacks)
            if (stack.id == id) {
                out.name(QString::fromLatin1(stack.configuration));
                return 0;
            }
        return NoSuchObject;
    }
    case Role::ActiveLanBoards: {
        const std::uint32_t start = args.u32();
        if (!console)
            return NoRights;
        QList<std::uint32_t> numbers;
        // Here start is a board number, not a position. With 100 boards from number 10 on, start 0
        // yields boards 10 to 73, and start 74 yields the last 36.
        for (std::uint32_t b = std::max(start, f.firstLanBoard);
             b < f.firstLanBoard + f.lanBoards && numbers.size() < BoardsPerReply; ++b)
            numbers << b;
        out.u32(std::uint32_t(numbers.size()));
        for (std::uint32_t b : numbers)
            out.u32(b);
        return 0;
    }
    default:
        return codes::ERR_NCP_NOT_SUPPORTED;
    }
}

std::int32_t ServerControlModule::testRole(std::uint16_t role, wire::Reader& args)
{
    // Test roles name their server as the first argument and need neither a connection nor console
    // rights.
    Server* srv = state_.findServer(args.name());
    if (!srv)
        return codes::NO_SERVER_ERROR;
    ServerFacts& f = srv->system.facts;
    switch (static_cast<Role>(role)) {
    case Role::SimSetLanBoards: {
        const std::uint32_t count = args.u32();
        const std::uint32_t first = args.u32();
        // Checked before anything is stored, so a refused request changes nothing. The scenario
        // reader has the same limit but lowers a larger count to it.
        if (count > 4096)
            return codes::INVALID_PARAMETER;
        f.lanBoards = count;
        f.firstLanBoard = first;
        state_.save(*srv);
        return 0;
    }
    case Role::SimCutKnownServers:
        // The limit keeps the value within int, and 0 ends the cutting. There is no save, as
        // toJson leaves this field out.
        f.knownServersCut = int(std::min<std::uint32_t>(args.u32(), 4096));
        return 0;
    default:
        return codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
