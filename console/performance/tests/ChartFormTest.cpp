// The chart area against an in-process monitor object: boxes follow the
// monitor's list and order, values and histories land in the right
// points, and the Linux source's "*" lists come from the collector.
#include "console/performance/tests/FakeChartHost.h"

#include "console/performance/ChartForm.h"
#include "console/performance/GlobalCounterSources.h"
#include "shell/addcounters/AddCountersDlg.h"
#include "console/performance/ControlMgr.h"
#include "console/performance/LineChart.h"
#include "console/performance/LinuxCounterSrc.h"
#include "foundation/FatalError.h"
#include "foundation/MessageLog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs a visible chart form against a fake host. Message boxes are diverted into a list, so a test
// can check their texts and none waits for a click.
class ChartFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
        form.resize(700, 500);
        form.show();
    }
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetMessageBoxHandler({}); }

    // Copies the box's first series in index order; the newest value is the last element.
    QList<qint64> Points(TChartPage* box)
    {
        QList<qint64> values;
        for (int i = 0; i < box->Data().GetSeries(0).Count(); ++i)
            values << box->Data().GetSeries(0).Items(i).Value();
        return values;
    }

    // The host is declared before the form because the form is built on it and, with members
    // destroyed in reverse order, must go first.
    FakeHost host;
    TChartForm form{host};
    QStringList boxes;
};

} // namespace

TEST_F(ChartFormTest, BoxesShowUnitsTitlesAndValues)
{
    host.monitor->monitored = {"Server|% Utilization", "LAN|TotalTxPacketCount|0/sec", "Cache|Dirty"};
    host.monitor->last = {{"Server|% Utilization", 42}, {"LAN|TotalTxPacketCount|0/sec", 1234567}, {"Cache|Dirty", -1}};
    form.RefreshValues();
    ASSERT_EQ(form.Charts().size(), 3);
    form.RefreshValues();
    TChartPage* percent = form.ChartOf("Server|% Utilization");
    TChartPage* rate = form.ChartOf("LAN|TotalTxPacketCount|0/sec");
    TChartPage* plain = form.ChartOf("Cache|Dirty");
    EXPECT_EQ(percent->Unit(), "%");
    // A percentage gets a fixed axis from 0 to 100, while the plain counter further down keeps the
    // automatic range.
    EXPECT_FALSE(percent->Chart()->AutoRange());
    EXPECT_EQ(percent->Chart()->Lowest(), 0);
    EXPECT_EQ(percent->Chart()->Highest(), 100);
    EXPECT_EQ(percent->Title(), "% Utilization") << "a Server counter is its own title";
    EXPECT_EQ(percent->NameText(), "");
    EXPECT_EQ(percent->ValueText(), "42%");
    EXPECT_EQ(rate->Unit(), "/s");
    EXPECT_EQ(rate->ValueText(), QStringLiteral("%1/s").arg(QLocale().toString(1234567)));
    // The path splits into object "LAN", counter "TotalTxPacketCount", instance "0" and the
    // per-second mark. Object and instance form the title; the counter and "/sec" form the name.
    EXPECT_EQ(rate->Title(), "LAN:0");
    EXPECT_EQ(rate->NameText(), "TotalTxPacketCount/sec");
    EXPECT_TRUE(plain->Chart()->AutoRange());
    EXPECT_EQ(plain->ValueText(), "N/A");
    // The monitor's -1 means no value, so it is stored as an empty point and not drawn as a real
    // -1.
    EXPECT_EQ(Points(plain).last(), kEmptyPoint);
    EXPECT_EQ(Points(percent).last(), 42);
    EXPECT_EQ(Points(percent).size(), 60);
    EXPECT_EQ(form.LaidOutPaths(), host.monitor->monitored);
    // "Cache|Dirty" is last in the monitor's list but sorts first, so the order in which boxes are
    // added differs from the layout order checked above.
    EXPECT_EQ(form.SelectedChart(), plain) << "the first box added (in sorted order) is selected";

    // A duplicate is refused with a message and no box.
    form.AddCounter(0, "Cache|Dirty");
    EXPECT_EQ(boxes, QStringList{"Counter already monitored!"});
    EXPECT_EQ(form.Charts().size(), 3);
    form.AddCounter(0, "Cache|Hits");
    EXPECT_EQ(form.Charts().size(), 4);
}

// A history is aligned to the newest end of the 60 points. Ten values fill points 50 to 59 and
// leave the first 50 empty; of 70 values the oldest ten are dropped, so 11 to 70 remain.
TEST_F(ChartFormTest, AHistoryFillsTheLastPointsEachValueOnce)
{
    QList<qint64> ten;
    for (int i = 1; i <= 10; ++i)
        ten << i * 100;
    QList<qint64> full;
    for (int i = 1; i <= 70; ++i)
        full << i;
    host.monitor->monitored = {"A|ten", "A|full"};
    host.monitor->history = {{"A|ten", ten}, {"A|full", full}};
    form.SyncWithMonitor();
    const QList<qint64> points = Points(form.ChartOf("A|ten"));
    ASSERT_EQ(points.size(), 60);
    EXPECT_EQ(points.mid(50), ten);
    for (qint64 v : points.mid(0, 50))
        EXPECT_EQ(v, kEmptyPoint);
    const QList<qint64> all = Points(form.ChartOf("A|full"));
    EXPECT_EQ(all, full.mid(10));
    EXPECT_EQ(form.ChartOf("A|ten")->ValueText(), "1,000");
    EXPECT_TRUE(host.monitor->counterCalls.contains("history A|ten 0"));
}

TEST_F(ChartFormTest, FollowsTheMonitorsListAndServer)
{
    host.monitor->monitored = {"A|1", "A|2", "A|3"};
    form.RefreshValues();
    ASSERT_EQ(form.LaidOutPaths(), (QStringList{"A|1", "A|2", "A|3"}));
    // Another client removes one and reorders the rest.
    host.monitor->monitored = {"A|3", "A|1"};
    form.RefreshValues();
    EXPECT_EQ(form.LaidOutPaths(), (QStringList{"A|3", "A|1"}));
    // Another server: every box goes, the new server's come with histories.
    TChartPage* old = form.ChartOf("A|3");
    host.connRef = 8;
    host.monitor->monitored = {"B|1", "A|3"};
    // The single history value must land in the last point, which shows that the new box was
    // filled from the new server's history.
    host.monitor->history = {{"A|3", {5}}};
    form.RefreshValues();
    EXPECT_EQ(form.LaidOutPaths(), (QStringList{"B|1", "A|3"}));
    EXPECT_NE(form.ChartOf("A|3"), old);
    EXPECT_EQ(Points(form.ChartOf("A|3")).last(), 5);
    // Without a monitor object nothing changes.
    host.monitor->monitored.clear();
    auto kept = host.monitor;
    host.monitor.reset();
    form.RefreshValues();
    EXPECT_EQ(form.Charts().size(), 2);
    host.monitor = kept;
}

TEST_F(ChartFormTest, ClosingSelectsTheNextOrThePreviousBox)
{
    host.monitor->monitored = {"A|1", "A|2", "A|3"};
    form.RefreshValues();
    // "A|3" is the last box and has no next one, so closing it must fall back to "A|2".
    form.SelectChart("A|3");
    ASSERT_EQ(form.SelectedChart()->Counter(), "A|3");
    form.RemoveSelectedChart();
    // Pending events run before the checks, so that any work queued by the close is done.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Charts().size(), 2);
    EXPECT_TRUE(host.monitor->counterCalls.contains("remove A|3"));
    ASSERT_NE(form.SelectedChart(), nullptr);
    EXPECT_EQ(form.SelectedChart()->Counter(), "A|2") << "the last box closed: the one before";
    form.SelectChart("A|1");
    // The boxes are now "A|1" and "A|2". Closing the first by its own button must select the one
    // that follows.
    form.ChartOf("A|1")->CloseButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.SelectedChart()->Counter(), "A|2") << "the next box";
    form.RemoveSelectedChart();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Charts().isEmpty());
    EXPECT_EQ(form.SelectedChart(), nullptr);
    EXPECT_FALSE(form.CloseAction()->isEnabled());
}

// A drop exchanges two places and does not insert: "A|4" on "A|2" turns 1, 2, 3, 4 into 1, 4, 3,
// 2, where an insertion would give 1, 4, 2, 3.
TEST_F(ChartFormTest, ADropShowsTheMonitorsOrderAtOnceAndAfterTheSync)
{
    host.monitor->monitored = {"A|1", "A|2", "A|3", "A|4"};
    form.RefreshValues();
    // "A|4" dropped on "A|2": the monitor exchanges places 1 and 3.
    form.DropChart(*form.ChartOf("A|4"), *form.ChartOf("A|2"));
    // The target is sent as a place counted from 0, so "A|2" is place 1.
    EXPECT_TRUE(host.monitor->counterCalls.contains("move A|4 1"));
    EXPECT_EQ(form.LaidOutPaths(), host.monitor->monitored);
    const QStringList afterDrop = form.LaidOutPaths();
    form.RefreshValues();
    EXPECT_EQ(form.LaidOutPaths(), afterDrop) << "nothing jumps at the next refresh";
    // Dropping a box on the one before it moves it one place up.
    ASSERT_EQ(form.LaidOutPaths(), (QStringList{"A|1", "A|4", "A|3", "A|2"}));
    form.DropChart(*form.ChartOf("A|3"), *form.ChartOf("A|4"));
    form.RefreshValues();
    EXPECT_EQ(host.monitor->monitored, (QStringList{"A|1", "A|3", "A|4", "A|2"}));
    EXPECT_EQ(form.LaidOutPaths(), host.monitor->monitored);
}

TEST_F(ChartFormTest, SizesAndWheelSteps)
{
    form.SetChartSize(2);
    EXPECT_EQ(form.Manager()->ControlWidth(), 250);
    EXPECT_EQ(form.Manager()->ControlHeight(), 200);
    // There is no size 7; the call must leave size 2 in force.
    form.SetChartSize(7);
    EXPECT_EQ(form.ChartSize(), 2);
    form.SetChartSize(1);
    EXPECT_EQ(form.Manager()->ControlWidth(), 200);
    // Thirty boxes make the content taller than the viewport, which the scrolling checks below
    // depend on.
    for (int i = 0; i < 30; ++i)
        host.monitor->monitored << QStringLiteral("A|%1").arg(i);
    form.RefreshValues();
    QCoreApplication::processEvents();
    TChartPage* first = form.Charts().first();
    // A box is one pixel narrower than the control width of 200 set above.
    EXPECT_EQ(first->size(), QSize(199, 159));
    EXPECT_EQ(first->pos(), QPoint(10, 10));
    EXPECT_GT(form.Manager()->minimumHeight(), form.ScrollArea()->viewport()->height()) << "the area scrolls";

    // The wheel moves 4 steps a notch, 12 with Ctrl; upward for positive deltas.
    QScrollBar* bar = form.ScrollArea()->verticalScrollBar();
    // The highest position reached below is 16 steps. A shorter range would clamp the bar and
    // spoil the sums.
    ASSERT_GT(bar->maximum(), 20 * bar->singleStep());
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        // A delta of 120 is one wheel notch. The event goes to the viewport, where a real one over
        // the boxes' area would arrive.
        QWheelEvent event(QPointF(50, 50), QPointF(form.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.ScrollArea()->viewport(), &event);
    };
    bar->setValue(0);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 4 * bar->singleStep());
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 16 * bar->singleStep());
    // Two notches up take back 2 x 4 steps, so the bar goes from 16 to 8.
    wheel(240, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 8 * bar->singleStep());
}

// The dialog as the chart area opens it for a Linux server: the objects of
// oespp.cnt, the collector's interfaces in place of "*".
TEST_F(ChartFormTest, TheAddDialogListsTheLinuxServersInterfaces)
{
    host.linuxServer = true;
    host.serverName = "OES1";
    host.monitor->linuxInstances = {{"OES.Network Interface", {"eth0", "lo", "_Total"}}};
    QStringList listed;
    QString picture = QStringLiteral(KAL_SCREENSHOT_DIR "/performance");
    QDir().mkpath(picture);
    picture += "/oes1-add-counters.png";
    // A picture from an earlier run is removed, so the check at the end proves that this run saved
    // one.
    QFile::remove(picture);
    QTimer poll;
    // AddCounterDialog does not return while its modal dialog is open, so the timer drives the
    // dialog from inside that loop. It looks every 20 ms until the dialog is the active modal
    // widget.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TAddCountersDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the dialog is used, so that no later tick repeats these steps.
        poll.stop();
        dlg->findChild<QComboBox*>("ObjectsBox")->setCurrentText("OES.Network Interface");
        auto* instances = dlg->findChild<QListWidget*>("InstanceList");
        for (int i = 0; i < instances->count(); ++i)
            listed << instances->item(i)->text();
        auto pick = [](QListWidget* list, const QString& text) {
            list->clearSelection();
            QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
            list->setCurrentItem(item);
            item->setSelected(true);
        };
        pick(dlg->findChild<QListWidget*>("CounterList"), "Bytes Sent");
        pick(instances, "eth0");
        dlg->findChild<QCheckBox*>("cbPerSec")->setChecked(true);
        dlg->AddCounters();
        dlg->grab().save(picture);
        // Closing the dialog lets AddCounterDialog return; the counter was already added by the
        // call above.
        dlg->reject();
    });
    poll.start(20);
    form.AddCounterDialog();
    // The collector gives "eth0", "lo", "_Total"; the dialog lists them sorted, with the
    // underscore before the small letters.
    EXPECT_EQ(listed, (QStringList{"_Total", "eth0", "lo"}));
    EXPECT_TRUE(host.monitor->counterCalls.contains("add OES.Network Interface|Bytes Sent|eth0/sec"));
    EXPECT_NE(form.ChartOf("OES.Network Interface|Bytes Sent|eth0/sec"), nullptr);
    EXPECT_FALSE(QImage(picture).isNull());
    // The callback lives only as long as the dialog.
    QStringList list;
    // Once the dialog is closed, the shared source must answer with the file's own "*" again and
    // no longer ask the form.
    GlobalLinuxCounterSource().GetInstances("OES.Network Interface", list, 1);
    EXPECT_EQ(list, QStringList{"*"});
}

TEST(LinuxCounterSrc, StarListsComeFromTheCollectorOrTheNetWareSource)
{
    TLinuxCounterSrc source;
    source.LoadFromFile(QStringLiteral(KAL_SOURCE_DIR "/share/oespp.cnt"));
    QStringList objects;
    source.GetObjects(objects, true);
    EXPECT_TRUE(objects.contains("OES.Network Interface"));
    EXPECT_TRUE(objects.contains("OES.System"));
    for (const QString& o : objects)
        EXPECT_TRUE(o.startsWith("OES.")) << o.toStdString();
    QStringList list;
    source.GetInstances("OES.Network Interface", list, 1);
    EXPECT_EQ(list, QStringList{"*"}) << "without a server the file's list";
    // The list still holds "*" from the call before, so the empty result also shows that old
    // entries are cleared.
    source.GetInstances("OES.Memory", list, 1);
    EXPECT_TRUE(list.isEmpty());

    FakeHost host;
    host.monitor->linuxInstances = {{"OES.Network Interface", {"eth0", "lo", "_Total"}}};
    TChartForm form(host);
    source.SetServerName("OES1");
    // The callback passes the source's question on to the form, which asks the monitor. It
    // replaces the "*" that the same call gave before.
    source.SetInstanceCallback([&](TLinuxCounterSrc&, const QString& server, QStringList& l, const QString& object) {
        form.LinuxInstances(server, l, object);
    });
    source.GetInstances("OES.Network Interface", list, 1);
    // The source keeps the collector's order; sorting is left to the dialog.
    EXPECT_EQ(list, (QStringList{"eth0", "lo", "_Total"}));
    EXPECT_TRUE(source.HasInstances("OES.Network Interface", "Bytes Sent"));
    EXPECT_FALSE(source.HasInstances("OES.TCP", "Sockets Total"));

}

TEST(LinuxCounterSrc, AMissingFileIsLoggedOnce)
{
    QStringList logged;
    // Only messages of the exception level are collected, so others cannot disturb the count.
    MessageSink previous = SetMessageSink([&](TMessageLevel level, const QString& source, const QString& text) {
        if (level == tmsException)
            logged << source + ": " + text;
    });
    TLinuxCounterSrc source;
    source.LoadFromFile("/nonexistent/oespp.cnt");
    // The earlier sink is put back before the assertions, because a failing one returns at once
    // and would leave a sink that refers to the local list.
    SetMessageSink(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Linux Counter Source: Cannot load configuration file \"/nonexistent/oespp.cnt\". "));
    QStringList objects;
    // After the failed load the source still answers, with no objects.
    source.GetObjects(objects, false);
    EXPECT_TRUE(objects.isEmpty());
}
