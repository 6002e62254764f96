#pragma once
// The trigger of a scheduled job: the fields of the scheduler's fixed
// 48-byte trigger record, and the run times they mean.
//
// What the seven types mean (all times local):
//   0 Once        begin date at start time.
//   1 Daily       every DaysInterval days from the begin date (0 counts as 1).
//   2 Weekly      on the days of DaysOfTheWeek (Sunday 1 ... Saturday 64) of
//                 every WeeksInterval-th week (0 counts as 1), weeks starting
//                 on Sunday and counted from the week of the begin date.
//   3 Monthly     day d is bit d-1 of DaysMask, in the months of MonthsMask
//                 (January 1 ... December 2048); a day a month lacks is skipped.
//   4 Monthly on weekdays: the WhichWeek-th (1-4, 5 = last) of the weekdays
//                 of DaysOfTheWeek in the months of MonthsMask.
//   5 When idle, 6 At system start, 7 At logon: no calendar times.
// A calendar type starts no run before its begin date, nor after its end
// date when Flags holds HasEndDate. With a repetition (MinutesInterval and
// MinutesDuration both above 0) each start also runs every MinutesInterval
// minutes while less than MinutesDuration minutes have passed since it.
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace scheduler {

enum TTriggerType : std::uint16_t {
    ttOnce = 0,
    ttDaily = 1,
    ttWeekly = 2,
    ttMonthlyDate = 3,
    ttMonthlyDow = 4,
    ttOnIdle = 5,
    ttAtSystemStart = 6,
    ttAtLogon = 7,
};

enum TTriggerFlag : std::uint32_t {
    tfHasEndDate = 1,
    tfKillAtDurationEnd = 2,
    tfDisabled = 4,
};

struct TTaskTrigger {
    std::uint16_t TriggerSize = 48;
    std::uint16_t Reserved1 = 0;
    std::uint16_t BeginYear = 0;
    std::uint16_t BeginMonth = 0;
    std::uint16_t BeginDay = 0;
    std::uint16_t EndYear = 0;
    std::uint16_t EndMonth = 0;
    std::uint16_t EndDay = 0;
    std::uint16_t StartHour = 0;
    std::uint16_t StartMinute = 0;
    std::uint32_t MinutesDuration = 0;
    std::uint32_t MinutesInterval = 0;
    std::uint32_t Flags = 0;
    std::uint16_t TriggerType = ttOnce;
    // The type-dependent part of the record.
    std::uint16_t DaysInterval = 0;   // daily
    std::uint16_t WeeksInterval = 0;  // weekly
    std::uint16_t DaysOfTheWeek = 0;  // weekly, monthly on weekdays
    std::uint32_t DaysMask = 0;       // monthly
    std::uint16_t MonthsMask = 0;     // monthly, monthly on weekdays
    std::uint16_t WhichWeek = 0;      // monthly on weekdays
    std::uint16_t Reserved2 = 0;
    std::uint16_t RandomMinutesInterval = 0;

    bool operator==(const TTaskTrigger&) const = default;

    QDate BeginDate() const;
    void SetBeginDate(const QDate& date);
    QDate EndDate() const;
    bool HasRepetition() const { return MinutesInterval > 0 && MinutesDuration > 0; }
    bool IsCalendarType() const { return TriggerType <= ttMonthlyDow; }
};

// Day 31 <-> bit 30; 0 for no day (and for a day outside 1-31).
std::uint32_t DayToMonthDayMask(int day);
// The lowest set bit's day; 0 for an empty mask.
int MonthDayMaskToDay(std::uint32_t mask);

// The first count run times strictly after from, in order, without
// duplicates; fewer when the trigger runs fewer times (none for the
// non-calendar types, for an invalid begin date or for masks that never
// match). Looks at most 40 years ahead.
QList<QDateTime> NextRunTimes(const TTaskTrigger& trigger, const QDateTime& from, int count = 1);

// A short English description: "At 09:30 every 2 days, starting 2026-12-17".
QString TriggerText(const TTaskTrigger& trigger);

} // namespace scheduler
