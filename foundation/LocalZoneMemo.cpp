/*
 * Converts between local times, UTC seconds and QDateTime objects, remembering recent results in
 * fixed-size memos. Each public conversion takes the lock and calls CheckZone, which empties the
 * memos when the time zone setting or its rule files have changed. It then looks up each value,
 * converting and storing those it does not find. A local time is a count of milliseconds from
 * midnight of Julian day 0, without a zone offset.
 */
#include "foundation/LocalZoneMemo.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 DayMs = 86400000;

// Division truncates toward zero, so a negative remainder is moved into the day before: -1 gives
// day 0 and rest -1, which becomes day -1 and 86399999, or 23:59:59.999.
QDateTime FromLocalMs(qint64 ms)
{
    qint64 day = ms / DayMs, rest = ms % DayMs;
    if (rest < 0) {
        rest += DayMs;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// The inverse of FromLocalMs. The offset is lost: in the hour repeated when clocks go back, two
// different UTC seconds give the same count.
qint64 LocalMsOf(const QDateTime& local)
{
    return local.date().toJulianDay() * DayMs + local.time().msecsSinceStartOfDay();
}

// A file's identity and times, or a mark for no file.
QByteArray FileStamp(const QString& path)
{
    struct stat info {};
    // stat follows symbolic links, so pointing /etc/localtime at another zone file changes the
    // stamp through the target's device and inode.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray(1, '\0');
    const qint64 fields[] = {qint64(info.st_dev),        qint64(info.st_ino),         qint64(info.st_size),
                             qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec),
                             qint64(info.st_ctim.tv_nsec)};
    QByteArray stamp(1, '\1');
    stamp.append(reinterpret_cast<const char*>(fields), qsizetype(sizeof fields));
    return stamp;
}

void AppendFileStamp(QByteArray& zone, const QByteArray& path, TWatchedStamps& files)
{
    zone += path;
    zone += files.Stamp(QFile::decodeName(path), FileStamp);
}

// What the C library reads the rules from now: TZ's text and the file it
// names, or /etc/localtime.
QByteArray ZoneNow(TWatchedStamps& files)
{
    const char* tz = std::getenv("TZ");
    QByteArray zone;
    if (!tz) {
        AppendFileStamp(zone, "/etc/localtime", files);
        return zone;
    }
    // The zero byte separates the text from the paths and stamps appended after it.
    zone = QByteArray("TZ=") + tz + '\0';
    // A leading colon is not part of the name: ":Europe/Paris" leads to the same file as
    // "Europe/Paris".
    const char* name = tz[0] == ':' ? tz + 1 : tz;
    if (name[0] == '\0')
        return zone; // UTC: no file
    if (name[0] == '/') {
        AppendFileStamp(zone, name, files);
        return zone;
    }
    const char* dirVariable = std::getenv("TZDIR");
    // An empty TZDIR counts as unset, so Europe/Paris is then looked up as
    // /usr/share/zoneinfo/Europe/Paris.
    const QByteArray folder = dirVariable && dirVariable[0] ? QByteArray(dirVariable) : QByteArray("/usr/share/zoneinfo");
    zone += folder + '\0';
    AppendFileStamp(zone, folder + '/' + name, files);
    // A rule text without a file of its name may take its changes from
    // the rules' default file.
    if (zone.endsWith('\0'))
        AppendFileStamp(zone, folder + "/posixrules", files);
    return zone;
}

} // namespace

TLocalZoneMemo& TLocalZoneMemo::Process()
{
    static TLocalZoneMemo memo;
    return memo;
}

// Must run under lock_ and before any lookup, or results of the former rules could be returned.
// The next-slot positions are not reset, since any slot of an emptied memo will do.
void TLocalZoneMemo::CheckZone()
{
    zoneFiles_.Refresh();
    QByteArray zone = ZoneNow(zoneFiles_);
    if (zoneKnown_ && zone == zone_)
        return;
    zone_ = std::move(zone);
    zoneKnown_ = true;
    toUtc_.fill(Pair{});
    toLocal_.fill(Pair{});
    made_.fill(Made{});
}

bool TLocalZoneMemo::Find(const Memo& memo, qint64 from, qint64& to)
{
    for (const Pair& pair : memo) {
        // Without the used mark, an emptied slot could pass for a remembered result.
        if (pair.used && pair.from == from) {
            to = pair.to;
            return true;
        }
    }
    return false;
}

void TLocalZoneMemo::Keep(Memo& memo, size_t& next, qint64 from, qint64 to)
{
    // Overwrites the oldest slot once the memo is full: with four slots, next runs 0, 1, 2, 3 and
    // then 0 again. Each memo must be passed with its own counter.
    memo[next] = Pair{from, to, true};
    next = (next + 1) % memo.size();
}

void TLocalZoneMemo::ToUtcSeconds(std::span<const qint64> localMs, qint64* seconds)
{
    std::lock_guard hold(lock_);
    // The zone is checked once per call, not per value, which makes one large batch cheaper than
    // many single conversions. The output must have room for as many values as the input.
    CheckZone();
    for (size_t n = 0; n < localMs.size(); ++n) {
        if (Find(toUtc_, localMs[n], seconds[n]))
            continue;
        seconds[n] = FromLocalMs(localMs[n]).toSecsSinceEpoch();
        Keep(toUtc_, nextToUtc_, localMs[n], seconds[n]);
    }
}

void TLocalZoneMemo::ToLocal(std::span<const qint64> seconds, qint64* localMs)
{
    std::lock_guard hold(lock_);
    CheckZone();
    for (size_t n = 0; n < seconds.size(); ++n) {
        if (Find(toLocal_, seconds[n], localMs[n]))
            continue;
        localMs[n] = LocalMsOf(QDateTime::fromSecsSinceEpoch(seconds[n]));
        Keep(toLocal_, nextToLocal_, seconds[n], localMs[n]);
    }
}

void TLocalZoneMemo::ToDateTimes(std::span<const qint64> localMs, QDateTime* dateTimes)
{
    std::lock_guard hold(lock_);
    CheckZone();
    for (size_t n = 0; n < localMs.size(); ++n) {
        // This memo keeps whole QDateTime objects, so it has its own search and ring step instead
        // of Find and Keep, which handle pairs of integers.
        const auto known = std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.used && m.from == localMs[n]; });
        if (known != made_.end()) {
            dateTimes[n] = known->to;
            continue;
        }
        dateTimes[n] = FromLocalMs(localMs[n]);
        made_[nextMade_] = Made{localMs[n], dateTimes[n], true};
        nextMade_ = (nextMade_ + 1) % made_.size();
    }
}
