// kltools FS1 on the Disk Manager page: a file erased in a folder of DATA
// listed on the "Deleted" tab and salvaged through the page's "Erased"
// menu, then the statistics of SYS: scanned in the "Directory Statistics"
// window; the tab and the window pictured.
#include "console/app/tests/ConsoleProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>

using namespace consoletest;

namespace {

class ConsoleDeletedTab : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Prepare()) << folder.Error().toStdString(); }
    void TearDown() override { folder.StopMonitor(); }

    ProgramFolder folder;
};

} // namespace

TEST_F(ConsoleDeletedTab, AFileIsSalvagedOnTheDeletedTabAndTheStatisticsOfSysShow)
{
    ASSERT_TRUE(folder.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder.AddMonitor());
    ASSERT_TRUE(folder.StartMonitorOurselves());
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR "/disk");
    ASSERT_TRUE(QDir().mkpath(shots));
    for (const char* name : {"/kltools-deleted.png", "/kltools-statistics.png"})
        QFile::remove(shots + QLatin1String(name));
    ConsoleRun console(folder, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_ERASED"), shots}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Statistics closed"), 90000)) << console.Output().toStdString();
    const QString output = console.Output();

    // The demo's three erased files of the folder and the new one.
    EXPECT_TRUE(output.contains(QStringLiteral("Deleted tab: 4 entries"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Salvaged: Minutes.txt Minutes of the review"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Deleted tab after salvage: 3 entries"))) << output.toStdString();
    const QRegularExpressionMatch stats =
        QRegularExpression(QStringLiteral("Statistics: Directory Statistics - SYS: files ([\\d,.]+) rows (\\d+)"))
            .match(output);
    ASSERT_TRUE(stats.hasMatch()) << output.toStdString();
    EXPECT_NE(stats.captured(1), QStringLiteral("0"));
    EXPECT_GT(stats.captured(2).toInt(), 0) << "the owners of SYS:'s files";
    EXPECT_FALSE(output.contains(QStringLiteral("MessageBox"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Erased probe:"))) << output.toStdString();
    EXPECT_FALSE(QImage(shots + QStringLiteral("/kltools-deleted.png")).isNull());
    EXPECT_FALSE(QImage(shots + QStringLiteral("/kltools-statistics.png")).isNull());
    console.Close();
    EXPECT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}
