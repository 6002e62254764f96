#include "monitor/core/SrvPgrQuery.h"

#include "foundation/EAbort.h"
#include "foundation/LocalZoneMemo.h"
#include "foundation/Packet.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendSummary.h"
#include "monitor/trenddb/TrendTime.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

constexpr qint32 MaxFetchItemsRaw = 500;
constexpr qint64 JulianDay1970 = 2440588;

constexpr int HourBucket(int hour) { return hour; }
constexpr int DayOfMonthBucket(int day) { return 24 + day - 1; }
constexpr int WeekdayBucket(int weekday) { return 55 + weekday; }

// num / den rounded to the nearest integer, halves to the even one (den > 0).
qint64 RoundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    const qint64 twice = 2 * r;
    if (twice > den || (twice == den && (q & 1)))
        ++q;
    return q;
}

// The local minutes (and the date of the first) of two times given as
// minutes since 1970 UTC, each with the time zone rules of its moment.
std::array<qint64, 2> LocalMinutesOf(qint32 firstUtc, qint32 secondUtc, QDate& firstDate)
{
    const qint64 seconds[2] = {qint64(firstUtc) * 60, qint64(secondUtc) * 60};
    qint64 localMs[2] = {};
    TLocalZoneMemo::Process().ToLocal(seconds, localMs);
    constexpr qint64 DayMs = qint64(MinutesPerDay) * 60000;
    firstDate = QDate::fromJulianDay(localMs[0] / DayMs);
    return {localMs[0] / 60000 - JulianDay1970 * MinutesPerDay, localMs[1] / 60000 - JulianDay1970 * MinutesPerDay};
}

QString CleanFolder(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

// The database a client's folder may use: the monitor's trends folder
// (current) or one that is open already. Nothing is created for any other
// folder.
TrendDBPtr AllowedDatabase(const QString& folder, const QString& current)
{
    // The trend programs send the monitor's own folder text: the same text
    // names the same folder without asking the file system.
    if (!current.isEmpty() && folder == current)
        return OpenTrendDB(current);
    if (!current.isEmpty()) {
        const QString mine = QFileInfo(folder).canonicalFilePath();
        const bool same = mine.isEmpty() ? CleanFolder(folder) == CleanFolder(current)
                                         : mine == QFileInfo(current).canonicalFilePath();
        if (same)
            return OpenTrendDB(current);
    }
    return FindOpenTrendDB(folder);
}

QDateTime LocalTimeOf(qint64 localMinute)
{
    const qint64 day = localMinute >= 0 ? localMinute / MinutesPerDay : -((-localMinute + MinutesPerDay - 1) / MinutesPerDay);
    const int minute = int(localMinute - day * MinutesPerDay);
    return QDateTime(QDate::fromJulianDay(day + JulianDay1970), QTime(minute / 60, minute % 60));
}

} // namespace

qint32 TrendItemsPerPoint(qint32 valueKinds)
{
    qint32 items = 0;
    for (const qint32 bit : {tvkAverage, tvkMinimum, tvkMaximum, tvkAvailability, tvkStateShare})
        items += (valueKinds & bit) ? 1 : 0;
    return items + ((valueKinds & tvkIncrease) ? 2 : 0);
}

qint32 TrendMinutesPerPoint(quint8 resolution, quint8 step)
{
    const qint32 units = step == 0 ? 1 : step;
    switch (resolution) {
    case 1:
        return units;
    case 2:
        return units * 60;
    case 3:
        return units * MinutesPerDay;
    case 4:
        return 46080; // a fixed 32 days, whatever the step
    default:
        return 0;
    }
}

TPgrQuery::TPgrQuery(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, QString trendsFolder)
    : TCustomSrvObject(objectRegister, handle), trendsFolder_(std::move(trendsFolder))
{
}

TPgrQuery::~TPgrQuery()
{
    TXLocker hold(lock_);
    if (database_)
        ReleaseTrendDB(database_);
}

QDateTime TPgrQuery::StartTime() const { return LocalTimeOf(start_); }
QDateTime TPgrQuery::EndTime() const { return LocalTimeOf(end_); }

void TPgrQuery::Init(TPacket& creation)
{
    minAvailability_ = creation.ReadInteger();
    if (minAvailability_ < 0)
        minAvailability_ = 10;
    valueKinds_ = creation.ReadInteger();
    baseFolder_ = creation.ReadString();
    set_ = creation.ReadString();
    counter_ = creation.ReadString();
    if (baseFolder_.isEmpty() || set_.isEmpty() || counter_.isEmpty())
        Abort();
    percentCounter_ = IsPercentCounter(counter_);
    resolution_ = creation.ReadByte();
    step_ = creation.ReadByte();
    if (step_ == 0)
        step_ = 1;
    const qint32 start = creation.ReadInteger();
    const qint32 end = creation.ReadInteger();
    stateValue_ = creation.ReadInteger();

    database_ = AllowedDatabase(baseFolder_, trendsFolder_);
    if (!database_)
        Abort();
    maskKind_ = creation.ReadByte();
    if (maskKind_ == 1) {
        for (quint64& mask : weekMasks_) {
            const qint64 low = quint32(creation.ReadInteger());
            const qint64 high = quint32(creation.ReadInteger());
            mask = quint64(low) | (quint64(high) << 32);
        }
    } else if (maskKind_ == 2) {
        const int days = creation.ReadByte();
        dayMask_.emplace(days);
        QByteArray rows(days * TTrendMask::RowBytes, '\0');
        creation.ReadBuffer(rows.data(), qint32(rows.size()));
        dayMask_->Assign(rows);
    } else {
        Abort();
    }
    const qint32 capacity = creation.ReadInteger();
    itemsPerPoint_ = TrendItemsPerPoint(valueKinds_);
    stateNeeded_ = (valueKinds_ & (tvkStateShare | tvkDistribution)) != 0;
    // A buffer that cannot hold one point would leave the run waiting
    // for a fetch that never finds anything to take.
    if (capacity < itemsPerPoint_ || capacity < 0)
        Abort();
    output_.resize(size_t(std::min(capacity, MaxTrendQueryCapacity)));

    QDate date;
    const std::array<qint64, 2> local = LocalMinutesOf(start, end, date);
    start_ = local[0];
    end_ = local[1];
    const int minuteOfDay = int(start_ - (date.toJulianDay() - JulianDay1970) * MinutesPerDay);
    const TTrendMinute now = TrendLocalMinute();
    now_ = (now.julianDay - JulianDay1970) * MinutesPerDay + now.minute;
    current_ = start_;
    clock_.date = date;
    clock_.dayOfMonth = date.day();
    clock_.hour = minuteOfDay / 60;
    clock_.minute = minuteOfDay % 60;
    clock_.dayIndex = 0;
    clock_.weekday = date.dayOfWeek() % 7;
    minutesPerPoint_ = TrendMinutesPerPoint(resolution_, step_);
    // A resolution without points has nothing to run.
    if (minutesPerPoint_ <= 0)
        EndRun(false);
}

void TPgrQuery::RunUntil(qint32 wanted)
{
    try {
        while (!finished_ && !bufferFull_ && itemCount_ < wanted) {
            if (current_ > end_) {
                EndRun(true);
                return;
            }
            ComputePoint(minutesPerPoint_);
            AppendPoint();
        }
        // The last point taken: the run has ended with it.
        if (!finished_ && current_ > end_)
            EndRun(true);
    } catch (...) {
        EndRun(false);
    }
}

void TPgrQuery::EndRun(bool completed)
{
    if (completed)
        AverageBuckets();
    finished_ = true;
}

bool TPgrQuery::Counts(int minuteOfDay) const
{
    if (maskKind_ == 2)
        return dayMask_->Test(minuteOfDay, clock_.dayIndex);
    // Minute 30 still belongs to the first half hour.
    const int halfHour = 2 * (minuteOfDay / 60) + ((minuteOfDay % 60) > 30 ? 1 : 0);
    return (weekMasks_[size_t(clock_.weekday)] >> halfHour) & 1;
}

int TPgrQuery::SpanMask(int firstMinute, int minutes) const
{
    if (maskKind_ == 1) {
        // Whole hours: the bits of their half hours in the weekday's mask.
        const int firstBit = 2 * (firstMinute / 60), bits = 2 * (minutes / 60);
        const quint64 span = (bits >= 64 ? ~0ULL : (1ULL << bits) - 1) << firstBit;
        const quint64 set = weekMasks_[size_t(clock_.weekday)] & span;
        return set == span ? 1 : (set != 0 ? -1 : 0);
    }
    // The masks change at five minutes (per day) or at minutes 0 and 31 of
    // an hour (weekly half hours).
    bool any = false, all = true;
    for (int m = firstMinute; m < firstMinute + minutes; m += (maskKind_ == 2 ? 5 : (m % 60 == 0 ? 31 : 29))) {
        const bool counts = Counts(m);
        any = any || counts;
        all = all && counts;
    }
    return all ? 1 : (any ? -1 : 0);
}

const TConsolidatedDay* TPgrQuery::DaySummary()
{
    qint64 offset = summaryFirst_.isValid() ? summaryFirst_.daysTo(clock_.date) : -1;
    if (offset < 0 || offset >= qint64(summaries_.days.size())) {
        // The days from the clock's up to the end of the period at once.
        const QDate last = QDate::fromJulianDay(end_ / MinutesPerDay + JulianDay1970);
        const qint64 days = std::clamp<qint64>(clock_.date.daysTo(last) + 1, 1, 400);
        std::vector<QByteArray> keys;
        keys.reserve(size_t(days));
        for (qint64 d = 0; d < days; ++d)
            keys.push_back(DayKey(clock_.date.addDays(d)));
        summaryFirst_ = clock_.date;
        try {
            summaries_ = database_->ReadConsolidated(set_, counter_, keys);
        } catch (...) {
            summaries_ = {};
        }
        summaries_.days.resize(size_t(days), nullptr);
        offset = 0;
    }
    return summaries_.days[size_t(offset)];
}

qint32 TPgrQuery::TakeSpan(TTrendPointState& point, qint32 remaining)
{
    if (clock_.minute != 0)
        return 0;
    for (const qint32 span : {qint32(MinutesPerDay), qint32(60)}) {
        if (span == MinutesPerDay && clock_.hour != 0)
            continue;
        if (remaining < span || current_ + span - 1 > end_)
            continue;
        const int first = clock_.hour * 60;
        const int mask = SpanMask(first, span);
        if (mask == 0)
            return span;
        // A closed span only: minutes still to come count as they pass.
        if (mask < 0 || current_ + span - 1 > now_)
            continue;
        const TConsolidatedDay* day = DaySummary();
        if (!day)
            return 0;
        const TTrendSummary& summary = span == MinutesPerDay ? day->day : day->hours[size_t(clock_.hour)];
        if (point.AddSpan(summary, span))
            return span;
    }
    return 0;
}

void TPgrQuery::LoadDay()
{
    loadedDate_ = clock_.date;
    qint64 offset = chunkFirst_.isValid() ? chunkFirst_.daysTo(clock_.date) : -1;
    if (offset < 0 || offset >= qint64(chunkRead_.size())) {
        ReadChunk();
        offset = 0;
    }
    dayLoaded_ = chunkRead_[size_t(offset)];
    const qint32* day = chunk_.data() + offset * MinutesPerDay;
    std::copy(day, day + MinutesPerDay, day_.begin());
}

void TPgrQuery::ReadChunk()
{
    // The days from the clock's up to the end of the period, at most a
    // month of them, read in one go; only the clock's day when it has its
    // consolidated values (an hour at an edge of the period), until the
    // minutes of such days are wanted again and again (a mask that cuts
    // through hours).
    const QDate last = QDate::fromJulianDay(end_ / MinutesPerDay + JulianDay1970);
    qint64 days = std::clamp<qint64>(clock_.date.daysTo(last) + 1, 1, ChunkDays);
    const qint64 summary = summaryFirst_.isValid() ? summaryFirst_.daysTo(clock_.date) : -1;
    if (summary >= 0 && summary < qint64(summaries_.days.size()) && summaries_.days[size_t(summary)]
        && ++summarizedMinuteReads_ <= 2)
        days = 1;
    std::vector<QByteArray> keys;
    keys.reserve(size_t(days));
    for (qint64 d = 0; d < days; ++d)
        keys.push_back(DayKey(clock_.date.addDays(d)));
    chunkFirst_ = clock_.date;
    chunk_.assign(size_t(days) * MinutesPerDay, NoTrendValue);
    try {
        chunkRead_ = database_->ReadDays(set_, counter_, keys, chunk_.data());
    } catch (...) {
        // The days' minutes count without values.
        std::fill(chunk_.begin(), chunk_.end(), NoTrendValue);
        chunkRead_.assign(size_t(days), false);
    }
    if (chunkRead_.size() != size_t(days))
        chunkRead_.resize(size_t(days), false);
}

void TPgrQuery::NextDay()
{
    clock_.hour = 0;
    clock_.date = clock_.date.addDays(1);
    // Every month has a 28th: only after it is the calendar asked.
    clock_.dayOfMonth = clock_.dayOfMonth < 28 ? clock_.dayOfMonth + 1 : clock_.date.day();
    if (!dayMask_ || clock_.dayIndex + 1 < dayMask_->DayCount())
        ++clock_.dayIndex;
    clock_.weekday = (clock_.weekday + 1) % 7;
}

void TPgrQuery::Advance()
{
    ++current_;
    if (++clock_.minute < 60)
        return;
    clock_.minute = 0;
    if (++clock_.hour < 24)
        return;
    NextDay();
}

void TPgrQuery::AdvanceSpan(qint32 minutes)
{
    // From the start of an hour by a whole hour or day.
    current_ += minutes;
    if (minutes == MinutesPerDay || ++clock_.hour == 24)
        NextDay();
}

void TPgrQuery::ComputePoint(qint32 minutes)
{
    // A state value that is no part of the answer needs no state minutes.
    TTrendPointState point(stateNeeded_ ? stateValue_ : -1);
    const int startHour = clock_.hour;
    int dayOfMonth = clock_.dayOfMonth, weekday = clock_.weekday;
    for (qint32 done = 0; done < minutes;) {
        if (const qint32 span = TakeSpan(point, minutes - done)) {
            if (valueKinds_ & tvkDistribution) {
                dayOfMonth = clock_.dayOfMonth;
                weekday = clock_.weekday;
            }
            AdvanceSpan(span);
            done += span;
            if (current_ > end_)
                break;
            continue;
        }
        const int i = clock_.hour * 60 + clock_.minute;
        if (Counts(i)) {
            // By date: whole days taken from their consolidated values may
            // lie between the day loaded and this one.
            if (clock_.date != loadedDate_)
                LoadDay();
            qint32 x = dayLoaded_ ? day_[size_t(i)] : NoTrendValue;
            if (percentCounter_ && x != NoTrendValue && x > 100)
                x = NoTrendValue;
            // Minutes still to come hold no value yet, and are not missing
            // ones: the hour and the day in progress are judged by what has
            // passed of them.
            point.AddMinute(x, i > 0 ? day_[size_t(i - 1)] : NoTrendValue, current_ <= now_);
        }
        if (valueKinds_ & tvkDistribution) {
            dayOfMonth = clock_.dayOfMonth;
            weekday = clock_.weekday;
        }
        Advance();
        ++done;
        if (current_ > end_)
            break;
    }

    const qint32 counted = point.counted, valued = point.valued;
    availability_ = counted > 0 ? qint32(qint64(valued) * 100 / counted) : 0;
    const bool hasValue = valued > 0 && availability_ >= minAvailability_;
    if (!hasValue) {
        average_ = maximum_ = minimum_ = NoTrendValue;
        stateShare_ = NoTrendValue;
        increase_ = 0;
        return;
    }
    average_ = RoundHalfEven(point.sum, valued);
    maximum_ = point.maximum;
    minimum_ = point.minimum;
    increase_ = point.Increase();
    stateShare_ = counted > 0 ? qint32(RoundHalfEven(qint64(point.stateHits) * 100, valued)) : 0;
    if ((valueKinds_ & tvkDistribution) && step_ == 1)
        AddToBuckets(startHour, dayOfMonth, weekday);
}

void TPgrQuery::AddToBuckets(int hour, int dayOfMonth, int weekday)
{
    const auto add = [this](TBucket& bucket) {
        bucket.average += average_;
        bucket.maximum += maximum_;
        bucket.minimum += minimum_;
        bucket.increase += increase_;
        bucket.stateShare += stateShare_;
        ++bucket.count;
    };
    if (resolution_ == 2) {
        add(buckets_[size_t(HourBucket(hour))]);
    } else if (resolution_ == 3) {
        add(buckets_[size_t(DayOfMonthBucket(dayOfMonth))]);
        add(buckets_[size_t(WeekdayBucket(weekday))]);
    }
}

void TPgrQuery::AppendPoint()
{
    const qint32 capacity = qint32(output_.size());
    if (capacity <= 0 || itemsPerPoint_ == 0)
        return;
    qint32 count = itemCount_;
    const auto put = [&](qint64 value) { output_[size_t(count++)] = qint32(value); };
    if (valueKinds_ & tvkAverage)
        put(average_);
    if (valueKinds_ & tvkMinimum)
        put(minimum_);
    if (valueKinds_ & tvkMaximum)
        put(maximum_);
    if (valueKinds_ & tvkAvailability)
        put(availability_);
    if (valueKinds_ & tvkIncrease) {
        put(increase_ >= 0 ? 1 : -1);
        const qint64 magnitude = increase_ >= 0 ? increase_ : -increase_;
        put(std::min<qint64>(magnitude, std::numeric_limits<qint32>::max()));
    }
    if (valueKinds_ & tvkStateShare)
        put(stateShare_);
    itemCount_ = count;
    bufferFull_ = capacity < count + itemsPerPoint_;
}

void TPgrQuery::AverageBuckets()
{
    const auto average = [](TBucket& bucket) {
        if (bucket.count == 0)
            return;
        bucket.average /= bucket.count;
        bucket.maximum /= bucket.count;
        bucket.minimum /= bucket.count;
        bucket.increase /= bucket.count;
        bucket.stateShare /= bucket.count;
    };
    if (resolution_ == 2) {
        for (int n = 0; n < 24; ++n)
            average(buckets_[size_t(n)]);
    } else if (resolution_ == 3) {
        for (int n = 24; n < 62; ++n)
            average(buckets_[size_t(n)]);
    }
}

qint32 TPgrQuery::Call(qint32 method, TPacket& request, TPacket* reply)
{
    TXLocker hold(lock_);
    switch (method) {
    case 2:
        return reply ? Fetch(request, *reply) : -1;
    case 3:
        return reply ? Distribution(*reply) : -1;
    default:
        return -1;
    }
}

qint32 TPgrQuery::Fetch(TPacket& request, TPacket& reply)
{
    const qint32 room = reply.Room();
    if (room < 8)
        return -1;
    const qint32 wanted = request.ReadInteger();
    if (itemCount_ == 0 && finished_)
        return -1;
    // What a fetch waits for: the items it wants, a full buffer or the end.
    RunUntil(std::max(wanted, 1));
    if (itemCount_ == 0)
        return finished_ ? -1 : -2;

    const qint32 held = itemCount_;
    const qint32 n = std::min(held, room / 4 - 1);
    // The items travel little-endian: on such a host as the buffer holds them.
    QByteArray swapped;
    const char* items = reinterpret_cast<const char*>(output_.data());
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        swapped.resize(n * 4);
        for (qint32 k = 0; k < n; ++k)
            qToLittleEndian<qint32>(output_[size_t(k)], swapped.data() + k * 4);
        items = swapped.constData();
    }
    bool sent = false;
    if (held > MaxFetchItemsRaw) {
        const qint64 start = reply.GetPosition();
        reply.WriteCompressed(items, n * 4);
        // A block that grew past the room goes raw: that always fits.
        sent = reply.GetPosition() - start <= room;
        if (!sent) {
            reply.SetSize(qint32(start));
            reply.SetPosition(start);
        }
    }
    if (!sent) {
        reply.WriteInteger(0);
        reply.WriteBuffer(items, n * 4);
    }
    std::copy(output_.begin() + n, output_.begin() + held, output_.begin());
    itemCount_ = held - n;
    bufferFull_ = false;
    return 0;
}

qint32 TPgrQuery::Distribution(TPacket& reply)
{
    if (reply.Room() < TrendDistributionBytes)
        return -1;
    // The run goes on to its end; one that cannot go on before the next
    // fetch makes room answers -2.
    RunUntil(std::numeric_limits<qint32>::max());
    if (!finished_)
        return -2;
    for (const TBucket& bucket : buckets_) {
        reply.WriteInteger(qint32(bucket.average));
        reply.WriteInteger(qint32(bucket.maximum));
        reply.WriteInteger(qint32(bucket.minimum));
        reply.WriteInteger(qint32(quint64(bucket.increase) & 0xFFFFFFFFu));
        reply.WriteInteger(qint32(quint64(bucket.increase) >> 32));
        reply.WriteInteger(bucket.stateShare);
        reply.WriteInteger(bucket.count);
    }
    return 0;
}

void AddTrendQueryClass(TSrvObjectRegister& objects, TrendsFolderPtr folder)
{
    objects.AddClass(TrendQueryClassId, FactoryOf<TPgrQuery>([folder = std::move(folder)] { return folder->Get(); }));
}
