// The operation windows against the simulator: a folder copied from FS1 to
// APPS in the copy progress window and deleted again in the "Progress"
// window with its status, the deletion of a few files without a window
// and of six in one, and the answers of the two "Confirm" boxes.
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "OpsTestSupport.h"
#include "netware/filescore/FileNotificator.h"
#include "console/files/ops/ConfirmDialogs.h"
#include "console/files/ops/CopyProgressDlg.h"
#include "console/files/ops/DeleteWindows.h"
#include "console/files/ops/FileOperations.h"
#include "netware/client/NWClient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace disktest;
using namespace opstest;

namespace {

// An open file view of every folder, as the notificator reaches it.
class ViewSink : public QObject, public IFileChangeSink {
public:
    void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo*, const QString&) override
    {
        // An entry is the number of the change, a blank and the path, such as "0
        // APPS:T50Q\DOCS\SUB1\F4.TXT". In this test 0 stands for a copied file, 1 for a removed
        // file and 3 for a removed folder.
        changes.append(QString::number(int(change)) + u' ' + path);
    }
    QStringList changes;
};


} // namespace

TEST(FileOperations, AFolderIsCopiedToAnotherServerAndDeletedWithProgressAndStatus)
{
    // The client library's road reports each removed file to the views.
    SwitchScope clientRoad(nwswitches::RP_DeleteFiles, false);
    // The connection may already exist from an earlier test in the same run, so the test attaches
    // only when there is none.
    ConnRef apps = refOf("APPS");
    if (!apps)
        ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", apps), 0);
    // The remainder i % 3 spreads twelve files over SUB0 to SUB2, four in each. File 4 lands in
    // SUB1, which is the path looked up in the view's entries below.
    for (int i = 0; i < 12; ++i)
        writeFile("FS1", "DATA", QString("T50Q/DOCS/SUB%1/F%2.TXT").arg(i % 3).arg(i), QByteArray(30000 + i, 'q'));
    makeFolder("APPS", "APPS", "T50Q");
    ViewSink view;
    FileNotificator().AddListener(QString(), &view);
    QStringList captions;
    bool shot = false;
    // The watcher must exist before the copy starts, because CopyServerDirectory returns only when
    // its window is done. Returning false for other windows keeps it watching until the progress
    // window has been photographed.
    ModalWatcher watcher([&](QWidget* w) {
        captions.append(w->windowTitle());
        if (auto* dlg = qobject_cast<TCopyProgressDlg*>(w)) {
            shot = dlg->grab().save(screenshotPath("copy-progress.png"));
            return true;
        }
        return false;
    });
    EXPECT_TRUE(CopyServerDirectory(refOf("FS1"), "FS1/DATA:T50Q\\DOCS", "APPS/APPS:T50Q", "*.*", true, false, false,
                                    nullptr));
    EXPECT_TRUE(captions.contains("Copying files...")) << captions.join(",").toStdString();
    EXPECT_TRUE(shot);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(QFileInfo::exists(volumeFolder("APPS", "APPS") + QString("/T50Q/DOCS/SUB%1/F%2.TXT").arg(i % 3).arg(i)));

    QString status;
    QStringList deleteCaptions;
    ModalWatcher closer([&](QWidget* w) {
        deleteCaptions.append(w->windowTitle());
        if (auto* dlg = qobject_cast<TDirDelStatusDlg*>(w)) {
            status = dlg->Text();
            // The status window waits for the user, so the test has to close it or the deletion
            // would not return. The text is read first, and accept is queued so that the callback
            // can finish before the window closes.
            QTimer::singleShot(0, dlg, &QDialog::accept);
            return true;
        }
        return false;
    });
    TDeleteOptions options;
    options.Mask = "*.*";
    options.ShowStatus = true;
    EXPECT_TRUE(DeleteServerDirectory(apps, "APPS:T50Q\\DOCS", options, nullptr));
    EXPECT_EQ(deleteCaptions.value(0), "Deleting directories...");
    // The four folders are DOCS itself and its three subfolders. T50Q is the parent and stays.
    EXPECT_EQ(status, "Deleted directories: 4\nDeleted files: 12\nSkipped files: 0\nNo erased directories: 0");
    EXPECT_FALSE(QFileInfo::exists(volumeFolder("APPS", "APPS") + "/T50Q/DOCS"));
    // The view lives on this function's stack, so it has to be taken off the notificator before
    // the test ends.
    FileNotificator().RemoveListener(&view);
    // The views heard of every copied file and every removed file and folder.
    EXPECT_TRUE(view.changes.contains("0 APPS:T50Q\\DOCS\\SUB1\\F4.TXT")) << view.changes.join(" | ").toStdString();
    EXPECT_TRUE(view.changes.contains("1 APPS:T50Q\\DOCS\\SUB1\\F4.TXT"));
    EXPECT_TRUE(view.changes.contains("3 APPS:T50Q\\DOCS"));
    // Twelve copied files, twelve removed files and four removed folders make 28. The exact number
    // also shows that creating the folders during the copy adds no entries.
    EXPECT_EQ(view.changes.size(), 12 + 12 + 4);
}

TEST(FileOperations, FiveFilesGoWithoutAWindowAndSixInDeletingFiles)
{
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names.append(QString("D%1.TXT").arg(i));
            // Each count has its own folder, T50R5 or T50R6, so the second round starts without
            // leftovers from the first.
            writeFile("FS1", "DATA", QString("T50R%1/D%2.TXT").arg(count).arg(i), "x");
        }
        QStringList captions;
        ModalWatcher watcher([&](QWidget* w) {
            captions.append(w->windowTitle());
            return true;
        });
        DeleteServerFiles(refOf("FS1"), QString("DATA:T50R%1").arg(count), names, nullptr);
        // Events still queued after the deletion are handled here, so a window that comes up late
        // is still counted.
        QCoreApplication::processEvents();
        // Five files are the most that go without a window, and the sixth brings it up. The whole
        // list is compared, so a second window would fail the test as well.
        EXPECT_EQ(captions, count < 6 ? QStringList() : QStringList{"Deleting files..."});
        EXPECT_TRUE(QDir(volumeFolder("FS1", "DATA") + QString("/T50R%1").arg(count)).isEmpty());
    }
}

TEST(FileOperations, TheConfirmBoxesShowTheirAnswersAndKeepApplyToAll)
{
    struct Case {
        const char* name;
        // A factory is stored in place of a box, so that each box is built just for its own round
        // and the two classes can share one table through their base.
        std::function<TConfirmBox*()> make;
        bool retryMode;
        QStringList shown;
        int escape;
    };
    const Case cases[] = {
        {"copy", [] { return new TConfirmCopyActionDlg; }, false, {"&Yes", "&No", "&Abort"}, TConfirmBox::Abort},
        {"delete", [] { return new TConfirmActionDlg; }, false, {"&Delete", "&Ignore", "&Abort"}, TConfirmBox::Ignore},
        {"delete, retry mode", [] { return new TConfirmActionDlg; }, true, {"&Retry", "&Ignore", "&Abort"},
         TConfirmBox::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TConfirmBox> box(c.make());
        QStringList shown;
        QString message;
        // Ask blocks until it is answered, so the reading and the key press are queued before it.
        // The short delay gives the box time to appear, as isVisible is false for its buttons
        // until then.
        QTimer::singleShot(30, box.get(), [&] {
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->isVisible())
                    shown.append(b->text());
            message = box->MessageLabel()->text();
            // The tick has to come before Escape, because Escape ends Ask, and forAll reports the
            // box's state even when the answer came from the keyboard.
            box->ApplyToAll()->setChecked(true);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box.get(), &escape);
        });
        bool forAll = false;
        // Escape gives a different answer in each box: Abort for the copy, Ignore for the
        // deletion. The carriage return in the text must reach the label as a line feed.
        EXPECT_EQ(box->Ask("Unable to delete file\rbecause it is in use", "DATA:X\\Y.TXT", forAll, c.retryMode), c.escape);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(message, "Unable to delete file\nbecause it is in use");
        EXPECT_TRUE(forAll);
        EXPECT_EQ(box->windowTitle(), "Confirm");
    }
}
