// kltools from start to end against the monitor's stand-in (started as
// "klmon" from the test's program folder) and the NetWare simulator: the
// monitor started hidden when absent and left alone when running, the
// window coming up connected, both ways the monitor's end closes the
// console with one ordered shutdown, and the failures that end it before
// its window shows.
#include "console/app/tests/ConsoleProcess.h"

#include "platform/NamedEvent.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>

using namespace consoletest;

namespace {

class ConsoleLifeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString(); }
    void TearDown() override { folder_.StopMonitor(); }

    ProgramFolder folder_;
};

} // namespace

TEST_F(ConsoleLifeTest, AnAbsentMonitorIsStartedHiddenAndTheWindowComesUpConnected)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Product));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_LT(RunningMonitorPid(), 0) << "a monitor of the test's home runs already";

    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(folder_.WaitForMonitorStarts(1));
    EXPECT_EQ(folder_.MonitorStarts(), QStringList{QStringLiteral("-Embedding")});
    // Connected: the client-services object's status timer asks the monitor.
    ASSERT_TRUE(folder_.WaitForCalls(QStringLiteral("5"), 2, 10000)) << console.Output().toStdString();
    EXPECT_TRUE(console.Running());

    folder_.Command(QStringLiteral("publish-exit"));
    ASSERT_TRUE(console.WaitForEnd(20000));
    EXPECT_EQ(console.ExitCode(), 0);
    ExpectOneOrderedShutdown(console.Output());
}

TEST_F(ConsoleLifeTest, ARunningMonitorIsNotStartedAgainAndItsClosingEventEndsTheConsole)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());

    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown: visible"), 15000)) << console.Output().toStdString();
    EXPECT_EQ(folder_.MonitorStarts().size(), 1) << "only the test's own start";

    // 74565 alone: the monitor stays and keeps answering its status.
    folder_.Command(QStringLiteral("publish"));
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    ExpectOneOrderedShutdown(console.Output());
    EXPECT_TRUE(platform::process::isRunning(folder_.MonitorPid())) << "the monitor stayed";
    EXPECT_EQ(testsupport::HomeMonitorPid(), folder_.MonitorPid());
}

TEST_F(ConsoleLifeTest, AMonitorWithoutItsListEndsTheConsoleThroughTheStatusCheck)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());

    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown: visible"), 15000)) << console.Output().toStdString();
    folder_.Command(QStringLiteral("status-false"));
    // The status timer asks once a second: a generous wait.
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    ExpectOneOrderedShutdown(console.Output());
}

TEST_F(ConsoleLifeTest, AModalDialogIsClosedAndTheShutdownRunsOnce)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());

    ConsoleRun console(folder_, {}, {{"KLTOOLS_PROBE_FAULT", "modal"}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Modal dialog open"), 15000)) << console.Output().toStdString();
    folder_.Command(QStringLiteral("status-false"));
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    EXPECT_TRUE(console.Output().contains(QStringLiteral("Modal dialog closed")));
    ExpectOneOrderedShutdown(console.Output());
}

TEST_F(ConsoleLifeTest, AThreadThatIgnoresItsStopIsListedAndLeftBehind)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());

    ConsoleRun console(folder_, {}, {{"KLTOOLS_PROBE_FAULT", "stuck-thread"}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown: visible"), 15000)) << console.Output().toStdString();
    // "Exit" twice: the second request reaches the window while the first
    // waits for the thread, and is refused.
    console.Close();
    // 61 rounds of a quarter second, then the process ends without it.
    ASSERT_TRUE(console.WaitForEnd(40000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    const QString output = console.Output();
    ExpectOneOrderedShutdown(output);
    // Another thread may still be finishing its last job when the waiting
    // starts; only the stuck one is left behind.
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Shutdown 16/19: Waiting for threads: [1-9]"))))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Shutdown 17/19: Waited 61 rounds"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Shutdown 18/19: Still running threads: 1"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("  Thread: Stuck Probe Thread ("))) << output.toStdString();
}

TEST_F(ConsoleLifeTest, WithoutAMonitorProgramTheConsoleEndsWithoutAWindow)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForEnd(30000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 1);
    const QString output = console.Output();
    EXPECT_TRUE(output.contains(QStringLiteral("MessageBox Tovik Kalmora Tools: Can't run Kalmora Monitor\n")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Window shown"))) << output.toStdString();
}

TEST_F(ConsoleLifeTest, AFailureInTheWindowsCreationIsFatal)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ConsoleRun console(folder_, {}, {{"KLTOOLS_PROBE_FAULT", "formcreate"}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForEnd(30000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 1);
    const QString output = console.Output();
    EXPECT_TRUE(output.contains(QStringLiteral("MessageBox Tovik Kalmora Tools: Injected failure in the window's creation")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Window shown")));
    EXPECT_TRUE(folder_.MonitorStarts().isEmpty()) << "the monitor is reached only after the window is made";
}

TEST_F(ConsoleLifeTest, TheCommandLineChoosesTheServerTheSelectionAndTheWindowState)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    struct Case {
        QStringList arguments;
        QString shown;
        QString connects; // empty: no connection is asked for
    } cases[] = {
        {{"FS1", "/M"}, "Window shown: minimized", "FS1"},
        {{"fs2", "/s"}, "Window shown: visible", "fs2"},
        {{"?"}, "Window shown: visible", {}},
        {{"/D"}, "Window shown: visible", {}},
        {{"FS1", "/d"}, "Window shown: visible", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        ConsoleRun console(folder_, c.arguments);
        ASSERT_TRUE(console.Start());
        ASSERT_TRUE(console.WaitForLine(c.shown, 15000)) << console.Output().toStdString();
        // The connection is asked for right after the window shows.
        ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown"), 15000));
        console.Close();
        ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
        const QString output = console.Output();
        const QString asked = QStringLiteral("Connect to server requested: ");
        if (c.connects.isEmpty())
            EXPECT_FALSE(output.contains(asked)) << output.toStdString();
        else
            EXPECT_TRUE(output.contains(asked + c.connects + QLatin1Char('\n'))) << output.toStdString();
        ExpectOneOrderedShutdown(output);
    }
    EXPECT_EQ(folder_.MonitorStarts().size(), 1);
}

// kltools FS1 with the Connections page: live scans of the simulated
// server (the console's own requests make the totals grow between scans)
// and a picture of the window, grouped by user with the traffic bars.
TEST_F(ConsoleLifeTest, TheConnectionsPageShowsTheServerLive)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString picture = QStringLiteral(KAL_SCREENSHOT_DIR "/connections/kltools-fs1.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    QFile::remove(picture);
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_CONNECTIONS"), picture}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Connections picture saved"), 60000)) << console.Output().toStdString();
    const QRegularExpression scan(QStringLiteral("Connections scan: rows (\\d+) requests (\\d+)"));
    QList<qint64> totals;
    for (auto it = scan.globalMatch(console.Output()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_GE(m.captured(1).toInt(), 2);
        totals << m.captured(2).toLongLong();
    }
    ASSERT_GE(totals.size(), 2);
    EXPECT_GT(totals[1], totals[0]) << "the totals grow between scans";
    EXPECT_FALSE(QImage(picture).isNull());
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}

// kltools FS1 on the Disk Manager page: the first volume (SYS:) expanded,
// the folder tab in front, the whole window pictured.
TEST_F(ConsoleLifeTest, TheDiskManagerPageShowsTheServersVolumes)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString picture = QStringLiteral(KAL_SCREENSHOT_DIR "/diskman/kltools-fs1.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    QFile::remove(picture);
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_DISKMAN"), picture}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Disk Manager picture saved: SYS:"), 60000))
        << console.Output().toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
    EXPECT_FALSE(console.Output().contains(QStringLiteral("MessageBox"))) << console.Output().toStdString();
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}

// The same for the Linux server OES1, which the workstation attaches to
// first: its volumes listed over its NCP face.
TEST_F(ConsoleLifeTest, TheDiskManagerPageShowsALinuxServersVolumes)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor(QStringLiteral(R"({"servers": [{"id": 1, "name": "OES1", "tree": "CORP", "state": 3, "isLinux": true}]})")));
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString picture = QStringLiteral(KAL_SCREENSHOT_DIR "/diskman/kltools-oes1.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    QFile::remove(picture);
    ConsoleRun console(folder_, {QStringLiteral("OES1")}, {{QStringLiteral("KLTOOLS_PROBE_DISKMAN"), picture}, {QStringLiteral("KLTOOLS_PROBE_ATTACH"), QStringLiteral("admin.corp")}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Disk Manager picture saved: "), 60000))
        << console.Output().toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
    EXPECT_FALSE(console.Output().contains(QStringLiteral("MessageBox"))) << console.Output().toStdString();
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}

// kltools FS1 with its options window open through the "Options" command:
// modal, all eleven pages in its tree, pictured over the console's window,
// and the console goes on after Cancel.
TEST_F(ConsoleLifeTest, TheOptionsWindowOpensOverTheConsole)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString picture = QStringLiteral(KAL_SCREENSHOT_DIR "/options/kltools-options.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    QFile::remove(picture);
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_OPTIONS"), picture}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Options window closed"), 60000)) << console.Output().toStdString();
    EXPECT_TRUE(console.Output().contains(QStringLiteral("Options window shown: pages 12 modal 1")))
        << console.Output().toStdString();
    EXPECT_TRUE(console.Output().contains(QStringLiteral("Options window picture saved")));
    EXPECT_FALSE(QImage(picture).isNull());
    EXPECT_TRUE(console.Running());
    EXPECT_FALSE(console.Output().contains(QStringLiteral("MessageBox"))) << console.Output().toStdString();
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}

// kltools FS1 on the Disk Manager page: a text search below SYS: through
// the "Search" tab, then "Volume Information" of all volumes previewed from
// the "Printing" dialog and its pages read back from the PDF.
TEST_F(ConsoleLifeTest, TheDiskManagerSearchesAndPreviewsTheVolumeReport)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR "/disk");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString pdf = shots + QStringLiteral("/volume-information.pdf");
    QFile::remove(pdf);
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_SEARCH"), shots}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Report written"), 90000)) << console.Output().toStdString();
    const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("Search found: (\\d+)")).match(console.Output());
    ASSERT_TRUE(found.hasMatch());
    EXPECT_GE(found.captured(1).toInt(), 1) << "AUTOEXEC.NCF loads modules";
    EXPECT_FALSE(QImage(shots + QStringLiteral("/kltools-search.png")).isNull());

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+[2-9]")).match(infoText).hasMatch()) << infoText.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(body.contains(QStringLiteral("Volume Information on FS1"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Installed name spaces:")));
    QProcess picture;
    picture.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-singlefile"), pdf, shots + QStringLiteral("/volume-information")});
    ASSERT_TRUE(picture.waitForFinished(30000));
    EXPECT_FALSE(QImage(shots + QStringLiteral("/volume-information.png")).isNull());
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}

// kltools FS1 on the Disk Manager page: a folder tree copied to APPS
// through the page's "Copy" and the copy dialog, deleted from the page with
// its confirmation and progress window, then the "Volume" tab; the copy
// dialog, both progress windows and the tab are saved as pictures.
TEST_F(ConsoleLifeTest, AFolderIsCopiedToAnotherServerAndDeletedFromTheDiskManagerPage)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR "/fileops");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QStringList pictures = {QStringLiteral("kltools-copy-dialog.png"), QStringLiteral("kltools-copy-progress.png"),
                                  QStringLiteral("kltools-delete-progress.png"), QStringLiteral("kltools-volume-tab.png")};
    for (const QString& name : pictures)
        QFile::remove(shots + u'/' + name);
    const QString source = folder_.Path(QStringLiteral("nwsim/volumes/FS1/DATA/FILEOPS/TREE"));
    const QString target = folder_.Path(QStringLiteral("nwsim/volumes/APPS/APPS/FILEOPS/TREE"));
    QList<QPair<QString, QByteArray>> files;
    for (int i = 0; i < 24; ++i)
        files.append({QStringLiteral("SUB%1/F%2.DAT").arg(i % 3).arg(i), QByteArray(60000 + i * 101, char('a' + i))});
    for (const auto& [name, data] : files) {
        QDir().mkpath(QFileInfo(source + u'/' + name).path());
        QFile f(source + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    ASSERT_TRUE(QDir().mkpath(folder_.Path(QStringLiteral("nwsim/volumes/APPS/APPS/FILEOPS"))));

    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_FILEOPS"), shots}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Volume tab: "), 90000)) << console.Output().toStdString();
    const QString output = console.Output();
    EXPECT_TRUE(output.contains(QStringLiteral("Copy dialog: Copy directories..."))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Volume tab: DATA"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Page folder after the delete: DATA:FILEOPS\n")))
        << "the page leaves the folder it deleted: " << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("MessageBox"))) << output.toStdString();
    for (const auto& [name, data] : files) {
        QFile copied(target + u'/' + name);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(copied.readAll(), data) << name.toStdString();
    }
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("SUB0"), QStringLiteral("SUB1"), QStringLiteral("SUB2")}))
        << "no temporary file stays";
    EXPECT_FALSE(QFileInfo::exists(source)) << "the folder was deleted from the page";
    for (const QString& name : pictures)
        EXPECT_FALSE(QImage(shots + u'/' + name).isNull()) << name.toStdString();
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}
