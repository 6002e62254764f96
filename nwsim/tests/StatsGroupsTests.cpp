// The statistics roles of a simulated server: records laid out by the
// shared tables, values that move, pinned fields, the codes a server
// gives (no console rights, a board without frames), and the agent's
// global counters and NLM records on the wire.
#include "RawLink.h"
#include "nwsim/SimState.h"
#include "nwsim/StatsGroups.h"
#include "netware/client/SimProcess.h"
#include "platform/nwwire/StatsTables.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace nwsim;
using nwwire::Role;
namespace wire = nwwire;
namespace stats = nwwire::stats;

namespace {

// Both connections go to the one server and differ in rights: ADMIN is operator and manager, PLAIN
// is neither. Their order matters, since the wire test opens them by position 0 and 1.
const char* const scenario = R"({
  "servers": [{"name": "ST", "version": "6.50", "operators": ["ADMIN"], "managers": ["ADMIN"],
      "addNlms": ["KLAGENT.NLM"],
      "bindery": [{"name": "ADMIN", "type": 256}, {"name": "PLAIN", "type": 256}]}],
  "workstation": {"connections": [{"server": "ST", "user": "ADMIN"}, {"server": "ST", "user": "PLAIN"}]}
})";

SimState stateOf(const char* json)
{
    return SimState::fromScenario(QJsonDocument::fromJson(json).object());
}

// The name must be one the table has, spelled in full, because the lookup result is dereferenced
// at once.
std::uint64_t fieldOf(const QByteArray& record, const stats::Table& t, std::string_view name)
{
    return stats::readUnsigned(record, *stats::findField(t, name));
}

} // namespace

TEST(NwsimStatsGroups, RecordsFollowTheirTablesMoveAndKeepPinnedFields)
{
    SimState state = stateOf(scenario);
    Server& s = *state.findServer("ST");
    // A record has its full size even at index 0 of a server that has just been built.
    // ServerStatistics has no table behind it here, so it yields an empty record.
    for (const stats::Table* t : stats::allTables())
        EXPECT_EQ(statsgroups::record(s, t->role, 0).size(), t->recordSize);
    EXPECT_TRUE(statsgroups::record(s, Role::ServerStatistics, 0).isEmpty());

    const stats::Table& cache = stats::cacheTable();
    QByteArray first = statsgroups::record(s, Role::CacheInfo, 0);
    // The wait is a little over a second, so a value that moves in whole seconds still has to step
    // between the two records.
    QThread::msleep(1100);
    QByteArray later = statsgroups::record(s, Role::CacheInfo, 0);
    EXPECT_GT(stats::readTime(later), stats::readTime(first));
    EXPECT_GT(fieldOf(later, cache, "Write Block Count"), fieldOf(first, cache, "Write Block Count"));
    // Hits are a share of the checks, so both must grow in a way that never lets the hits
    // overtake.
    EXPECT_LE(fieldOf(later, cache, "Num Cache Hits"), fieldOf(later, cache, "Num Cache Checks"));

    // Pinning reports whether the role has a table with that field. An unknown name and a role
    // without a table both give false.
    EXPECT_TRUE(statsgroups::pin(s, Role::CacheInfo, "Write Block Count", 7));
    EXPECT_FALSE(statsgroups::pin(s, Role::CacheInfo, "No Such Field", 7));
    EXPECT_FALSE(statsgroups::pin(s, Role::ServerStatistics, "Write Block Count", 7));
    QByteArray pinned = statsgroups::record(s, Role::CacheInfo, 0);
    EXPECT_EQ(fieldOf(pinned, cache, "Write Block Count"), 7u);
    // The neighbours keep their own values.
    EXPECT_NE(fieldOf(pinned, cache, "Write Entire Block Count"), 7u);
    EXPECT_NE(fieldOf(pinned, cache, "Write Error Count") , 7u);

    // The count of 40 is also what the page sizes in the wire test below rest on.
    QList<statsgroups::GlobalCounter> globals = statsgroups::globalCounters(s);
    EXPECT_EQ(globals.size(), 40);
    for (const auto& g : globals)
        EXPECT_LE(g.name.size(), 32);
}

TEST(NwsimStatsGroups, TheWireGivesRecordsRefusalsAndAgentPages)
{
    QTemporaryDir dir;
    QString path = dir.filePath("stats.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(scenario);
    f.close();
    nwclient::SimProcess sim;
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, path, dir.filePath("data"), {"--reset"})) << sim.errorText().toStdString();
    RawLink link;
    ASSERT_TRUE(link.open(sim.port()));
    // The reference to open is the second number of the scan reply, so the first is read and
    // dropped. The checks here are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    auto handleOf = [&](std::uint32_t iterator) {
        auto [c1, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(iterator));
        EXPECT_EQ(c1, 0);
        scan.u32();
        auto [c2, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
        EXPECT_EQ(c2, 0);
        return open.u32();
    };
    std::uint32_t admin = handleOf(0), plain = handleOf(1);

    auto [ok, body] = link.call(Role::CacheInfo, wire::Writer().u32(admin).u32(0));
    ASSERT_EQ(ok, 0);
    EXPECT_EQ(body.bytes().size(), stats::cacheTable().recordSize);
    EXPECT_EQ(link.call(Role::CacheInfo, wire::Writer().u32(plain).u32(0)).first, 0x89C6);
    EXPECT_EQ(link.call(Role::LanConfigInfo, wire::Writer().u32(admin).u32(2)).first, 0x8979);
    auto [cpu, cpuBody] = link.call(Role::CpuInfo, wire::Writer().u32(admin).u32(0));
    ASSERT_EQ(cpu, 0);
    // The name follows the record in the reply, so the record has to be read past first.
    cpuBody.bytes();
    EXPECT_EQ(cpuBody.name(), "Pentium III");
    // Pinning is a test-control role and names a real field.
    EXPECT_EQ(link.call(Role::SimPinStatistic, wire::Writer().name("ST").u16(std::uint16_t(Role::CpuInfo))
                                                   .name("Bus Type Flag").u32(0x14)).first, 0);
    // "Bus" is merely the start of the real field "Bus Type Flag"; a partial name must not match.
    EXPECT_NE(link.call(Role::SimPinStatistic, wire::Writer().name("ST").u16(std::uint16_t(Role::CpuInfo))
                                                   .name("Bus").u32(1)).first, 0);

    auto [found, ext] = link.call(Role::NcpExtensionLookup, wire::Writer().u32(admin).name("TOVIK:STD5"));
    ASSERT_EQ(found, 0);
    std::uint32_t id = ext.u32();
    // The body is read only when the code is 0; a refused request yields empty bytes.
    auto agent = [&](QByteArray request, std::uint16_t capacity) {
        auto [code, r] = link.call(Role::NcpExtensionRequest, wire::Writer().u32(admin).u32(id).bytes(request).u16(capacity));
        return std::pair{code, code == 0 ? r.bytes() : QByteArray()};
    };
    // The request is the byte 130 and then the start position, low byte first: 36 goes out as 24
    // 00 00 00 in hex.
    auto page = [&](std::uint32_t start) {
        QByteArray request(1, char(130));
        for (int i = 0; i < 4; ++i)
            request += char((start >> (8 * i)) & 0xFF);
        return agent(request, 1912);
    };
    // A page has 4 bytes in front and 53 for each counter. 1912 is 4 + 36 * 53, a full page; from
    // 36 the last 4 of the 40 counters remain, and from 40 just the 4 bytes.
    EXPECT_EQ(page(0).second.size(), 1912);
    EXPECT_EQ(page(36).second.size(), 4 + 4 * 53);
    EXPECT_EQ(page(40).second.size(), 4);

    QByteArray byName(1, char(247));
    byName += QByteArray("KLAGENT.NLM").leftJustified(15, '\0');
    auto [named, record] = agent(byName, 600);
    ASSERT_EQ(named, 0);
    EXPECT_LE(record.size(), 598);
    // The loop below reads the first four bytes, so a shorter record must stop the test here.
    ASSERT_GE(record.size(), 4);
    std::uint32_t size = 0;
    // The size is stored low byte first, so the bytes are gathered from the last to the first: 2C
    // 01 00 00 gives 0x12C, or 300. The cast keeps a byte above 0x7F from being widened as a
    // negative number.
    for (int i = 3; i >= 0; --i)
        size = (size << 8) | static_cast<unsigned char>(record[i]);
    EXPECT_EQ(size, std::uint32_t(record.size())); // one record, its size first
    // Changing the first byte alone asks by another request number, which must give the same bytes
    // for the same name.
    byName[0] = char(253);
    EXPECT_EQ(agent(byName, 600).second, record);
    QByteArray missing(1, char(247));
    missing += QByteArray("NOSUCH.NLM").leftJustified(15, '\0');
    EXPECT_NE(agent(missing, 600).first, 0);
}
