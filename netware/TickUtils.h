#pragma once
// NetWare measures short intervals in ticks of its system timer, about
// 18.2 a second. These turn tick counts into milliseconds, into an interval
// text of days, hours, minutes and seconds with tenths, and such a text
// back into ticks. Shared by the console's pages, its performance views and
// the monitor.
#include <QString>
#include <QtGlobal>

// ticks x 1000 / 18.2, to the nearest integer (halves to the even one).
qint64 TicksToMs(quint32 ticks);

// "1 Days 2 Hours 3 Min 4.5 Sec ": only the parts that are not zero, each
// followed by its unit word and a blank; seconds with at most one decimal
// written with "."; "0" when every part is zero (negative counts too).
QString TicksToText(qint32 ticks);
// The same text; the flag changes nothing (kept for the callers that pass
// it).
QString FormatTicks(qint32 ticks, bool flag);

// The ticks of such a text (upper or lower case): the parts "DAYS",
// "HOURS", "MIN" and "SEC", the tenths only at the seconds; a missing part
// counts 0, so "1 Hour" gives 0. A part that is no integer throws an
// Exception (foundation/Exception.h).
qint32 TextToTicks(const QString& text);
