// "Scheduled task properties" and "Account information" as widgets under
// the offscreen platform, on jobs of a real folder scheduler and logins
// in the real registry.
#include "tasks/NWLoginSecrets.h"
#include "tasks/WinScheduler.h"
#include "tasks/forms/AccountInfoDlg.h"
#include "tasks/forms/TaskTimeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace scheduler;

namespace {

// Resizes the caller's widget to its layout's preferred size before grabbing it, so the picture
// holds the whole dialog. KAL_SCREENSHOT_DIR must be a string literal, because "/" is joined to it
// at compile time. A failed save is reported but does not stop the test.
void SavePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    widget.adjustSize();
    EXPECT_TRUE(widget.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/") + name));
}

class ScheduleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The scheduler's folder lies inside the test's own temporary folder, so no job is carried
        // over from one test to the next.
        winScheduler = std::make_unique<TWinScheduler>(
            std::shared_ptr<IJobScheduler>(CreateFolderScheduler(dir.path() + "/Scheduler")));
        // The new job has no run account yet. Tests that expect Accept to succeed must apply one
        // first.
        job = winScheduler->NewTaskJob("/opt/kalmora/bin/kltsk", "FS1", "Nightly purge");
        // Job ids start at 0; the fixture's -1 stands for no job.
        ASSERT_GE(job, 0);
        dialog.Scheduler = winScheduler.get();
        dialog.TaskId = "{0123ABCD-0000-1111-2222-333344445555}";
        // With messages off, a refused Accept returns at once and leaves its text in LastError for
        // the test to read.
        dialog.ShowMessages = false;
    }
    // Asks the scheduler rather than the dialog, so a test sees what was really written. Each call
    // reads anew; a trigger kept from before an Accept is out of date.
    TTaskTrigger Stored()
    {
        TTaskTrigger trigger;
        winScheduler->GetTrigger(job, trigger);
        return trigger;
    }
    // Goes past the dialog, for jobs in a state the dialog's own list cannot produce.
    void SetStored(const TTaskTrigger& trigger) { winScheduler->SetTrigger(job, trigger); }

    QTemporaryDir dir;
    std::unique_ptr<TWinScheduler> winScheduler;
    int job = -1;
    // Declared after winScheduler and so destroyed before it; the dialog holds a plain pointer to
    // the scheduler.
    TdlgTaskTimeDialog dialog{nullptr};
};

TEST_F(ScheduleDialog, ListIndexAndTriggerTypeMap)
{
    // The list leaves out type 4, so index and type agree up to 3 and are one apart after it:
    // index 4 is type 5, index 6 is type 7.
    const int types[] = {0, 1, 2, 3, 5, 6, 7};
    for (int index = 0; index < 7; ++index) {
        EXPECT_EQ(TdlgTaskTimeDialog::IndexToType(index), types[index]);
        EXPECT_EQ(TdlgTaskTimeDialog::TypeToIndex(types[index]), index);
    }
    // Types 3 and 4 share index 3, so going to the index and back turns 4 into 3. The dialog
    // therefore cannot rely on the index alone to keep such a job's type.
    EXPECT_EQ(TdlgTaskTimeDialog::TypeToIndex(4), 3) << "monthly on weekdays shows as Monthly";
    EXPECT_EQ(dialog.windowTitle(), "Scheduled task properties");
}

TEST_F(ScheduleDialog, ANewJobWithoutAccountCannotBeConfirmed)
{
    dialog.Load(job);
    EXPECT_EQ(dialog.TypeBox()->currentText(), "Once");
    EXPECT_FALSE(dialog.Accept());
    // The account is the only complaint, so the new job's start time and type already pass.
    EXPECT_EQ(dialog.LastError(), "Please enter user account information");
    EXPECT_EQ(dialog.RunAsEdit()->toolTip(), "Please enter user account information");
}

TEST_F(ScheduleDialog, FailedChecksShowInOrderInOneBox)
{
    dialog.Load(job);
    dialog.TypeBox()->setCurrentIndex(2); // Weekly, no day ticked
    dialog.RepeatBox()->setChecked(true);
    dialog.IntervalEdit()->setValue(30);
    // Equal values fail, as the duration must be strictly greater than the interval: 30 over 30 is
    // refused, 31 over 30 passes below.
    dialog.DurationEdit()->setValue(30);
    EXPECT_FALSE(dialog.Accept());
    // The whole text is compared, so the order counts: the type's page, then the account, then the
    // repetition, one message per line.
    EXPECT_EQ(dialog.LastError(), "Please select one or more days of the week.\n"
                                  "Please enter user account information\n"
                                  "Repeat \"For\" value must be greater than the repeat \"Every\" Value");
    // Page numbers match list indexes, so widget 2 is the Weekly page.
    EXPECT_FALSE(dialog.Pages()->widget(2)->toolTip().isEmpty());
    // Fixed, each check clears its hint.
    dialog.WeekDayBox(0)->setChecked(true);
    dialog.DurationEdit()->setValue(31);
    dialog.ApplyRunAccount(CurrentUserAccount());
    // Validate returns the messages as a list and refreshes the hints as it goes, so the tooltips
    // are read after it.
    EXPECT_TRUE(dialog.Validate().isEmpty());
    EXPECT_TRUE(dialog.Pages()->widget(2)->toolTip().isEmpty());
    EXPECT_TRUE(dialog.RepeatPanel()->toolTip().isEmpty());

    // Account and repetition still pass from the steps above, which leaves the months as the
    // single message.
    dialog.TypeBox()->setCurrentIndex(3); // Monthly without months
    EXPECT_EQ(dialog.Validate(), QStringList{"Please select one or more months."});
}

TEST_F(ScheduleDialog, AStartInThePastIsRefusedOnlyForOnce)
{
    dialog.Load(job);
    dialog.ApplyRunAccount(CurrentUserAccount());
    // Two days back is past whatever the time edit holds, so the time need not be set.
    dialog.DateEdit()->setDate(QDate::currentDate().addDays(-2));
    EXPECT_EQ(dialog.Validate(), QStringList{"Invalid start time"});
    // Date and time make up one start, so both fields carry the hint.
    EXPECT_EQ(dialog.DateEdit()->toolTip(), "Invalid start time");
    EXPECT_EQ(dialog.TimeEdit()->toolTip(), "Invalid start time");
    // Only the type changes here; the same past date is accepted for Daily.
    dialog.TypeBox()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Validate().isEmpty());
}

TEST_F(ScheduleDialog, OkWritesDateTimeAndIdleWaitForEveryType)
{
    // Lies ahead, because the first round is Once and would refuse a past start.
    const QDate date = QDate::currentDate().addDays(3);
    for (int index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        // Each round loads the job as the round before stored it, so the type is changed from a
        // different one each time.
        dialog.Load(job);
        dialog.ApplyRunAccount(CurrentUserAccount());
        dialog.TypeBox()->setCurrentIndex(index);
        EXPECT_EQ(dialog.Pages()->currentIndex(), index);
        EXPECT_EQ(dialog.Pages()->currentWidget()->isAncestorOf(dialog.IdleEdit()), index == 4) << "only When idle shows it";
        // The types from index 4 on have no date to choose, but setDate works on a disabled edit,
        // and the date is still expected in the stored trigger.
        EXPECT_EQ(dialog.DateEdit()->isEnabled(), index <= 3);
        dialog.DateEdit()->setDate(date);
        dialog.TimeEdit()->setTime(QTime(21, 45));
        // A different number each round, 10 to 16, so a value left from the previous round would
        // be noticed.
        dialog.IdleEdit()->setValue(10 + index);
        // Weekly needs a day and Monthly needs a month to pass; the ticks do no harm for the other
        // types.
        dialog.WeekDayBox(6)->setChecked(true);
        dialog.MonthBox(0)->setChecked(true);
        ASSERT_TRUE(dialog.Accept()) << dialog.LastError().toStdString();
        const TTaskTrigger t = Stored();
        EXPECT_EQ(t.TriggerType, TdlgTaskTimeDialog::IndexToType(index));
        EXPECT_EQ(t.BeginDate(), date);
        EXPECT_EQ(t.StartHour, 21);
        EXPECT_EQ(t.StartMinute, 45);
        EXPECT_EQ(winScheduler->GetIdleMinutes(job), 10 + index);
    }
    // The last round's index 6 maps to type 7, the logon trigger.
    EXPECT_EQ(Stored().TriggerType, ttAtLogon);
}

TEST_F(ScheduleDialog, WeeklyAndDailyFieldsRoundTrip)
{
    TTaskTrigger weekly = Stored();
    weekly.TriggerType = ttWeekly;
    weekly.WeeksInterval = 2;
    // The stored bits begin with Sunday as 1, while the boxes begin with Monday as 0. So 2 ticks
    // box 0, 64 ticks box 5, and Sunday's bit 1 belongs to box 6.
    weekly.DaysOfTheWeek = 2 | 64; // Monday, Saturday
    weekly.MinutesInterval = 15;
    weekly.MinutesDuration = 120;
    SetStored(weekly);
    dialog.Load(job);
    EXPECT_EQ(dialog.TypeBox()->currentText(), "Weekly");
    EXPECT_EQ(dialog.WeeksEdit()->value(), 2);
    EXPECT_TRUE(dialog.WeekDayBox(0)->isChecked());
    EXPECT_TRUE(dialog.WeekDayBox(5)->isChecked());
    EXPECT_FALSE(dialog.WeekDayBox(6)->isChecked());
    // No flag for repeating was stored; the tick follows from the 15 and 120 minutes.
    EXPECT_TRUE(dialog.RepeatBox()->isChecked());
    EXPECT_TRUE(dialog.RepeatPanel()->isEnabled());
    EXPECT_EQ(dialog.IntervalEdit()->value(), 15);
    dialog.ApplyRunAccount(CurrentUserAccount());
    dialog.WeekDayBox(6)->setChecked(true);
    SavePicture(dialog, "schedule-weekly.png");
    ASSERT_TRUE(dialog.Accept());
    // Ticking box 6 adds bit 1 to 2 and 64, giving 67; the two days loaded from the job stay.
    EXPECT_EQ(Stored().DaysOfTheWeek, 2 | 64 | 1);
    EXPECT_EQ(Stored().MinutesDuration, 120u);

    // Without "Repeat task" the repetition goes.
    dialog.Load(job);
    // No account is applied again: the job kept it from the first half. Unticking turns the stored
    // 15 and 120 minutes into zeros, which is how a job without repetition is stored.
    dialog.RepeatBox()->setChecked(false);
    EXPECT_FALSE(dialog.RepeatPanel()->isEnabled());
    dialog.TypeBox()->setCurrentIndex(1);
    dialog.DaysEdit()->setValue(3);
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(Stored().DaysInterval, 3);
    EXPECT_EQ(Stored().MinutesInterval, 0u);
    EXPECT_EQ(Stored().MinutesDuration, 0u);
}

TEST_F(ScheduleDialog, MonthlyOnThe31stAndMonthlyOnWeekdays)
{
    dialog.Load(job);
    dialog.ApplyRunAccount(CurrentUserAccount());
    dialog.TypeBox()->setCurrentIndex(3);
    dialog.MonthDayEdit()->setValue(31);
    dialog.MonthBox(0)->setChecked(true);
    dialog.MonthBox(11)->setChecked(true);
    ASSERT_TRUE(dialog.Accept());
    // Day n is bit n - 1, so the 31st is 1 << 30. Months work alike: box 0 gives 1 and box 11
    // gives 2048.
    EXPECT_EQ(Stored().DaysMask, 1u << 30);
    EXPECT_EQ(Stored().MonthsMask, 1u | 2048u);
    // A second dialog has nothing left in its widgets, so the 31 it shows must come from the
    // stored mask.
    TdlgTaskTimeDialog reopened(nullptr);
    reopened.Scheduler = winScheduler.get();
    reopened.Load(job);
    EXPECT_EQ(reopened.MonthDayEdit()->value(), 31);

    // A job made elsewhere as "the first Monday" stays so.
    TTaskTrigger weekdays = Stored();
    // The type list has no entry for this type, so the trigger is written straight to the
    // scheduler.
    weekdays.TriggerType = ttMonthlyDow;
    weekdays.WhichWeek = 1;
    weekdays.DaysOfTheWeek = 2;
    SetStored(weekdays);
    // Set only now because Accept is first called on this dialog below; until here it was just
    // loaded.
    reopened.ShowMessages = false;
    reopened.Load(job);
    EXPECT_EQ(reopened.TypeBox()->currentText(), "Monthly");
    // A day number has no meaning for a weekday rule, so the field is locked.
    EXPECT_FALSE(reopened.MonthDayEdit()->isEnabled());
    ASSERT_TRUE(reopened.Accept()) << reopened.LastError().toStdString();
    // Index 3 alone would give type 3. As the choice was not touched after loading, the loaded
    // type is written back with its week and day.
    EXPECT_EQ(Stored().TriggerType, ttMonthlyDow);
    EXPECT_EQ(Stored().WhichWeek, 1);
    EXPECT_EQ(Stored().DaysOfTheWeek, 2);
    // Picking another type is a change.
    reopened.Load(job);
    reopened.TypeBox()->setCurrentIndex(1);
    ASSERT_TRUE(reopened.Accept());
    EXPECT_EQ(Stored().TriggerType, ttDaily);
}

TEST_F(ScheduleDialog, RepeatStartsWithForAboveEvery)
{
    dialog.Load(job);
    // Lets the duration go down to 1, level with the interval, whatever minimum the dialog has
    // set.
    dialog.DurationEdit()->setMinimum(1); // a value the job may hold
    dialog.IntervalEdit()->setValue(1);
    dialog.DurationEdit()->setValue(1);
    dialog.RepeatBox()->setChecked(true);
    // Ticking the box lifts the duration to one above the interval, 1 to 2, so a fresh repetition
    // meets the strict check at once.
    EXPECT_EQ(dialog.DurationEdit()->value(), 2);
}

TEST_F(ScheduleDialog, AnotherUsersAccountIsRefused)
{
    dialog.Load(job);
    dialog.ApplyRunAccount(R"(ELSEWHERE\somebody)");
    EXPECT_EQ(dialog.LastError(), "Can't set account information for user \"ELSEWHERE\\somebody\". User name is not "
                                  "correct or user does not have account on this computer!");
    // A refused name is not left in the field.
    EXPECT_TRUE(dialog.RunAsEdit()->text().isEmpty());
    dialog.ApplyRunAccount(CurrentUserAccount());
    EXPECT_EQ(dialog.RunAsEdit()->text(), CurrentUserAccount());
    // No Accept has run: applying the account writes it to the job by itself.
    EXPECT_EQ(winScheduler->GetAccount(job), CurrentUserAccount()) << "saved at once";
}

class AccountDialog : public ::testing::Test {
protected:
    TdlgAccountInfo dialog{nullptr};
    // The stored login is found by this id, so writer, dialog and reader must use the same one. It
    // differs from the id in the schedule tests.
    const QString taskId = "{99999999-0000-1111-2222-333344445555}";
};

TEST_F(AccountDialog, OkWaitsForEveryCheckInOrder)
{
    EXPECT_EQ(dialog.windowTitle(), "Account information");
    // No run user is filled in yet; FillLists brings one.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.FillLists();
    EXPECT_EQ(dialog.GetRunAccount(), CurrentUserAccount()) << "the current user by default";
    EXPECT_EQ(dialog.DomainBox()->count(), 1);
    EXPECT_EQ(dialog.DomainBox()->itemText(0), GetComputerDisplayName());

    // Each case but the last breaks one rule, and hinted is the field that must show it. A null
    // hinted marks the case that passes, which also shows that "|" is allowed in the password
    // though not in user or tree.
    const struct {
        QString user;
        QString tree;
        QString password;
        QString confirm;
        QWidget* hinted;
        QString hint;
    } cases[] = {
        {"", "TREE", "p", "p", dialog.NWUserEdit(), "Please enter information for \"eDirectory account\"!"},
        {"admin", "", "p", "p", dialog.TreeBox(), "Please enter information for \"eDirectory account\"!"},
        {"ad|min", "TREE", "p", "p", dialog.NWUserEdit(), "The eDirectory user name and tree cannot hold \"|\"."},
        {"admin", "T|REE", "p", "p", dialog.TreeBox(), "The eDirectory user name and tree cannot hold \"|\"."},
        {"admin", "TREE", "", "", dialog.NWPasswordEdit(),
         "The passwords for \"eDirectory account\" do not match or password is empty. Please try again."},
        {"admin", "TREE", "p", "q", dialog.NWConfirmEdit(),
         "The passwords for \"eDirectory account\" do not match or password is empty. Please try again."},
        {"admin", "TREE", "p|w", "p|w", nullptr, ""},
    };
    // All cases share one dialog, so each sets all four fields. The last one leaves a valid login
    // behind for the run user check after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.user + "/" + c.tree + "/" + c.password).toStdString());
        dialog.NWUserEdit()->setText(c.user);
        dialog.TreeBox()->setEditText(c.tree);
        dialog.NWPasswordEdit()->setText(c.password);
        dialog.NWConfirmEdit()->setText(c.confirm);
        // Nothing is clicked: the button has to follow the edits themselves.
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.hinted == nullptr);
        if (c.hinted)
            EXPECT_EQ(c.hinted->toolTip(), c.hint);
    }
    // The run user first: nothing else is looked at without it.
    dialog.RunUserEdit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.RunUserEdit()->toolTip(), "Please enter user name for \"run account\"!");
    EXPECT_TRUE(dialog.NWPasswordEdit()->toolTip().isEmpty());
}

TEST_F(AccountDialog, RunAccountSplitsAtTheFirstBackslash)
{
    // The first backslash ends the domain, so the rest, user\x, is the user name and joining the
    // two gives the input back.
    dialog.SetRunAccount(R"(HOST\user\x)");
    EXPECT_EQ(dialog.RunUserEdit()->text(), R"(user\x)");
    EXPECT_EQ(dialog.DomainBox()->currentText(), "HOST");
    EXPECT_EQ(dialog.GetRunAccount(), R"(HOST\user\x)");
    // Without a backslash the computer's name fills the domain, and it is then part of the
    // returned account.
    dialog.SetRunAccount("bare");
    EXPECT_EQ(dialog.DomainBox()->currentText(), GetComputerDisplayName());
    EXPECT_EQ(dialog.GetRunAccount(), GetComputerDisplayName() + "\\bare");
    // This text and an empty domain both mean no domain, so the account comes back without a
    // prefix.
    dialog.DomainBox()->setEditText("LOCAL COMPUTER");
    EXPECT_EQ(dialog.GetRunAccount(), "bare");
    dialog.DomainBox()->setEditText("");
    EXPECT_EQ(dialog.GetRunAccount(), "bare");
}

TEST_F(AccountDialog, OkStoresTheLoginWithoutShowingItsPassword)
{
    {
        // Gone before the dialog looks up the login, so the dialog depends on what was saved.
        TNWLoginSecrets stored;
        stored.SetTaskId(taskId);
        stored.User = "old";
        stored.Password = "old secret";
        stored.Tree = "OLD_TREE";
        ASSERT_TRUE(stored.Save());
    }
    // Brings in the stored user and tree. The password field stays empty, so a new password has to
    // be entered before OK is possible.
    dialog.SetTaskId(taskId);
    EXPECT_EQ(dialog.NWUserEdit()->text(), "old");
    EXPECT_EQ(dialog.TreeBox()->currentText(), "OLD_TREE");
    EXPECT_TRUE(dialog.NWPasswordEdit()->text().isEmpty());
    // Also supplies the run user, without which OK stays disabled.
    dialog.FillLists();
    dialog.NWUserEdit()->setText(".CN=admin.O=ACME");
    dialog.TreeBox()->setEditText("ACME");
    dialog.NWPasswordEdit()->setText("new|secret");
    dialog.NWConfirmEdit()->setText("new|secret");
    SavePicture(dialog, "account-information.png");
    // click() does nothing on a disabled button, so the Accepted result also proves that the
    // checks passed.
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A separate object, so the values come from the store and show that the old login was
    // replaced, with the "|" in the password intact.
    TNWLoginSecrets read;
    read.SetTaskId(taskId);
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.User, ".CN=admin.O=ACME");
    EXPECT_EQ(read.Password, "new|secret");
    EXPECT_EQ(read.Tree, "ACME");
}

} // namespace
