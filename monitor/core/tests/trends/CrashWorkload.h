#pragma once
// The workload of the crash test, shared by the writing helper and the
// test that checks what it left: two sets, three counters, one sample per
// ten minutes, values that follow from set, counter, day and minute.
#include <QString>
#include <QtGlobal>

namespace crashtest {

inline constexpr int Sets = 2;
inline constexpr int Counters = 3;
inline constexpr int Step = 10; // minutes a sample covers

inline QString SetName(int set) { return QStringLiteral("SRV%1").arg(set); }
inline QString CounterName(int counter) { return QStringLiteral("Server|Counter %1").arg(counter); }
inline qint32 Value(qint64 julianDay, int set, int counter, int minute)
{
    return qint32((julianDay * 7919 + set * 13 + counter * 104729 + minute * 31) % 1000003);
}

} // namespace crashtest
