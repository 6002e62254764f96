// The NCP-extension and name caches against the simulator (started by the
// fixture in ConnectionsTests.cpp).
#include "netware/Connections.h"
#include "netware/NCPExtensionCache.h"
#include "netware/NameCache.h"
#include "netware/ServerOperations.h"
#include "platform/Ticks.h"
#include "netware/client/NWClient.h"

#include "SimTestSupport.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nwclient;
using ServerHandle = simtest::Handle;

TEST(NCPExtensionCache, LookupsLiveThirtySecondsAndFailuresAreRememberedToo)
{
    ClearNCPCache();
    platform::ticks::TestClock clock(1000000);
    ServerHandle fs1("LEGACY"); // runs the agent from the start
    std::uint8_t major = 0, minor = 0, revision = 0;
    std::int32_t code = -5;
    std::int32_t id = FindNCPExtension(fs1, "TOVIK:STD5", &major, &minor, &revision, &code);
    ASSERT_TRUE(IsValidExtensionID(id));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(revision, 4);

    // From now on the library would fail: answers come from the cache
    // until more than 30000 ms have passed.
    ASSERT_EQ(SimSetFault(Role::NcpExtensionLookup, 0x89FF, 0, false), 0);
    clock.advance(30000);
    EXPECT_EQ(FindNCPExtension(fs1, "TOVIK:STD5"), id);
    EXPECT_EQ(QueryNCPExtensionID(fs1, "TOVIK:STD5"), -1); // the uncached lookup asks
    clock.advance(1);
    EXPECT_EQ(FindNCPExtension(fs1, "TOVIK:STD5", nullptr, nullptr, nullptr, &code), -1);
    EXPECT_EQ(code, 0x89FF);

    // The -1 answer is remembered as well, and reports code 0.
    ASSERT_EQ(SimClearFaults(), 0);
    EXPECT_EQ(FindNCPExtension(fs1, "TOVIK:STD5", nullptr, nullptr, nullptr, &code), -1);
    EXPECT_EQ(code, 0);
    clock.advance(30001);
    EXPECT_EQ(FindNCPExtension(fs1, "TOVIK:STD5"), id);

    // Names compare case-sensitively: another spelling is another lookup.
    EXPECT_EQ(FindNCPExtension(fs1, "tovik:std5"), -1);
    EXPECT_EQ(NCPCacheList().Count(), 2);
    ClearNCPCache();
    EXPECT_EQ(NCPCacheList().Count(), 0);
}

TEST(NCPExtensionCache, EachConnectionHasItsOwnEntries)
{
    ClearNCPCache();
    ServerHandle legacy("LEGACY"), oes("OES1");
    std::uint8_t major = 0;
    EXPECT_NE(FindNCPExtension(legacy, "TOVIK:STD5", &major), -1);
    EXPECT_NE(FindNCPExtension(legacy, "TOVIK:CSE6"), -1);
    EXPECT_EQ(FindNCPExtension(oes, "TOVIK:STD5"), -1); // no agent there
    EXPECT_EQ(major, 7);
    EXPECT_EQ(NCPCacheList().Count(), 3);

    // A second handle on the same reference shares the entry.
    ServerHandle legacyAgain("LEGACY");
    EXPECT_NE(FindNCPExtension(legacyAgain, "TOVIK:STD5"), -1);
    EXPECT_EQ(NCPCacheList().Count(), 3);
}

TEST(NCPExtensionCache, ASlowLookupHoldsUpNoOtherServersLookup)
{
    ClearNCPCache();
    ServerHandle legacy("LEGACY"), oes("OES1");
    // LEGACY answers its next extension lookup after 4 s.
    ASSERT_EQ(SimMarkRole(Role::NcpExtensionLookup), 0);
    ASSERT_EQ(SimSetFault(Role::NcpExtensionLookup, 0, 4000, false, 1, "LEGACY"), 0);
    std::atomic<bool> slowAnswered{false};
    std::thread slow([&] {
        EXPECT_NE(FindNCPExtension(legacy, "TOVIK:STD5"), -1);
        slowAnswered = true;
    });
    // Once the simulator holds LEGACY's lookup, OES1's is answered.
    std::uint32_t asked = 0;
    QDeadlineTimer deadline(10000);
    while (SimRoleCount(Role::NcpExtensionLookup, asked) == 0 && asked == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(FindNCPExtension(oes, "TOVIK:STD5"), -1); // no agent there
    EXPECT_EQ(NCPCacheList().Count(), 1);
    EXPECT_FALSE(slowAnswered.load()) << "the lookup waited for another server's";
    slow.join();
    EXPECT_EQ(NCPCacheList().Count(), 2);
    SimClearFaults();
}

// An agent request by reference: a server the cache knows to lack the agent
// costs no round trip at all while the cache remembers it, and one with
// the agent is not asked which connection its fresh handle belongs to.
TEST(NCPExtensionCache, AgentRequestsByReferenceSkipWhatTheCacheKnows)
{
    ClearNCPCache();
    platform::ticks::TestClock clock(1000000);
    const ConnRef oes = simtest::connectionTo("OES1"), legacy = simtest::connectionTo("LEGACY");
    ASSERT_NE(oes, 0u);
    ASSERT_NE(legacy, 0u);
    const Role counted[] = {Role::OpenConnByRef, Role::ConnRefOfHandle, Role::NcpExtensionLookup};
    auto mark = [&] {
        for (Role role : counted)
            ASSERT_EQ(SimMarkRole(role), 0);
    };
    auto counts = [&] {
        std::vector<std::uint32_t> n;
        for (Role role : counted) {
            std::uint32_t c = 99;
            EXPECT_EQ(SimRoleCount(role, c), 0);
            n.push_back(c);
        }
        return n;
    };
    using Counts = std::vector<std::uint32_t>;
    QByteArray info;
    mark();
    EXPECT_NE(AgentGetServerInfo(oes, info), 0); // looked up: no agent
    EXPECT_EQ(counts(), (Counts{1, 0, 1}));
    mark();
    EXPECT_NE(AgentGetServerInfo(oes, info), 0);
    EXPECT_EQ(counts(), (Counts{0, 0, 0}));
    clock.advance(30001); // forgotten: asked again
    mark();
    EXPECT_NE(AgentGetServerInfo(oes, info), 0);
    EXPECT_EQ(counts(), (Counts{1, 0, 1}));

    mark();
    EXPECT_EQ(AgentGetServerInfo(legacy, info), 0);
    EXPECT_EQ(info.size(), 68);
    EXPECT_EQ(AgentGetServerInfo(legacy, info), 0);
    EXPECT_EQ(counts(), (Counts{2, 0, 1}));
    ClearNCPCache();
}

TEST(NameCache, NamesAreKeptPerServer)
{
    ClearNameCache();
    ServerHandle fs1("FS1"), legacy("LEGACY");
    // Object ids are per server: 0x0B000021 is JSMITH on LEGACY; whatever
    // FS1 calls it, it must not get LEGACY's name from the cache.
    EXPECT_EQ(NameCache().GetObjectName(legacy, 0x0B000021, false), "JSMITH");
    QString onFs1 = NameCache().GetObjectName(fs1, 0x0B000021, false);
    EXPECT_NE(onFs1, "JSMITH");
    EXPECT_EQ(NameCache().FindName("legacy", 0x0B000021, false), "JSMITH");
    EXPECT_EQ(NameCache().FindName("FS1", 0x0B000021, false), onFs1);
    EXPECT_EQ(NameCache().FindName("LEGACY", 0x0B000021, true), ""); // full names are kept apart
    int remembered = NameCache().Count();

    // Remembered names are answered without asking the server.
    ASSERT_EQ(SimSetFault(Role::BinderyNameById, 0x89FC, 0, false), 0);
    EXPECT_EQ(NameCache().GetObjectName(legacy, 0x0B000021, false), "JSMITH");
    ASSERT_EQ(SimClearFaults(), 0);

    EXPECT_EQ(NameCache().GetObjectName(legacy, 0, false), "");
    EXPECT_EQ(NameCache().GetObjectName(legacy, 0xFFFFFFFF, false), "");
    EXPECT_EQ(NameCache().GetObjectName(legacy, 0x0BADBAD0, false), ""); // unknown: not remembered
    EXPECT_EQ(NameCache().Count(), remembered);

    EXPECT_EQ(NameCache().GetObjectID(legacy, "jsmith"), 0x0B000021);
    EXPECT_EQ(NameCache().GetObjectID(fs1, "JSMITH"), -1); // not on FS1, and not remembered
    EXPECT_EQ(NameCache().GetObjectID(legacy, ""), 0);
    EXPECT_EQ(NameCache().Count(), remembered + 1);
    EXPECT_EQ(NameCache().FindID("LEGACY", "JSmith"), 0x0B000021u);
    EXPECT_EQ(NameCache().FindID("FS1", "JSMITH"), 0u);

    ClearNameCache();
    EXPECT_EQ(NameCache().Count(), 0);
}
