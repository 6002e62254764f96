#pragma once
// The order of the value table's "Time" column: clock times by hour and
// minute ("9:05" before "10:00"), whole numbers by value, weekday names
// Sunday to Saturday (the locale's short names), and "<text> <number>"
// by the text, then the number. Negative, 0 or positive.
#include <QString>

int CompareTrendTimes(const QString& a, const QString& b);
