// The NetWare statistics groups against the real simulator with the demo
// scenario: every group on a 6.50 server and the instance groups on a 3.12
// one, and what each does when the server refuses or lacks something.
#include "testsupport/SimEnvironment.h"
#include "counters/NWExtensionStats.h"
#include "counters/NWGlobalStats.h"
#include "counters/NWInstanceStats.h"
#include "counters/NWLANStats.h"
#include "counters/NWServerStats.h"
#include "counters/NWTableStats.h"
#include "netware/Connections.h"
#include "netware/client/ServerMgmtClient.h"
#include "netware/client/SimProcess.h"
#include <algorithm>
#include "netware/client/StatsClient.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/StatsTables.h"

#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using nwclient::Role;

using testsupport::SimEnvironment;

// The variable exists for its initializer, which registers the simulator before the tests start.
// The test framework owns the environment object from then on and deletes it.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

// Uses a connection to the server that is already there and logs in only if none is found. The
// user therefore matters for the first call alone; a test that needs a certain user's rights has
// to attach by itself.
ConnRef connectionTo(const QString& server, const QString& user = QStringLiteral("admin.corp"))
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, user, ref);
    return ref;
}

// Holds an open connection handle for the length of a scope and closes it also when an ASSERT
// leaves the test early. Copying is ruled out because two owners would close the same handle
// twice. The conversion lets it be passed straight to Retrieve.
class Handle {
public:
    explicit Handle(ConnRef ref) { nwclient::OpenConnByReference(ref, 1, 0, handle_); }
    ~Handle() { nwclient::CloseConn(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator ConnHandle() const { return handle_; }

private:
    ConnHandle handle_ = 0;
};

// Returns the request as hex text, so a test can compare the exact bytes sent to the server's
// agent.
QString lastAgentRequest(const QString& server)
{
    QByteArray request;
    std::uint16_t capacity = 0;
    EXPECT_EQ(nwclient::SimReadLastAgentRequest(server, request, capacity), 0);
    return QString::fromLatin1(request.toHex());
}

// A missing counter fails the test and yields -999, which cannot be mistaken for -1, the value the
// groups use for a figure they could not get. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
qint64 number(TCustomCountersList& list, const QString& name)
{
    int i = list.IndexOf(name);
    EXPECT_GE(i, 0) << name.toStdString();
    return i < 0 ? -999 : list.Data(i).value;
}

QString text(TCustomCountersList& list, const QString& name)
{
    int i = list.IndexOf(name);
    EXPECT_GE(i, 0) << name.toStdString();
    return i < 0 ? QStringLiteral("<none>") : list.Data(i).text;
}

// Clears the faults after each test, so one that stopped halfway leaves no refusal behind for the
// next; they all talk to the same simulator.
class NWStats : public ::testing::Test {
protected:
    void TearDown() override { nwclient::SimClearFaults(); }
};

// One row of the big table below. The group is built by a function so that each case starts with a
// list of its own, and the parameter names the instance, or is empty for groups that have none.
struct GroupCase {
    const char* label;
    std::function<std::unique_ptr<TNWCustomCountersList>()> make;
    const char* parameter;
    QStringList names; // a few counters the group must have
    // The expected cost after one successful Retrieve, written as a sum where a group makes
    // several calls.
    quint32 cost;
};

// Sets the instance and hands the list on, so that a table entry can build and configure it in one
// expression. The parameter has to be in place before Retrieve, which reads the figures of that
// instance.
std::unique_ptr<TNWCustomCountersList> withParameter(std::unique_ptr<TNWCustomCountersList> list, const char* p)
{
    list->SetParameterText(QString::fromLatin1(p));
    return list;
}

} // namespace

// Runs each group once without faults and checks its name, an empty error, a few counters and the
// cost. Server adds up to 150 + 218 + 260 = 628. A user costs 135 + 60 + 117 on FS1 and 195 + 117
// on LEGACY, which is 312 by either way.
TEST_F(NWStats, EveryGroupIsSampledOnANewServerAndTheInstanceGroupsOnAnOldOne)
{
    const QList<std::pair<QString, GroupCase>> cases = {
        {"FS1", {"Cache", [] { return std::make_unique<TCacheStats>(); }, "",
                 {"Original Num Of Cache Buffers", "LRU Sitting Time", "% Long Term Cache Hits",
                  "Cache Byte To Block Shift Factor"}, 240}},
        {"FS1", {"CPU", [] { return std::make_unique<TCPUStats>(); }, "",
                 {"CPU Name", "Bus", "CPU Type", "Coprocessor installed", "Number of processors"}, 0}},
        {"FS1", {"DirCache", [] { return std::make_unique<TDirCacheStats>(); }, "",
                 {"dCMinNonReferencedTime", "percentOfVolumeUsedByDirs"}, 0}},
        {"FS1", {"Server", [] { return std::make_unique<TServerStats>(); }, "",
                 {"Connections", "Service processes", "% Memory used", "% Utilization", "ReallocSlotCameTooSoonCount"},
                 150 + 218 + 260}},
        {"FS1", {"Garbage", [] { return std::make_unique<TGarbageStats>(); }, "", {"GarbageFoundSomeMem"}, 0}},
        {"FS1", {"IPXSPX", [] { return std::make_unique<TIPXStats>(); }, "", {"SPXWatchDogDestSesCount"}, 0}},
        {"FS1", {"LAN", [] { return std::make_unique<TLANStats>(); }, "0",
                 {"PROTOCOLS", "DriverNodeAddress", "NoECBAvailableCount ", "DriverChannelNum"}, 0}},
        {"FS1", {"LSL", [] { return std::make_unique<TLSLStats>(); }, "", {"LastTimeRxBufAllocated", "UnclaimedPackets"}, 0}},
        {"FS1", {"PacketBurst", [] { return std::make_unique<TPacketBurstStats>(); }, "", {"ConnBeingAbortedCount"}, 0}},
        {"FS1", {"NCP", [] { return std::make_unique<TNCPStats>(); }, "", {"TOVIK:STD5"}, 0}},
        {"FS1", {"Protocol", [] { return std::make_unique<TProtocolStats>(); }, "1",
                 {"Total TX packets", "Total RX packets", "TCP custom 01", "TCP custom 40"}, 0}},
        {"FS1", {"Global", [] { return std::make_unique<TGlobalStats>(); }, "", {"Open Files", "Backlinks Checked"}, 2 * 1560}},
        {"FS1", {"Volume", [] { return std::make_unique<TVolumeStats>(); }, "SYS",
                 {"% Used", "% Free", "Total Size", "Migrated Files"}, 237}},
        {"FS1", {"User", [] { return std::make_unique<TUserStats>(); }, "jsmith.sales.corp",
                 {"KB Read", "KB Transmitted", "Requests", "Open Files", "Connections"}, 135 + 60 + 117}},
        {"FS1", {"Processor", [] { return std::make_unique<TProcessorStats>(); }, "1", {"% Utilization"}, 0}},
        {"LEGACY", {"Volume", [] { return std::make_unique<TVolumeStats>(); }, "VOL1", {"% Used", "Avail Size"}, 237}},
        {"LEGACY", {"User", [] { return std::make_unique<TUserStats>(); }, "JSMITH",
                    {"KB Read", "Requests", "Connections"}, 195 + 117}},
    };
    for (const auto& [server, c] : cases) {
        // Puts server and group into the failure message, since the checks below are the same
        // lines for each case.
        SCOPED_TRACE(server.toStdString() + " " + c.label);
        Handle h(connectionTo(server));
        auto list = withParameter(c.make(), c.parameter);
        EXPECT_EQ(list->Name(), QString::fromLatin1(c.label));
        list->Retrieve(h);
        EXPECT_EQ(list->LastError(), 0);
        EXPECT_EQ(list->ErrorText(), QString());
        for (const QString& name : c.names)
            EXPECT_GE(list->IndexOf(name), 0) << name.toStdString();
        EXPECT_EQ(list->Cost(), c.cost);
    }
}

TEST_F(NWStats, CountersMoveAndComeFromTheirOwnFields)
{
    Handle h(connectionTo("FS1"));
    TCacheStats cache;
    // Pinning fixes a statistic in the simulator, which gives exact figures to expect instead of
    // moving ones. The three values differ so that a counter read from the wrong field would show.
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Num Cache Checks", 2000), 0);
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Num Cache Hits", 1500), 0);
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Num Dirty Cache Checks", 77), 0);
    cache.Retrieve(h);
    // Each pinned value shows under its own name only.
    EXPECT_EQ(number(cache, "Num Cache Checks"), 2000);
    EXPECT_EQ(number(cache, "Num Cache Hits"), 1500);
    EXPECT_EQ(number(cache, "Num Dirty Cache Checks"), 77);
    EXPECT_NE(number(cache, "Num Dirty Cache Hits"), 77);
    // 1500 hits in 2000 checks are 75 percent, and the same figure stands under both names.
    EXPECT_EQ(number(cache, "% Long Term Cache Hits"), 75);
    EXPECT_EQ(number(cache, "Long Term Cache Hits"), 75);

    // No checks: no ratio.
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Num Cache Checks", 0), 0);
    cache.Retrieve(h);
    // With no checks there is nothing to divide by, so both ratios become -1 instead of 0, which
    // would read as a cache that never hits.
    EXPECT_EQ(number(cache, "Long Term Cache Hits"), -1);
    EXPECT_EQ(number(cache, "% Long Term Cache Hits"), -1);
    // Put back to a count above zero because later tests use the same simulator.
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Num Cache Checks", 2000), 0);

    // The server's time moves the sample tick.
    TDirCacheStats dir;
    dir.Retrieve(h);
    platform::ticks::Tick first = dir.SampleTick();
    // Gives the server's clock time to move on; without the pause both samples could carry the
    // same tick.
    QThread::msleep(300);
    dir.Retrieve(h);
    EXPECT_GT(dir.SampleTick(), first);
    // A new sample moves the current tick into the previous one, and the distance between the two
    // is the time that passed between the samples.
    EXPECT_EQ(dir.PreviousSampleTick(), first);
}

// A refusal must leave an empty list, the code, a readable text and the reduced cost of 15. The
// same refusal reads differently in the two groups: Cache puts it in words, DirCache gives the hex
// code.
TEST_F(NWStats, AUserWithoutConsoleRightsGetsAnEmptyCacheListAndItsText)
{
    ConnRef ref = 0;
    // Attaches directly, because connectionTo could return a connection with console rights that
    // an earlier test opened.
    ASSERT_EQ(nwclient::AttachToServer("FS1", "jsmith.sales.corp", ref), 0);
    Handle h(ref);
    TCacheStats cache;
    cache.Retrieve(h);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.LastError(), nwwire::codes::NO_CONSOLE_PRIVILEGES);
    EXPECT_EQ(cache.ErrorText(), "NWGetCacheInfo: No Console rights");
    EXPECT_EQ(cache.Cost(), 15u);
    TDirCacheStats dir;
    dir.Retrieve(h);
    EXPECT_EQ(dir.ErrorText(), "NWGetDirCacheInfo Failed: 89C6");
    // Gives the login back, so that connectionTo does not find it in a later test and this user's
    // connection count stays as the scenario has it.
    nwclient::DetachFromServer(ref);
}

// Samples each group once successfully, lets the next call fail with a chosen code, and compares
// code and text. The hex digits in the text are those of the code, except for 0x8979 from the LAN
// counters, which has wording of its own.
TEST_F(NWStats, AFailingCallClearsTheListAndNamesItsCode)
{
    Handle h(connectionTo("FS1"));
    struct Case {
        std::function<std::unique_ptr<TNWCustomCountersList>()> make;
        Role role;
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {[] { return std::make_unique<TGarbageStats>(); }, Role::GarbageCollectionInfo, 0x8801,
         "NWGetGarbageCollection Failed: 8801"},
        {[] { return std::make_unique<TLSLStats>(); }, Role::LslInfo, 0x89FF, "NWGetLSLInfo Failed: 89FF"},
        {[] { return std::make_unique<TServerStats>(); }, Role::FileServerInfo, 0x8996,
         "NWGetFileServerInfo Failed: 8996"},
        {[] { return withParameter(std::make_unique<TLANStats>(), "0"); }, Role::LanCommonCounters, 0x8977,
         "NWGetLANCommonCountersInfo Error:8977"},
        {[] { return withParameter(std::make_unique<TLANStats>(), "0"); }, Role::LanCommonCounters, 0x8979,
         "Frame type not Loaded"},
        {[] { return std::make_unique<TNCPStats>(); }, Role::NcpExtensionList, 0x8801,
         "NWGetNCPExtensionsList: 8801"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto list = c.make();
        list->Retrieve(h);
        // The list must hold something before the fault, or finding it empty afterwards would say
        // nothing.
        ASSERT_GT(list->Count(), 0);
        // The fault is used up by one call, so it has to be set directly before the Retrieve it is
        // meant for.
        ASSERT_EQ(nwclient::SimSetFault(c.role, c.code, 0, false, 1), 0);
        list->Retrieve(h);
        EXPECT_EQ(list->LastError(), c.code);
        EXPECT_EQ(list->ErrorText(), QString::fromLatin1(c.text));
        // The extension list is the exception: it does not end up empty but has a counter whose
        // name carries the failure, so a caller cannot take a count of zero as the sign of an
        // error here.
        if (c.role == Role::NcpExtensionList)
            EXPECT_EQ(list->GetName(0), "NWGetNCPExtensionsList Failed8801"); // the marker counter
        else
            EXPECT_EQ(list->Count(), 0);
        nwclient::SimClearFaults();
    }
}

TEST_F(NWStats, ABoardWithoutFramesAndTheBusTexts)
{
    Handle h(connectionTo("FS1"));
    TLANStats lan;
    // Board 2 has no frame type loaded. The code is the same 0x8979 as in the failing calls above,
    // but here it comes from the configuration call, and the text names that call.
    lan.SetParameterText("2");
    lan.Retrieve(h);
    EXPECT_EQ(lan.Count(), 0);
    EXPECT_EQ(lan.LastError(), 0x8979);
    EXPECT_EQ(lan.ErrorText(), "NWGetLANConfigInfo: Frame not Loaded");

    lan.SetParameterText("0");
    lan.Retrieve(h);
    // These texts are put together from binary fields: the protocols become a list of names, the
    // node address twelve hex digits, and the ports a hex range from first to last.
    EXPECT_EQ(text(lan, "PROTOCOLS"), "IPX,IP");
    EXPECT_EQ(text(lan, "DriverNodeAddress"), "001B213C5D10");
    EXPECT_EQ(text(lan, "DriverIOPortsAndLengths"), "300-31F");
    EXPECT_EQ(text(lan, "DriverInterrupt"), "10, 255");
    EXPECT_EQ(text(lan, "DriverVersion"), "4.12");
    EXPECT_EQ(text(lan, "DriverCFGVersion"), "1.05");
    EXPECT_EQ(text(lan, "DriverModeFlags"), "0180");
    EXPECT_EQ(text(lan, "DriverLinearMem"), "0,0");
    EXPECT_EQ(number(lan, "DriverMaxSize"), 1514);
    lan.SetParameterText("1");
    lan.Retrieve(h);
    // 0806 is the protocol number as four hex digits, shown in the place of a name.
    EXPECT_EQ(text(lan, "PROTOCOLS"), "IP,0806"); // a protocol without a name

    TCPUStats cpu;
    // The flag is a set of bits, named from the lowest up: micro channel 0x01, EISA 0x02, PCI
    // 0x04, PCMCIA 0x08, ISA 0x10. So 0x14 is 0x04 + 0x10 and gives PCI,ISA, and 0x1F gives all
    // five. With no named bit set, as in 0 or 0x40, the value is shown as eight hex digits.
    const std::pair<std::uint32_t, const char*> buses[] = {{0x14, "PCI,ISA"}, {0, "00000000"}, {0x1F, "micro channel,EISA,PCI,PCMCIA,ISA"}, {0x40, "00000040"}};
    for (const auto& [bus, expected] : buses) {
        ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CpuInfo, "Bus Type Flag", bus), 0);
        cpu.Retrieve(h);
        EXPECT_EQ(text(cpu, "Bus Type Flag"), expected);
    }
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CpuInfo, "Coprocessor installed", 7), 0);
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CpuInfo, "CPU Type", 9), 0);
    // A new list, because the one above was filled before these values were pinned and may already
    // have the counter whose absence is checked next.
    TCPUStats fresh;
    fresh.Retrieve(h);
    // 7 is no value the group can show as installed or not, so the counter is left out. An unknown
    // CPU type is treated differently: it stays and shows its number.
    EXPECT_EQ(fresh.IndexOf("Coprocessor installed"), -1);
    EXPECT_EQ(text(fresh, "CPU Type"), "9");
    EXPECT_EQ(text(fresh, "CPU Name"), "Pentium III");
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CpuInfo, "CPU Type", 3), 0);
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CpuInfo, "Coprocessor installed", 0), 0);
    fresh.Retrieve(h);
    // The type text follows the pinned number 3, whereas the CPU name checked above did not change
    // with it; the two come from separate fields.
    EXPECT_EQ(text(fresh, "CPU Type"), "Pentium II");
    EXPECT_EQ(text(fresh, "Coprocessor installed"), "False");
}

// The server group draws on several calls and has to go on when one of them is refused. The cases
// go through it in turn: all answer, the agent refuses, agent and cache refuse, the cache alone
// refuses. Figures that have no other source become -1, and a refused call counts 15 in place of
// its usual cost.
TEST_F(NWStats, ServerCountersWithoutTheAgentAndWithoutTheCache)
{
    Handle h(connectionTo("FS1"));
    TServerStats server;
    // This figure does not come from the server. It is handed in before Retrieve and appears in
    // the list unchanged.
    server.SetHealthProblems(3);
    server.Retrieve(h);
    EXPECT_EQ(number(server, "Health Problems"), 3);
    EXPECT_GE(number(server, "Service processes"), 20);
    EXPECT_GE(number(server, "Connections"), 3); // the scenario's and this workstation's

    // The agent refuses: its three counters are -1, memory from the cache.
    ASSERT_EQ(nwclient::SimPinStatistic("FS1", Role::CacheInfo, "Current Num Of Cache Buffers", 16384), 0);
    // The server name confines the fault to FS1.
    ASSERT_EQ(nwclient::SimSetFault(Role::NcpExtensionRequest, 0x89FF, 0, false, 1, "FS1"), 0);
    server.Retrieve(h);
    EXPECT_EQ(number(server, "Service processes"), -1);
    EXPECT_EQ(number(server, "Disk request"), -1);
    EXPECT_EQ(number(server, "Connections"), -1);
    // The 16384 buffers pinned above are a quarter of the original count, hence 25 available and
    // 75 used.
    EXPECT_EQ(number(server, "% Memory available"), 25);
    EXPECT_EQ(number(server, "% Memory used"), 75);
    // 150 + 15 + 260 = 425: the 15 takes the place of the 218 that the agent's answer costs when
    // it succeeds.
    EXPECT_EQ(server.Cost(), 150u + 15u + 260u);

    // The cache refuses too: no memory figures.
    ASSERT_EQ(nwclient::SimSetFault(Role::NcpExtensionRequest, 0x89FF, 0, false, 1, "FS1"), 0);
    // Both faults are set anew because the one from the case before was spent by its Retrieve.
    ASSERT_EQ(nwclient::SimSetFault(Role::CacheInfo, 0x89C6, 0, false, 1, "FS1"), 0);
    server.Retrieve(h);
    EXPECT_EQ(number(server, "% Memory available"), -1);
    EXPECT_EQ(number(server, "% Memory used"), -1);
    EXPECT_EQ(server.Cost(), 150u + 15u + 15u);

    // Only the cache refuses: the agent's buffer counts stand in.
    ASSERT_EQ(nwclient::SimSetFault(Role::CacheInfo, 0x89C6, 0, false, 1, "FS1"), 0);
    // No fault was set for the agent this time, so it answers again. Its counts are not pinned,
    // which is why the checks below give a range and a sum instead of exact figures.
    server.Retrieve(h);
    EXPECT_GE(number(server, "% Memory available"), 0);
    EXPECT_LE(number(server, "% Memory available"), 100);
    EXPECT_EQ(number(server, "% Memory used") + number(server, "% Memory available"), 100);
}

// The agent returns the globals in pages, and the list asks again from where the last page ended:
// 36 values, then the remaining 4.
TEST_F(NWStats, FortyGlobalsArriveAsAFullPageAndAPageOfFour)
{
    Handle h(connectionTo("FS1"));
    TGlobalStats globals;
    globals.Retrieve(h);
    EXPECT_EQ(globals.Count(), 40);
    EXPECT_EQ(globals.PagesRead(), 2);
    // The request ends in 24000000, which is the number 36 with its lowest byte first.
    EXPECT_EQ(lastAgentRequest("FS1"), "8224000000"); // the second page starts at 36
    EXPECT_GT(globals.SampleTick(), 0u);

    // A failing page: no counters lost, cost 15.
    ASSERT_EQ(nwclient::SimSetFault(Role::NcpExtensionRequest, 0x89FF, 0, false, 1, "FS1"), 0);
    // When the first page fails, the counters of the earlier sample stay and no error text is set,
    // so the cost of 15 instead of 1560 a page is what tells the caller.
    globals.Retrieve(h);
    EXPECT_EQ(globals.Count(), 40);
    EXPECT_EQ(globals.Cost(), 15u);
    EXPECT_EQ(globals.ErrorText(), QString());
}

// Covers the groups that depend on an instance, and the list of instances each offers.
// GetStatsInstances takes the group name in any case and returns false for a group without
// instances, in which case the caller's list is not touched.
TEST_F(NWStats, UsersVolumesAndProcessorsByInstance)
{
    ConnRef fs1 = connectionTo("FS1");
    Handle h(fs1);
    // A user logged in on no connection has no counters at all.
    TUserStats nobody;
    nobody.SetParameterText("jmueller.sales.corp");
    nobody.Retrieve(h);
    EXPECT_EQ(nobody.Count(), 0);

    TUserStats jsmith;
    jsmith.SetParameterText("jsmith.sales.corp");
    jsmith.Retrieve(h);
    EXPECT_EQ(number(jsmith, "Connections"), 1);
    EXPECT_EQ(number(jsmith, "Open Files"), 2);
    // Bytes become whole KB with the rest cut off: 18350211 / 1024 gives 17920. KB Transmitted
    // uses the sum of the two byte figures, 20554328, which gives 20072.
    EXPECT_EQ(number(jsmith, "KB Read"), 18350211 / 1024);
    EXPECT_EQ(number(jsmith, "KB Transmitted"), (18350211 + 2204117) / 1024);

    QStringList list{"old"};
    EXPECT_TRUE(GetStatsInstances("volume", fs1, list));
    EXPECT_TRUE(list.contains("SYS"));
    EXPECT_TRUE(list.contains("DATA"));
    EXPECT_TRUE(GetStatsInstances("Processor", fs1, list));
    // The comparison is with the whole list, so the volume names from the call before must have
    // been cleared.
    EXPECT_EQ(list, QStringList({"0", "1"}));
    EXPECT_TRUE(GetStatsInstances("USER", fs1, list));
    EXPECT_TRUE(list.contains("jsmith.sales.corp")) << list.join(',').toStdString();
    list = QStringList{"kept"};
    EXPECT_FALSE(GetStatsInstances("Cache", fs1, list));
    EXPECT_EQ(list, QStringList{"kept"});
    // No handle: Volume keeps its list, the others are emptied.
    EXPECT_TRUE(GetStatsInstances("Volume", 0, list));
    // The call answers true and yet leaves the old entries in place, so with no connection the
    // return value does not mean the list is fresh.
    EXPECT_EQ(list, QStringList{"kept"});
    EXPECT_TRUE(GetStatsInstances("Processor", 0, list));
    EXPECT_TRUE(list.isEmpty());

    // A processor outside the block has no utilization; a missing volume
    // costs 15 and keeps the list.
    TProcessorStats far;
    far.SetParameterText("40");
    far.Retrieve(h);
    // The counter is missing altogether here, unlike the server figures that turn to -1, so
    // IndexOf has to be checked before the value is read.
    EXPECT_EQ(far.IndexOf("% Utilization"), -1);
    TVolumeStats vol;
    vol.SetParameterText("SYS");
    vol.Retrieve(h);
    // Remembered from the good sample of SYS, to show that asking for a volume that does not exist
    // leaves the list at the same length.
    int counters = vol.Count();
    vol.SetParameterText("NOSUCH");
    vol.Retrieve(h);
    EXPECT_EQ(vol.Count(), counters);
    EXPECT_EQ(vol.Cost(), 15u);
    EXPECT_EQ(vol.SampleTick(), 0u); // volumes have no rates
}

// A size of 0 gives -1 in place of a division by zero. Otherwise the share is rounded to the
// nearest whole number, and an exact half goes to the even neighbour: 1 of 8 is 12.5 and becomes
// 12, 3 of 8 is 37.5 and becomes 38.
TEST(NWStatsTables, PercentagesOfAVolumeWithoutSizeAreUnavailable)
{
    EXPECT_EQ(TVolumeStats::Percent(5, 0), -1);
    EXPECT_EQ(TVolumeStats::Percent(1, 3), 33);
    EXPECT_EQ(TVolumeStats::Percent(1, 8), 12); // ties to even
    EXPECT_EQ(TVolumeStats::Percent(3, 8), 38);
}

// Checks the layout tables themselves, without a server. Fields may not share a byte, leave the
// record or repeat a name, and the last one has to end exactly where the record ends, so a wrong
// offset or width in a table shows up here first.
TEST(NWStatsTables, EveryRecordFieldLiesInsideItsRecordAndNoNameRepeats)
{
    for (const nwwire::stats::Table* t : nwwire::stats::allTables()) {
        QByteArray owner(t->recordSize, '\0'); // which field holds each byte
        // Fields start at byte 4 or later, so the search for the furthest end starts there as
        // well.
        int end = 4;
        QSet<QByteArray> names;
        for (const nwwire::stats::Field& f : t->fields) {
            // Copied into a byte array, which ends in a zero byte; the name in the table is a
            // pointer with a length and need not have one.
            QByteArray name(f.name.data(), qsizetype(f.name.size()));
            EXPECT_GE(f.offset, 4) << name.constData();
            // ASSERT and not EXPECT, since the loop below would otherwise index past the end of
            // owner.
            ASSERT_LE(f.offset + f.width, t->recordSize) << name.constData();
            for (int i = f.offset; i < f.offset + f.width; ++i) {
                EXPECT_EQ(owner[i], '\0') << name.constData() << " shares byte " << i;
                owner[i] = 1;
            }
            // Takes the maximum, so the fields of a table need not be listed in the order of their
            // offsets.
            end = std::max(end, f.offset + f.width);
            // Values are looked up by name, so a second field with the same name could not be
            // reached.
            EXPECT_FALSE(names.contains(name)) << name.constData();
            names.insert(name);
        }
        EXPECT_EQ(end, t->recordSize);
    }
    // The server sheet reads these cache fields at fixed offsets.
    const nwwire::stats::Table& cache = nwwire::stats::cacheTable();
    for (auto [name, offset] : {std::pair{"Original Num Of Cache Buffers", 116}, std::pair{"Current Num Of Cache Buffers", 120},
                                std::pair{"Num Cache Checks", 156}, std::pair{"Num Cache Hits", 160},
                                std::pair{"Num Dirty Blocks", 212}})
        EXPECT_EQ(nwwire::stats::findField(cache, name)->offset, offset) << name;
    // Pinned down for the same reason as the cache fields above: moving this field in the table
    // has to be noticed.
    EXPECT_EQ(nwwire::stats::findField(nwwire::stats::dirCacheTable(), "Number Of Dir Cache Buffers")->offset, 28);
}

TEST_F(NWStats, ShortRecordsAreRefused)
{
    // The entry refuses a record shorter than its table (the wire check);
    // the groups then report a failure instead of reading past the end.
    Handle h(connectionTo("FS1"));
    QByteArray record;
    EXPECT_EQ(nwclient::GetStatisticsRecord(h, Role::ServerStatistics, 0, record), nwwire::codes::INVALID_PARAMETER);
    EXPECT_EQ(nwclient::GetStatisticsRecord(h, Role::CacheInfo, 0, record), 0);
    // A record that is accepted has exactly the size of its table, so field offsets checked
    // against the table are within it.
    EXPECT_EQ(record.size(), nwwire::stats::cacheTable().recordSize);
}
