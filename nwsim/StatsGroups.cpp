/*
 * Builds the statistics replies of a simulated server. serve() checks the console right, answers
 * the list-shaped roles itself and takes the others from record(), which fills a record in layers:
 * the clock, a steadily growing number for each numeric field, fillGroup()'s values from the
 * server's own traffic and load, and last the pinned values. A later layer overwrites an earlier
 * one, so their order matters. Pins are kept in the server's system state under a key made of role
 * and field, which pin() writes and record() looks up.
 */
#include "nwsim/StatsGroups.h"

#include "nwsim/ServerConnectionModel.h"
#include "nwsim/ServerStats.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/StatsTables.h"

#include <QHash>
#include <algorithm>

namespace nwsim::statsgroups {

namespace {

namespace codes = nwwire::codes;
namespace stats = nwwire::stats;
using nwwire::Role;

constexpr std::int32_t NoRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::int32_t FrameNotLoaded = codes::ERR_NO_ITEMS_FOUND; // 0x8979
constexpr std::int32_t NoSuchObject = codes::NO_SUCH_OBJECT;
constexpr std::int32_t Unsupported = codes::ERR_NCP_NOT_SUPPORTED;
constexpr std::int32_t BadStation = codes::BAD_STATION_NUMBER;
constexpr std::uint32_t ProtocolStacks = 2; // 0 IPX, 1 TCP/IP

// Whether the server has an active board of that number.
bool hasBoard(const Server& s, std::uint32_t number)
{
    // The first test must come first: the numbers are unsigned, so a board below firstLanBoard
    // would wrap to a huge difference. With firstLanBoard 2 and lanBoards 3, boards 2 to 4 pass.
    const ServerFacts& f = s.system.facts;
    return number >= f.firstLanBoard && number - f.firstLanBoard < f.lanBoards;
}

std::uint32_t seconds()
{
    return static_cast<std::uint32_t>(serverstats::simulatorMs() / 1000);
}

// A tick is 1/18.2 of a second. Multiplying before dividing keeps the fraction: 1000 ms give 18
// ticks, 10000 ms give 182.
std::uint32_t nowTicks()
{
    return static_cast<std::uint32_t>(serverstats::simulatorMs() * 182 / 10000);
}

// A counter that grows steadily from a start of its own.
std::uint32_t moving(std::string_view name, std::uint32_t salt)
{
    // The seed fixes both the start (0 to 4999) and the rate (1 to 7 a second), so a name and salt
    // keep their line for the whole run. A seed of 12345 starts at 2345 and gains 5 a second: 2395
    // after ten seconds.
    std::uint32_t seed = qHash(QByteArrayView(name.data(), qsizetype(name.size())), salt);
    return seed % 5000 + (seed % 7 + 1) * seconds();
}

// The role goes in as hexadecimal, so role 0x07D1 and field "X" give "7d1:X". With an empty field
// the result is the prefix that record() searches for; the colon keeps one role's number from
// matching the beginning of a longer one.
QString pinKey(Role role, const QString& field)
{
    return QString::number(static_cast<std::uint16_t>(role), 16) + u':' + field;
}

// A name the table lacks is skipped without a sign, so a misspelt name leaves the field with the
// generic value record() gave it.
void set(QByteArray& r, const stats::Table& t, std::string_view name, std::uint64_t value)
{
    if (const stats::Field* f = stats::findField(t, name))
        stats::writeUnsigned(r, *f, value);
}

// Bytes are stored in the order given. Those beyond the field's width are dropped, and a list
// shorter than the field leaves its remaining bytes as they were.
void setBytes(QByteArray& r, const stats::Table& t, std::string_view name, std::initializer_list<std::uint8_t> bytes)
{
    const stats::Field* f = stats::findField(t, name);
    int i = 0;
    for (std::uint8_t b : bytes)
        if (f && i < f->width)
            r[f->offset + i++] = static_cast<char>(b);
}

// The parts of each group that follow what the server does.
void fillGroup(QByteArray& r, const stats::Table& t, const Server& s, std::uint32_t number)
{
    // Runs after the generic fill and before the pins, so what is set here replaces the generic
    // numbers but still yields to a pin.
    const ServerTraffic& traffic = s.connSettings.traffic;
    const LoadProfile& load = s.system.load;
    const auto requests = static_cast<std::uint32_t>(traffic.requests);
    switch (t.role) {
    case Role::CacheInfo: {
        // With 100 requests after 10 seconds this is 400 + 500 + 1000 = 1900 checks and 1710 hits.
        // The hits divide before they multiply, so the product stays within 32 bits.
        std::uint32_t checks = requests * 4 + seconds() * 50 + 1000;
        set(r, t, "Original Num Of Cache Buffers", 65536);
        set(r, t, "Current Num Of Cache Buffers", 40000 + 100u * std::uint32_t(serverstats::loadPercent(load)));
        set(r, t, "Num Cache Checks", checks);
        set(r, t, "Num Cache Hits", checks / 10 * 9);
        break;
    }
    case Role::CpuInfo:
        set(r, t, "CPU Type", s.major >= 5 ? 4 : 2);
        set(r, t, "Coprocessor installed", 1);
        set(r, t, "Bus Type Flag", 0x04);
        set(r, t, "IO Engine Flag", 0);
        set(r, t, "FS Engine Flag", 1);
        set(r, t, "Number of processors", std::uint32_t(load.processors));
        set(r, t, "Page Table Owner Flag", 0);
        break;
    case Role::FileServerInfo: {
        // The peak is a quarter of the connection limit but never below the number in use: a limit
        // of 100 shows 25 with 10 connections and 40 with 40.
        auto inUse = static_cast<std::uint32_t>(s.connections.size());
        set(r, t, "NCPStationsInUseCount", inUse);
        set(r, t, "NCPPeakStationsInUseCount", std::max<std::uint32_t>(inUse, std::uint32_t(s.connSettings.maxConnections / 4)));
        set(r, t, "NumOfNCPRequests", requests);
        set(r, t, "ServerUtilization", std::uint32_t(serverstats::loadPercent(load)));
        set(r, t, "TotalPacketsServiced", static_cast<std::uint32_t>(traffic.packetsReceived));
        break;
    }
    case Role::LanConfigInfo:
        // The board number goes into the address, port and interrupt so that boards differ. Ports
        // step by 0x20, the length reported for each, so ranges do not overlap: board 1 starts at
        // 0x320, board 2 at 0x340.
        setBytes(r, t, "DriverNodeAddress", {0x00, 0x1B, 0x21, 0x3C, 0x5D, std::uint8_t(0x10 + number)});
        set(r, t, "DriverIOPort0", 0x300 + 0x20 * number);
        set(r, t, "DriverIOLength0", 0x20);
        setBytes(r, t, "DriverInterrupt", {std::uint8_t(10 + number), 0xFF});
        setBytes(r, t, "DriverDMAUsage", {0xFF, 0xFF});
        setBytes(r, t, "DriverVersion", {4, 12});
        setBytes(r, t, "DriverCFGVersion", {1, 5});
        setBytes(r, t, "DriverModeFlags", {0x01, 0x80});
        setBytes(r, t, "DriverSharingFlags", {0x00, 0x10});
        set(r, t, "DriverLinearMem0", 0);
        set(r, t, "DriverLinearMem1", 0);
        set(r, t, "DriverBoardNum", number);
        set(r, t, "DriverBoardInstance", 1);
        set(r, t, "DriverMaxSize", 1514);
        break;
    // The server counts its packets as a whole; adding the board number keeps two boards from
    // reporting identical totals.
    case Role::LanCommonCounters:
        set(r, t, "TotalTxPacketCount", static_cast<std::uint32_t>(traffic.packetsSent) + number);
        set(r, t, "TotalRxPacketCount", static_cast<std::uint32_t>(traffic.packetsReceived) + number);
        break;
    // The + 1 keeps stack 0 from dividing by zero. Of 1000 packets sent, stack 0 reports 1000 and
    // stack 1 reports 500; serve() lets no other stack through.
    case Role::ProtocolStackStats:
        set(r, t, "Flags", 0x03);
        set(r, t, "Total TX packets", static_cast<std::uint32_t>(traffic.packetsSent) / (number + 1));
        set(r, t, "Total RX packets", static_cast<std::uint32_t>(traffic.packetsReceived) / (number + 1));
        break;
    // Groups without a case here keep the generic moving values.
    default:
        break;
    }
}

// The pointer leads into the server's own connection list, so it must not be held across a change
// to that list. Null when no connection has the number.
const ServerConnection* connectionNumbered(const Server& s, std::uint32_t number)
{
    for (const ServerConnection& c : s.connections)
        if (c.number == number)
            return &c;
    return nullptr;
}

// The values depend on the counter's name and the stack alone, so servers report the same ones at
// the same moment. The list is rebuilt on each call in the same order, which lets a caller page
// through it by position.
QList<std::pair<QString, std::uint32_t>> customCounters(const Server& s, std::uint32_t stack)
{
    (void)s;
    QList<std::pair<QString, std::uint32_t>> list;
    // TCP/IP has enough counters to take several calls.
    int count = stack == 0 ? 6 : 40;
    QString prefix = stack == 0 ? QStringLiteral("IPX custom %1") : QStringLiteral("TCP custom %1");
    for (int i = 0; i < count; ++i) {
        QString name = prefix.arg(i + 1, 2, 10, QLatin1Char('0'));
        // The view passed to moving() points into this array, so the array has to stay alive
        // through the call.
        QByteArray key = name.toLatin1();
        list << std::pair{name, moving(std::string_view(key.constData(), std::size_t(key.size())), stack)};
    }
    return list;
}

} // namespace

// Compares the numeric values, both ends included, so this relies on the numbering in Role: a role
// placed between the two counts as a statistics role.
bool isStatisticsRole(Role role)
{
    auto r = static_cast<std::uint16_t>(role);
    return r >= static_cast<std::uint16_t>(Role::CacheInfo) && r <= static_cast<std::uint16_t>(Role::ConnUsageStats);
}

// Returns an empty array for a role without a table. The number is not checked here; serve() does
// that beforehand for boards, stacks and connections.
QByteArray record(const Server& s, Role role, std::uint32_t number)
{
    const stats::Table* t = stats::tableOf(role);
    if (!t)
        return {};
    QByteArray r(t->recordSize, '\0');
    // The server's clock in ticks counts from its start: its up time.
    std::uint32_t time = static_cast<std::uint32_t>(std::uint64_t(s.system.load.uptimeDays) * 86400 * 182 / 10) +
                         nowTicks();
    // The clock takes the first four bytes, low byte first: 0x12345678 is stored as 78 56 34 12.
    // One day of uptime adds 1572480 ticks.
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<char>((time >> (8 * i)) & 0xFF);
    // Mixing in the server's name and the number gives each server, board or stack its own
    // counters instead of copies.
    std::uint32_t salt = static_cast<std::uint32_t>(qHash(s.name)) + number;
    // Narrower fields are cut to 0 to 99, which fits even one byte: 2395 becomes 95. Fields of
    // other kinds are not touched by this loop.
    for (const stats::Field& f : t->fields)
        if (f.kind == stats::FieldKind::Number || f.kind == stats::FieldKind::Ticks)
            stats::writeUnsigned(r, f, f.width >= 4 ? moving(f.name, salt) : moving(f.name, salt) % 100);
    fillGroup(r, *t, s, number);
    // Pins of all roles share one map, so those of other roles are passed over by their prefix.
    // Running last is what makes a pinned value win over the computed one.
    for (auto it = s.system.pinnedStats.constBegin(); it != s.system.pinnedStats.constEnd(); ++it) {
        QString prefix = pinKey(role, {});
        if (!it.key().startsWith(prefix))
            continue;
        QByteArray name = it.key().mid(prefix.size()).toLatin1();
        if (const stats::Field* f = stats::findField(*t, std::string_view(name.constData(), std::size_t(name.size()))))
            stats::writeUnsigned(r, *f, it.value());
    }
    return r;
}

// The field is looked up before it is stored, so a wrong name is reported here rather than ignored
// later by record(). Pinning a field again replaces its value.
bool pin(Server& s, Role role, const QString& field, std::uint32_t value)
{
    const stats::Table* t = stats::tableOf(role);
    QByteArray name = field.toLatin1();
    if (!t || !stats::findField(*t, std::string_view(name.constData(), std::size_t(name.size()))))
        return false;
    s.system.pinnedStats.insert(pinKey(role, field), value);
    return true;
}

// Each refusal returns before anything is written to out, so a code other than 0 comes with an
// empty reply. New cases should keep to that.
std::int32_t serve(Server& s, Role role, bool consoleRights, nwwire::Reader& args, nwwire::Writer& out)
{
    if (!consoleRights)
        return NoRights;
    switch (role) {
    case Role::ProtocolStackCustom: {
        std::uint32_t stack = args.u32();
        std::uint32_t start = args.u32();
        if (stack >= ProtocolStacks)
            return NoSuchObject;
        // Forty TCP/IP counters come as 16, 16 and 8 for starts 0, 16 and 32. A start at or past
        // the end is no error: it yields a count of 0, which tells the reader to stop.
        auto all = customCounters(s, stack);
        // Sixteen a call, so that a reader must page.
        std::uint32_t count = start < std::uint32_t(all.size()) ? std::min<std::uint32_t>(16, all.size() - start) : 0;
        out.u32(nowTicks()).u32(count);
        for (std::uint32_t i = 0; i < count; ++i)
            out.u32(all[int(start + i)].second).name(all[int(start + i)].first);
        return 0;
    }
    case Role::ProtocolsOfBoard: {
        std::uint32_t board = args.u32();
        if (!hasBoard(s, board))
            return FrameNotLoaded;
        // These are EtherTypes: even boards carry IPX and IP, odd ones IP and ARP (0x0806).
        // ProtocolName below has names for the first two and answers NoSuchObject for ARP.
        QList<std::uint32_t> numbers = board % 2 == 0 ? QList<std::uint32_t>{0x8137, 0x0800}
                                                  : QList<std::uint32_t>{0x0800, 0x0806};
        out.u32(std::uint32_t(numbers.size()));
        for (std::uint32_t n : numbers)
            out.u32(n);
        return 0;
    }
    case Role::ProtocolName: {
        std::uint32_t number = args.u32();
        if (number == 0x8137)
            out.name(QStringLiteral("IPX"));
        else if (number == 0x0800)
            out.name(QStringLiteral("IP"));
        else
            return NoSuchObject;
        return 0;
    }
    case Role::NcpExtensionList: {
        const QList<RegisteredExtension>& list = s.system.nlms.extensions();
        out.u32(std::uint32_t(list.size()));
        for (const RegisteredExtension& e : list)
            out.name(e.service.name);
        return 0;
    }
    default:
        break;
    }
    // The roles that reach this point take a single number, whose meaning depends on the role: a
    // board, a stack or a connection.
    std::uint32_t number = args.u32();
    if ((role == Role::LanConfigInfo || role == Role::LanCommonCounters) && !hasBoard(s, number))
        return FrameNotLoaded;
    if (role == Role::ProtocolStackStats && number >= ProtocolStacks)
        return NoSuchObject;
    if (role == Role::ConnUsageStats) {
        if (s.major < 4)
            return Unsupported; // older servers answer through the agent
        const ServerConnection* c = connectionNumbered(s, number);
        if (!c)
            return BadStation;
        const stats::Table& t = stats::connUsageTable();
        // record() supplies the moving values, then the connection's real figures go over four of
        // them. They are written after the pins, so for these four fields the real figure is what
        // the caller sees.
        QByteArray r = record(s, role, number);
        ConnStatistics cs = statisticsOf(s, *c);
        set(r, t, "Bytes Read", cs.bytesRead);
        set(r, t, "Bytes Written", cs.bytesWritten);
        set(r, t, "Requests", cs.requests);
        set(r, t, "Open Files", std::uint32_t(c->details.openFiles.size()));
        out.bytes(r);
        return 0;
    }
    out.bytes(record(s, role, number));
    // Strings follow the fixed-size record. The processor name uses the same version test as "CPU
    // Type" in fillGroup(), so the two must be changed together.
    if (role == Role::CpuInfo)
        out.name(s.major >= 5 ? QStringLiteral("Pentium III") : QStringLiteral("Pentium"))
            .name(QStringLiteral("Built-in"))
            .name(QStringLiteral("PCI"));
    // The board name follows the record too. Boards 0 and 1 have fixed names; from there the
    // number shown is one higher, so board 2 is CE1000_3_EII.
    if (role == Role::LanConfigInfo)
        out.name(number == 0 ? QStringLiteral("CE1000_1_E82")
                              : number == 1 ? QStringLiteral("CE1000_2_EII")
                                            : QStringLiteral("CE1000_%1_EII").arg(number + 1));
    return 0;
}

QList<GlobalCounter> globalCounters(const Server& s)
{
    static const char* const names[] = {
        "Alloc Memory",        "Cache Movable Memory", "Cache Non-Movable Memory", "Code And Data Memory",
        "Permanent Memory",    "Semi-Permanent Memory", "Cache Buffers",          "Dirty Cache Buffers",
        "Directory Cache Buffers", "Service Processes", "Packet Receive Buffers", "Open Files",
        "Locked Files",        "Read Requests",         "Write Requests",         "Disk Reads",
        "Disk Writes",         "Hot Fix Blocks",        "Redirected Blocks",      "TTS Transactions",
        "TTS Backouts",        "Volumes Mounted",       "Licensed Connections",   "Logged In Users",
        "Interrupt Count",     "Event Count",           "Work To Do Count",       "Thread Count",
        "Running Threads",     "Suspended Threads",     "Screens Open",           "Loaded Modules",
        "Memory Pages Free",   "Virtual Memory Used",   "Swap Reads",             "Swap Writes",
        "NSS Cache Hits",      "NSS Cache Misses",      "Replica Syncs",          "Backlinks Checked",
    };
    QList<GlobalCounter> list;
    // Salted with the server's name alone, so two servers differ while one server's counters keep
    // growing from call to call.
    std::uint32_t salt = static_cast<std::uint32_t>(qHash(s.name));
    for (const char* n : names)
        list << GlobalCounter{QString::fromLatin1(n), std::int64_t(moving(n, salt))};
    return list;
}

} // namespace nwsim::statsgroups
