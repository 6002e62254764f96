// What a trigger means: its run times per type, and the timer lines the
// systemd backend writes for it, which systemd-analyze must read as the
// same times.
#include "foundation/scheduler/SystemdUnits.h"
#include "foundation/scheduler/TaskTrigger.h"
#include "foundation/scheduler/tests/SchedulerTestSupport.h"

#include <gtest/gtest.h>

using namespace scheduler;

namespace {

// Sunday 2027-01-10 08:00; 2027-01-01 is a Friday.
const QDateTime Base(QDate(2027, 1, 10), QTime(8, 0));

QDateTime At(int month, int day, int hour, int minute, int year = 2027)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Builds a trigger with only the type, begin date and start time set. An invalid QDate, as in
// Trigger(ttDaily, QDate(), 9, 0), stands for a trigger without a begin date.
TTaskTrigger Trigger(int type, QDate begin, int hour, int minute)
{
    TTaskTrigger t;
    t.TriggerType = static_cast<std::uint16_t>(type);
    t.SetBeginDate(begin);
    t.StartHour = static_cast<std::uint16_t>(hour);
    t.StartMinute = static_cast<std::uint16_t>(minute);
    return t;
}

// One row of the table shared by the run time test and the systemd test. An expected list shorter
// than four also asserts that no further run follows.
struct Case {
    const char* name;
    TTaskTrigger trigger;
    QList<QDateTime> expected; // the first four runs after Base (fewer when it ends)
};

// Base is Sunday 10 January at 08:00, so runs the schedule would give earlier that month are
// missing from the expected lists. A new row is checked against systemd as well, without any extra
// code.
QList<Case> Cases()
{
    QList<Case> cases;
    cases.append({"once", Trigger(ttOnce, QDate(2027, 1, 12), 9, 30), {At(1, 12, 9, 30)}});
    TTaskTrigger repeated = Trigger(ttOnce, QDate(2027, 1, 12), 9, 30);
    repeated.MinutesInterval = 15;
    repeated.MinutesDuration = 60;
    cases.append({"once every 15 minutes for 60",
                  repeated,
                  {At(1, 12, 9, 30), At(1, 12, 9, 45), At(1, 12, 10, 0), At(1, 12, 10, 15)}});

    TTaskTrigger daily = Trigger(ttDaily, QDate(2027, 1, 15), 9, 0);
    daily.DaysInterval = 1;
    cases.append({"daily from a later begin date",
                  daily,
                  {At(1, 15, 9, 0), At(1, 16, 9, 0), At(1, 17, 9, 0), At(1, 18, 9, 0)}});
    TTaskTrigger everyThird = Trigger(ttDaily, QDate(2027, 1, 11), 6, 0);
    everyThird.DaysInterval = 3;
    cases.append({"every third day", everyThird, {At(1, 11, 6, 0), At(1, 14, 6, 0), At(1, 17, 6, 0), At(1, 20, 6, 0)}});
    // The duration is exclusive: offsets 0, 30 and 60 run, while offset 90 (01:00) does not, so
    // the fourth run is the next day's start. The repetitions at 00:00 and 00:30 belong to the
    // start of the day before.
    TTaskTrigger pastMidnight = Trigger(ttDaily, QDate(2027, 1, 11), 23, 30);
    pastMidnight.DaysInterval = 1;
    pastMidnight.MinutesInterval = 30;
    pastMidnight.MinutesDuration = 90;
    cases.append({"repetition past midnight",
                  pastMidnight,
                  {At(1, 11, 23, 30), At(1, 12, 0, 0), At(1, 12, 0, 30), At(1, 12, 23, 30)}});
    // The end date itself still counts. Runs fall on the 11th, 12th and 13th, and the list stops
    // at three although four are asked for.
    TTaskTrigger ending = Trigger(ttDaily, QDate(2027, 1, 11), 9, 0);
    ending.Flags = tfHasEndDate;
    ending.EndYear = 2027;
    ending.EndMonth = 1;
    ending.EndDay = 13;
    cases.append({"daily until an end date", ending, {At(1, 11, 9, 0), At(1, 12, 9, 0), At(1, 13, 9, 0)}});

    TTaskTrigger weekly = Trigger(ttWeekly, QDate(2027, 1, 12), 7, 15);
    weekly.WeeksInterval = 1;
    // Bit n stands for weekday n counted from Sunday as 0, so Monday is 1 << 1 and Friday 1 << 5.
    // The begin date is a Tuesday, so Monday the 11th is skipped and Friday the 15th comes first.
    weekly.DaysOfTheWeek = 2 | 32; // Monday, Friday
    cases.append({"weekly on Monday and Friday",
                  weekly,
                  {At(1, 15, 7, 15), At(1, 18, 7, 15), At(1, 22, 7, 15), At(1, 25, 7, 15)}});
    TTaskTrigger fortnightly = Trigger(ttWeekly, QDate(2027, 1, 10), 12, 0);
    // Weeks are counted from the one holding the begin date, and they start on Sunday. The 10th is
    // a Sunday, so Wednesday the 13th is in the first week and the 27th follows. With weeks
    // starting on Monday, the 13th would fall into a skipped week and the first run would be the
    // 20th.
    fortnightly.WeeksInterval = 2;
    fortnightly.DaysOfTheWeek = 8; // Wednesday
    cases.append({"every second Wednesday",
                  fortnightly,
                  {At(1, 13, 12, 0), At(1, 27, 12, 0), At(2, 10, 12, 0), At(2, 24, 12, 0)}});
    TTaskTrigger repeatedWeekly = weekly;
    repeatedWeekly.MinutesInterval = 20;
    // One minute more than two intervals: offsets 0, 20 and 40 lie below 41, so 07:55 still runs.
    // With a duration of 40 it would not.
    repeatedWeekly.MinutesDuration = 41;
    cases.append({"weekly every 20 minutes for 41",
                  repeatedWeekly,
                  {At(1, 15, 7, 15), At(1, 15, 7, 35), At(1, 15, 7, 55), At(1, 18, 7, 15)}});

    TTaskTrigger monthly = Trigger(ttMonthlyDate, QDate(2027, 1, 20), 12, 0);
    // A month without a chosen day just drops that day. January gives only the 31st because the
    // 1st is before the begin date, February gives only the 1st, and March gives both.
    monthly.DaysMask = DayToMonthDayMask(1) | DayToMonthDayMask(31);
    monthly.MonthsMask = 1 | 2 | 4 | 8; // January to April
    cases.append({"monthly on the 1st and 31st",
                  monthly,
                  {At(1, 31, 12, 0), At(2, 1, 12, 0), At(3, 1, 12, 0), At(3, 31, 12, 0)}});
    TTaskTrigger firstMonday = Trigger(ttMonthlyDow, QDate(2027, 1, 1), 8, 30);
    // The first Monday of January is the 4th, which is before Base, so the list starts in
    // February.
    firstMonday.WhichWeek = 1;
    firstMonday.DaysOfTheWeek = 2;
    firstMonday.MonthsMask = 0xFFF;
    cases.append({"first Monday", firstMonday, {At(2, 1, 8, 30), At(3, 1, 8, 30), At(4, 5, 8, 30), At(5, 3, 8, 30)}});
    TTaskTrigger lastFriday = firstMonday;
    // 5 means the last such weekday, not the fifth. January 29 and April 30 are fifth Fridays, but
    // February 26 and March 26 are fourth ones and must still be found.
    lastFriday.WhichWeek = 5;
    lastFriday.DaysOfTheWeek = 32;
    cases.append({"last Friday", lastFriday, {At(1, 29, 8, 30), At(2, 26, 8, 30), At(3, 26, 8, 30), At(4, 30, 8, 30)}});

    TTaskTrigger never = Trigger(ttWeekly, QDate(2027, 1, 12), 7, 15);
    never.DaysOfTheWeek = 0;
    cases.append({"weekly without days", never, {}});
    // No year has this date, so the search for a next run has to give up and return an empty list
    // instead of looking on forever.
    TTaskTrigger february31 = Trigger(ttMonthlyDate, QDate(2027, 1, 1), 7, 0);
    february31.DaysMask = DayToMonthDayMask(31);
    february31.MonthsMask = 2;
    cases.append({"the 31st of February", february31, {}});
    // These types start on an event. The begin date and time given here must not produce a run.
    for (int type : {ttOnIdle, ttAtSystemStart, ttAtLogon})
        cases.append({"no calendar", Trigger(type, QDate(2027, 1, 12), 7, 0), {}});
    return cases;
}

TEST(TaskTrigger, RunTimesPerType)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextRunTimes(c.trigger, Base, 4), c.expected);
    }
}

TEST(TaskTrigger, RunTimesAreStrictlyAfterFrom)
{
    TTaskTrigger daily = Trigger(ttDaily, QDate(2027, 1, 1), 9, 0);
    // A run at exactly the from time is not returned; one minute earlier it is.
    EXPECT_EQ(NextRunTimes(daily, At(1, 12, 9, 0), 1), QList<QDateTime>{At(1, 13, 9, 0)});
    EXPECT_EQ(NextRunTimes(daily, At(1, 12, 8, 59), 1), QList<QDateTime>{At(1, 12, 9, 0)});
    // A long repetition of an earlier start still runs after from.
    daily.MinutesInterval = 60;
    // Three days of hourly repetition make the starts of 10, 11 and 12 January overlap. Each of
    // them yields 10:00 and 11:00 on the 12th, yet each time must appear once in the result.
    daily.MinutesDuration = 3 * 24 * 60;
    EXPECT_EQ(NextRunTimes(daily, At(1, 12, 9, 30), 2), (QList<QDateTime>{At(1, 12, 10, 0), At(1, 12, 11, 0)}));
    EXPECT_TRUE(NextRunTimes(Trigger(ttDaily, QDate(), 9, 0), Base, 3).isEmpty()) << "no begin date";
}

TEST(TaskTrigger, MonthDayMaskMapsDay31ToBit30)
{
    EXPECT_EQ(DayToMonthDayMask(31), 1u << 30);
    EXPECT_EQ(DayToMonthDayMask(1), 1u);
    // Days outside 1 to 31 give an empty mask, not a shift by a negative or too large count.
    EXPECT_EQ(DayToMonthDayMask(0), 0u);
    EXPECT_EQ(DayToMonthDayMask(32), 0u);
    EXPECT_EQ(MonthDayMaskToDay(1u << 30), 31);
    // With several days in the mask the lowest one wins: bit 4 is day 5, ahead of day 31.
    EXPECT_EQ(MonthDayMaskToDay((1u << 30) | (1u << 4)), 5);
    EXPECT_EQ(MonthDayMaskToDay(0), 0);
}

TEST(TaskTrigger, TextNamesTheSchedule)
{
    TTaskTrigger weekly = Trigger(ttWeekly, QDate(2027, 1, 12), 7, 5);
    weekly.WeeksInterval = 2;
    weekly.DaysOfTheWeek = 2 | 32;
    EXPECT_EQ(TriggerText(weekly), "At 07:05 every 2 weeks on Mon, Fri, starting 2027-01-12");
    EXPECT_EQ(TriggerText(Trigger(ttOnIdle, QDate(), 0, 0)), "Run when idle");
}

// The timer lines fire at the very times the trigger means.
TEST(TaskTrigger, TimerLinesGiveTheSameTimesInSystemd)
{
    // Larger than the four runs listed per case, so the comparison goes past the table:
    // NextRunTimes is the reference here, not c.expected.
    constexpr int Count = 12;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QStringList lines = OnCalendarLines(c.trigger, Base);
        const QList<QDateTime> expected = NextRunTimes(c.trigger, Base, Count);
        // A trigger that never runs may be written as no line at all or as lines that systemd
        // finds no time for. Both mean the same, so either passes.
        if (expected.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty() || schedulertest::SystemdCalendarTimes(lines, Base, Count).isEmpty());
            continue;
        }
        QString error;
        EXPECT_EQ(schedulertest::SystemdCalendarTimes(lines, Base, Count, &error), expected)
            << lines.join(QLatin1Char('\n')).toStdString() << error.toStdString();
    }
}

} // namespace
