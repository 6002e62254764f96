// The file operations on the disk manager page against the simulator: a
// folder copied from FS1 to APPS through the page's "Copy" and the copy
// dialog, deleted again from the page with its confirmation and progress,
// a file renamed in place, properties set on a folder, the "Volume" tab,
// and the volume window as a dialog.
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "OpsTestSupport.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/ops/ConfirmDelDlg.h"
#include "console/files/ops/CopyProgressDlg.h"
#include "console/files/ops/FileAttrProgressDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/FileOpsCommands.h"
#include "console/files/ops/RenameDlg.h"
#include "console/files/ops/SetFileAttrDlg.h"
#include "console/files/ops/AttributePanel.h"
#include "console/files/ops/VolInfoForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/NWConn.h"
#include "foundation/JobServer.h"
#include "netware/DirEntries.h"
#include "testsupport/DiskPageFixture.h"
#include "testsupport/TestSupport.h"
#include "ui/ProgressDlg.h"
#include "ui/TovikComboBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace disktest;
using namespace opstest;

namespace {

std::shared_ptr<TJobSrv> backServer()
{
    // The server is created on the first call and then shared by the pages and the volume dialog
    // of these tests, so they do not each start one.
    static std::shared_ptr<TJobSrv> server = [] {
        std::shared_ptr<TJobSrv> s = TJobSrv::Create(QStringLiteral("BackServer"));
        // With one work thread the jobs run one after another, which keeps their order steady for
        // the tests.
        s->SetMaxWorkThreads(1);
        return s;
    }();
    return server;
}

// The page on FS1 with the file operations registered.
struct OpsPage : testsupport::DiskPage {
    // The commands are registered while the page is being built, through the callback handed to
    // the fixture, so Run finds their actions afterwards.
    OpsPage()
        : DiskPage(refOf("FS1"),
                   [](TDiskManExtensions& extensions) { RegisterFileOperationCommands(extensions, backServer()); })
    {
    }
    void Run(const char* action)
    {
        QAction* a = page->Action(QString::fromLatin1(action));
        // A failed ASSERT leaves just this helper and not the test that called it. The test goes
        // on, so its own checks still have to prove the result.
        ASSERT_TRUE(a);
        // The enabled state depends on the current folder and selection, so it is refreshed before
        // it is checked. Triggering a disabled action does nothing and would look like a command
        // without effect.
        page->UpdateCommands();
        ASSERT_TRUE(a->isEnabled()) << action;
        // Dialogs opened by the command run inside this call, so a test must set up its
        // ModalWatcher before calling Run.
        a->trigger();
    }
};

} // namespace

TEST(FileOpsPage, AFolderIsCopiedToAppsAndDeletedFromThePageWithProgress)
{
    ConnRef apps = refOf("APPS");
    if (!apps) {
        ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", apps), 0);
    }
    // Eight files alternate between SUB0 and SUB1, four in each, with sizes from 20000 to 20007
    // bytes.
    for (int i = 0; i < 8; ++i)
        writeFile("FS1", "DATA", QString("T50W/TREE/SUB%1/F%2.TXT").arg(i % 2).arg(i), QByteArray(20000 + i, 'w'));
    makeFolder("APPS", "APPS", "T50W");
    OpsPage p;
    p.Go("DATA:T50W\\TREE");
    QStringList captions;
    bool dialogShot = false, progressShot = false;
    ModalWatcher watcher([&](QWidget* w) {
        captions << w->windowTitle();
        if (auto* dlg = qobject_cast<TFileCopyDlg*>(w)) {
            dlg->EdDestPath()->setEditText("APPS/APPS:T50W");
            dialogShot = dlg->grab().save(screenshotPath("copy-dialog.png"));
            // The click is queued and not made here, so the watcher's callback returns before the
            // copy starts. The watcher can then go on to catch the progress window, which comes up
            // while the command is still running.
            QTimer::singleShot(0, dlg->OkButton(), &QPushButton::click);
        } else if (auto* progress = qobject_cast<TCopyProgressDlg*>(w)) {
            progressShot = progress->grab().save(screenshotPath("copy-progress-page.png"));
            return true;
        }
        return false;
    });
    p.Run("pm_DirCopy");
    EXPECT_EQ(captions.value(0), "Copy directories...");
    EXPECT_TRUE(captions.contains("Copying files...")) << captions.join(",").toStdString();
    EXPECT_TRUE(dialogShot && progressShot);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(QFileInfo::exists(volumeFolder("APPS", "APPS") +
                                      QString("/T50W/TREE/SUB%1/F%2.TXT").arg(i % 2).arg(i)));

    // Deleted again from the page: the confirmation, then "Progress".
    QStringList deleting;
    // The first watcher stopped at the copy's progress window, so the deletion needs a new one.
    ModalWatcher confirm([&](QWidget* w) {
        deleting << w->windowTitle();
        if (auto* dlg = qobject_cast<TConfirmDelDlg*>(w)) {
            // With the advanced part hidden the options fall back to the plain ones, without the
            // status window at the end. Otherwise that window would wait for somebody to close it.
            dlg->AdvancedToggle()->setChecked(false);
            QTimer::singleShot(0, dlg, &QDialog::accept);
        }
        // Watching goes on through the confirmation and ends at the progress window, so both
        // captions are recorded.
        return qobject_cast<TProgressDlg*>(w) != nullptr;
    });
    p.Run("mnu_DirDelete");
    EXPECT_EQ(deleting.value(0), "Confirm");
    EXPECT_TRUE(deleting.contains("Deleting directories...")) << deleting.join(",").toStdString();
    EXPECT_FALSE(QFileInfo::exists(volumeFolder("FS1", "DATA") + "/T50W/TREE"));
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T50W") << "the page leaves the folder it deleted";
    // A negative index means that the name is not in the list, so the parent folder was read again
    // after the deletion or the entry was dropped from it.
    EXPECT_LT(p.page->FileView()->FindFileIndex("TREE"), 0);
}

TEST(FileOpsPage, CopyOnAFolderOfTheFileListCopiesTheFolder)
{
    writeFile("FS1", "DATA", "T50F/PROJECTS/PLAN.TXT", "plan");
    writeFile("FS1", "DATA", "T50F/PROJECTS/SUB/NOTE.TXT", "note");
    ConnRef apps = refOf("APPS");
    if (!apps) {
        ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", apps), 0);
    }
    makeFolder("APPS", "APPS", "T50F");
    OpsPage p;
    p.Go("DATA:T50F");
    // The folder is selected in the file list while the page stays in its parent. The file command
    // has to notice this and open the folder form of the copy dialog.
    p.Select({"PROJECTS"});
    QStringList captions, errors;
    ModalWatcher watcher([&](QWidget* w) {
        captions << w->windowTitle();
        if (auto* dlg = qobject_cast<TFileCopyDlg*>(w)) {
            // An error is collected and the copy given up. Without this an error box would wait
            // for an answer, and the test would hang instead of failing.
            dlg->SetErrorBox([&](const QString& text, bool) {
                errors << text;
                return true;
            });
            dlg->EdDestPath()->setEditText("APPS/APPS:T50F");
            QTimer::singleShot(0, dlg->OkButton(), &QPushButton::click);
        }
        return qobject_cast<TCopyProgressDlg*>(w) != nullptr;
    });
    p.Run("ACopyFile");
    EXPECT_EQ(captions.value(0), "Copy directories...") << "a folder, not a file";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // The source's name is added below the typed folder, so PLAN.TXT arrives under T50F/PROJECTS.
    // The second check shows that subfolders come along.
    EXPECT_TRUE(QFileInfo::exists(volumeFolder("APPS", "APPS") + "/T50F/PROJECTS/PLAN.TXT"));
    EXPECT_TRUE(QFileInfo::exists(volumeFolder("APPS", "APPS") + "/T50F/PROJECTS/SUB/NOTE.TXT"));
}

TEST(FileOpsPage, RenameInPlaceAndFilesPropertiesOnAFolder)
{
    writeFile("FS1", "DATA", "T50X/OLD.TXT", "x");
    writeFile("FS1", "DATA", "T50X/B.TXT", "x");
    OpsPage p;
    p.Go("DATA:T50X");
    p.Select({"OLD.TXT"});
    // The watcher covers the rename alone and stops once its dialog has been answered, so the
    // properties dialog further down gets a watcher of its own.
    ModalWatcher rename([&](QWidget* w) {
        if (auto* dlg = qobject_cast<TRenameDlg*>(w)) {
            dlg->EdPath()->setEditText("NEW.TXT");
            QTimer::singleShot(0, dlg, &QDialog::accept);
            return true;
        }
        return false;
    });
    p.Run("ARenameFile");
    EXPECT_TRUE(QFileInfo::exists(volumeFolder("FS1", "DATA") + "/T50X/NEW.TXT"));
    EXPECT_FALSE(QFileInfo::exists(volumeFolder("FS1", "DATA") + "/T50X/OLD.TXT"));

    QStringList windows;
    ModalWatcher props([&](QWidget* w) {
        windows << w->windowTitle();
        if (auto* dlg = qobject_cast<TSetFileAttrDlg*>(w)) {
            // One box is checked and the others stay as they were, so the change asks for bit 0x2
            // to be set.
            dlg->Attributes()->Box(0x2)->setCheckState(Qt::Checked);
            QTimer::singleShot(0, dlg, &QDialog::accept);
        }
        return qobject_cast<TFileAttrProgressDlg*>(w) != nullptr;
    });
    p.Run("pm_SetFileAtt");
    EXPECT_EQ(windows.value(0), "Set file properties");
    EXPECT_TRUE(windows.contains("Changing file attributes and properties"));
    TNWEntryInfo info{};
    // B.TXT was not selected by this test and yet must be changed, which shows that the command
    // works on the files of the folder. The entry is read back through the client and not from the
    // page's list.
    ASSERT_TRUE(GetEntryInfoByRef(refOf("FS1"), "DATA:T50X\\B.TXT", info, SearchFiles));
    // Just the one bit is compared, as the file may carry other attributes that this test has no
    // interest in.
    EXPECT_EQ(info.attributes & 0x2, 0x2u);
}

TEST(FileOpsPage, FiveSelectedFilesAreDeletedWithoutAWindowAndSixInDeletingFiles)
{
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        const QString dir = QString("T50Y%1").arg(count);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QString("F%1.TXT").arg(i);
            writeFile("FS1", "DATA", dir + "/" + names.last(), "x");
        }
        OpsPage p;
        p.Go("DATA:" + dir);
        p.Select(names);
        QStringList windows;
        // Returning false keeps the watcher running to the end, so the list holds each new modal
        // window and the absence of "Deleting files..." for five files means something.
        ModalWatcher watcher([&](QWidget* w) {
            windows << w->windowTitle();
            return false;
        });
        p.Run("pm_DelFile");
        // The deletion may still be going on when Run returns, so the folder is polled for up to
        // ten seconds. The result is not used here, because the last check of the round looks at
        // the folder again.
        testsupport::waitUntil([&] { return QDir(volumeFolder("FS1", "DATA") + "/" + dir).isEmpty(); }, 10000);
        // The page's question is recorded by the fixture, so no box has to be answered here. It is
        // asked for five files as well, although they get no window.
        EXPECT_EQ(p.questions.value(0), QString("You have selected %1 files\rDo you want to delete them all?").arg(count));
        EXPECT_EQ(windows.contains("Deleting files..."), count == 6) << windows.join(",").toStdString();
        EXPECT_TRUE(QDir(volumeFolder("FS1", "DATA") + "/" + dir).isEmpty());
    }
}

TEST(FileOpsPage, TheVolumeTabShowsTheFoldersVolumeAndTheWindowOpensAsADialog)
{
    OpsPage p;
    p.Go("DATA:");
    auto* form = p.page->findChild<TVolInfoForm*>("VolInfoForm");
    ASSERT_TRUE(form);
    p.page->SetDetailsPane(true);
    p.Run("mm_VolInfo");
    // The volume is read in the background, so the labels may be filled only after ReadOK turns
    // true.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->ReadOK(); }, 10000));
    EXPECT_EQ(form->ValueLabel("lbl_Name")->text(), "DATA");
    EXPECT_TRUE(p.page->grab().save(screenshotPath("volume-tab.png")));
    // On the page the window manages restrictions through the page's command.
    int restrictionsRuns = 0;
    // A counting handler is registered for the restrictions command, so the click below shows that
    // the button goes through the page's commands and opens no real window.
    p.Extensions().RegisterCommand(DiskCmd::Restrictions, [&](TDiskManForm&) { ++restrictionsRuns; });
    // isVisibleTo asks whether the button would show if the page did, so the check does not depend
    // on the test page being on screen.
    ASSERT_TRUE(form->ManageRestrictionsButton()->isVisibleTo(p.page.get()));
    form->ManageRestrictionsButton()->click();
    EXPECT_EQ(restrictionsRuns, 1);

    bool closed = false;
    // Starting from true makes the last check fail if the dialog was never inspected. The other
    // two start values work the same way.
    bool dialogManages = true;
    QString shownName;
    ModalWatcher watcher([&](QWidget* w) {
        auto* dialogForm = w->findChild<TVolInfoForm*>();
        if (!dialogForm)
            return false;
        // Closed once the reading is shown, or after ten seconds at most.
        auto* poll = new QTimer(w);
        // QElapsedTimer is no QObject and cannot be owned by the window as poll is, so the final
        // tick deletes it.
        auto* clock = new QElapsedTimer;
        clock->start();
        // The window, the form, the timer and the clock are locals of the callback, which returns
        // long before the first tick, so they are captured by value. The results belong to the
        // test and are captured by reference.
        QObject::connect(poll, &QTimer::timeout, w, [&, w, dialogForm, poll, clock] {
            if (!dialogForm->ReadOK() && clock->elapsed() < 10000)
                return;
            // The timer is stopped before the clock is deleted, because another tick would still
            // read the clock.
            poll->stop();
            delete clock;
            shownName = dialogForm->ValueLabel("lbl_Name")->text();
            dialogManages = dialogForm->ManageRestrictionsButton()->isVisibleTo(w);
            if (auto* close = w->findChild<QPushButton*>("btnClose")) {
                // The visibility is read before the click, since a closed window would report its
                // button as hidden.
                closed = close->isVisible();
                close->click();
            } else {
                // Without a close button the window is still closed, so that ShowVolumeDialog
                // returns. The closed flag then stays false and the test fails instead of hanging.
                w->close();
            }
        });
        poll->start(20);
        return true;
    });
    // This call returns when the dialog is closed, so the values set by the poll are ready for the
    // checks below.
    ShowVolumeDialog(backServer(), refOf("FS1"), "SYS:", nullptr);
    EXPECT_EQ(shownName, "SYS");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(dialogManages) << "a window without a disk manager page has no restrictions button";
}
