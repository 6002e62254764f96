// The path box's folder completion and the server directory chooser, on
// the real simulator.
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "shell/NWConnRefBox.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Sets the start text in one go, puts the cursor behind it and then sends real key presses,
// because completion is to answer typing. Each key has to replace the completion offered after the
// key before.
void typeInto(TNWPathComboBox& box, const QString& start, const QString& typed)
{
    box.setEditText(start);
    box.lineEdit()->setCursorPosition(int(start.size()));
    QTest::keyClicks(box.lineEdit(), typed);
}

// Leaves the widget visible; a caller that runs the dialog modally afterwards has to hide it
// first.
void savePicture(QWidget& widget, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(KAL_BUILD_DIR "/screenshots"));
    widget.grab().save(QStringLiteral(KAL_BUILD_DIR "/screenshots/") + name);
}

// Runs action once the dialog's modal loop shows it.
void whenShown(QDialog& dialog, std::function<void()> action)
{
    // Has to be called before Execute, which blocks until the dialog closes. The timer first fires
    // when events are processed, then looks every 10 ms, and belongs to the dialog, so it goes
    // away with it.
    auto* timer = new QTimer(&dialog);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, timer, action] {
        if (!dialog.isVisible())
            return;
        // The timer repeats, so it is stopped before the action, which may close the dialog or run
        // events itself.
        timer->stop();
        action();
    });
    timer->start(10);
}

} // namespace

TEST(PathBox, CompletesFolderNamesFromHistoryThenFromTheServer)
{
    makeFolder("FS1", "DATA", "Q48P/Reports");
    makeFolder("FS1", "DATA", "Q48P/Replies");
    makeFolder("FS1", "DATA", "Q48P/Other");
    writeFile("FS1", "DATA", "Q48P/Readme.txt", "x"); // a file never completes

    TNWPathComboBox box;
    box.SetConnRef(refOf("FS1"));
    box.show();

    struct Case {
        const char* start;
        const char* typed;
        const char* expected;
    };
    // Each row gives the text already in the box, the keys typed and the whole text expected.
    // "repo" is completed with "rts" from Reports and stays in lower case. Where no folder fits,
    // or the folder does not exist, the text remains exactly as typed.
    const Case cases[] = {
        // The typed letters keep their case, the rest is the folder's.
        {"DATA:Q48P\\", "repo", "DATA:Q48P\\reports"},
        {"DATA:Q48P\\", "REPL", "DATA:Q48P\\REPLies"},
        {"DATA:Q48P\\", "rea", "DATA:Q48P\\rea"}, // only a file starts so
        {"DATA:", "Q4", "DATA:Q48P"},
        {"\\\\FS1\\DATA\\Q48P\\", "O", "\\\\FS1\\DATA\\Q48P\\Other"},
        {"DATA:NOSUCH\\", "a", "DATA:NOSUCH\\a"},
    };
    for (const Case& c : cases) {
        typeInto(box, c.start, c.typed);
        EXPECT_EQ(box.currentText(), QString::fromUtf8(c.expected)) << c.start << c.typed;
    }

    // History wins over the server's folders.
    box.addItem(QStringLiteral("DATA:Q48P\\Report Archive"));
    // Both "Report Archive" and the server's "Reports" begin with "Repo", so the result shows
    // which source is asked first.
    typeInto(box, "DATA:Q48P\\", "Repo");
    EXPECT_EQ(box.currentText(), QStringLiteral("DATA:Q48P\\Report Archive"));

    // A "VOL:" path is read in UNC form on the box's server.
    box.ListSubdirs(QStringLiteral("DATA:Q48P\\"));
    EXPECT_EQ(box.ListedDir().toUpper(), QStringLiteral("\\\\FS1\\DATA\\Q48P\\"));
    QStringList subdirs = box.Subdirs();
    // Sorted here because the order in which the folders are listed is not part of the check.
    subdirs.sort(Qt::CaseInsensitive);
    EXPECT_EQ(subdirs, (QStringList{"Other", "Replies", "Reports"}));

    // An empty directory part is the base folder; UNC paths can be left out.
    box.SetBaseDir(QStringLiteral("DATA:Q48P"));
    typeInto(box, "", "Ot");
    // The base folder is used for the search only and is not put in front of the completed name.
    EXPECT_EQ(box.currentText(), QStringLiteral("Other"));
    TNWPathComboBox noUnc;
    noUnc.SetIgnoreUNCPaths(true);
    noUnc.ListSubdirs(QStringLiteral("\\\\FS1\\DATA\\Q48P\\"));
    // The same UNC folder gave three names above; with the option set it gives none.
    EXPECT_TRUE(noUnc.Subdirs().isEmpty());
}

TEST(PathBox, DirectoryPartOfATypedPath)
{
    // The cut comes after the last backslash, slash or colon, and that character stays with the
    // directory. Text without one has no directory part.
    EXPECT_EQ(TNWPathComboBox::DirectoryPart("SYS:PUBLIC\\NW"), QStringLiteral("SYS:PUBLIC\\"));
    EXPECT_EQ(TNWPathComboBox::DirectoryPart("SYS:PUB"), QStringLiteral("SYS:"));
    EXPECT_EQ(TNWPathComboBox::DirectoryPart("FS1/SYS"), QStringLiteral("FS1/"));
    EXPECT_EQ(TNWPathComboBox::DirectoryPart("SYS"), QString());
}

TEST(Chooser, PicksAFolderOrAFileAndLeavesOkOffForAMissingFile)
{
    makeFolder("FS1", "DATA", "T48C/Inner");
    writeFile("FS1", "DATA", "T48C/chosen.txt", "abc");
    writeFile("FS1", "DATA", "T48C/other.doc", "abcd");
    const ConnRef fs1 = refOf("FS1");

    {
        TSelectServerDirDlg dialog;
        // Prepare alone fills the dialog without a modal loop, so its state can be looked at
        // directly.
        dialog.Prepare(fs1, QStringLiteral("DATA:T48C"), false);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select path to directory"));
        // The dialog is not shown yet, so isVisible would be false in both modes; isVisibleTo
        // tells whether the list itself was hidden.
        EXPECT_FALSE(dialog.FileList()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.DisksView()->GetSelectedPath(), QStringLiteral("DATA:T48C"));
        EXPECT_EQ(dialog.PathCombo()->currentText(), QStringLiteral("DATA:T48C"));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.ConnectionBox()->currentText(), QStringLiteral("FS1"));
        savePicture(dialog, QStringLiteral("chooser-directory-FS1.png"));

        // OK returns the box's text and keeps it in the history.
        whenShown(dialog, [&] { dialog.OkButton()->click(); });
        QString path;
        // The picture left the dialog visible. Hidden again, it gives the timer nothing to act on
        // until the modal loop shows it.
        dialog.hide();
        // Execute runs Prepare once more, so the dialog starts from the given path again.
        EXPECT_TRUE(dialog.Execute(fs1, QStringLiteral("DATA:T48C"), path, false));
        EXPECT_EQ(path, QStringLiteral("DATA:T48C"));
        // The accepted path is the first entry of the history.
        EXPECT_EQ(dialog.PathCombo()->itemText(0), QStringLiteral("DATA:T48C"));
    }
    {
        TSelectServerDirDlg dialog;
        dialog.Prepare(fs1, QStringLiteral("DATA:T48C\\chosen.txt"), true);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select file path"));
        EXPECT_TRUE(dialog.FileList()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.FileList()->Directory(), QStringLiteral("DATA:T48C"));
        // Stops the test here if nothing is selected, since the next line follows the pointer.
        ASSERT_NE(dialog.FileList()->GetSelectedFile(), nullptr);
        EXPECT_EQ(dialog.FileList()->GetSelectedFile()->Name, QStringLiteral("chosen.txt"));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.PathCombo()->currentText(), QStringLiteral("DATA:T48C\\chosen.txt"));
        savePicture(dialog, QStringLiteral("chooser-file-FS1.png"));

        // Another file of the list becomes the path.
        const int other = dialog.FileList()->FindFileIndex(QStringLiteral("other.doc"));
        ASSERT_GE(other, 0);
        // Moving the current row selects it, and the list's signal makes the dialog rewrite the
        // path.
        dialog.FileList()->setCurrentIndex(dialog.FileList()->model()->index(other, 0));
        EXPECT_EQ(dialog.PathCombo()->currentText(), QStringLiteral("DATA:T48C\\other.doc"));
    }
    {
        // Without a connection the box's default server is shown.
        TSelectServerDirDlg dialog;
        dialog.Prepare(0, QStringLiteral("SYS:"), false);
        ASSERT_GE(dialog.ConnectionBox()->currentIndex(), 0);
        EXPECT_NE(dialog.DisksView()->GetConnRef(), ConnRef(0));
        // The reference was read from the box, so the tree must show the same server as the box.
        EXPECT_EQ(dialog.DisksView()->GetConnRef(), dialog.ConnectionBox()->SelectedConnRef());
        EXPECT_EQ(dialog.DisksView()->GetSelectedPath(), QStringLiteral("SYS:"));
    }
    {
        TSelectServerDirDlg dialog;
        dialog.Prepare(fs1, QStringLiteral("DATA:T48C\\missing.txt"), true);
        // The folder exists but the file does not, so nothing is selected and OK stays off.
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.PathCombo()->currentText(), QStringLiteral("DATA:T48C\\missing.txt"));
        // Cancel gives the start path back.
        whenShown(dialog, [&] { dialog.reject(); });
        // A value of its own shows that cancelling also writes path and does not leave it alone.
        QString path = QStringLiteral("unchanged");
        EXPECT_FALSE(dialog.Execute(fs1, QStringLiteral("DATA:T48C\\missing.txt"), path, true));
        EXPECT_EQ(path, QStringLiteral("DATA:T48C\\missing.txt"));
    }
}
