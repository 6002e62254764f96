// The monitor's NetWare counter objects against the real simulator with
// the demo scenario: instance lists and "*", the module object's two ways
// of reading NLMs, the processor block, the connection counts and how
// failures reach the error handler.
#include "testsupport/SimEnvironment.h"
#include "monitor/health/ConnectionStats.h"
#include "monitor/health/NLMCounterObject.h"
#include "monitor/health/NWCounterObject.h"
#include "netware/NWStatistics.h"
#include "netware/Volumes.h"
#include "netware/client/ServerMgmtClient.h"
#include "netware/client/SimProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using nwclient::Role;

using testsupport::SimEnvironment;

// The counter objects read from a simulated server, which the global environment registered here
// serves for the whole run; gtest takes ownership of it. A counter object keeps one list of
// counters per instance, and Retrieve fills them over the connection. The calls have a fixed
// order: SetConnection first, because it drops the instances, then AddInstance, then Retrieve.
// Which way the data was read shows from outside in the cost of the pass and in the opcode of the
// last agent request. The simulator's state outlives a test, so armed faults are cleared and a
// dismounted volume is mounted again.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

// Looks for an existing connection first and attaches only when there is none, so that tests do
// not pile up connections to a server whose connection counts are themselves under test.
ConnRef connectionTo(const QString& server)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, "admin.corp", ref);
    return ref;
}

// The opcode is the first byte, given as two lower-case hex digits: 247 reads "f7" and 249 reads
// "f9".
QByteArray lastAgentOpcode(const QString& server)
{
    QByteArray request;
    std::uint16_t capacity = 0;
    EXPECT_EQ(nwclient::SimReadLastAgentRequest(server, request, capacity), 0);
    return request.left(1).toHex();
}

// A missing counter gives -999 and not -1, since -1 is a real value here: it marks a share that is
// not available. EXPECT_GE does not end the function, so it still has to return something.
qint64 value(TCustomCountersList& list, const QString& name)
{
    int i = list.IndexOf(name);
    EXPECT_GE(i, 0) << name.toStdString();
    return i < 0 ? -999 : list.Data(i).value;
}

// A profiler stand-in that knows some NLMs.
class FixedShares : public INlmUtilizationSource {
public:
    void Refresh(ConnRef) override { ++refreshes; }
    // The shares are in tenths of a percent, 137 being 13.7 %; -1 says that the module is not
    // known.
    int GetValueByName(const QString& name) override
    {
        return name.compare("DS.NLM", Qt::CaseInsensitive) == 0 ? 137 : -1;
    }
    int refreshes = 0;
};

class CounterObjects : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a fault armed by one test does not hit the next.
    void TearDown() override { nwclient::SimClearFaults(); }
};

// The names the server offers, not the instances added to the object: it can be called before any
// AddInstance.
QStringList loadedNames(TNWCustomCounterObject& modules)
{
    QStringList names;
    modules.GetInstances(names);
    return names;
}

} // namespace

TEST(CounterObjectFactories, GroupsAndObjectsByName)
{
    // Each pair is the name asked for and the name the list reports. Lookup ignores letter case,
    // and the list answers with its own spelling.
    const std::pair<const char*, const char*> groups[] = {
        {"cache", "Cache"}, {"DIRCACHE", "DirCache"}, {"Server", "Server"}, {"cpu", "CPU"},
        {"Garbage", "Garbage"}, {"ipxspx", "IPXSPX"}, {"LAN", "LAN"}, {"LSL", "LSL"},
        {"PacketBurst", "PacketBurst"}, {"NCP", "NCP"}, {"Protocol", "Protocol"}, {"Global", "Global"},
        {"module", "Module"}, {"Volume", "Volume"}, {"User", "User"}, {"Processor", "Processor"},
        {"connections", "Connections"},
    };
    for (const auto& [asked, name] : groups) {
        auto list = CreateStatsList(asked);
        ASSERT_TRUE(list) << asked;
        EXPECT_EQ(list->Name(), QString::fromLatin1(name));
    }
    EXPECT_FALSE(CreateStatsList("Unknown"));
    EXPECT_FALSE(CreateStatsList(""));
    // The temporary owner lives to the end of the full expression, long enough for the cast to
    // look at the object.
    EXPECT_TRUE(dynamic_cast<TNLMCounterObject*>(CreateCounterObject("MODULE").get()));
    EXPECT_TRUE(dynamic_cast<TProcessorCounterObject*>(CreateCounterObject("processor").get()));
    // A group without a class of its own gets the general object, which carries the group name.
    auto other = CreateCounterObject("Volume");
    EXPECT_FALSE(dynamic_cast<TNLMCounterObject*>(other.get()));
    EXPECT_EQ(other->GroupName(), "Volume");

    // Instances: idempotent, any letter case, "*" a flag only; an unknown
    // group adds nothing.
    other->AddInstance("SYS");
    other->AddInstance("sys");
    other->AddInstance("*");
    EXPECT_EQ(other->ListCount(), 1);
    EXPECT_TRUE(other->AllInstances());
    EXPECT_EQ(other->FindList("Sys")->Owner(), other.get());
    other->RemoveInstance("*");
    EXPECT_FALSE(other->AllInstances());
    other->RemoveInstance("SYS");
    EXPECT_EQ(other->ListCount(), 0);
    TNWCustomCounterObject unknown("Nothing");
    unknown.AddInstance("x");
    EXPECT_EQ(unknown.ListCount(), 0);
}

TEST_F(CounterObjects, AllVolumesFollowADismountAndAMount)
{
    ConnRef fs1 = connectionTo("FS1");
    auto volumes = CreateCounterObject("Volume");
    volumes->SetConnection(fs1);
    volumes->AddInstance("*");
    // With "*" set, a pass first fits the lists to the volumes now mounted, so lists come and go
    // without another AddInstance.
    volumes->Retrieve();
    QStringList names;
    volumes->GetInstanceNames(names);
    EXPECT_TRUE(names.contains("DATA"));
    // A volume costs 237, so two volumes would make 474. The total is compared with the names
    // found and does not fix the number of volumes in the scenario.
    EXPECT_EQ(volumes->TotalCost(), quint32(237 * names.size()));
    const int all = volumes->ListCount();

    DismountVolume(fs1, "DATA");
    volumes->Retrieve();
    volumes->GetInstanceNames(names);
    EXPECT_FALSE(names.contains("DATA"));
    EXPECT_EQ(volumes->ListCount(), all - 1);

    // Also puts the simulator back as the later tests expect it.
    MountVolume(fs1, "DATA");
    volumes->Retrieve();
    volumes->GetInstanceNames(names);
    EXPECT_TRUE(names.contains("DATA"));
    EXPECT_EQ(volumes->ListCount(), all);
    EXPECT_GT(volumes->FindList("DATA")->Count(), 0);

    // A new connection drops the lists; replacing it keeps them.
    volumes->ReplaceConnection(fs1);
    EXPECT_EQ(volumes->ListCount(), all);
    volumes->SetConnection(fs1);
    EXPECT_EQ(volumes->ListCount(), 0);
    EXPECT_FALSE(volumes->AllInstances());
}

TEST_F(CounterObjects, FourModulesAskOneByOneAndAFifthSwitchesAllToTheList)
{
    ConnRef fs1 = connectionTo("FS1");
    TNLMCounterObject modules;
    modules.SetConnection(fs1);
    QStringList loaded = loadedNames(modules);
    // An ASSERT because the names up to loaded[4] are used below.
    ASSERT_GE(loaded.size(), 5) << loaded.join(',').toStdString();
    for (int i = 0; i < 4; ++i)
        modules.AddInstance(loaded[i]);
    modules.Retrieve();
    // Four requests of opcode 247, 140 each; the cache is not consulted.
    EXPECT_EQ(modules.TotalCost(), 4u * 140u);
    EXPECT_EQ(lastAgentOpcode("FS1"), "f7");
    TNlmInfo info;
    // False because the cache is filled by the list request alone, and four modules did not need
    // one.
    EXPECT_FALSE(modules.GetNlmInfo(loaded[0], info));
    TCustomCountersList& first = *modules.List(0);
    EXPECT_GT(value(first, "Allocated Memory"), 0);
    EXPECT_GT(value(first, "Total Memory"), value(first, "Allocated Memory")); // code and data too
    // The division comes before the multiplication, and the order matters for whole numbers: 1001
    // / 4 * 3 is 750, while 1001 * 3 / 4 would be 751.
    EXPECT_EQ(value(first, "Memory Used"), value(first, "Allocated Memory") / 4 * 3);
    EXPECT_EQ(value(first, "Corrupted Nodes"), 0);

    // The fifth module passes the limit, and the next pass reads all five from one list request.
    // The cost drops from 560 to 0, which also shows that TotalCost covers the last pass and is no
    // running sum.
    modules.AddInstance(loaded[4]);
    modules.Retrieve();
    EXPECT_EQ(modules.TotalCost(), 0u); // all from the one list request
    EXPECT_EQ(lastAgentOpcode("FS1"), "f9");
    ASSERT_TRUE(modules.GetNlmInfo(loaded[0], info)) << loaded.join(',').toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(value(*modules.List(i), "Allocated Memory"), 0);
    // The list carries the time of the cached reply it was filled from.
    EXPECT_EQ(modules.List(4)->SampleTick(), modules.CacheTick());

    // Without a utilization source the shares are unavailable.
    EXPECT_EQ(value(*modules.List(0), "% Utilization x 10"), -1);
    EXPECT_EQ(value(*modules.List(0), "% Utilization"), -1);
}

TEST_F(CounterObjects, ModuleSharesFromTheProfilerAndAMissingRow)
{
    TNLMCounterObject modules;
    modules.SetConnection(connectionTo("FS1"));
    FixedShares shares;
    modules.SetProfiler(&shares);
    modules.AddInstance("DS.NLM");
    modules.AddInstance("NOSUCH.NLM");
    modules.Retrieve();
    EXPECT_EQ(value(*modules.FindList("DS.NLM"), "% Utilization x 10"), 137);
    // 137 / 10 is cut to 13, not rounded to 14.
    EXPECT_EQ(value(*modules.FindList("DS.NLM"), "% Utilization"), 13);
    TNWCustomCountersList& missing = *modules.FindList("NOSUCH.NLM");
    EXPECT_EQ(value(missing, "% Utilization x 10"), -1);
    EXPECT_EQ(value(missing, "% Utilization"), -1);
    EXPECT_EQ(missing.ErrorText(), "svr_GetNlmInfo Error");
    // The module the server does not know still gets its two shares, as -1, but no memory counters
    // at all.
    EXPECT_EQ(missing.IndexOf("Allocated Memory"), -1);
    // The answered request costs 140 and the failed one 15.
    EXPECT_EQ(modules.TotalCost(), 140u + 15u);
    EXPECT_EQ(shares.refreshes, 0); // a shared source is refreshed by its owner

    // One it owns is refreshed once a pass.
    auto owned = std::make_unique<FixedShares>();
    // Taken before the move, which leaves owned empty. It stays valid as long as modules keeps the
    // source.
    FixedShares* seen = owned.get();
    modules.SetOwnedProfiler(std::move(owned));
    modules.Retrieve();
    modules.Retrieve();
    EXPECT_EQ(seen->refreshes, 2);
    EXPECT_EQ(value(*modules.FindList("DS.NLM"), "% Utilization x 10"), 137);
}

TEST_F(CounterObjects, AgentRequestNamesAreCheckedBeforeTheyAreSent)
{
    ConnRef fs1 = connectionTo("FS1");
    TNlmInfo info;
    EXPECT_TRUE(AgentGetNlmInfoByName(fs1, "DS.NLM", info));
    EXPECT_EQ(info.Name, "DS.NLM");
    EXPECT_TRUE(info.HasHeapFigures);
    QByteArray request;
    std::uint16_t capacity = 0;
    ASSERT_EQ(nwclient::SimReadLastAgentRequest("FS1", request, capacity), 0);
    // One byte of opcode leaves fifteen for the name, so the sixteen letters tried below do not
    // fit.
    EXPECT_EQ(request.size(), 16);
    EXPECT_EQ(request.toHex().left(2), "f7");
    // Sixteen bytes would name another module than the one asked for.
    EXPECT_FALSE(AgentGetNlmInfoByName(fs1, "ABCDEFGHIJKLMNOP", info));
    // Reads the last request once more: had the long name been sent, its first letters would stand
    // right after the opcode.
    ASSERT_EQ(nwclient::SimReadLastAgentRequest("FS1", request, capacity), 0);
    EXPECT_EQ(request.size(), 16);
    EXPECT_NE(request.mid(1, 4), "ABCD");
}

TEST_F(CounterObjects, ProcessorListsShareOneBlockAPass)
{
    TProcessorCounterObject processors;
    processors.SetConnection(connectionTo("FS1"));
    processors.AddInstance("0");
    processors.AddInstance("1");
    // The last place of the 32-byte block, which has one byte per processor, 0 to 31.
    processors.AddInstance("31");
    processors.Retrieve();
    platform::ticks::Tick tick = 0;
    const QByteArray* block = processors.UtilizationBlock(tick);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 32);
    EXPECT_EQ(lastAgentOpcode("FS1"), "32");
    for (int i : {0, 1}) {
        TCustomCountersList& list = *processors.List(i);
        // The cast to qint8 fixes the sign, since plain char may be signed or unsigned. The equal
        // ticks show that the list and the block come from the same read.
        EXPECT_EQ(value(list, "% Utilization"), static_cast<qint8>(block->at(i)));
        EXPECT_EQ(list.SampleTick(), tick);
    }
    EXPECT_EQ(value(*processors.List(2), "% Utilization"), 0); // no third processor
}

TEST_F(CounterObjects, ConnectionCountsAndARefusedStatusRequest)
{
    auto conns = CreateCounterObject("Connections");
    conns->SetConnection(connectionTo("FS1"));
    QStringList errors;
    conns->SetErrorHandler([&](TNWCustomCounterObject& object, const QString& text, std::int32_t) {
        EXPECT_EQ(&object, conns.get());
        errors << text;
    });
    // A group without instances is watched through one instance with an empty name.
    conns->AddInstance("");
    conns->Retrieve();
    TCustomCountersList& list = *conns->List(0);
    // The scenario's three connections and this workstation's.
    EXPECT_GE(value(list, "Total"), 3);
    EXPECT_GE(value(list, "Licensed"), 2);
    EXPECT_EQ(value(list, "NotLoggedIn"), 1);
    // Attached is what remains: of five connections with three licensed and one not logged in, it
    // would be one.
    EXPECT_EQ(value(list, "Attached"), value(list, "Total") - value(list, "Licensed") - value(list, "NotLoggedIn"));
    EXPECT_EQ(list.SampleTick(), 0u);
    EXPECT_TRUE(errors.isEmpty());

    ASSERT_EQ(nwclient::SimSetFault(Role::NcpExtensionRequest, 0x89FF, 0, false, 1, "FS1"), 0);
    conns->Retrieve();
    // A failed pass empties the list, so figures of the last good pass do not linger. The list
    // object itself stays, and the reference taken above remains valid.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(errors, QStringList{"svr_GetAllConnInfo Error"});
    EXPECT_EQ(conns->TotalCost(), 15u);
}

TEST_F(CounterObjects, APassWithoutAHandleDoesNothing)
{
    auto cache = CreateCounterObject("Cache");
    cache->AddInstance("");
    cache->Retrieve(); // no connection
    EXPECT_EQ(cache->List(0)->Count(), 0);
    EXPECT_EQ(cache->TotalCost(), 0u);
    cache->SetConnection(connectionTo("FS1"));
    // Added a second time because SetConnection dropped the first instance.
    cache->AddInstance("");
    cache->Retrieve();
    EXPECT_EQ(cache->TotalCost(), 240u);
    EXPECT_GT(cache->List(0)->Count(), 0);
}
