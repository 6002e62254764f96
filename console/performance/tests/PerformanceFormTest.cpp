// Page 6 under the real shell plug-in with an in-process monitor object:
// what showing, hiding and the one-second refresh do, the saved state, and
// the values table.
#include "console/performance/tests/FakeChartHost.h"

#include "console/performance/ChartForm.h"
#include "console/performance/PerformanceForm.h"
#include "console/performance/TrendChartDS.h"
#include "shell/KLViewPlugin.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "foundation/TimerEvents.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class MonitorWindow : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString&, QString&) const override { return false; }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor; }
    // Kept under its concrete type so that the tests can set its data and read its call log;
    // GetMonitor hands out the same object.
    std::shared_ptr<TFakeMonitor> monitor = std::make_shared<TFakeMonitor>();
};

class PerformanceFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell = TKlViewPlugin::Create();
        shell->SetMainWindow(&window);
        window.monitor->monitored = {"Server|% Utilization", "LAN|TotalTxPacketCount|0/sec"};
        window.monitor->history = {{"Server|% Utilization", {10, 20, 30}}};
        // The LAN counter has no history and a summary that starts with -1; its value cell is
        // expected to read N/A.
        window.monitor->summaries = {"Server|% Utilization=30,40,25", "LAN|TotalTxPacketCount|0/sec=-1,9,3"};
    }
    // The shell is shared and was given a pointer to a member of the fixture, so the pointer is
    // taken back before the window goes.
    void TearDown() override { shell->SetMainWindow(nullptr); }

    // The page comes back hidden; showing it is what lays out the counters, so a test can still
    // change the monitor before that.
    std::unique_ptr<TPerformanceForm> MakePage()
    {
        auto page = std::make_unique<TPerformanceForm>(nullptr, shell, nullptr);
        page->resize(900, 700);
        return page;
    }

    MonitorWindow window;
    std::shared_ptr<TKlViewPlugin> shell;
};

} // namespace

TEST_F(PerformanceFormTest, ShowingRefreshesAtOnceAndHidingClears)
{
    auto page = MakePage();
    EXPECT_FALSE(page->CanPrint());
    page->show();
    ASSERT_NE(page->TimerEntry(), nullptr);
    EXPECT_EQ(page->TimerEntry()->GetName(), "Perfromance Page Refresh");
    EXPECT_EQ(page->TimerEntry()->GetInterval(), 1000);
    EXPECT_TRUE(page->TimerEntry()->GetEnabled());
    EXPECT_EQ(page->ChartArea()->LaidOutPaths(), window.monitor->monitored) << "no timer pass needed";
    EXPECT_EQ(page->ValuesModel()->rowCount(), 2);
    EXPECT_EQ(page->property("helpContext").toInt(), 50000);

    page->hide();
    // Hiding stops the timer but keeps its entry, and drops the charts; the next show has to build
    // them again.
    EXPECT_FALSE(page->TimerEntry()->GetEnabled());
    EXPECT_TRUE(page->ChartArea()->Charts().isEmpty());
    // With the log emptied, the history request found below must come from the second show.
    window.monitor->counterCalls.clear();
    page->show();
    EXPECT_EQ(page->ChartArea()->Charts().size(), 2);
    EXPECT_TRUE(window.monitor->counterCalls.contains("history Server|% Utilization 0"));

    // A counter another console removed goes within one refresh.
    window.monitor->monitored.removeAll("LAN|TotalTxPacketCount|0/sec");
    page->RefreshPage();
    EXPECT_EQ(page->ChartArea()->LaidOutPaths(), QStringList{"Server|% Utilization"});
    // The timer itself refreshes too.
    window.monitor->monitored << "Cache|Dirty";
    // Waits for the one-second timer to bring in the added counter, with no call to RefreshPage.
    EXPECT_TRUE(testsupport::waitUntil([&] { return page->ChartArea()->Charts().size() == 2; }));
    // The shell's periodic update does nothing.
    window.monitor->monitored << "Cache|Hits";
    // The test itself runs no event loop between adding Cache|Hits and counting, so the timer gets
    // no chance to add a third chart.
    page->Refresh(true);
    EXPECT_EQ(page->ChartArea()->Charts().size(), 2);
    page->hide();
}

TEST_F(PerformanceFormTest, SelectingACounterLoadsItsDetailsAndRemovingItGoes)
{
    auto page = MakePage();
    page->show();
    page->SelectCounter("Server|% Utilization");
    EXPECT_EQ(page->ChartArea()->SelectedChart()->Counter(), "Server|% Utilization");
    // Showing the page asks for history kind 0; the details of a selected counter ask for kinds 1
    // and 2 as well.
    EXPECT_TRUE(window.monitor->counterCalls.contains("history Server|% Utilization 1"));
    EXPECT_TRUE(window.monitor->counterCalls.contains("history Server|% Utilization 2"));
    EXPECT_EQ(page->Last15Chart()->Counter(), "Server|% Utilization");
    EXPECT_EQ(page->Last15Chart()->TimeFormat(), "hh:mm");
    // A short history is placed at the end: of 10, 20, 30 the last value lands at index 59, not at
    // 2.
    EXPECT_EQ(page->Last15Chart()->Data().GetSeries(0).Items(59).Value(), 30);
    EXPECT_TRUE(page->DeleteTrendAction()->isEnabled());

    // With the values shown, a table row selects the matching chart box.
    page->SetViewCharts(false);
    page->SelectCounter("LAN|TotalTxPacketCount|0/sec");
    EXPECT_EQ(page->ChartArea()->SelectedChart()->Counter(), "LAN|TotalTxPacketCount|0/sec");
    // The grid may order its rows differently from the model, so the model index is translated
    // before the cell is read.
    const QModelIndex row = page->ValueGrid()->ViewIndexOf(page->ValuesModel()->index(1, TTrendChartDS::Value));
    EXPECT_EQ(row.data().toString(), "N/A");

    page->RemoveSelectedTrend();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.monitor->counterCalls.contains("remove LAN|TotalTxPacketCount|0/sec"));
    EXPECT_EQ(page->ChartArea()->LaidOutPaths(), QStringList{"Server|% Utilization"});
    page->AddDefaultCounters();
    EXPECT_TRUE(window.monitor->counterCalls.contains("defaults"));
    page->hide();
}

TEST_F(PerformanceFormTest, AChartAddedInTheChartsViewFadesIn)
{
    auto page = MakePage();
    page->show();
    // Leaves the page in the charts view, where an added box fades; the end of the test repeats
    // the addition with the values shown.
    page->SetViewCharts(false);
    page->SetViewCharts(true);
    page->ChartArea()->AddCounter(0, "Cache|Dirty");
    TChartPage* added = page->ChartArea()->ChartOf("Cache|Dirty");
    ASSERT_NE(added, nullptr);
    // The fade is an opacity effect on the box, taken off at the end, so the wait below ends when
    // the effect is null.
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(added->graphicsEffect()), nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return added->graphicsEffect() == nullptr; }))
        << "the box shows plainly once it faded in";
    for (TChartPage* box : page->ChartArea()->Charts())
        if (box != added)
            EXPECT_EQ(box->graphicsEffect(), nullptr) << "boxes shown with the page appear at once";

    // Added while the values show, a box does not fade.
    page->SetViewCharts(false);
    page->ChartArea()->AddCounter(0, "Cache|Hits");
    ASSERT_NE(page->ChartArea()->ChartOf("Cache|Hits"), nullptr);
    EXPECT_EQ(page->ChartArea()->ChartOf("Cache|Hits")->graphicsEffect(), nullptr);
    page->hide();
}

TEST_F(PerformanceFormTest, AClosedPaneAndTheLightStyleAreRestored)
{
    {
        // The first page is closed and destroyed in its own scope, so the second one has to get
        // its state from what was saved. The starting values are checked first, or finding other
        // values later would prove nothing.
        auto page = MakePage();
        page->show();
        EXPECT_TRUE(page->DetailsPaneOpen());
        EXPECT_EQ(page->ChartArea()->ChartStyle(), TChartPageStyle::idsDefault);
        page->SetDetailsPaneOpen(false);
        page->StyleBox()->setCurrentIndex(2);
        page->CloseQuery();
        EXPECT_FALSE(page->isEnabled());
    }
    auto page = MakePage();
    page->show();
    EXPECT_FALSE(page->DetailsPaneOpen());
    EXPECT_FALSE(page->DetailsPaneAction()->isChecked());
    EXPECT_EQ(page->StyleBox()->currentText(), "Light");
    EXPECT_EQ(page->ChartArea()->ChartStyle(), TChartPageStyle::idsLight);
    // The restored style has to reach the boxes built by show, not just the selection box.
    EXPECT_EQ(page->ChartArea()->Charts().first()->Style(), TChartPageStyle::idsLight);
    page->hide();
}

TEST_F(PerformanceFormTest, RegisteredAsPageSixForBothKindsOfServer)
{
    // A table of the test's own, so the page found below comes from this one registration call.
    TPageDescriptors pages;
    RegisterPerformancePage(pages);
    const TPageDescriptor* d = pages.Find(pageno::Performance);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, "Performance");
    EXPECT_TRUE(d->Serves(ServerKind::NetWare));
    EXPECT_TRUE(d->Serves(ServerKind::Linux));
}
