// The disk manager page with the erased-files commands registered, on the
// simulator: a file deleted and salvaged on the "Deleted" tab through the
// page's "Erased" menu, the folder purge, the statistics of SYS:, and the
// screenshots of the tab and the statistics window.
#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/erased/ConfirmPurgeDlg.h"
#include "console/files/erased/DirStatForm.h"
#include "console/files/erased/DirStats.h"
#include "console/files/erased/ErasedCommands.h"
#include "console/files/erased/ErasedFilesForm.h"
#include "console/files/erased/ErasedListView.h"
#include "console/files/ops/ConfirmDelDlg.h"
#include "console/files/ops/FileOpsCommands.h"
#include "console/files/ops/tests/disk/OpsTestSupport.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/NWConn.h"
#include "foundation/JobServer.h"
#include "netware/DirEntries.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/client/ServerFiles.h"
#include "testsupport/DiskPageFixture.h"
#include "ui/TovikComboBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

// The page on FS1 with the erased files' work registered.
struct Page : testsupport::DiskPage {
    // The callback hands the page's extensions to the erased-files registration, which supplies
    // the "SalvageSheet" tab and the menu actions used below.
    Page() : DiskPage(refOf("FS1"), [](TDiskManExtensions& extensions) { RegisterErasedFilesCommands(extensions); })
    {
    }
    // Brings the tab to the front and waits for its list. Returns null when the page has no such
    // form. A scan still running after 10 seconds is not reported here; callers notice it by the
    // item count they check next.
    TErasedFilesForm* ShowDeleted()
    {
        page->SetDetailsPane(true);
        page->SetActiveInfoTab(page->Sheet("SalvageSheet"));
        TErasedFilesForm* form = ErasedFormOf(*page);
        QElapsedTimer t;
        t.start();
        // Gives the scan time to start. Without this wait the loop could find IsScanning() still
        // false and leave before anything was read.
        QTest::qWait(20);
        while (form && form->View()->IsScanning() && t.elapsed() < 10000)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        return form;
    }
};

} // namespace

// Takes one file through the whole round: written, deleted, listed, selected, recovered by the
// menu action and read back from the server.
TEST(DeletedTab, AFileDeletedAndSalvagedThroughThePage)
{
    makeFolder("FS1", "DATA", "T52PAGE");
    ASSERT_EQ(nwclient::WriteServerFile("\\\\FS1\\DATA\\T52PAGE\\Letter.txt", "Dear reader", refOf("FS1")), 0);
    // Keep.txt is never deleted, so the count of 1 below also shows that existing files stay out
    // of the list.
    ASSERT_EQ(nwclient::WriteServerFile("\\\\FS1\\DATA\\T52PAGE\\Keep.txt", "keep", refOf("FS1")), 0);
    ASSERT_EQ(nwclient::DeleteServerFile("\\\\FS1\\DATA\\T52PAGE\\Letter.txt", refOf("FS1")), 0);
    Page p;
    p.Go("DATA:T52PAGE");
    ASSERT_TRUE(p.page->Sheet("SalvageSheet"));
    TErasedFilesForm* form = p.ShowDeleted();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Path(), "DATA:T52PAGE");
    ASSERT_EQ(form->View()->ItemCount(), 1);
    EXPECT_FALSE(p.page->Action("mm_Salvage")->isEnabled()) << "nothing selected";
    EXPECT_TRUE(p.page->Action("mm_SalvageAll")->isEnabled());
    form->View()->SetSelected(0, true);
    // Events are run between the selection and the check so that the page can bring its command
    // states up to date.
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.page->Action("mm_Salvage")->isEnabled());
    EXPECT_TRUE(p.page->CanExport());
    // No rename question comes up, since deleting Letter.txt left its name free. The list is
    // checked straight after trigger(), without waiting.
    p.page->Action("mm_Salvage")->trigger();
    EXPECT_EQ(form->View()->ItemCount(), 0);
    QByteArray data;
    ASSERT_EQ(nwclient::ReadServerFile("\\\\FS1\\DATA\\T52PAGE\\Letter.txt", data, refOf("FS1")), 0);
    EXPECT_EQ(data, "Dear reader");
    EXPECT_TRUE(p.errors.isEmpty());
}

// The page's stop ends the tab's scan thread, one under way too; the tab
// then lists nothing and starts nothing.
TEST(DeletedTab, ThePagesStopFreesTheScanThread)
{
    Page p;
    p.Go("DATA:PROJECTS\\Website Redesign");
    TErasedFilesForm* form = p.ShowDeleted();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->View()->ItemCount(), 3);
    // The thread has to exist beforehand, or the null check after Stop() would prove nothing.
    ASSERT_NE(form->View()->ListThread(), nullptr);
    // No events are processed between this call and Stop(), so the page is stopped right behind
    // the start of a new scan.
    form->LoadDirectory("DATA:PROJECTS");
    p.page->Stop();
    EXPECT_EQ(form->View()->ListThread(), nullptr);
    EXPECT_FALSE(form->View()->IsScanning());
    form->LoadDirectory("DATA:PROJECTS\\Website Redesign");
    // A scan started by mistake would have these 50 ms to show itself.
    QTest::qWait(50);
    EXPECT_FALSE(form->View()->IsScanning());
    EXPECT_EQ(form->View()->ItemCount(), 0);
}

// The page's own deletions reach the shown tab through the file
// notificator: a file's, then a subfolder's, each reading the list again.
TEST(DeletedTab, ThePagesDeletesOfFilesAndFoldersReloadTheTab)
{
    // SUB is made now for the last step, where deleting a folder instead of a file has to trigger
    // the reload.
    makeFolder("FS1", "DATA", "T52RL/SUB");
    for (const char* name : {"One.txt", "Two.txt", "Three.txt"})
        ASSERT_EQ(nwclient::WriteServerFile(QStringLiteral("\\\\FS1\\DATA\\T52RL\\") + QLatin1String(name), "x",
                                            refOf("FS1")),
                  0);
    std::shared_ptr<TJobSrv> jobs = TJobSrv::Create(QStringLiteral("BackServer"));
    Page p;
    RegisterFileOperationCommands(p.Extensions(), jobs);
    // The tab windows are made with the page: again with both registered.
    p.Remake();
    p.Go("DATA:T52RL");
    TErasedFilesForm* form = p.ShowDeleted();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->View()->ItemCount(), 0);
    // Waits for a reload the same way ShowDeleted() does: a short pause for the scan to start,
    // then up to 10 seconds for its end.
    const auto settle = [&] {
        QTest::qWait(20);
        QElapsedTimer t;
        t.start();
        while (form->View()->IsScanning() && t.elapsed() < 10000)
            QTest::qWait(10);
        QCoreApplication::processEvents();
    };
    const auto deleteFiles = [&](const QStringList& names) {
        TNWFileListView* list = p.page->FileView();
        list->clearSelection();
        for (const QString& name : names)
            list->SetSelected(list->FindFileIndex(name), true);
        // Must follow the selection, so that the command's state is worked out for the files just
        // selected.
        p.page->UpdateCommands();
        p.page->Action("pm_DelFile")->trigger();
        settle();
    };
    deleteFiles({"One.txt"});
    EXPECT_EQ(form->View()->ItemCount(), 1);
    deleteFiles({"Two.txt"});
    EXPECT_EQ(form->View()->ItemCount(), 2);

    // Erased behind the page's back, seen once the page deletes a folder here.
    ASSERT_EQ(nwclient::DeleteServerFile("\\\\FS1\\DATA\\T52RL\\Three.txt", refOf("FS1")), 0);
    QCoreApplication::processEvents();
    // Still 2: a deletion made directly on the server sends the page no notice, so the tab does
    // not know of Three.txt yet.
    EXPECT_EQ(form->View()->ItemCount(), 2);
    // Answers the folder's delete confirmation and returns false for any other window. accept() is
    // queued with a zero timer instead of being called inside the callback, so the dialog is
    // closed from its own event loop.
    opstest::ModalWatcher confirm([](QWidget* w) {
        if (auto* dlg = qobject_cast<TConfirmDelDlg*>(w)) {
            dlg->AdvancedToggle()->setChecked(false);
            QTimer::singleShot(0, dlg, &QDialog::accept);
            return true;
        }
        return false;
    });
    // The folder command works on the popup target, set here as a right click on SUB would. It is
    // cleared again after the trigger so that it does not linger.
    p.page->SetPopupTarget("DATA:T52RL\\SUB");
    p.page->UpdateCommands();
    p.page->Action("mnu_DirDelete")->trigger();
    p.page->SetPopupTarget(QString());
    EXPECT_FALSE(QDir(volumeFolder("FS1", "DATA") + "/T52RL/SUB").exists());
    EXPECT_EQ(form->Path(), "DATA:T52RL");
    settle();
    // One.txt and Two.txt plus Three.txt, which only a fresh read of the folder could add. The
    // path check above shows that the tab stayed on the parent.
    EXPECT_EQ(form->View()->ItemCount(), 3);
    EXPECT_TRUE(p.errors.isEmpty());
}

TEST(DeletedTab, PurgeOfAFolderThroughItsDialogReloadsTheTab)
{
    makeFolder("FS1", "DATA", "T52DLG");
    // Two names match the mask *.tmp and one does not, so a purge that ignored the mask would
    // leave 0 entries instead of 1.
    for (const char* name : {"a.tmp", "b.tmp", "c.doc"}) {
        const QString unc = QStringLiteral("\\\\FS1\\DATA\\T52DLG\\%1").arg(name);
        ASSERT_EQ(nwclient::WriteServerFile(unc, "x", refOf("FS1")), 0);
        ASSERT_EQ(nwclient::DeleteServerFile(unc, refOf("FS1")), 0);
    }
    Page p;
    p.Go("DATA:T52DLG");
    TErasedFilesForm* form = p.ShowDeleted();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->View()->ItemCount(), 3);
    // Queued before the trigger because trigger() blocks while the modal dialog is open; the timer
    // fires inside the dialog's event loop. A failed ASSERT in here leaves only the lambda, not
    // the test.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TConfirmPurgeDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->PurgeDir()->text(), "DATA:T52DLG");
        EXPECT_FALSE(dlg->AdvancedPanel()->isVisible());
        dlg->PurgeMask()->setEditText("*.tmp");
        dlg->accept();
    });
    p.page->Action("aPurge")->trigger();
    QElapsedTimer t;
    t.start();
    while (form->View()->IsScanning() && t.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_EQ(form->View()->ItemCount(), 1);
    // The entry left must be the one outside the mask; the count alone would not show which file
    // survived.
    EXPECT_EQ(form->View()->GetFile(0).Name, "c.doc");
    EXPECT_TRUE(p.errors.isEmpty());
}

TEST(DeletedTab, StatisticsOfSysAndScreenshots)
{
    // KAL_SCREENSHOT_DIR has to be defined by the build as a string literal, as QStringLiteral
    // accepts nothing else.
    const QString dir = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    Page p;
    p.Go("DATA:PROJECTS\\Website Redesign");
    TErasedFilesForm* form = p.ShowDeleted();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->View()->ItemCount(), 3);
    // Leaves the widgets time to paint before they are grabbed.
    QTest::qWait(100);
    EXPECT_TRUE(p.page->grab().save(dir + "/diskman-deleted-tab.png"));

    p.Go("SYS:");
    TDirStatForm stats;
    // The window takes its folder, connection and server name from the page, so Go("SYS:") has to
    // come first.
    stats.Prepare(p.page->GetCurrentDir(), p.page->PropsConnRef(), p.page->PropsServerName());
    stats.show();
    stats.btnStartClick();
    QElapsedTimer t;
    t.start();
    while (stats.DirStats()->IsScanning() && t.elapsed() < 20000)
        QTest::qWait(10);
    EXPECT_EQ(stats.windowTitle(), "Directory Statistics - SYS:");
    EXPECT_NE(stats.DirStats()->TotalFiles()->text(), "0");
    EXPECT_GT(stats.DirStats()->UsageModel()->rowCount(), 0);
    QTest::qWait(100);
    EXPECT_TRUE(stats.grab().save(dir + "/directory-statistics.png"));
    // Ends the scan thread while the form still exists. The checks on stats above are EXPECTs,
    // which do not leave the function, so this line is reached after a failed one too.
    stats.DirStats()->FreeThread();
}
