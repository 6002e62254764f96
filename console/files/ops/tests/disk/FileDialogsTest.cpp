// The dialogs that fill the operations, shown offscreen and answered by the
// test: where the copy dialog sends files and folders and the errors it
// gives, the rules between its boxes, the rename dialog, the options of the
// folder deletion, and what the file-properties dialog counts as a change.
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/filescore/AttributeBoxes.h"
#include "netware/filescore/CopyDestination.h"
#include "console/files/ops/AttributePanel.h"
#include "console/files/ops/ConfirmDelDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/RenameDlg.h"
#include "console/files/ops/SetFileAttrDlg.h"
#include "shell/files/views/NWPathComboBox.h"
#include "ui/TovikComboBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace disktest;

namespace {

// Folders that exist for the dialogs' tests.
bool knownFolder(const QString& path)
{
    // Case is ignored, so a typed "fs1/data:archive" counts as existing too. Paths outside these
    // three do not exist for a dialog using this test, which is how MISSING gets refused and
    // NEW.TXT becomes a file name.
    return path.compare("FS1/DATA:ARCHIVE", Qt::CaseInsensitive) == 0 ||
           path.compare("FS1/DATA:DOCS\\OLD", Qt::CaseInsensitive) == 0 ||
           path.compare("APPS/APPS:DROP", Qt::CaseInsensitive) == 0;
}

// Types text into the destination and presses OK once the dialog runs.
void answerCopy(TFileCopyDlg& dlg, const QString& text, std::function<void()> more = {})
{
    // The dialog's Execute call blocks in its own event loop, so the answer has to be queued
    // before that call and fires once the loop runs. Text and more are copied because this
    // function has returned by then, while dlg is held by reference and must outlive the run.
    QTimer::singleShot(0, &dlg, [&dlg, text, more] {
        dlg.EdDestPath()->setEditText(text);
        // Calling an empty std::function throws, so the hook is tested first. It runs after the
        // text is set and before OK, which lets a test change boxes or read the open dialog.
        if (more)
            more();
        dlg.OkButton()->click();
    });
}

} // namespace

TEST(FileCopyDlg, AProposedFolderStillSelectedAtOkIsNotTaken)
{
    // The box proposes "GROUPWISE" after "APPS/APPS:", selected as typing
    // would replace it; OK copies where the user typed. A proposal the user
    // took (no selection left) counts.
    struct Case {
        const char* typed;
        const char* proposed;
        bool taken;
        const char* dest;
    } cases[] = {
        {"APPS/APPS:", "GROUPWISE", false, "APPS/APPS:"},
        {"APPS/APPS:", "GROUPWISE", true, "APPS/APPS:GROUPWISE"},
        {"FS1/DATA:ARCH", "IVE", false, "FS1/DATA:ARCH"},
    };
    // The same text is tried with and without the selection, so the first two rows differ in
    // nothing but whether the proposal was taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TFileCopyDlg dlg;
        // Each folder is said to exist, so no destination is refused for being missing and the
        // outcome rests on the selection alone.
        dlg.SetFolderTest([](const QString&) { return true; });
        TCopyJob job;
        InitCopyJob(refOf("FS1"), job);
        job.Source = "FS1/DATA:PROJECTS";
        // The case is copied into the lambda, and the timer is queued before ExecuteDirs because
        // that call returns only after the dialog has closed.
        QTimer::singleShot(0, &dlg, [&dlg, c] {
            QLineEdit* edit = dlg.EdDestPath()->lineEdit();
            const QString typed = QString::fromLatin1(c.typed);
            dlg.EdDestPath()->setEditText(typed + QString::fromLatin1(c.proposed));
            // The selection starts where the typed part ends and covers the proposal: for
            // "APPS/APPS:" with "GROUPWISE" it starts at 10 and is 9 characters long. Setting the
            // text first matters, since new text would drop the selection.
            if (!c.taken)
                edit->setSelection(int(typed.size()), int(qstrlen(c.proposed)));
            dlg.OkButton()->click();
        });
        ASSERT_TRUE(dlg.ExecuteDirs(false, job, "FS1"));
        // Just the beginning is compared, because a folder copy may add the source's own name
        // behind the typed folder, as ARCHIVE becomes ARCHIVE\REPORTS in a later test.
        EXPECT_TRUE(job.Dest.startsWith(QString::fromLatin1(c.dest), Qt::CaseInsensitive)) << job.Dest.toStdString();
        // The prefix check would also pass for "APPS/APPS:GROUPWISE", as that starts with
        // "APPS/APPS:" too. The proposal's absence therefore needs a check of its own.
        if (!c.taken)
            EXPECT_FALSE(job.Dest.contains(QString::fromLatin1(c.proposed), Qt::CaseInsensitive)) << job.Dest.toStdString();
    }
}

TEST(FileCopyDlg, FilesGoToAFolderOrUnderANewNameOrAPatternAndBadDestinationsAreRefused)
{
    struct Case {
        const char* typed;
        int files;
        bool ok;
        const char* dest;
        const char* pattern;
        const char* error;
    };
    // Relative text is resolved against FS1/DATA:DOCS. OLD is a known folder there, so three files
    // go into it with no pattern. NEW.TXT is not known, and with a single file it becomes the new
    // name in DOCS. MISSING is just as unknown, but three files cannot share one plain name, so it
    // is refused. A last part with a wildcard is split off as the pattern, and BAK is accepted
    // although knownFolder does not list it.
    const Case cases[] = {
        {"NEW.TXT", 1, true, "FS1/DATA:DOCS", "NEW.TXT", ""},
        {"OLD", 3, true, "FS1/DATA:DOCS\\OLD", "", ""},
        {"BAK\\*.BAK", 3, true, "FS1/DATA:DOCS\\BAK", "*.BAK", ""},
        {"\\ARCHIVE", 2, true, "FS1/DATA:ARCHIVE", "", ""},
        {"APPS/APPS:DROP", 2, true, "APPS/APPS:DROP", "", ""},
        {"/tmp/t50-local", 1, true, "/tmp", "t50-local", ""},
        {"MISSING", 3, false, "", "", "Destination path does not exist"},
        {"a|b", 1, false, "", "", "Invalid file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TFileCopyDlg dlg;
        dlg.SetFolderTest(knownFolder);
        QStringList errors;
        // Returning true gives up the copy, so ExecuteFiles ends with false. Returning false would
        // lead back to the dialog, where no further answer is queued and the test would wait.
        dlg.SetErrorBox([&](const QString& text, bool) {
            errors << text;
            return true;
        });
        TCopyJob job;
        InitCopyJob(refOf("FS1"), job);
        job.Source = "FS1/DATA:DOCS";
        // The number of files matters more than their names, since it decides whether an unknown
        // plain name may be taken as a new file name.
        for (int i = 0; i < c.files; ++i)
            job.FileList << QString("F%1.TXT").arg(i);
        answerCopy(dlg, c.typed);
        EXPECT_EQ(dlg.ExecuteFiles(false, job, false, "FS1"), c.ok);
        if (c.ok) {
            EXPECT_EQ(job.Dest, c.dest);
            EXPECT_EQ(job.NamePattern, c.pattern);
            EXPECT_TRUE(errors.isEmpty());
        } else {
            // Comparing the whole list also proves that the refusal was reported once and not
            // repeated.
            EXPECT_EQ(errors, QStringList{c.error});
        }
    }
}

TEST(FileCopyDlg, ATooLongNameAsksWhetherToGoBackToTheDialog)
{
    const QString longName = QString(256, u'N');
    // The first round gives up at the error box. The second goes back to the dialog and must still
    // end in a good copy.
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        TFileCopyDlg dlg;
        dlg.SetFolderTest(knownFolder);
        int rounds = 0;
        dlg.SetErrorBox([&](const QString& text, bool withCancel) {
            EXPECT_EQ(text, "Destination name is too long");
            EXPECT_TRUE(withCancel);
            // Cancel returns to the dialog, which is then given a good name.
            if (!cancelled)
                answerCopy(dlg, "OLD");
            // False sends the user back to the dialog. The answer queued just above fires when the
            // dialog's loop runs again, so it has to be queued before this return.
            return cancelled;
        });
        TCopyJob job;
        InitCopyJob(refOf("FS1"), job);
        job.Source = "FS1/DATA:DOCS";
        job.FileList = {"A.TXT", "B.TXT"};
        answerCopy(dlg, longName, [&] { ++rounds; });
        EXPECT_EQ(dlg.ExecuteFiles(false, job, false, "FS1"), !cancelled);
        // The count hangs on the first answer alone, as the second is queued without a hook. It is
        // therefore 1 in both rounds and shows that the overlong name was really submitted.
        EXPECT_EQ(rounds, 1);
        if (!cancelled)
            EXPECT_EQ(job.Dest, "FS1/DATA:DOCS\\OLD");
    }
}

TEST(FileCopyDlg, TheBoxesFollowEachOtherAndGiveTheJobsChoices)
{
    TFileCopyDlg dlg;
    dlg.SetFolderTest(knownFolder);
    QCheckBox* overwrite = dlg.Box("CB_OverwriteExisting");
    QCheckBox* overwriteRO = dlg.Box("CB_OverwriteRO");
    // Overwriting is cleared first, so that ticking the read-only box has to bring it back.
    // Without this the next check could pass on the dialog's starting state.
    overwrite->setChecked(false);
    overwriteRO->setChecked(true);
    EXPECT_TRUE(overwrite->isChecked()) << "read-only overwriting needs overwriting";
    overwrite->setChecked(false);
    EXPECT_FALSE(overwriteRO->isChecked());

    dlg.Box("CB_SetAttr")->setChecked(true);
    EXPECT_FALSE(dlg.Box("CB_CopyAttr")->isChecked());
    TAttributePanel* panel = dlg.Attributes();
    // Grey means that an attribute is left as it is. With the panel starting all grey, the masks
    // checked at the end come from the clicks below and the rules they set off.
    for (TBoxState s : panel->States())
        EXPECT_EQ(s, TBoxState::Grey);
    panel->Box(0x1)->setCheckState(Qt::Checked);
    EXPECT_EQ(panel->Box(0x20000)->checkState(), Qt::Checked) << "Rename Inhibit follows Read-only";
    EXPECT_FALSE(panel->Box(0x40000)->isEnabled());
    // This box forces the other one off and locks it. The forced box then counts as unchecked and
    // not as grey, so its bit also leaves KeepMask below.
    panel->Box(0x8000000)->setCheckState(Qt::Checked);
    EXPECT_EQ(panel->Box(0x2000000)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(panel->Box(0x2000000)->isEnabled());
    // Unchecked is a choice of its own: bit 0x2 is to be cleared, so it is missing from both
    // SetAttributes and KeepMask.
    panel->Box(0x2)->setCheckState(Qt::Unchecked);

    TCopyJob job;
    InitCopyJob(refOf("FS1"), job);
    job.Source = "FS1/DATA:DOCS";
    job.FileList = {"A.TXT"};
    answerCopy(dlg, "OLD");
    ASSERT_TRUE(dlg.ExecuteFiles(false, job, false, "FS1"));
    EXPECT_EQ(job.OverwriteExisting, TAnswerState::Ask);
    // Checked boxes give the bits to set, including 0x20000 and 0x40000, which followed 0x1
    // without a click. Together they make 0x8060001.
    EXPECT_EQ(std::uint32_t(job.SetAttributes), 0x1u | 0x20000 | 0x40000 | 0x8000000);
    // KeepMask holds the bits of the grey boxes. Four checked and two unchecked boxes drop out,
    // which removes 0xA060003 from the full set.
    EXPECT_EQ(std::uint32_t(job.KeepMask), AllAttributeBits & ~(0x1u | 0x2 | 0x20000 | 0x40000 | 0x8000000 | 0x2000000));
}

TEST(FileCopyDlg, AFolderLandsInANewSubfolderUnlessContentsOnlyAndAMoveSaysSo)
{
    for (bool contentsOnly : {false, true}) {
        SCOPED_TRACE(contentsOnly);
        TFileCopyDlg dlg;
        dlg.SetFolderTest(knownFolder);
        TCopyJob job;
        InitCopyJob(refOf("FS1"), job);
        job.Source = "FS1/DATA:DOCS\\REPORTS";
        // The hook runs while the dialog is open, as the title, the button text and the trustees
        // box are set up by ExecuteDirs for a move and could not be checked before it.
        answerCopy(dlg, "FS1/DATA:ARCHIVE", [&] {
            dlg.Box("CB_Contents")->setChecked(contentsOnly);
            // A blank mask is not passed on: the job must come out with "*.*", so that clearing
            // the field does not lead to a copy of nothing.
            dlg.EdCopyMask()->setEditText(" ");
            EXPECT_EQ(dlg.windowTitle(), "Move directories...");
            EXPECT_EQ(dlg.OkButton()->text(), "&Move");
            EXPECT_TRUE(dlg.Box("CB_CopyTrustees")->isChecked()) << "a move carries the trustees";
        });
        ASSERT_TRUE(dlg.ExecuteDirs(true, job, "FS1"));
        // With contents only, the files go straight into ARCHIVE. Otherwise the source's last
        // part, REPORTS, is added as a new folder below it.
        EXPECT_EQ(job.Dest, contentsOnly ? "FS1/DATA:ARCHIVE" : "FS1/DATA:ARCHIVE\\REPORTS");
        EXPECT_EQ(job.Masks, "*.*");
        EXPECT_TRUE(job.Move);
        EXPECT_TRUE(job.IncludeSubdirs);
    }
}

TEST(RenameDlg, ANewNameRenamesAFolderMovesAndSeveralFilesNeedAPattern)
{
    struct Case {
        const char* typed;
        int files;
        bool ok;
        const char* dest;
        const char* pattern;
    };
    // One file may take a plain new name, and a known folder turns the rename into a move. For two
    // files NAME is neither a folder nor a pattern, so it is refused, while "*.OLD" keeps the
    // names apart.
    const Case cases[] = {
        {"NEW.TXT", 1, true, "FS1/DATA:DOCS", "NEW.TXT"},
        {"OLD", 1, true, "FS1/DATA:DOCS\\OLD", ""},
        {"\\ARCHIVE", 2, true, "FS1/DATA:ARCHIVE", ""},
        {"*.OLD", 2, true, "FS1/DATA:DOCS", "*.OLD"},
        {"NAME", 2, false, "", ""},
        {"a>b", 1, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TRenameDlg dlg;
        dlg.SetFolderTest(knownFolder);
        QStringList errors;
        dlg.SetErrorBox([&](const QString& text) { errors << text; });
        TCopyJob job;
        InitCopyJob(refOf("FS1"), job);
        job.Source = "FS1/DATA:DOCS";
        for (int i = 0; i < c.files; ++i)
            job.FileList << QString("F%1.TXT").arg(i);
        dlg.Prepare(job);
        // A single file's name is offered for editing. For several files there is no common name
        // to offer, so the field starts empty.
        EXPECT_EQ(dlg.EdPath()->currentText(), c.files == 1 ? "F0.TXT" : "");
        dlg.EdPath()->setEditText(c.typed);
        // Finish is called directly without showing the dialog, so this test needs no timer.
        // Prepare has to come first, as it fills the field from the job.
        EXPECT_EQ(dlg.Finish(job), c.ok);
        EXPECT_TRUE(job.Move);
        // A rename leaves the attributes alone, and -1 stands for that. This is checked for
        // refused names too.
        EXPECT_EQ(job.SetAttributes, -1);
        if (c.ok) {
            EXPECT_EQ(job.Dest, c.dest);
            EXPECT_EQ(job.NamePattern, c.pattern);
        } else {
            EXPECT_EQ(errors.size(), 1);
        }
    }
}

TEST(ConfirmDelDlg, HiddenOptionsAreOffAndShownOnesFillTheOptions)
{
    TConfirmDelDlg dlg;
    dlg.AdvancedToggle()->setChecked(true);
    dlg.Box("DeleteReadOnlyCB")->setChecked(true);
    dlg.Box("SkipReadOnlyCB")->setChecked(true);
    EXPECT_FALSE(dlg.Box("DeleteReadOnlyCB")->isChecked()) << "skip and delete exclude each other";
    dlg.Box("EraseFileOnlyCB")->setChecked(true);
    dlg.Box("PurgeDeletedCB")->setChecked(true);
    dlg.FileTypesCombo()->setEditText("*.BAK");
    TDeleteOptions options;
    // The nonzero count is there to show that Finish resets the record and does not just add its
    // options to it.
    options.DeletedFiles = 9;
    dlg.Finish(options);
    EXPECT_EQ(options.Mask, "*.BAK");
    // ShowStatus comes out true although no line here ticks its box, whereas the same option is
    // false once the advanced part is hidden.
    EXPECT_TRUE(options.SkipReadOnly && options.FilesOnly && options.PurgeDeleted && options.ShowStatus);
    EXPECT_FALSE(options.DeleteReadOnly || options.SkipOpenFiles);
    EXPECT_EQ(options.DeletedFiles, 0u) << "the record starts from zero";

    // The boxes stay as they were ticked and the mask stays typed. Hiding the advanced part alone
    // must bring back "*.*" and switch these options off, so that nobody deletes with options they
    // cannot see.
    dlg.AdvancedToggle()->setChecked(false);
    TDeleteOptions plain;
    dlg.Finish(plain);
    EXPECT_EQ(plain.Mask, "*.*");
    EXPECT_FALSE(plain.SkipReadOnly || plain.FilesOnly || plain.PurgeDeleted || plain.ShowStatus);
}

TEST(SetFileAttrDlg, OnlyAllGreyWithNothingElseSetIsNoChangeAndUnknownOwnersAreMinusOne)
{
    const ConnRef fs1 = refOf("FS1");
    TSetFileAttrDlg dlg(nullptr);
    TSetFileAttrCtrl ctrl;
    dlg.Prepare(fs1, "DATA:DOCS", ctrl);
    // False tells the caller that there is nothing to do. The full KeepMask agrees with it, since
    // each attribute is to be kept.
    EXPECT_FALSE(dlg.Finish(ctrl)) << "all thirteen boxes grey";
    EXPECT_EQ(ctrl.KeepMask, AllAttributeBits);

    dlg.Attributes()->Box(0x2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dlg.Finish(ctrl));
    EXPECT_EQ(ctrl.Attributes, 0x2u);

    // Attributes go back to grey, so the true result further down can come only from the owner
    // names.
    dlg.Attributes()->SetAll(TBoxState::Grey);
    dlg.AdvancedToggle()->setChecked(true);
    dlg.Row(1).by->setText("nobody.nowhere");
    dlg.Row(2).by->setText(".jsmith.sales.corp");
    EXPECT_TRUE(dlg.Finish(ctrl));
    EXPECT_EQ(ctrl.ModifierID, -1) << "a typed modifier that names nothing";
    // A name that resolves gives its object ID, while the field left empty gives -1 just like the
    // unknown modifier. One resolved name is enough for SetOwners.
    EXPECT_EQ(ctrl.ArchiverID, 0x01000011);
    EXPECT_EQ(ctrl.CreatorID, -1);
    EXPECT_TRUE(ctrl.SetOwners && ctrl.SetEntryInfo);

    // Both names are cleared so that the date is the only change left. SetOwners must then fall
    // back to false, although ctrl still comes from the previous call.
    dlg.Row(1).by->clear();
    dlg.Row(2).by->clear();
    dlg.Row(0).dateOn->setChecked(true);
    dlg.Row(0).date->setDate(QDate(2025, 1, 1));
    EXPECT_TRUE(dlg.Finish(ctrl));
    // The upper half is a DOS date: 2025 is 45 years after 1980, 45 * 512 is 0x5A00, month 1 adds
    // 0x20 and day 1 adds 1, giving 0x5A21. The time in the lower half is zero.
    EXPECT_EQ(ctrl.CreationDate, 0x5A210000u);
    EXPECT_FALSE(ctrl.SetOwners);
}

TEST(CopyDestination, TypedPathsAreMadeAbsoluteAgainstTheSource)
{
    // Missing parts are taken from the source from the right end on: NEW lacks server, volume and
    // folder, \TOP lacks server and volume, and APPS:X lacks just the server. Full, UNC and local
    // paths stay unchanged, and outer blanks are trimmed before the path is joined.
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"NEW", "FS1/DATA:DOCS\\NEW"},          {"\\TOP", "FS1/DATA:TOP"},
        {"APPS:X", "FS1/APPS:X"},               {"FS2/SYS:X", "FS2/SYS:X"},
        {"\\\\FS2\\SYS\\X", "\\\\FS2\\SYS\\X"}, {"/home/x", "/home/x"},
        {"  SUB\\DEEP ", "FS1/DATA:DOCS\\SUB\\DEEP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeCopyDestination(c.typed, "FS1/DATA:DOCS", "FS1"), c.expected) << c.typed;
}
