#pragma once
// The display texts of the Linux pages: sizes, durations, file descriptor
// codes, socket states and protocols.
#include <QString>
#include <QtGlobal>

// value at or above bigUnit: "<value / bigUnit> M"; below smallUnit: the
// plain number; otherwise "<value / smallUnit> K" (one decimal each). The
// part before the last four characters gets the locale's group
// separators. A unit below 1 counts as 1.
QString FormatSizeText(qint64 bigUnit, qint64 smallUnit, qint64 value);
// A span in days: "D days H hours M min S sec", leaving out the leading
// parts that are 0 ("59 sec"). Negative or not-a-number spans read as 0.
QString FormatDurationText(double spanDays);
// A descriptor number as itself; the negative codes -3 to -11 by name,
// other negative values "Unknown".
QString FileDescriptorText(qint64 descriptor);
// The TCP states 0 to 10 by name; "UNKNOWN" otherwise.
QString ConnectionStateText(qint64 state);
// 0 "TCP", 1 "UDP", "Unknown" otherwise.
QString ProtocolText(qint64 protocol);
