// Page 6 against the real monitor and the real simulator: the test starts
// klmon as the console does, adds FS1 with its default counters, and shows
// the page with the monitor object of FS1; a second client of the monitor
// removes a counter and its chart goes. Pictures of both sheets are saved
// in the build folder (screenshots/performance/).
#include "console/performance/ChartForm.h"
#include "console/performance/PerformanceForm.h"
#include "console/performance/TrendChartDS.h"
#include "counters/CounterSourceHooks.h"
#include "counters/NWInstanceStats.h"
#include "shell/KLViewPlugin.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Process.h"
#include "testsupport/HomeMonitor.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

constexpr const char* Tree = "DEMO_TREE";

class MonitorWindow : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return monitor && monitor->GetIsLinux(); }
    bool GetLogonTexts(QString&, QString&) const override { return false; }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor; }
    IKlMonitorPtr monitor;
};

class PerformanceEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        services.reset();
        client.reset();
        // The klmon the connect started, in the test's home.
        testsupport::StopHomeMonitor();
    }

    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
};

QString Picture(const QString& name)
{
    const QString dir = QStringLiteral(KAL_SCREENSHOT_DIR "/performance");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

TEST_F(PerformanceEndToEnd, FS1sCountersChartLiveAndFollowAnotherClient)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    const QString programFolder = QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath();
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programFolder));
    ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                         QStringLiteral("Kalmora-Admin1")));
    IKlMonitorPtr fs1;
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("FS1"), fs1, true));
    QStringList counters;
    fs1->GetMonitoredCounters(counters);
    if (counters.isEmpty())
        fs1->ResetDefaultCounters();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        fs1->GetMonitoredCounters(counters);
        return !counters.isEmpty();
    }, 10000)) << "FS1 has its default counters";

    auto shell = TKlViewPlugin::Create();
    MonitorWindow window;
    window.monitor = fs1;
    shell->SetMainWindow(&window);
    {
        TPerformanceForm page(nullptr, shell, nullptr);
        page.resize(1000, 760);
        page.show();
        EXPECT_EQ(page.ChartArea()->LaidOutPaths(), counters) << "the first refresh builds every chart";
        // The page's own timer brings live values, one a second.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (TChartPage* box : page.ChartArea()->Charts()) {
                int points = 0;
                for (int i = 0; i < TChartPage::PointCount; ++i)
                    points += box->Data().GetSeries(0).Items(i).IsEmpty() ? 0 : 1;
                if (points < 5 || box->ValueText() == QLatin1String("N/A"))
                    return false;
            }
            return true;
        }, 30000)) << "every chart has its values";
        ASSERT_TRUE(testsupport::waitUntil([&] { return page.ValuesModel()->rowCount() == counters.size(); }, 15000))
            << page.ValuesModel()->Lines().join(QLatin1Char(';')).toStdString() << " / " << counters.join(QLatin1Char(';')).toStdString();
        EXPECT_TRUE(page.grab().save(Picture(QStringLiteral("fs1-charts.png"))));
        page.SetViewCharts(false);
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.grab().save(Picture(QStringLiteral("fs1-values.png"))));
        page.SetViewCharts(true);

        // A second client of the monitor removes the first counter.
        std::shared_ptr<IRemoteClientEx> otherClient;
        std::shared_ptr<TRemoteKlClient> other;
        ASSERT_TRUE(ConnectMonitorClient(otherClient, other, {}, programFolder));
        IKlMonitorPtr fs1Again;
        ASSERT_TRUE(other->FindOrAddServer(QLatin1String(Tree), QStringLiteral("FS1"), fs1Again, false));
        const QString removed = counters.first();
        fs1Again->RemoveMonitoredCounter(removed);
        EXPECT_TRUE(testsupport::waitUntil([&] { return page.ChartArea()->ChartOf(removed) == nullptr; }, 3000))
            << "the chart goes within a refresh";
        EXPECT_EQ(page.ChartArea()->LaidOutPaths(), counters.mid(1));
        page.hide();

        // The Linux source's lists of other objects come from the NetWare
        // source for the same server: FS1's volumes, from the simulator.
        SetInstanceLookupHook(GetStatsInstances);
        QStringList volumes;
        page.ChartArea()->LinuxInstances(QStringLiteral("FS1"), volumes, QStringLiteral("Volume"));
        SetInstanceLookupHook({});
        EXPECT_TRUE(volumes.contains(QStringLiteral("SYS"))) << volumes.join(',').toStdString();
    }

    // OES1: its page shows the Linux counters the monitor keeps for it
    // (their values wait for the server's collector).
    IKlMonitorPtr oes1;
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("OES1"), oes1, true));
    for (const char* path : {"OES.Processor|% Utilization|_Total", "OES.Network Interface|Bytes Sent|_Total/sec"})
        oes1->AddMonitoredCounter(QLatin1String(path));
    oes1->GetMonitoredCounters(counters);
    ASSERT_GE(counters.size(), 2);
    window.monitor = oes1;
    {
        TPerformanceForm page(nullptr, shell, nullptr);
        page.resize(1000, 760);
        page.show();
        EXPECT_EQ(page.ChartArea()->LaidOutPaths(), counters);
        EXPECT_TRUE(page.grab().save(Picture(QStringLiteral("oes1-charts.png"))));
        page.hide();
    }
    shell->SetMainWindow(nullptr);
}
