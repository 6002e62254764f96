// A server added to the real klmon records the default counters of its kind
// with nothing more done: the list it starts with, the key it is stored
// under and the trend samples of the default counters (klmon's wall clock
// runs fast here). The window's Add command goes through the same list.
#include "../klmon_durability/KlmonUnderTest.h"

#include "foundation/KlMonitor.h"
#include "platform/Registry.h"
#include "testsupport/FastWallClock.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "trendcommon/RemoteTrendDB.h"

#include <gtest/gtest.h>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

constexpr const char* Tree = "DEMO_TREE";
const QString ServersKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\");

} // namespace

TEST(KlmonNewServer, RecordsTheDefaultCountersOfItsKindWithoutBeingAsked)
{
    if (auto servers = RegistryKey::open(RegRoot::CurrentUser, ServersKey))
        for (const QString& name : servers->subKeyNames())
            servers->deleteSubKeyTree(name);
    KlmonUnderTest klmon(testsupport::FastWallClockEnvironment());
    ASSERT_TRUE(klmon.WaitReady());
    TRemoteKlClient& services = klmon.Services();
    ASSERT_TRUE(services.StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                        QStringLiteral("Kalmora-Admin1")));

    const struct {
        const char* server;
        QStringList defaults;
    } cases[] = {
        {"FS1", {"Server|% Memory used", "Server|% Utilization", "Connections|Total"}},
        {"OES1",
         {"OES.Memory|% Used by Processes", "OES.Processor|% Utilization|_Total", "OES.System|Users",
          "OES.Processes|Total", "OES.Swap|% Used"}},
    };
    const auto trends = OpenRemoteTrendDB(klmon.SharedClient());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const QString name = QLatin1String(c.server);
        IKlMonitorPtr server;
        ASSERT_TRUE(services.FindOrAddServer(QLatin1String(Tree), name, server, true));
        QStringList counters;
        server->GetMonitoredCounters(counters);
        EXPECT_EQ(counters, c.defaults);

        const auto stored = RegistryKey::open(RegRoot::CurrentUser, ServersKey + name + QStringLiteral("\\Trends"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->readInteger(QStringLiteral("Count")), c.defaults.size());
        EXPECT_EQ(stored->readString(QStringLiteral("0")), c.defaults.first());
    }
    // NetWare counters reach the trend database (two minutes of klmon's
    // wall clock are half a second here); the Linux ones wait for a
    // collector over SSH, which this demo has not.
    QStringList recorded;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            recorded = trends->GetSetCounters(QStringLiteral("FS1"));
            return std::all_of(cases[0].defaults.begin(), cases[0].defaults.end(),
                               [&](const QString& path) { return recorded.contains(path, Qt::CaseInsensitive); });
        },
        60000))
        << recorded.join(QLatin1Char(' ')).toStdString();
}
