// The directory statistics window on the simulator: the rows and their
// bars, the two views of one scan, Stop, the road without console rights,
// the owners that have gone, and the printed title.
#include "console/files/erased/DirStatForm.h"
#include "console/files/erased/DirStats.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "ui/ColorUtils.h"
#include "ui/GridView.h"
#include "ui/report/Report.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

// A statistics window prepared and shown for one path. The destructor body runs before the form
// member is destroyed, so the thread is freed first, even when a failed ASSERT leaves the test
// early.
struct Window {
    explicit Window(const QString& path, ConnRef ref = refOf("FS1"))
    {
        form.Prepare(path, ref, QStringLiteral("FS1"));
        form.show();
    }
    ~Window() { form.DirStats()->FreeThread(); }
    // Blocks until the scan ends or 20 seconds have passed. A timeout raises no failure of its
    // own; the checks that follow have to catch it.
    void Scan()
    {
        form.btnStartClick();
        QElapsedTimer t;
        t.start();
        while (form.DirStats()->IsScanning() && t.elapsed() < 20000)
            QTest::qWait(10);
    }
    // Returns the displayed text of one column in row order, so results for different columns can
    // be matched by index.
    QStringList Rows(int column = TDirStats::ObjectColumn) const
    {
        QStringList out;
        const auto* model = form.DirStats()->UsageModel();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, column).data().toString();
        return out;
    }
    TDirStatForm form;
};

} // namespace

// Sizes are chosen for round shares: one holds 8192 bytes and two holds 4096 + 4096, so each is
// half of 16384.
TEST(DirStats, RowsOfOwnersAndSubfoldersWithTheirShares)
{
    writeFile("FS1", "DATA", "T52ST/one/a.bin", QByteArray(8192, 'a'));
    writeFile("FS1", "DATA", "T52ST/two/b.bin", QByteArray(4096, 'b'));
    writeFile("FS1", "DATA", "T52ST/two/c.bin", QByteArray(4096, 'c'));
    Window w("DATA:T52ST");
    int finished = 0;
    // Counts finished scans and ends scanning mode, on which the check of the hidden Stop button
    // relies.
    w.form.DirStats()->SetOnScanFinished([&] {
        ++finished;
        w.form.SetScanning(false);
    });
    w.Scan();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(w.form.DirStats()->TotalFiles()->text(), "3");
    EXPECT_FALSE(w.form.Action("btnStop")->isVisible());
    ASSERT_FALSE(w.Rows().isEmpty());
    // Switching the view refills from the other list without scanning.
    w.form.DirStats()->ViewByTabs()->setCurrentIndex(1);
    EXPECT_FALSE(w.form.DirStats()->IsScanning());
    // Still 1: the tab change brought no second scan.
    EXPECT_EQ(finished, 1);
    // The start folder's own files have a row of their own.
    EXPECT_EQ(w.Rows(), (QStringList{"one", "T52ST", "two"}));
    // Read with the names above: one has 1 file, the start folder T52ST none directly in it, and
    // two has 2. T52ST stands between the others, an order that ignores case.
    EXPECT_EQ(w.Rows(TDirStats::FilesColumn), (QStringList{"1", "0", "2"}));
    EXPECT_EQ(w.Rows(TDirStats::PercentColumn), (QStringList{"50", "0", "50"}));
    EXPECT_NE(w.form.DirStats()->UsageView()->BarDelegate(TDirStats::PercentColumn), nullptr);
    EXPECT_EQ(w.form.DirStats()->LargestPercent(), 50);
    w.form.DirStats()->ViewByTabs()->setCurrentIndex(0);
    // Back in the first view all three files fall into one row, as they have the same owner.
    EXPECT_EQ(w.Rows(TDirStats::FilesColumn), QStringList{"3"});
}

// With only empty files the total is 0, and a share worked out as size / total would divide by
// zero. The three rows are the start folder, a and b.
TEST(DirStats, ATotalOfZeroGivesEveryShareZeroAndNoBar)
{
    writeFile("FS1", "DATA", "T52ZERO/a/empty1.txt", QByteArray());
    writeFile("FS1", "DATA", "T52ZERO/b/empty2.txt", QByteArray());
    Window w("DATA:T52ZERO");
    w.Scan();
    w.form.DirStats()->ViewByTabs()->setCurrentIndex(1);
    EXPECT_EQ(w.Rows(TDirStats::PercentColumn), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(w.form.DirStats()->SpaceAlloc()->text(), "0");
    // The largest share is 0 here, so the percent column has no bar delegate, unlike in the test
    // above.
    EXPECT_EQ(w.form.DirStats()->UsageView()->BarDelegate(TDirStats::PercentColumn), nullptr);
}

TEST(DirStats, FilesOfARemovedOwnerAreUnowned)
{
    Window w("DATA:ARCHIVE");
    w.Scan();
    // The leading space is part of the row's text. indexOf() gives -1 when the row is missing, so
    // the ASSERT must come before row is used as an index.
    const int row = int(w.Rows().indexOf(" UNOWNED"));
    ASSERT_GE(row, 0) << w.Rows().join(',').toStdString();
    EXPECT_EQ(w.Rows(TDirStats::FilesColumn)[row], "2");
    EXPECT_EQ(w.form.DirStats()->UsageModel()->index(row, 0).data(Qt::UserRole).toInt(), 2);
}

TEST(DirStats, StopShowsWhatTheListsHoldAndDropsTheRunsLateReports)
{
    // Thirty files spread over d0, d1 and d2 by i % 3, ten in each, give the scan enough entries
    // to be caught halfway.
    for (int i = 0; i < 30; ++i)
        writeFile("FS1", "DATA", QStringLiteral("T52STOP/d%1/f%2.bin").arg(i % 3).arg(i), QByteArray(100 + i, 'x'));
    // The agent is switched off for this scope so that the scan goes through the client's
    // ScanEntries calls, where the fault set next takes hold and keeps the run going past the 400
    // ms wait.
    SwitchScope noAgent(nwswitches::RP_DirStats, false);
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::ScanEntries, 0, 150, false), 0);
    Window w("DATA:T52STOP");
    w.form.btnStartClick();
    QTest::qWait(400);
    ASSERT_TRUE(w.form.DirStats()->IsScanning());
    w.form.btnStopClick();
    // Cleared before any check, so that the fault does not carry over into other tests.
    nwclient::SimClearFaults();
    EXPECT_FALSE(w.form.DirStats()->IsScanning());
    EXPECT_FALSE(w.form.Action("btnStop")->isVisible()) << "scanning mode ends";
    EXPECT_TRUE(w.form.DirStats()->TotalFiles()->text().isEmpty());
    // A stopped run shows what it had gathered: one row for each owner in the thread's list. The
    // thread object must therefore outlive Stop.
    EXPECT_EQ(w.Rows().size(), w.form.DirStats()->Thread()->Owners().Count());
    // Long enough for a report already on its way to arrive; the totals must stay empty all the
    // same.
    QTest::qWait(600);
    EXPECT_TRUE(w.form.DirStats()->TotalFiles()->text().isEmpty()) << "nothing of the stopped run comes later";
}

TEST(DirStats, AUserWithoutConsoleRightsGetsTheClientRoad)
{
    writeFile("FS1", "DATA", "T52RIGHTS/a.txt", "abc");
    {
        // The block closes the admin's window and frees its thread before the second user's scan
        // starts.
        Window admin("DATA:T52RIGHTS");
        admin.Scan();
        EXPECT_EQ(admin.form.DirStats()->UseAgentMode(), 0);
    }
    ConnRef jsmith = 0;
    ASSERT_EQ(nwclient::AttachToServer("FS1", "jsmith.sales.corp", jsmith), 0);
    // Same folder, but scanned over the connection of jsmith, so the differing mode comes from the
    // user and not from the path.
    Window user("DATA:T52RIGHTS", jsmith);
    user.Scan();
    EXPECT_EQ(user.form.DirStats()->UseAgentMode(), 2);
}

TEST(DirStats, ThePrintTitleNamesTheTabAndThePath)
{
    writeFile("FS1", "DATA", "T52PRN/x/a.txt", "abc");
    Window w("DATA:T52PRN");
    w.Scan();
    // A carriage return separates the heading from the path. The heading follows the current tab,
    // so switching tabs changes it without a new scan.
    EXPECT_EQ(w.form.PrintTitle(), "Directory Statistics By Users\rDATA:T52PRN");
    w.form.DirStats()->ViewByTabs()->setCurrentIndex(1);
    EXPECT_EQ(w.form.PrintTitle(), "Directory Statistics By Subdirectories\rDATA:T52PRN");
    TReport report;
    w.form.BuildReport(report);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("stats.pdf");
    QString error;
    ASSERT_TRUE(WriteReportPdf(LayOutReport(report), pdf, &error)) << error.toStdString();
    QProcess text;
    // Needs the pdftotext program on the search path; if it cannot start, waitForFinished()
    // returns false and the test fails. The "-" sends the text to standard output, where it is
    // read below.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Directory Statistics By Subdirectories")) << out.toStdString();
    EXPECT_TRUE(out.contains("DATA:T52PRN")) << out.toStdString();
}

// The totals' panel is lightened button face; the list's columns stay
// from one window to the next.
TEST(DirStats, TheResultPanelIsLightenedAndTheColumnsAreKept)
{
    {
        // Neither prepared nor shown, this form has its panel lightened by 20; the prepared and
        // shown window below has 25.
        TDirStatForm bare;
        EXPECT_EQ(bare.DirStats()->ResultPanel()->palette().color(QPalette::Window),
                  ColorToQColor(LightenColor(clBtnFace, 20)));
    }
    {
        Window w("SYS:");
        EXPECT_EQ(w.form.DirStats()->ResultPanel()->palette().color(QPalette::Window),
                  ColorToQColor(LightenColor(clBtnFace, 25)));
        EXPECT_TRUE(w.form.DirStats()->ResultPanel()->autoFillBackground());
        // Leaving the block destroys this window, and the next one must come up with the width of
        // 211 set here.
        w.form.DirStats()->UsageView()->setColumnWidth(TDirStats::ObjectColumn, 211);
    }
    Window again("SYS:");
    EXPECT_EQ(again.form.DirStats()->UsageView()->columnWidth(TDirStats::ObjectColumn), 211);
}
