// The schedule texts of the list and the event dialog's rules.
#include "console/pages/scheduler/EventDlg.h"
#include "console/pages/scheduler/ScheduleText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace zelm;

namespace {

// The day that the events of the text table start on. The expected strings take their date from
// ShortDateText, so the comparison doesn't depend on how that function writes a date.
const QDate Start(2026, 12, 14);

// Makes an event that repeats at an interval until a time of day. The interval goes into the
// one-byte Repeat and the 32-bit RepeatInterval alike, so up to 255 minutes both hold the same
// number.
TSchEventObj Repeating(int minutes, QTime start, QTime end)
{
    TSchEventObj e(QDateTime(Start, start));
    e.SetU8(at::Repeat, std::uint8_t(minutes));
    e.SetU32(at::RepeatInterval, std::uint32_t(minutes));
    e.SetU8(at::RepeatFlags, RepeatInMinutes | RepeatUntilTime);
    e.SetRepeatEnd(end);
    return e;
}

} // namespace

// Compares whole strings, so the padding counts too: a one-digit hour takes two columns, as in "At
// 9:05" and "Every  1 hours". Events that set no kind are expected to read as daily ones.
TEST(ScheduleText, Table)
{
    const QString starting = QStringLiteral(" starting ") + ShortDateText(Start);
    TSchEventObj weekly(QDateTime(Start, QTime(9, 5)));
    weekly.SetU8(at::Kind, Weekly);
    // Bits 1 and 3 of the day mask, which must read as Mon and Wed.
    weekly.SetU8(at::WeekDays, 0x02 | 0x08);
    TSchEventObj monthly(QDateTime(Start, QTime(23, 0)));
    monthly.SetU8(at::Kind, Monthly);
    // Bit n stands for day n + 1, so bit 14 is day 15.
    monthly.SetU32(at::MonthDays, 1u << 14);
    // 4095 has the twelve low bits set, one for each month, and the text then says "every month"
    // instead of naming them.
    monthly.SetU16(at::Months, 4095);
    TSchEventObj someMonths = monthly;
    // Bits 0 and 11, the first and the last month: Jan and Dec.
    someMonths.SetU16(at::Months, 0x001 | 0x800);
    TSchEventObj once(QDateTime(Start, QTime(6, 30)));
    once.SetU8(at::Kind, OneTime);
    TSchEventObj everyThird(QDateTime(Start, QTime(12, 0)));
    everyThird.SetU32(at::Interval, 3);
    everyThird.SetDate(at::EndDate, QDate(2027, 1, 31));

    const std::pair<TSchEventObj, QString> cases[] = {
        {Repeating(90, QTime(8, 0), QTime(17, 0)),
         QStringLiteral("Every  1 hours and 30 minutes from  8:00 to 17:00 every day") + starting},
        {Repeating(60, QTime(8, 0), QTime(17, 0)), QStringLiteral("Every  1 hours from  8:00 to 17:00 every day") + starting},
        {Repeating(45, QTime(8, 0), QTime(17, 0)), QStringLiteral("Every 45 minutes from  8:00 to 17:00 every day") + starting},
        {weekly, QStringLiteral("At  9:05 every Mon,Wed") + starting},
        {monthly, QStringLiteral("At 23:00 on day 15 of every month") + starting},
        {someMonths, QStringLiteral("At 23:00 on day 15 of Jan,Dec") + starting},
        {once, QStringLiteral("At  6:30 on ") + ShortDateText(Start)},
        {everyThird, QStringLiteral("At 12:00 every 3 days") + starting + QStringLiteral(" and ending ") +
                         ShortDateText(QDate(2027, 1, 31))},
    };
    // Standard strings let a failed comparison print both texts readably.
    for (const auto& [event, text] : cases)
        EXPECT_EQ(ScheduleText(event).toStdString(), text.toStdString());

    // An event without a next or last run stamp. The invalid state replaces the "Unknown" of the
    // next run, while the status stays empty until a state is set.
    TSchEventObj e(QDateTime(Start, QTime(1, 0)));
    EXPECT_EQ(NextRunText(e), QStringLiteral("Unknown"));
    EXPECT_EQ(LastRunText(e), QStringLiteral("Never"));
    EXPECT_EQ(StatusText(e), QString());
    e.SetU8(at::State, StateExpired);
    EXPECT_EQ(StatusText(e), QStringLiteral("Expired"));
    e.SetU8(at::State, StateInvalid);
    EXPECT_EQ(StatusText(e), QStringLiteral("Invalid"));
    EXPECT_EQ(NextRunText(e), QStringLiteral("Invalid"));
}

// Drives one dialog through a chain of changes, so each check builds on the values set before it.
// The problem text is printed where a valid state was expected.
TEST(EventDlg, DurationPastMidnightAndMonthDays)
{
    TEventDlg dlg;
    // Tomorrow is worked out at run time, so the start lies ahead on whatever day the test runs.
    TSchEventObj e(QDateTime(QDate::currentDate().addDays(1), QTime(22, 0)));
    e.SetDescription(QStringLiteral("Night"));
    e.SetCommand(QStringLiteral("LOAD TSAFS"));
    dlg.LoadEvent(e, QStringLiteral("Create new event"));
    EXPECT_TRUE(dlg.IsValid()) << dlg.Problem().toStdString();
    dlg.RepeatCheck()->setChecked(true);
    dlg.UntilTime()->setChecked(true);
    // The end is earlier in the day than the start, so it counts as the next day: 22:00 to 1:30 is
    // 3 hours 30 minutes.
    dlg.UntilTimeEdit()->setTime(QTime(1, 30));
    EXPECT_EQ(dlg.Hours()->value(), 3);
    EXPECT_EQ(dlg.Minutes()->value(), 30);
    // The other way: a duration sets the end time.
    dlg.UntilDuration()->setChecked(true);
    // The 30 minutes remain from before: 22:00 plus 4:30 passes midnight and gives 2:30.
    dlg.Hours()->setValue(4);
    EXPECT_EQ(dlg.UntilTimeEdit()->time(), QTime(2, 30));

    dlg.TaskType()->setCurrentIndex(Monthly);
    dlg.MonthDay()->setValue(31);
    TEventDlg::CheckRows(dlg.Months(), 1u << 1); // February alone
    EXPECT_FALSE(dlg.IsValid());
    EXPECT_FALSE(dlg.ScheduleButton()->isEnabled());
    // March has a day 31, and one chosen month with that day is enough.
    TEventDlg::CheckRows(dlg.Months(), (1u << 1) | (1u << 2));
    EXPECT_TRUE(dlg.IsValid()) << dlg.Problem().toStdString();
    dlg.MonthDay()->setValue(29);
    TEventDlg::CheckRows(dlg.Months(), 1u << 1); // February counts 29 days
    EXPECT_TRUE(dlg.IsValid());

    dlg.TaskType()->setCurrentIndex(Weekly);
    TEventDlg::CheckRows(dlg.WeekDays(), 0);
    EXPECT_FALSE(dlg.IsValid());
    TEventDlg::CheckRows(dlg.WeekDays(), 0x22);
    EXPECT_TRUE(dlg.IsValid());
    dlg.Command()->setEditText(QString());
    EXPECT_FALSE(dlg.IsValid());
    // A command must be a single line.
    dlg.Command()->setEditText(QStringLiteral("LOAD A\nUNLOAD B"));
    EXPECT_FALSE(dlg.IsValid());
    dlg.Command()->setEditText(QStringLiteral("LOAD TSAFS"));
    dlg.EndDateCheck()->setChecked(true);
    // Yesterday lies before the start date of tomorrow.
    dlg.EndDate()->setDate(QDate::currentDate().addDays(-1));
    EXPECT_FALSE(dlg.IsValid());
    dlg.EndDate()->setDate(QDate::currentDate().addDays(30));
    EXPECT_TRUE(dlg.IsValid());

    dlg.SaveEvent(e);
    EXPECT_EQ(e.EventKind(), Weekly);
    EXPECT_EQ(e.U8(at::WeekDays), 0x22);
    // A weekly event is stored with all the month days set, whatever the month day box was left
    // at.
    EXPECT_EQ(e.U32(at::MonthDays), 0xFFFFFFFFu);
    // Without RepeatUntilTime the event repeats for a duration, yet the end time worked out from
    // it is stored as well.
    EXPECT_EQ(e.U8(at::RepeatFlags), RepeatInMinutes);
    EXPECT_EQ(e.RepeatEnd(), QTime(2, 30));
    EXPECT_EQ(e.Date(at::EndDate), QDate::currentDate().addDays(30));
    EXPECT_FALSE(e.Stamp(at::NextRun).isValid());
}

TEST(EventDlg, RepeatValuesKeepRepeating)
{
    TEventDlg dlg;
    TSchEventObj e(QDateTime(QDate::currentDate(), QTime(8, 0)));
    e.SetDescription(QStringLiteral("Often"));
    e.SetCommand(QStringLiteral("CONFIG"));
    // A past run and the expired state are set here so that the checks below can tell that saving
    // removes them.
    e.SetStamp(at::LastRun, QDateTime(QDate::currentDate(), QTime(7, 0)));
    e.SetU8(at::State, StateExpired);
    dlg.LoadEvent(e, QStringLiteral("Reschedule event"));
    dlg.RepeatCheck()->setChecked(true);
    dlg.RepeatUnit()->setCurrentIndex(0);
    // Repeat takes the low byte of the interval, with 255 in place of zero: 256 and 512 have a low
    // byte of 0 and store 255, 257 stores 1. RepeatInterval keeps the full number.
    for (auto [every, stored] : {std::pair{256, 255}, {512, 255}, {257, 1}, {45, 45}}) {
        dlg.RepeatEvery()->setValue(every);
        dlg.SaveEvent(e);
        EXPECT_EQ(e.U8(at::Repeat), stored) << every;
        EXPECT_EQ(e.U32(at::RepeatInterval), std::uint32_t(every));
    }
    dlg.RepeatUnit()->setCurrentIndex(1);
    dlg.RepeatEvery()->setValue(2);
    dlg.SaveEvent(e);
    // Hours are stored as minutes, 2 * 60 = 120, and the cleared RepeatInMinutes flag tells that
    // they were entered as hours.
    EXPECT_EQ(e.U32(at::RepeatInterval), 120u);
    EXPECT_EQ(e.U8(at::RepeatFlags) & RepeatInMinutes, 0);
    EXPECT_FALSE(e.Stamp(at::LastRun).isValid());
    EXPECT_EQ(e.State() & StateExpired, 0);

    // Loaded back, the hours show as entered.
    TEventDlg again;
    again.LoadEvent(e, QStringLiteral("Reschedule event"));
    EXPECT_EQ(again.RepeatUnit()->currentIndex(), 1);
    EXPECT_EQ(again.RepeatEvery()->value(), 2);
}
