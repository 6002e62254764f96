#pragma once
// NetWare measures short intervals in ticks of its system timer, about
// 18.2 a second. These turn tick counts into milliseconds and into an
// interval text of days, hours, minutes and seconds with tenths.
#include <QString>
#include <QtGlobal>

// ticks x 1000 / 18.2, to the nearest integer.
qint64 TicksToMs(quint32 ticks);

// "1 Days 2 Hours 3 Min 4.5 Sec ": only the parts that are not zero, each
// followed by its unit word and a blank; seconds with at most one decimal
// written with "."; "0" when every part is zero (negative counts too).
QString TicksToText(qint32 ticks);
