/*
 * Runs the directory and file mask pickers through their real modal loops and checks what they
 * return, what they remember and what they do to a file list. Each test queues a handler with
 * whenModal, then makes the blocking call; the handler edits the dialog and presses OK or rejects
 * it. State is carried on purpose from step to step, both in the dialogs' history and in the
 * list's selection, so the order of the blocks matters.
 */
#include "shell/files/views/FileMaskDlg.h"
#include "shell/files/views/GotoDirDlg.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "testsupport/ModalSupport.h"

#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>


using namespace disktest;

namespace {

// Gives the entries in drop-down order, so comparing the lists also catches duplicates and
// misplaced entries.
QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

} // namespace

TEST(GotoDirDialog, OkGivesTheEnteredPathAndKeepsTheStartPath)
{
    {
        // The inner scope destroys this dialog before the second one is built, so what the second
        // shows must have been kept outside the object.
        TGotoDirDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change directory to..."));
        dialog.EdPath()->setEditText("SYS:PUBLIC");
        // Must be set before Execute, which does not return until the dialog closes.
        testsupport::whenModal<TGotoDirDlg>([](TGotoDirDlg& d) {
            d.EdPath()->setEditText("SYS:SYSTEM");
            d.reject();
        });
        EXPECT_EQ(dialog.Execute("SYS:PUBLIC"), QString()); // Cancel: no path

        testsupport::whenModal<TGotoDirDlg>([](TGotoDirDlg& d) {
            d.EdPath()->setEditText("SYS:ETC");
            d.OkButton()->click();
        });
        EXPECT_EQ(dialog.Execute("SYS:PUBLIC"), QStringLiteral("SYS:ETC"));
        // The box holds where the user came from, not where they went.
        EXPECT_EQ(dialog.EdPath()->currentText(), QStringLiteral("SYS:PUBLIC"));
        // Two runs started from the same path, yet the history holds it once, and neither
        // SYS:SYSTEM nor SYS:ETC got in.
        EXPECT_EQ(Items(*dialog.EdPath()), QStringList{"SYS:PUBLIC"});
    }
    // The next dialog brings the text and the history back.
    TGotoDirDlg again;
    EXPECT_EQ(again.EdPath()->currentText(), QStringLiteral("SYS:PUBLIC"));
    EXPECT_EQ(Items(*again.EdPath()), QStringList{"SYS:PUBLIC"});
    EXPECT_EQ(again.EdPath()->HistoryLen(), 10);
}

TEST(FileMaskDialog, SelectsAndUnselectsByMaskAndRemembersTheMask)
{
    writeFile("FS1", "DATA", "T49P/a.txt", "x");
    // The upper-case extension lets "*.txt" below prove that masks ignore case.
    writeFile("FS1", "DATA", "T49P/b.TXT", "x");
    writeFile("FS1", "DATA", "T49P/c.doc", "x");
    TNWFileListView view;
    view.SetConnRef(refOf("FS1"));
    view.SetDirectory("DATA:T49P");
    view.WaitForList();
    ASSERT_EQ(view.ItemCount(), 3);
    const int doc = view.FindFileIndex("c.doc");
    // Lower-cased and sorted, so the checks depend neither on the case of the names nor on the
    // list's order.
    auto selected = [&] {
        QStringList names;
        for (int i : view.SelectedIndexes())
            names << view.GetItemName(i).toLower();
        names.sort();
        return names;
    };

    {
        TFileMaskDlg fresh;
        EXPECT_EQ(fresh.Mask(), QStringLiteral("*.*"));
        EXPECT_EQ(Items(*fresh.FileMask()), (QStringList{"*.*", "*.EXE", "*.BAT"}));
        fresh.FileMask()->setEditText("*.DOC");
        fresh.AllButton()->click(); // "*" always gives "*.*"
        EXPECT_EQ(fresh.Mask(), QStringLiteral("*.*"));
    }

    // Selected beforehand to show that selecting by mask replaces the selection rather than adding
    // to it.
    view.SetSelected(doc, true);
    testsupport::whenModal<TFileMaskDlg>([](TFileMaskDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select files"));
        d.FileMask()->setEditText("*.txt");
        d.OkButton()->click();
    });
    EXPECT_TRUE(SelectByMaskDialog(&view, true));
    EXPECT_EQ(selected(), (QStringList{"a.txt", "b.txt"})); // the others unselected

    testsupport::whenModal<TFileMaskDlg>([](TFileMaskDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Unselect files"));
        EXPECT_EQ(d.Mask(), QStringLiteral("*.txt")); // the last mask comes back
        EXPECT_EQ(d.FileMask()->itemText(0), QStringLiteral("*.txt"));
        // Matches only b.TXT, so of the two selected files a.txt must stay.
        d.FileMask()->setEditText("B.*");
        d.OkButton()->click();
    });
    EXPECT_TRUE(SelectByMaskDialog(&view, false));
    EXPECT_EQ(selected(), QStringList{"a.txt"});

    testsupport::whenModal<TFileMaskDlg>([](TFileMaskDlg& d) {
        // Would select all three files if the cancelled mask were applied.
        d.FileMask()->setEditText("*.*");
        d.reject();
    });
    EXPECT_FALSE(SelectByMaskDialog(&view, true));
    EXPECT_EQ(selected(), QStringList{"a.txt"});
    // No handler is queued here: the null view has to be refused before a dialog opens.
    EXPECT_FALSE(SelectByMaskDialog(nullptr, true));
}
