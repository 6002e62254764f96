// The whole road of a trend into the viewer: FS1 of the simulator is put
// under the watch of the real klmon in the test's private home, klmon is
// stopped, and the real Trendbook started with "-node FS1 -counter ..."
// starts klmon hidden again, which records FS1 (its trend clock running
// fast); after a few points Trendbook's refresh shows the trend, the
// window is saved as a picture and the print-out as a PDF, which pdftoppm
// renders (both pictures stay in the build folder).
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "platform/Process.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/tests/trends/OwnKlmon.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>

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

class TrendbookEndToEnd : public ::testing::Test {
protected:
    void TearDown() override { StopKlmon(); }
};

} // namespace

TEST_F(TrendbookEndToEnd, TheViewerStartsTheMonitorShowsTheRecordedTrendAndPrintsIt)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    const QString programs = QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath();
    WriteServerPort(KlMonServerPortKey, 0);
    qputenv("KAL_TEST_TREND_CLOCK_RATE", "240");
    {
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programs));
        ASSERT_TRUE(services->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"),
                                             QStringLiteral("corp"), QStringLiteral("Kalmora-Admin1")));
        IKlMonitorPtr fs1;
        ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), fs1, true));
        if (QStringList counters; fs1->GetMonitoredCounters(counters), !counters.contains(Counter))
            ASSERT_TRUE(fs1->AddMonitoredCounter(Counter));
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
    QProcess trendbook;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAL_TEST_TREND_CLOCK_RATE"), QStringLiteral("240"));
    env.insert(QStringLiteral("KAL_TEST_TRENDBOOK_SNAPSHOT"), shot);
    env.insert(QStringLiteral("KAL_TEST_TRENDBOOK_POINTS"), QStringLiteral("3"));
    trendbook.setProcessEnvironment(env);
    trendbook.setProcessChannelMode(QProcess::ForwardedChannels);
    trendbook.start(QStringLiteral(KAL_TRENDBOOK_PATH), {QStringLiteral("-node"), QStringLiteral("FS1"),
                                                        QStringLiteral("-counter"), Counter});
    ASSERT_TRUE(trendbook.waitForStarted());
    const bool ended = trendbook.waitForFinished(150000);
    if (!ended)
        trendbook.kill();
    ASSERT_TRUE(ended) << "Trendbook did not end";
    EXPECT_EQ(trendbook.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(trendbook.exitCode(), 0) << "3: the points did not come";
    EXPECT_GT(testsupport::HomeMonitorPid(), 0) << "Trendbook started klmon";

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
