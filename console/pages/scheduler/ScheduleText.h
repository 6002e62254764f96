#pragma once
// The texts of an event's row on the scheduled commands page: its
// schedule ("Every  1 hours and 30 minutes from  8:00 to 17:00 every day
// starting ..."), next and last run, and status.
#include "netware/schedformat/ZelmData.h"

#include <QString>

QString ScheduleText(const zelm::TSchEventObj& e);
QString NextRunText(const zelm::TSchEventObj& e);
QString LastRunText(const zelm::TSchEventObj& e);
QString StatusText(const zelm::TSchEventObj& e);

// The short date and the default date and time forms of the locale.
QString ShortDateText(const QDate& date);
QString DateTimeText(const QDateTime& value);

// Day n+1 for the lowest set bit n of month days; 1 for 0.
int MonthDayOf(std::uint32_t monthDays);
