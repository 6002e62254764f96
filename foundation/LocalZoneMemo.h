#pragma once
// Conversions between local wall-clock times and UTC by the process's time
// zone rules, remembered while the zone stays as it was. The C library
// looks at the zone file again at each conversion (several times for one
// local time), while the trend programs and the monitor convert the same
// few period ends again and again.
//
// The zone is as it was while TZ and TZDIR hold the same text and the zone
// file they name (/etc/localtime without TZ) has the same device, inode,
// size and change and modification times: what the C library itself looks
// at before it reads the rules again. A batch of conversions looks once,
// and not even that while the kernel tells of no change to the file (or,
// for a link such as /etc/localtime, to the link or its target).
//
// Local wall-clock milliseconds are Julian day x 86400000 + milliseconds of
// the day, whatever daylight saving does to the day's length.
#include "foundation/WatchedStamps.h"

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <array>
#include <mutex>
#include <span>

class TLocalZoneMemo {
public:
    // Seconds since 1970 UTC of each local time, as
    // QDateTime(date, time).toSecsSinceEpoch() gives them.
    void ToUtcSeconds(std::span<const qint64> localMs, qint64* seconds);
    // The local wall-clock milliseconds of each second since 1970 UTC, as
    // QDateTime::fromSecsSinceEpoch gives them.
    void ToLocal(std::span<const qint64> seconds, qint64* localMs);
    // The date-time of each local wall-clock time, as QDateTime(date, time)
    // makes it: a period's ends are made again for every chart.
    void ToDateTimes(std::span<const qint64> localMs, QDateTime* dateTimes);

    // The process's conversions, shared by its threads.
    static TLocalZoneMemo& Process();

private:
    struct Pair {
        qint64 from = 0, to = 0;
        bool used = false;
    };
    // A few recent conversions each way: a query converts two ends.
    static constexpr size_t Remembered = 16;
    using Memo = std::array<Pair, Remembered>;
    struct Made {
        qint64 from = 0;
        QDateTime to;
        bool used = false;
    };

    void CheckZone();
    static bool Find(const Memo& memo, qint64 from, qint64& to);
    static void Keep(Memo& memo, size_t& next, qint64 from, qint64 to);

    std::mutex lock_;
    TWatchedStamps zoneFiles_;
    QByteArray zone_;
    bool zoneKnown_ = false;
    Memo toUtc_{}, toLocal_{};
    std::array<Made, Remembered> made_{};
    size_t nextToUtc_ = 0, nextToLocal_ = 0, nextMade_ = 0;
};
