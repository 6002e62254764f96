// The Cleanup and Purge pages and "Add search path" under the offscreen
// platform: what they show, when they are complete, the ages and dates
// they keep, and the lists the dialog offers again.
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/AddPathMaskDlg.h"
#include "tasks/forms/CleanupFilesFrame.h"
#include "tasks/forms/PurgeFilesFrame.h"
#include "tasks/forms/ServerDirChooser.h"
#include "tasks/forms/TaskPathsArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(TaskPathPages, AgesShowInTheLargestWholePeriod)
{
    // Periods 0, 1 and 2 count in units of 1, 7 and 30 days, and the largest unit that divides the
    // age evenly is used. So 14 is 2 of period 1, 10 stays 10 days, and 210, which both 7 and 30
    // divide, becomes 7 of period 2.
    struct Case {
        int days;
        int value;
        int period;
    } cases[] = {{60, 2, 2}, {14, 2, 1}, {10, 10, 0}, {30, 1, 2}, {210, 7, 2}, {1, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AgeToPeriod(c.days), std::make_pair(c.value, c.period)) << c.days;
        EXPECT_EQ(PeriodToAge(c.value, c.period), c.days) << c.days;
    }

    // Loaded into the page, the spin and the period show it.
    for (const Case& c : cases) {
        TTaskCleanFiles task;
        task.DateKind = 0;
        task.DateRelation = 4;
        // With relation 4 this field holds a number of days; in the test below, with relation 3,
        // it holds a packed date.
        task.FirstDate = c.days;
        TfrmCleanupFiles page;
        page.LoadFrom(task);
        EXPECT_EQ(page.PeriodSpin()->value(), c.value) << c.days;
        EXPECT_EQ(page.PeriodBox()->currentIndex(), c.period) << c.days;
        TTaskCleanFiles back;
        page.SaveTo(back);
        EXPECT_EQ(back.FirstDate, c.days);
    }
}

TEST(TaskPathPages, CleanupPageIsCompleteWithMasksOrPathsAndKeepsTheTask)
{
    TfrmCleanupFiles page;
    bool valid = false;
    page.OnValidChange = [&valid](TTaskOptionsForm*, bool v) { valid = v; };
    // The callback must be attached before this, because showing the page is what reports the
    // first state. valid starts as false, so the true comes from that report.
    page.show();
    EXPECT_TRUE(valid) << "all volumes with the mask *";
    page.Paths()->MasksEdit()->clear();
    EXPECT_FALSE(valid);
    // Now only the path list counts; the masks field is disabled and its content no longer
    // matters.
    page.Paths()->PathsButton()->setChecked(true);
    EXPECT_FALSE(valid) << "no path yet";
    EXPECT_FALSE(page.Paths()->MasksEdit()->isEnabled());
    page.Paths()->AddPath("SYS:TEMP", "*.tmp", true);
    EXPECT_TRUE(valid);
    // DeleteSelected works on the selection, so the row has to be selected first. Removing the
    // only path makes the page incomplete again.
    page.Paths()->PathList()->topLevelItem(0)->setSelected(true);
    page.Paths()->DeleteSelected();
    EXPECT_FALSE(valid);

    // No date test hides the date controls.
    EXPECT_EQ(page.DateKindBox()->currentText(), "");
    EXPECT_TRUE(page.RelationBox()->isHidden());
    page.DateKindBox()->setCurrentIndex(1);
    // Relation 3 takes two dates, so both date fields appear and the spin box for an age stays
    // hidden.
    page.RelationBox()->setCurrentIndex(3);
    EXPECT_FALSE(page.FirstDateEdit()->isHidden());
    EXPECT_FALSE(page.SecondDateEdit()->isHidden());
    EXPECT_TRUE(page.PeriodSpin()->isHidden());

    TTaskCleanFiles task;
    task.Options = TTaskCleanFiles::DeleteReadOnly | TTaskCleanFiles::FilesOnly;
    task.Owner = "JDOE";
    // A line holds path, mask and subdirectory flag, separated by bars. The 0 in the second line
    // shows as "No" in the third column.
    task.Paths = JoinTaskLines({"SYS:TEMP|*.tmp|1", "DATA:OLD|*|0"});
    task.DateKind = 0;
    task.DateRelation = 3;
    // The DOS format stores seconds in steps of two, so the even values 6 and 10 come back
    // exactly; an odd one would not.
    task.FirstDate = PackDosDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
    task.SecondDate = PackDosDateTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 10)));
    page.LoadFrom(task);
    EXPECT_TRUE(page.Paths()->PathsButton()->isChecked());
    EXPECT_EQ(page.Paths()->PathList()->topLevelItem(1)->text(2), "No");
    EXPECT_TRUE(page.ReadOnlyBox()->isChecked());
    EXPECT_FALSE(page.PurgeBox()->isChecked());
    TTaskCleanFiles back;
    page.SaveTo(back);
    EXPECT_EQ(back.Paths, task.Paths);
    EXPECT_EQ(back.Owner, "JDOE");
    EXPECT_EQ(back.Options, task.Options);
    EXPECT_EQ(back.DateKind, 0);
    EXPECT_EQ(back.DateRelation, 3);
    EXPECT_EQ(back.FirstDate, task.FirstDate);
    EXPECT_EQ(back.SecondDate, task.SecondDate);
}

TEST(TaskPathPages, PurgePageKeepsItsDateMode)
{
    // The meaning of value depends on mode: -1 with mode 0, an age in days with mode 1, a packed
    // date with mode 2.
    struct Case {
        std::uint8_t mode;
        std::int32_t value;
    } cases[] = {{0, -1}, {1, 14}, {1, 90}, {2, PackDosDateTime(QDateTime(QDate(2005, 3, 4), QTime(0, 0)))}};
    for (const Case& c : cases) {
        TfrmPurgeFiles page;
        TTaskPurgeFiles task;
        task.DateMode = c.mode;
        task.AgeOrDate = c.value;
        task.Masks = "*.bak";
        page.LoadFrom(task);
        EXPECT_EQ(page.DateModeBox()->currentIndex(), c.mode);
        // At most one of the two fields is shown: the spin box for mode 1, the date for mode 2,
        // neither for mode 0.
        EXPECT_EQ(page.PeriodSpin()->isHidden(), c.mode != 1);
        EXPECT_EQ(page.DateEdit()->isHidden(), c.mode != 2);
        TTaskPurgeFiles back;
        page.SaveTo(back);
        EXPECT_EQ(back.DateMode, c.mode);
        EXPECT_EQ(back.AgeOrDate, c.value);
        EXPECT_EQ(back.Masks, "*.bak");
        EXPECT_TRUE(page.IsValid());
    }
    TfrmPurgeFiles page;
    // The DOS date format cannot express anything before 1980.
    EXPECT_EQ(page.DateEdit()->minimumDate(), QDate(1980, 1, 1));
    EXPECT_EQ(page.Paths()->PathsButton()->text(), "Multiple Paths:");
}

TEST(TaskPathPages, AddSearchPathOffersItsListsAgain)
{
    {
        // The block destroys this dialog before the next one is built, so what the second one
        // offers must have been kept outside the dialog.
        TAddPathMaskDLG dialog;
        dialog.Prepare();
        QStringList masks;
        for (int i = 0; i < dialog.MasksBox()->count(); ++i)
            masks << dialog.MasksBox()->itemText(i);
        EXPECT_EQ(masks, (QStringList{"*", "*.exe;*.com;*.bat", "*.txt;*.doc;*.wri", "*.jpg;*.gif;*.bmp",
                                      "*.mp3;*.wav;*.mid"}));
        EXPECT_EQ(dialog.Masks(), "*");
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "no path yet";

        // The chooser's answer becomes the path.
        SetServerDirChooser([](const QString&, bool pickFile, QString& path, QWidget*) {
            // Gives a path only when asked for a folder; a request for a file would leave the path
            // empty and fail the check below.
            path = pickFile ? QString() : QStringLiteral("FS1/SYS:PUBLIC");
            return true;
        });
        dialog.Browse();
        SetServerDirChooser(nullptr);
        EXPECT_EQ(dialog.Path(), "FS1/SYS:PUBLIC");
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.MasksBox()->setEditText("*.log");
        dialog.SubdirsBox()->setChecked(true);
        // Accepting is what adds the typed path and mask to the remembered lists.
        dialog.Accept();
        EXPECT_TRUE(dialog.SearchSubdirectories());
    }
    TAddPathMaskDLG again;
    again.Prepare();
    // findText gives -1 for a missing entry, so any position in the list will do.
    EXPECT_GE(again.PathBox()->findText("FS1/SYS:PUBLIC"), 0);
    EXPECT_GE(again.MasksBox()->findText("*.log"), 0);
    // The five standard masks and the added *.log make six. The field itself starts at * again,
    // not at the last mask used.
    EXPECT_EQ(again.MasksBox()->count(), 6);
    EXPECT_EQ(again.Masks(), "*");
}

} // namespace
