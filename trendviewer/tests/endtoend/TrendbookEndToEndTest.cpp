// The whole road of a trend into the viewer: FS1 of the simulator is put
// under the watch of the real klmon in the test's private home, klmon is
// stopped, and Trendbook's main window (in the test, offscreen) given
// "-node FS1 -counter ..." starts klmon hidden again at its start-up, which
// records FS1 (klmon's wall clock running fast); after a few points the
// window's refresh shows the trend, the window is saved as a picture and
// the print-out as a PDF, which pdftoppm renders (both pictures stay in the
// build folder).
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "foundation/Operation.h"
#include "platform/Process.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/tests/trends/OwnKlmon.h"
#include "trendviewer/MainTrendbook.h"
#include "trendviewer/OperationFailureDialog.h"
#include "trendviewer/OperationLog.h"
#include "trendviewer/TrendChartManager.h"
#include "trendviewer/TrendbookFrame.h"
#include "testsupport/FastWallClock.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <csignal>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

const QString Counter = QStringLiteral("Server|% Utilization");

// The klmon of the test's home (a connect or Trendbook started it).
void StopKlmon() { ownklmon::Stop(); }

int Colours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The points of a trend's first series that have a value.
int ValuedPoints(const TTrendSeries* trend)
{
    const TChartSeries* series = trend->Series(0);
    int count = 0;
    for (int i = 0; series && i < series->Count(); ++i)
        if (!series->Point(i).Null)
            ++count;
    return count;
}

// Every trend of the window has at least wanted points with values.
bool TrendsHavePoints(TMainTrendbook& window, int wanted)
{
    TTrendChartManager* manager = window.Frame()->Manager();
    if (!manager || manager->TrendCount() == 0)
        return false;
    for (int i = 0; i < manager->TrendCount(); ++i)
        if (ValuedPoints(manager->GetTrend(i)) < wanted)
            return false;
    return true;
}

class TrendbookEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        operationLog.Install();
        // Nobody closes a dialog here: the operations' reports are kept.
        operationLog.SetFailureHandler([this](const QString& name, quint8 worst,
                                              const std::vector<TOperationMessage>& messages, bool) {
            if (worst == okNoMessage)
                return true;
            failures << OperationFailureText(name, worst, false);
            for (const TOperationMessage& message : messages)
                failures << message.source + QStringLiteral(": ") + message.text;
            return false;
        });
        operationLog.SetTerminate([] {});
    }
    void TearDown() override
    {
        StopKlmon();
    }

    QStringList failures;
    TOperationLog operationLog;
};

} // namespace

TEST_F(TrendbookEndToEnd, TheViewerStartsTheMonitorShowsTheRecordedTrendAndPrintsIt)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    const testsupport::FastClockProgramFolder programs(QStringLiteral(KAL_KLMON_PATH));
    ASSERT_TRUE(programs.IsValid()) << "libfaketime is installed (scripts/install-deps)";
    WriteServerPort(KlMonServerPortKey, 0);
    {
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programs.Path()));
        ASSERT_TRUE(services->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"),
                                             QStringLiteral("corp"), QStringLiteral("Kalmora-Admin1")));
        IKlMonitorPtr fs1;
        ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), fs1, true));
        if (QStringList counters; fs1->GetMonitoredCounters(counters), !counters.contains(Counter)) {
            ASSERT_TRUE(fs1->AddMonitoredCounter(Counter));
        }
        auto trends = OpenRemoteTrendDB(client);
        EXPECT_TRUE(testsupport::waitUntil([&] { return trends->GetSetCounters(QStringLiteral("FS1")).contains(Counter); },
                                           20000))
            << trends->GetSetCounters(QStringLiteral("FS1")).join(';').toStdString();
    }
    StopKlmon(); // it keeps FS1 in its settings
    ASSERT_LT(RunningMonitorPid(), 0) << "the test's klmon has ended";

    const QString shot = QStringLiteral(KAL_TEST_HELPER_DIR "/../trendbook-endtoend");
    QFile::remove(shot + QStringLiteral(".png"));
    QFile::remove(shot + QStringLiteral(".pdf"));
    {
        // The program's start: the start-up operation, the saved state, the
        // command line, the window shown.
        TMainTrendbook window;
        window.SetMonitorFolder(programs.Path());
        QStringList errors;
        window.ShowError = [&errors](const QString& text) { errors << text; };
        window.Confirm = [](const QString&) { return true; };
        ASSERT_TRUE(ExecuteOperation(QStringLiteral("Initializing"), [&] { window.InitTrendViewer(); }))
            << failures.join('\n').toStdString();
        ASSERT_TRUE(window.Initialized()) << failures.join('\n').toStdString();
        EXPECT_GT(testsupport::HomeMonitorPid(), 0) << "the viewer's start-up started klmon";
        window.RestoreState();
        window.ApplyCommandLine({QStringLiteral("-node"), QStringLiteral("FS1"), QStringLiteral("-counter"), Counter});
        window.show();

        // Refreshed once a second until the trend has a few points.
        bool ready = false;
        for (int waited = 0; !ready && waited < 90000; waited += 1000) {
            QTest::qWait(1000);
            window.Frame()->Refresh();
            ready = TrendsHavePoints(window, 3);
        }
        EXPECT_TRUE(ready) << "the points did not come";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

        ASSERT_TRUE(window.grab().save(shot + QStringLiteral(".png")));
        QString error;
        window.Print([&](TReport& report) {
            EXPECT_TRUE(WriteReportPdf(LayOutReport(report), shot + QStringLiteral(".pdf"), &error))
                << error.toStdString();
        });
    }

    const QImage window(shot + QStringLiteral(".png"));
    ASSERT_FALSE(window.isNull());
    EXPECT_GT(Colours(window), 20) << "the window with its chart";

    ASSERT_TRUE(QFileInfo::exists(shot + QStringLiteral(".pdf")));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                              QStringLiteral("-singlefile"), shot + QStringLiteral(".pdf"),
                                              shot + QStringLiteral("-print")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
    const QImage page(shot + QStringLiteral("-print.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(Colours(page), 8) << "title, chart and table on the page";

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), shot + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Trendbook"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("FS1"))) << "the trend list";
    EXPECT_TRUE(printed.contains(QStringLiteral("Time"))) << "the value table";
}
