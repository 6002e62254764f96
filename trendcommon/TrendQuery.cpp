/*
 * Asks the monitor for a counter's values over a period and gives them out point by point, or as
 * buckets by hour, day of the month and weekday. Open rounds the period, works out the number of
 * points and sends it all in one creation packet. NextPoint then walks the points, drawing values
 * from a buffer that Fetch refills, while LoadDistribution fills the buckets with one answer. The
 * remote object lives until Close, which a new Open and the destructor also call.
 */
#include "trendcommon/TrendQuery.h"

#include "foundation/LocalZoneMemo.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"

#include <QtEndian>

#include <cmath>

namespace {

// A pause that keeps the main thread's synchronized calls running.
void Pause(int ms)
{
    // The condition is never true, so the wait lasts the full time.
    WaitForCondition([] { return false; }, ms);
}

qint64 LocalMilliseconds(const QDateTime& local)
{
    // Every day counts 24 hours here, so differences between two times do not shift when the
    // clocks change.
    return local.date().toJulianDay() * qint64(86400000) + local.time().msecsSinceStartOfDay();
}

QDateTime FromLocalMilliseconds(qint64 ms)
{
    qint64 day = ms / 86400000;
    qint64 rest = ms % 86400000;
    // Division cuts towards zero: -1 ms gives day 0 and rest -1, corrected here to day -1 and rest
    // 86399999.
    if (rest < 0) {
        rest += 86400000;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

const QTime LastMillisecond(23, 59, 59, 999);
constexpr qint64 MinuteMs = 60000;
constexpr qint64 HourMs = 60 * MinuteMs;

qint64 LocalMilliseconds(const QDate& day, qint64 msOfDay) { return day.toJulianDay() * qint64(86400000) + msOfDay; }

// The period's start and end rounded by the resolution, as wall-clock
// milliseconds: no time zone rules are asked for them.
qint64 RoundedStartMilliseconds(TTrendResolution resolution, const QDateTime& start)
{
    const QDate day = start.date();
    const qint64 ms = start.time().msecsSinceStartOfDay();
    switch (resolution) {
    case trMinute:
        // 10:15:42.500 becomes 10:15:00.000.
        return LocalMilliseconds(day, ms - ms % MinuteMs);
    case trHour:
        return LocalMilliseconds(day, ms - ms % HourMs);
    case trDay:
        return LocalMilliseconds(day, 0);
    case trMonth:
        return LocalMilliseconds(QDate(day.year(), day.month(), 1), 0);
    }
    return LocalMilliseconds(start);
}

qint64 RoundedEndMilliseconds(TTrendResolution resolution, const QDateTime& end)
{
    const QDate day = end.date();
    const qint64 ms = end.time().msecsSinceStartOfDay();
    switch (resolution) {
    case trMinute:
        // The end is the last millisecond that belongs to the period: 10:15:42 becomes
        // 10:15:59.999. NextPoint relies on this when it compares with "greater than".
        return LocalMilliseconds(day, ms - ms % MinuteMs + MinuteMs - 1);
    case trHour:
        return LocalMilliseconds(day, ms - ms % HourMs + HourMs - 1);
    case trDay:
        return LocalMilliseconds(day, LastMillisecond.msecsSinceStartOfDay());
    case trMonth:
        return LocalMilliseconds(QDate(day.year(), day.month(), day.daysInMonth()),
                                 LastMillisecond.msecsSinceStartOfDay());
    }
    return LocalMilliseconds(end);
}

// Whole minutes between two wall-clock times, rounded towards the past.
qint64 WholeMinutes(qint64 ms) { return ms >= 0 ? ms / MinuteMs : -((-ms + MinuteMs - 1) / MinuteMs); }

int PointsOfLocalPeriod(TTrendResolution resolution, int step, qint64 periodMs, int fixedPoints)
{
    // A fixed number wins over the calculation and is not clamped.
    if (fixedPoints >= 1)
        return fixedPoints;
    const qint64 perPoint = TrendMinutesPerPoint(resolution, step);
    // Avoids a division by zero for a step of 0.
    if (perPoint <= 0)
        return MinTrendPoints;
    const double period = double(WholeMinutes(periodMs));
    // Never below 1, so short periods are not stretched. Past TrendPointDivisorMinutes the divisor
    // grows with the period, and the number of points levels off.
    const double divisor = std::max(period / TrendPointDivisorMinutes, 1.0);
    // Halves go to the even number, as the monitor rounds.
    const double points = std::nearbyint(period / double(perPoint) / divisor) * 2;
    // One hour at one-minute steps, 10:00:00.000 to 10:59:59.999, is 59 whole minutes and so 118
    // points while the divisor is 1. Clamping before the cast keeps a huge period from overflowing
    // the int.
    return int(std::clamp(points, double(MinTrendPoints), double(MaxTrendPoints)));
}

// Rounds down before 1970 as well: -1 second is minute -1, where plain division would give 0.
qint32 FlooredMinutes(qint64 seconds) { return qint32(seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60)); }

// Minutes since 1970 of a wall-clock time: the one place the time zone
// rules of its own date are asked.
qint32 ServerTimeOfLocalMilliseconds(qint64 ms)
{
    qint64 seconds = 0;
    TLocalZoneMemo::Process().ToUtcSeconds({&ms, 1}, &seconds);
    return FlooredMinutes(seconds);
}

double DaysOfLocalMilliseconds(qint64 ms)
{
    // Julian day 2415019 is 1899-12-30; before it the fraction counts
    // backwards, as in the stored date-time format.
    const qint64 day = ms / 86400000 - 2415019;
    const double fraction = double(ms % 86400000) / 86400000.0;
    // 18:00 on 1899-12-29 has day -1 and fraction 0.75, which gives -1.75.
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

} // namespace

QDateTime TrendQueryStart(TTrendResolution resolution, const QDateTime& start)
{
    // Must round as RoundedStartMilliseconds does, or TrendPointDays would disagree with the
    // positions of the points that NextPoint walks.
    const QDate day = start.date();
    switch (resolution) {
    case trMinute:
        return QDateTime(day, QTime(start.time().hour(), start.time().minute()));
    case trHour:
        return QDateTime(day, QTime(start.time().hour(), 0));
    case trDay:
        return QDateTime(day, QTime(0, 0));
    case trMonth:
        return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
    }
    return start;
}

double TrendPointDays(TTrendResolution resolution, int step, const QDateTime& start, qint64 index)
{
    return DaysOfLocalMilliseconds(LocalMilliseconds(TrendQueryStart(resolution, start))
                                   + index * TrendMinutesPerPoint(resolution, step) * 60000);
}

int ValuesPerPoint(quint8 kinds)
{
    int values = 0;
    for (const quint8 bit : {tkAverage, tkMinimum, tkMaximum, tkAvailability, tkStateShare})
        values += (kinds & bit) ? 1 : 0;
    // The increase travels as two values, a sign and a magnitude, which ReadIncrease takes
    // together.
    return values + ((kinds & tkIncrease) ? 2 : 0);
}

const TWeekMask& DefaultWeekMask()
{
    static const TWeekMask mask = [] {
        TWeekMask all;
        all.fill(0xFF);
        return all;
    }();
    return mask;
}

qint64 TrendMinutesPerPoint(TTrendResolution resolution, int step)
{
    switch (resolution) {
    case trMinute:
        return step;
    case trHour:
        return qint64(step) * 60;
    case trDay:
        return qint64(step) * 1440;
    case trMonth:
        // Month points have one fixed width, whatever the step and the real length of the month.
        return MonthPointMinutes;
    }
    return 0;
}

qint64 LocalMinutesBetween(const QDateTime& start, const QDateTime& end)
{
    // Negative when the end lies before the start, and rounded down: 30 seconds before gives -1.
    return WholeMinutes(LocalMilliseconds(end) - LocalMilliseconds(start));
}

QDateTime AddLocalMinutes(const QDateTime& local, qint64 minutes)
{
    return FromLocalMilliseconds(LocalMilliseconds(local) + minutes * 60000);
}

int ComputeTrendPoints(TTrendResolution resolution, int step, const QDateTime& start, const QDateTime& end,
                       int fixedPoints)
{
    return PointsOfLocalPeriod(resolution, step, LocalMilliseconds(end) - LocalMilliseconds(start), fixedPoints);
}

qint32 TrendServerTime(const QDateTime& local) { return ServerTimeOfLocalMilliseconds(LocalMilliseconds(local)); }

TTrendQuery::TTrendQuery(std::shared_ptr<IRemoteClient> client, const QString& basePath)
    : client_(std::move(client)), basePath_(basePath)
{
    ClearDistribution();
}

TTrendQuery::~TTrendQuery() { Close(); }

void TTrendQuery::ClearDistribution()
{
    byDayOfMonth_.fill(TTrendBucket{});
    byHour_.fill(TTrendBucket{});
    byWeekday_.fill(TTrendBucket{});
}

bool TTrendQuery::Open(const QString& set, const QString& counter, TTrendResolution resolution, int step,
                       const QDateTime& start, const QDateTime& end, quint8 kinds, const TWeekMask& weekMask,
                       const TTrendDayMask* dayMask)
{
    // Done before the checks, so even a refused call releases the previous query and empties the
    // buckets.
    Close();
    ClearDistribution();
    // The step travels in one byte: a larger one would ask for another query.
    if (step < 1 || step > 255 || resolution > trMonth || !start.isValid() || !end.isValid())
        return false;
    // Nothing of the new period is stored until the checks have passed; after a refusal Start and
    // End still give the earlier one.
    resolution_ = resolution;
    step_ = step;
    // The period stays in local wall-clock milliseconds: only its two ends
    // are converted by the time zone rules, once each, for the monitor.
    startMs_ = RoundedStartMilliseconds(resolution, start);
    endMs_ = RoundedEndMilliseconds(resolution, end);
    // Negative means no current point yet; NextPoint raises the index to 0 on its first call.
    currentMs_ = -1;
    pointIndex_ = -1;
    readIndex_ = 0;
    kinds_ = kinds;
    average_ = minimum_ = maximum_ = availability_ = stateShare_ = NoValue;
    increase_ = NoValue;
    minutesPerPoint_ = TrendMinutesPerPoint(resolution, step);
    // Uses the rounded ends, so the count belongs to the period that is really asked for.
    points_ = PointsOfLocalPeriod(resolution, step, endMs_ - startMs_, fixedPoints_);
    valuesPerPoint_ = ValuesPerPoint(kinds);
    items_.clear();

    // The fields have no names in the packet: their order and widths are the format, so they must
    // stay as they are.
    TPacket packet;
    packet.WriteInteger(MinAvailability);
    packet.WriteInteger(kinds);
    packet.WriteString(basePath_);
    packet.WriteString(set);
    packet.WriteString(counter);
    // Sent as one more than the enum's value.
    packet.WriteByte(quint8(resolution + 1));
    packet.WriteByte(quint8(step));
    // Both ends in one look at the time zone.
    const qint64 ends[2] = {startMs_, endMs_};
    qint64 endSeconds[2] = {};
    TLocalZoneMemo::Process().ToUtcSeconds(ends, endSeconds);
    packet.WriteInteger(FlooredMinutes(endSeconds[0]));
    packet.WriteInteger(FlooredMinutes(endSeconds[1]));
    packet.WriteInteger(stateValue_);
    // The leading byte tells which mask follows: 2 for a day count and its rows, 1 for the week
    // mask.
    if (dayMask) {
        packet.WriteByte(2);
        packet.WriteByte(dayMask->days);
        // Exactly 36 bytes a day are sent: for 3 days 108, with longer data cut and shorter data
        // filled with zeros.
        QByteArray rows = dayMask->data.left(qsizetype(dayMask->days) * 36);
        rows.resize(qsizetype(dayMask->days) * 36, '\0');
        packet.WriteBuffer(rows);
    } else {
        packet.WriteByte(1);
        packet.WriteBuffer(weekMask.data(), qint32(weekMask.size()));
    }
    // The number of values in all, such as 118 points of 4 values = 472; a distribution announces
    // none.
    packet.WriteInteger((kinds & tkDistribution) ? 0 : points_ * valuesPerPoint_);
    // Kept before the client is looked at, so the packet can be read back even when no query gets
    // opened.
    creationData_ = QByteArray(packet.Memory(), packet.GetSize());

    if (!client_)
        return false;
    qint32 handle = -1;
    try {
        // Success needs both a result of 0 and a positive handle, as the other methods take a
        // handle of 0 or less for a closed query.
        if (client_->CreateObject(TrendQueryRemoteClass, &packet, handle) != 0 || handle <= 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    handle_ = handle;
    // Remembered so that Close names the connection the handle came from, and not one made since.
    connectionId_ = client_->ConnectionId();
    return true;
}

bool TTrendQuery::OpenDistribution(const QString& set, const QString& counter, const QDateTime& start,
                                   const QDateTime& end, bool byDays, const TWeekMask& weekMask,
                                   const TTrendDayMask* dayMask)
{
    return Open(set, counter, byDays ? trDay : trHour, 1, start, end, tkDistribution, weekMask, dayMask);
}

void TTrendQuery::Close()
{
    // A second Close sends nothing, because the handle is already -1. Exceptions stop here since
    // the destructor runs this too.
    if (handle_ > 0 && client_) {
        try {
            client_->ReleaseObjectOf(handle_, connectionId_);
        } catch (const std::exception&) {
            // The monitor dropped the query with its connection.
        }
    }
    handle_ = -1;
    // Only unread values are dropped; the buckets and the period remain readable after closing.
    items_.clear();
    readIndex_ = 0;
}

void TTrendQuery::Fetch()
{
    readIndex_ = 0;
    items_.clear();
    if (handle_ <= 0)
        return;
    // The product is formed in 64 bits. With no values per point this is -1, which the reply size
    // below raises to 0.
    const qint32 wanted = qint32(qint64(points_) * valuesPerPoint_ - 1);
    TPacket args;
    args.WriteInteger(wanted);
    TPacket reply;
    qint32 result = -1;
    for (;;) {
        // The reply is emptied and sized again for each try, since the call before may have
        // changed it.
        reply.Clear();
        reply.SetSize(std::max(wanted, 0) * 4);
        try {
            result = client_->CallObject(handle_, 2, &reply, &args);
        } catch (const std::exception&) {
            result = -1;
        }
        // Only -2 leads to another try after a pause; an exception was turned into -1 and ends the
        // loop.
        if (result != -2)
            break;
        Pause(TrendFetchWaitMs);
    }
    if (result != 0) {
        // With the handle gone, later fetches return at once and the remaining values read as
        // NoValue.
        Close();
        return;
    }
    // The first integer tells the two formats apart. It is only peeked at, so that ReadCompressed
    // finds it in place; for plain values it is 0 and is read past below.
    if (reply.PeekInteger() != 0) {
        const QByteArray bytes = reply.ReadCompressed();
        // Whole values only: up to three odd bytes at the end are ignored.
        items_.resize(size_t(bytes.size() / 4));
        for (size_t n = 0; n < items_.size(); ++n)
            items_[n] = qFromLittleEndian<qint32>(bytes.constData() + n * 4);
    } else {
        reply.ReadInteger();
        items_.resize(size_t(reply.Remaining() / 4));
        for (qint32& item : items_)
            item = reply.ReadInteger();
    }
}

qint32 TTrendQuery::ReadItem()
{
    if (readIndex_ >= items_.size())
        Fetch();
    // Still nothing after a fetch means the data has run out or the query failed; both give
    // NoValue instead of an error.
    if (readIndex_ >= items_.size())
        return NoValue;
    return items_[readIndex_++];
}

qint64 TTrendQuery::ReadIncrease()
{
    // Read in two statements because C++ does not fix the order of operands in one expression.
    // Sign -1 and magnitude 250 give -250.
    const qint32 sign = ReadItem();
    const qint32 magnitude = ReadItem();
    if (sign == NoValue || magnitude == NoValue)
        return NoValue;
    return qint64(sign) * magnitude;
}

QDateTime TTrendQuery::Start() const { return startMs_ < 0 ? QDateTime() : FromLocalMilliseconds(startMs_); }

QDateTime TTrendQuery::End() const { return startMs_ < 0 ? QDateTime() : FromLocalMilliseconds(endMs_); }

QDateTime TTrendQuery::CurrentPoint() const
{
    return currentMs_ < 0 ? QDateTime() : FromLocalMilliseconds(currentMs_);
}

double TTrendQuery::CurrentPointDays() const
{
    return currentMs_ < 0 ? 0.0 : DaysOfLocalMilliseconds(currentMs_);
}

bool TTrendQuery::NextPoint()
{
    // A distribution has no points; its results come from LoadDistribution.
    if (kinds_ & tkDistribution)
        return false;
    ++pointIndex_;
    // Taken from the start each time. From 10:00 at 15-minute steps to 10:59:59.999 the points are
    // 10:00, 10:15, 10:30 and 10:45; the fifth, 11:00, ends the walk.
    currentMs_ = startMs_ + pointIndex_ * minutesPerPoint_ * 60000;
    if (currentMs_ > endMs_)
        return false;
    // The buffer is a flat row of values, so this order must hold and a kind that was not asked
    // for must take nothing. With average and maximum only, each point uses two values.
    average_ = (kinds_ & tkAverage) ? ReadItem() : NoValue;
    minimum_ = (kinds_ & tkMinimum) ? ReadItem() : NoValue;
    maximum_ = (kinds_ & tkMaximum) ? ReadItem() : NoValue;
    availability_ = (kinds_ & tkAvailability) ? ReadItem() : NoValue;
    increase_ = (kinds_ & tkIncrease) ? ReadIncrease() : NoValue;
    stateShare_ = (kinds_ & tkStateShare) ? ReadItem() : NoValue;
    return true;
}

void TTrendQuery::LoadDistribution()
{
    // The buckets then stay as Open cleared them.
    if (handle_ <= 0)
        return;
    TPacket reply;
    qint32 result = -1;
    for (;;) {
        reply.Clear();
        // 24 hours, 31 days and 7 weekdays make 62 buckets; each takes five 4-byte numbers and one
        // of 8 bytes, so 28 bytes, or 1736 in all.
        reply.SetSize(62 * 28);
        try {
            result = client_->CallObject(handle_, 3, &reply, nullptr);
        } catch (const std::exception&) {
            result = -1;
        }
        if (result != -2)
            break;
        Pause(TrendDistributionWaitMs);
    }
    // A short reply is turned down whole, so the buckets are filled together or not at all.
    if (result != 0 || reply.GetSize() < 62 * 28)
        return;
    const auto read = [&reply](TTrendBucket& bucket) {
        // Here the maximum comes before the minimum, unlike in the values of a point.
        bucket.average = reply.ReadInteger();
        bucket.maximum = reply.ReadInteger();
        bucket.minimum = reply.ReadInteger();
        bucket.increase = reply.ReadInt64();
        bucket.stateShare = reply.ReadInteger();
        bucket.count = reply.ReadInteger();
    };
    // The reply holds hours, then days of the month, then weekdays; another order of these loops
    // would mix the buckets up.
    for (TTrendBucket& bucket : byHour_)
        read(bucket);
    for (TTrendBucket& bucket : byDayOfMonth_)
        read(bucket);
    for (TTrendBucket& bucket : byWeekday_)
        read(bucket);
}
