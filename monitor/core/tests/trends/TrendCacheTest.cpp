// The consolidated hours and days of the trend database against the
// minutes they stand for: the running point fed both ways, and class 512
// over loopback on generated months, compared point by point with the
// query's rules worked out from the minutes ReadDay gives; the cache file
// missing, stale, damaged or cut short.
#include "TrendTestSupport.h"

#include "foundation/KlMonClient.h"
#include "foundation/Packet.h"
#include "foundation/ServerPort.h"
#include "monitor/trenddb/ConsolidatedFile.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvPgrQuery.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendSummary.h"

#include <QDirIterator>
#include <QThread>

#include <random>

// Shapes name only the fields they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace trendtest;

namespace trendcachetest {
namespace {

// Two roads to the same numbers are compared: the values a query or a consolidated span gives, and
// those worked out minute by minute. The first test needs no server and feeds one running point
// with minutes and another with spans read back from a cache file. The fixture's tests plant a
// month through their own database handle while moving a fixed clock; then Run sends a Shape to
// the server as a query and Expected works out the same Shape from the stored minutes. Planting,
// archiving and harm to cache files have to be finished before Run asks.
constexpr qint32 No = NoTrendValue;
const QString Set = QStringLiteral("FS1");
const QString Counter = QStringLiteral("Server|Requests");
const QString Percent = QStringLiteral("Server|% Utilization");
const QString State = QStringLiteral("Server|State");
const QDate First(2009, 6, 1); // a Monday
// The last of these days is today in the tests and stays open, so a complete cache holds MonthDays
// - 1 days.
constexpr int MonthDays = 30;

// A day of minutes with gaps, runs, falls, negatives and, for a percent
// counter, values above 100; a state counter takes few values.
std::vector<qint32> GeneratedDay(std::mt19937& random, const QString& counter)
{
    // Minutes start without a value. A gap skips the rest of the loop but keeps the running value,
    // so the series goes on after it from where it was.
    std::vector<qint32> day(MinutesPerDay, No);
    std::uniform_int_distribution<int> pick(0, 99);
    qint32 value = 50;
    for (int m = 0; m < MinutesPerDay; ++m) {
        const int p = pick(random);
        if (p < 8)
            continue; // a gap
        if (counter == State) {
            // Draws of 8 to 89 keep the value and 90 to 99 set it to 0, 1 or 2: a draw of 91 gives
            // 1. Long runs of few values are what a state share needs.
            value = p < 90 ? value : p % 3;
        } else if (counter == Percent) {
            // Draws up to 59 climb by 3 as far as 130, those up to 94 fall by 0 to 6, and the rest
            // jump to between 115 and 119. Values above 100 thus come up both in runs and alone.
            value = p < 60 ? qMin(value + 3, 130) : (p < 95 ? value - p % 7 : p + 20);
        } else {
            // Draws up to 49 add themselves and those up to 96 take off 0 to 10. The last three
            // give -97 to -99, a steep fall below zero that starts a new run for the increase.
            value = p < 50 ? value + p : (p < 97 ? value - p % 11 : -p);
        }
        day[size_t(m)] = value;
    }
    // A whole hour without values and one of a single value.
    std::fill_n(day.begin() + 300, 60, No);
    // 07:00 to 07:59 holds 7 throughout, the state a Shape asks for by default, so that state is
    // sure to be met.
    std::fill_n(day.begin() + 420, 60, 7);
    return day;
}

TEST(TrendSummaryTest, PointsOverWholeSpansEqualTheMinutesRoad)
{
    // A fixed seed, so a failure comes back with the same days on the next run.
    std::mt19937 random(20090601);
    for (const QString& counter : {Counter, Percent, State}) {
        const bool percent = IsPercentCounter(counter);
        std::vector<std::vector<qint32>> days;
        for (int d = 0; d < 3; ++d)
            days.push_back(GeneratedDay(random, counter));
        // Through the cache file, as queries read it.
        QTemporaryDir folder;
        TConsolidatedFile::Days stored;
        for (int d = 0; d < 3; ++d)
            stored[DayKey(First.addDays(d))] = TConsolidatedDay::FromMinutes(days[size_t(d)].data(), percent);
        const QString path = TConsolidatedFile::PathOf(folder.path(), counter);
        TConsolidatedFile::Write(path, counter, stored);
        const TConsolidatedFile::Days read = TConsolidatedFile::Read(path, counter);
        // The loops below fetch days with at(), which throws when one is missing.
        ASSERT_EQ(read.size(), stored.size());
        // Points of 1 to 30 hours from every hour of the first day, and of
        // whole days; each state value once matching, once not, once none.
        for (const qint32 stateValue : {7, 1, -1}) {
            for (int firstHour = 0; firstHour < 24; ++firstHour) {
                for (const int hours : {1, 2, 5, 24, 30, 48, 72}) {
                    // Points that would run past the third day are left out: 72 hours fit from
                    // hour 0 only.
                    if (firstHour * 60 + hours * 60 > 3 * MinutesPerDay)
                        continue;
                    SCOPED_TRACE(QStringLiteral("%1 from hour %2, %3 hours, state %4")
                                     .arg(counter).arg(firstHour).arg(hours).arg(stateValue).toStdString());
                    // The first point sees nothing but minutes. The second takes days and hours as
                    // spans and goes back to minutes where a span is refused.
                    TTrendPointState minutes(stateValue), spans(stateValue);
                    // The minutes of hour h (counted from the first day's midnight).
                    const auto feedHour = [&](TTrendPointState& point, int h) {
                        const std::vector<qint32>& day = days[size_t(h / 24)];
                        for (int i = (h % 24) * 60; i < (h % 24) * 60 + 60; ++i) {
                            qint32 x = day[size_t(i)];
                            // The consolidated days were made with the percent flag, while these
                            // are the raw minutes, so values above 100 have to be dropped here
                            // too.
                            if (percent && x != No && x > 100)
                                x = No;
                            // The minute before is handed over raw, even when it is above 100. At
                            // midnight there is none, because a day does not look back into the
                            // one before it.
                            point.AddMinute(x, i > 0 ? day[size_t(i - 1)] : No, true);
                        }
                    };
                    for (int h = firstHour; h < firstHour + hours;) {
                        const TConsolidatedDay& stamped = read.at(DayKey(First.addDays(h / 24)));
                        // A day's span fits only from midnight and when the point reaches its end.
                        // A point of 30 hours from hour 20 takes hours 20 to 23, then the second
                        // day whole, then hours 48 and 49.
                        const bool wholeDay = h % 24 == 0 && h + 24 <= firstHour + hours;
                        // A refused span must leave the point as it was, since the same hours are
                        // fed again below in smaller parts. Otherwise they would count twice.
                        if (wholeDay && spans.AddSpan(stamped.day, MinutesPerDay)) {
                            for (int n = 0; n < 24; ++n)
                                feedHour(minutes, h + n);
                            h += 24;
                            continue;
                        }
                        // Too many values for the state share: minutes.
                        if (!spans.AddSpan(stamped.hours[size_t(h % 24)], 60))
                            feedHour(spans, h);
                        feedHour(minutes, h);
                        ++h;
                    }
                    EXPECT_EQ(spans.counted, minutes.counted);
                    EXPECT_EQ(spans.valued, minutes.valued);
                    EXPECT_EQ(spans.sum, minutes.sum);
                    EXPECT_EQ(spans.stateHits, minutes.stateHits);
                    EXPECT_EQ(spans.Increase(), minutes.Increase());
                    // Without values the minimum and maximum mean nothing. This happens for a
                    // point of one hour at 05:00, the hour left empty in the generated days.
                    if (minutes.valued > 0) {
                        EXPECT_EQ(spans.minimum, minutes.minimum);
                        EXPECT_EQ(spans.maximum, minutes.maximum);
                    }
                }
            }
        }
    }
}

// Minutes since 1970 of a local day and a minute counted from its midnight. The minute may go past
// the day: the end of a whole month is minute 43199 of its first day.
qint32 UtcMinutes(const QDate& day, int minuteOfDay)
{
    return qint32(QDateTime(day, QTime(0, 0)).addSecs(qint64(minuteOfDay) * 60).toSecsSinceEpoch() / 60);
}

// Needs a positive den. Division cuts towards zero, so a negative remainder is first moved up and
// the quotient down. Exact halves then go to the even neighbour: 5/2 gives 2, 7/2 gives 4, and
// -5/2 becomes -3 with remainder 1, then -2.
qint64 RoundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den, r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

// One query, as Create sends it and Expected works it out. The defaults ask for the whole month in
// points of one hour, with every minute counting.
struct Shape {
    const char* what;
    quint8 resolution = 2;
    quint8 step = 1;
    int firstDay = 0, firstMinute = 0;
    // Length of the range, counted from firstMinute of firstDay. It need not be a multiple of the
    // point's length; the last point is then shorter.
    qint64 minutes = MonthDays * MinutesPerDay;
    qint32 kinds = 63;
    // A negative value asks for the query's own limit, which Expected takes as 10 percent.
    qint32 minAvailability = -1;
    QString counter = Counter;
    qint32 state = 7;
    // One mask for each weekday, Sunday first, with a bit for each half hour from midnight on. 48
    // of the 64 bits are used.
    std::array<quint64, 7> week{~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    std::vector<QByteArray> dayRows; // a day mask when not empty
};

// One bit stands for five minutes, lowest bit of each byte first, and counts is asked about the
// first minute of the five. Minute 360 is bit 72, the lowest of byte 9.
QByteArray DayRow(const std::function<bool(int minute)>& counts)
{
    QByteArray row(TTrendMask::RowBytes, '\0');
    for (int bit = 0; bit < 288; ++bit)
        if (counts(bit * 5))
            row[bit / 8] = char(row[bit / 8] | (1 << (bit % 8)));
    return row;
}

class TrendCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = home.path() + QStringLiteral("/trends/");
        server->SetTrendsFolder(base);
        // The test's own handle on the folder the server serves, used to plant samples and to read
        // the minutes back. It is held until TearDown, past the server's stop.
        db = OpenTrendDB(base);
        ASSERT_TRUE(db);
        WriteServerPort(KlMonServerPortKey, 0);
        ASSERT_TRUE(server->Start());
        client = CreateMonitorClient();
        ASSERT_TRUE(client->Connect());
    }
    void TearDown() override
    {
        client.reset();
        server->Stop();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
    }
    // A month of the counters up to today at 13:37, each past day archived
    // after it.
    void PlantMonth(const QStringList& counters)
    {
        // One generator runs through all days and counters, so a counter's values depend on which
        // others are planted with it. Expected reads the stored minutes instead of making them
        // again and does not mind.
        std::mt19937 random(30);
        for (int d = 0; d < MonthDays; ++d) {
            // AddSample takes a minute but no date; the day comes from the clock, which has to
            // stand in the right day before the samples go in.
            clock.Set(QDateTime(First.addDays(d), QTime(12, 0)));
            for (const QString& counter : counters) {
                const std::vector<qint32> day = GeneratedDay(random, counter);
                // Today ends before minute 817, so its last possible value is that of 13:36 and
                // the hour from 13:00 stays open.
                const int last = d + 1 < MonthDays ? MinutesPerDay : 13 * 60 + 37;
                for (int m = 0; m < last; ++m)
                    if (day[size_t(m)] != No)
                        db->AddSample(Set, counter, m, 1, day[size_t(m)]);
            }
            if (d + 1 < MonthDays) {
                // Five minutes past the next midnight the filled day is a past one. The samples
                // are flushed before the set is archived.
                clock.Set(QDateTime(First.addDays(d + 1), QTime(0, 5)));
                db->Flush();
                db->ArchiveSet(Set, 0);
            }
        }
        clock.Set(Now());
        db->Flush();
    }
    static QDateTime Now() { return QDateTime(First.addDays(MonthDays - 1), QTime(13, 37)); }

    // The points as the query's rules make them from the minutes.
    std::vector<qint32> Expected(const Shape& s)
    {
        std::map<QDate, std::vector<qint32>> days;
        const auto minutesOf = [&](const QDate& date) -> const std::vector<qint32>& {
            auto found = days.find(date);
            if (found == days.end())
                found = days.emplace(date, ReadDay(*db, Set, s.counter, date)).first;
            return found->second;
        };
        const qint64 perPoint = TrendMinutesPerPoint(s.resolution, s.step);
        const QDateTime start = QDateTime(First.addDays(s.firstDay), QTime(0, 0)).addSecs(s.firstMinute * 60);
        // Now as minutes from the start of the range, to be compared with t. For a range starting
        // today at midnight it is 817.
        const qint64 now = start.secsTo(Now()) / 60;
        const bool percent = IsPercentCounter(s.counter);
        const qint32 minAvailability = s.minAvailability < 0 ? 10 : s.minAvailability;
        std::vector<qint32> items;
        // The inner loop moves t on, so each point starts where the last one ended. Five days of
        // 1440 minutes by 60 give 120 points.
        for (qint64 t = 0; t < s.minutes;) {
            qint32 counted = 0, valued = 0, hits = 0, minimum = 0, maximum = 0;
            qint64 sum = 0, accumulated = 0;
            quint32 peak = 0, runStart = 0;
            for (qint64 n = 0; n < perPoint && t < s.minutes; ++n, ++t) {
                const QDateTime at = start.addSecs(t * 60);
                const int i = at.time().hour() * 60 + at.time().minute();
                const int dayIndex = int(start.date().daysTo(at.date()));
                bool counts;
                if (!s.dayRows.empty()) {
                    // Days after the last row go on using that row. In it minute 617 is bit 123,
                    // which is bit 3 of byte 15.
                    const QByteArray& row = s.dayRows[size_t(qMin<int>(dayIndex, int(s.dayRows.size()) - 1))];
                    counts = (row[i / 5 / 8] >> ((i / 5) % 8)) & 1;
                } else {
                    // Minute 30 still belongs to the first half hour: 10:30 gives bit 20 and 10:31
                    // gives bit 21. A mask of first halves therefore lets 31 minutes of an hour
                    // count.
                    const int half = 2 * (i / 60) + ((i % 60) > 30 ? 1 : 0);
                    counts = (s.week[size_t(at.date().dayOfWeek() % 7)] >> half) & 1;
                }
                if (!counts)
                    continue;
                const std::vector<qint32>& day = minutesOf(at.date());
                qint32 x = day[size_t(i)];
                if (percent && x != No && x > 100)
                    x = No;
                // A minute without a value lowers the availability only if it is not later than
                // now. Minutes still to come are left out, so the open hour is not held to be full
                // of gaps.
                if (x != No || t <= now)
                    ++counted;
                if (x == No)
                    continue;
                if (valued == 0) {
                    minimum = maximum = x;
                    peak = quint32(x);
                    // The run starts from the minute before, even one the mask leaves out, so that
                    // a rise into the point's first minute counts. At midnight, or after a gap, it
                    // starts from the value itself.
                    const qint32 before = i > 0 ? day[size_t(i - 1)] : No;
                    runStart = quint32(before != No ? before : x);
                }
                ++valued;
                sum += x;
                minimum = qMin(minimum, x);
                maximum = qMax(maximum, x);
                // Values 3, 8, 2, 6 give 9: the fall to 2 closes a run of 5, and the open run adds
                // 4 after the loop. The peak is kept unsigned while x is compared signed, so after
                // a value of -97 the peak is 4294967199 and whatever follows counts as a fall.
                if (qint64(x) > qint64(peak)) {
                    peak = quint32(x);
                } else if (qint64(x) < qint64(peak)) {
                    accumulated += qint64(quint32(peak - runStart));
                    peak = runStart = quint32(x);
                }
                if (s.state >= 0 && x == s.state)
                    ++hits;
            }
            // Whole percent, cut off: 59 values in 60 minutes give 98. A point whose minutes do
            // not count at all has 0 instead of a division by zero.
            const qint32 availability = counted > 0 ? qint32(qint64(valued) * 100 / counted) : 0;
            const bool has = valued > 0 && availability >= minAvailability;
            const qint64 increase = has ? accumulated + qint64(quint32(peak - runStart)) : 0;
            if (s.kinds & tvkAverage)
                items.push_back(has ? qint32(RoundHalfEven(sum, valued)) : No);
            if (s.kinds & tvkMinimum)
                items.push_back(has ? minimum : No);
            if (s.kinds & tvkMaximum)
                items.push_back(has ? maximum : No);
            if (s.kinds & tvkAvailability)
                items.push_back(availability);
            // The increase takes two items, a sign and a size held within 32 bits. Like the
            // availability, it is given as a number even when the point has no value, here as 1
            // and 0.
            if (s.kinds & tvkIncrease) {
                items.push_back(increase >= 0 ? 1 : -1);
                items.push_back(qint32(qMin<qint64>(increase >= 0 ? increase : -increase, INT32_MAX)));
            }
            if (s.kinds & tvkStateShare)
                items.push_back(has ? qint32(RoundHalfEven(qint64(hits) * 100, valued)) : No);
        }
        return items;
    }

    // The fields are read in this order by the query. A refused creation comes back as handle 0,
    // which Run reports as a failure.
    qint32 Create(const Shape& s)
    {
        TPacket p;
        p.WriteInteger(s.minAvailability);
        p.WriteInteger(s.kinds);
        p.WriteString(base);
        p.WriteString(Set);
        p.WriteString(s.counter);
        p.WriteByte(s.resolution);
        p.WriteByte(s.step);
        const QDate day = First.addDays(s.firstDay);
        p.WriteInteger(UtcMinutes(day, s.firstMinute));
        // The end of the range is its last minute, not the one after it, hence the minus 1.
        p.WriteInteger(UtcMinutes(day, qint32(s.firstMinute + s.minutes - 1)));
        p.WriteInteger(s.state);
        p.WriteByte(s.dayRows.empty() ? 1 : 2);
        if (s.dayRows.empty()) {
            for (const quint64 mask : s.week) {
                // The 64 bits of a mask travel as two integers, low half first.
                p.WriteInteger(qint32(quint32(mask)));
                p.WriteInteger(qint32(quint32(mask >> 32)));
            }
        } else {
            p.WriteByte(quint8(s.dayRows.size()));
            for (const QByteArray& row : s.dayRows)
                p.WriteBuffer(row);
        }
        p.WriteInteger(70000);
        qint32 handle = 0;
        return client->CreateObject(TrendQueryClassId, &p, handle) == 0 ? handle : 0;
    }
    std::vector<qint32> Run(const Shape& s, std::vector<qint32>* distribution = nullptr)
    {
        const qint32 handle = Create(s);
        EXPECT_NE(handle, 0);
        if (handle == 0)
            return {};
        std::vector<qint32> all;
        // Parts are fetched until -1 says that there are no more, and -2 means that the next one
        // is not ready yet. The bound on the rounds keeps a query that never ends from hanging the
        // test; the points collected so far then fail the comparison.
        for (int round = 0; round < 5000; ++round) {
            TPacket args, reply;
            args.WriteInteger(70000);
            // Room for the 70000 values asked for and the integer that comes before them.
            reply.SetSize(4 * 70001);
            const qint32 result = client->CallObject(handle, 2, &reply, &args);
            if (result == -1)
                break;
            if (result == -2) {
                QThread::msleep(2);
                continue;
            }
            EXPECT_EQ(result, 0);
            // A first integer other than 0 begins a compressed block, which is read together with
            // it. A 0 is skipped and plain integers follow up to the end of the reply.
            if (reply.PeekInteger() != 0) {
                const QByteArray bytes = reply.ReadCompressed();
                for (qsizetype n = 0; n + 4 <= bytes.size(); n += 4)
                    all.push_back(qFromLittleEndian<qint32>(bytes.constData() + n));
            } else {
                reply.ReadInteger();
                while (reply.Remaining() >= 4)
                    all.push_back(reply.ReadInteger());
            }
        }
        // Asked for after the points have all been fetched. It comes in a single reply of fixed
        // size, so the loop repeats only while the answer is -2.
        if (distribution) {
            distribution->clear();
            for (int round = 0; round < 5000; ++round) {
                TPacket reply(TrendDistributionBytes);
                const qint32 result = client->CallObject(handle, 3, &reply, nullptr);
                if (result == -2) {
                    QThread::msleep(2);
                    continue;
                }
                EXPECT_EQ(result, 0);
                while (reply.Remaining() >= 4)
                    distribution->push_back(reply.ReadInteger());
                break;
            }
        }
        client->ReleaseObject(handle);
        return all;
    }
    QStringList CacheFiles() const
    {
        // The paths are gathered before they are returned, so a caller may delete the files
        // without disturbing the directory walk.
        QStringList files;
        QDirIterator it(base + QStringLiteral("trends/") + Set, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/consolidated/")))
                files.append(path);
        }
        return files;
    }
    QString CacheOf(const QString& counter) const
    {
        return TConsolidatedFile::PathOf(base + QStringLiteral("trends/") + Set, counter);
    }

    QTemporaryDir home;
    // The test's own local server, serving its trends folder.
    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    QString base;
    TrendDBPtr db;
    std::shared_ptr<IRemoteClientEx> client;
    FixedClock clock{At(2009, 6, 1, 12, 0)};
};

std::vector<Shape> Shapes()
{
    std::vector<Shape> shapes;
    const auto add = [&](Shape s) { shapes.push_back(std::move(s)); };
    add({.what = "a month by hour"});
    // 41700 minutes in points of 180 leave 120 over, so the last point covers two hours.
    add({.what = "a month by 3 hours from 01:00", .step = 3, .firstMinute = 60, .minutes = 29 * 1440 - 60});
    add({.what = "a month by day", .resolution = 3});
    add({.what = "a month by 2 days of a percent counter", .resolution = 3, .step = 2, .counter = Percent});
    add({.what = "32-day points", .resolution = 4, .minutes = MonthDays * 1440});
    // Minute 617 is 10:17, so these points cut across clock hours on both sides and no
    // consolidated hour fits whole into one of them.
    add({.what = "minutes by 60 from 10:17", .resolution = 1, .step = 60, .firstDay = 3, .firstMinute = 617,
         .minutes = 3 * 1440});
    add({.what = "hours from 10:17 to 10:16", .firstDay = 2, .firstMinute = 617, .minutes = 5 * 1440});
    // Runs from noon of 21 June to 14:30 of 30 June, past the fixed now of 13:37. The last point
    // thus holds minutes with values and some still to come.
    add({.what = "days from 12:00, ending today in the open hour", .resolution = 3, .firstDay = 20,
         .firstMinute = 720, .minutes = 9 * 1440 + 2 * 60 + 30});
    // From 14:00 on no minute counts, so those points have availability 0 and no values.
    add({.what = "today by hour, its open hour and the hours to come", .firstDay = 29, .minutes = 1440});
    add({.what = "a state counter by hour", .counter = State, .state = 1});
    add({.what = "a state counter by day", .resolution = 3, .counter = State, .state = 2});
    add({.what = "no availability needed", .resolution = 3, .minAvailability = 0, .counter = Percent});
    add({.what = "availability of 95 needed", .minAvailability = 95});
    Shape hours{.what = "a week mask of whole hours (working hours, no Sunday)", .resolution = 3};
    // Covers Monday to Friday. Saturday keeps its full mask, so the week has whole, partial and
    // empty days.
    for (int d = 1; d < 6; ++d)
        hours.week[size_t(d)] = ((1ull << 36) - 1) & ~((1ull << 16) - 1); // 08:00 to 18:00
    hours.week[0] = 0;
    add(hours);
    Shape halves{.what = "a week mask that cuts hours", .step = 1};
    for (quint64& mask : halves.week)
        mask = 0x555555555555ull; // first half hours only
    add(halves);
    Shape dayHalves = halves;
    dayHalves.what = "a week mask that cuts hours, by day";
    dayHalves.resolution = 3;
    add(dayHalves);
    // The first row, 06:00 to 20:00, holds for the first day. The second, the first and last hour
    // of the day, holds for all the days after it.
    add({.what = "a day mask of whole hours", .resolution = 2,
         .dayRows = {DayRow([](int m) { return m >= 360 && m < 1200; }),
                     DayRow([](int m) { return m < 60 || m >= 1380; })}});
    add({.what = "a day mask that cuts hours, by day", .resolution = 3,
         .dayRows = {DayRow([](int m) { return m % 60 < 25; })}});
    add({.what = "a day mask of whole days", .resolution = 3, .dayRows = {DayRow([](int) { return true; })}});
    return shapes;
}

TEST_F(TrendCacheTest, QueriesAnswerAsTheMinutesDoForEveryShape)
{
    PlantMonth({Counter, Percent, State});
    // Works on a copy of the shape, since the loop inside overwrites its kinds. Both values of
    // that loop are worked out before it starts, so the second is not affected by the first.
    for (Shape shape : Shapes()) {
        // With the state share, and without it: hours of more values than
        // the consolidated ones keep count of go by their minutes for it.
        for (const qint32 kinds : {shape.kinds, shape.kinds & ~qint32(tvkStateShare)}) {
            shape.kinds = kinds;
            SCOPED_TRACE(QStringLiteral("%1, kinds %2").arg(QLatin1String(shape.what)).arg(kinds).toStdString());
            const std::vector<qint32> expected = Expected(shape);
            // Two empty lists would compare equal and prove nothing.
            ASSERT_FALSE(expected.empty());
            // Once making the consolidated values, once reading them.
            EXPECT_EQ(Run(shape), expected);
            EXPECT_EQ(Run(shape), expected);
        }
    }
    // One cache file for each planted counter; the many shapes and repeated runs add no others.
    EXPECT_EQ(CacheFiles().size(), 3);
}

TEST_F(TrendCacheTest, DistributionsAreTheSameWithAndWithoutTheCache)
{
    PlantMonth({Counter});
    for (const quint8 resolution : {quint8(2), quint8(3)}) {
        SCOPED_TRACE(int(resolution));
        // Expected works out no distribution, so the runs are compared with one another for it.
        // The points are still checked against the minutes, through a copy of the shape without
        // that kind.
        const Shape shape{.what = "distribution", .resolution = resolution, .kinds = 31 | tvkDistribution};
        std::vector<qint32> first, second;
        const std::vector<qint32> points = Run(shape, &first);
        ASSERT_FALSE(first.empty());
        Shape plain = shape;
        plain.kinds = 31;
        EXPECT_EQ(points, Expected(plain));
        EXPECT_EQ(Run(shape, &second), points);
        EXPECT_EQ(second, first);
        // Without the cache files: the minutes of the first run again.
        for (const QString& file : CacheFiles())
            QFile::remove(file);
        EXPECT_EQ(Run(shape, &second), points);
        EXPECT_EQ(second, first);
    }
}

TEST_F(TrendCacheTest, ArchivingWritesTheDaysConsolidatedValues)
{
    PlantMonth({Counter});
    // No query has run yet, so what the file holds comes from archiving alone.
    const TConsolidatedFile::Days days = TConsolidatedFile::Read(CacheOf(Counter), Counter);
    ASSERT_EQ(days.size(), size_t(MonthDays - 1));
    std::vector<qint32> minutes = ReadDay(*db, Set, Counter, First.addDays(4));
    const TConsolidatedDay made = TConsolidatedDay::FromMinutes(minutes.data(), false);
    EXPECT_EQ(days.at(DayKey(First.addDays(4))).day, made.day);
    EXPECT_EQ(days.at(DayKey(First.addDays(4))).hours, made.hours);
}

TEST_F(TrendCacheTest, AMissingStaleOrDamagedCacheIsMadeAgain)
{
    PlantMonth({Counter});
    // Without the state share: hours of many values keep no state minutes.
    const Shape shape{.what = "a month by hour", .kinds = 31};
    const QString cache = CacheOf(Counter);
    ASSERT_EQ(Run(shape), Expected(shape));
    ASSERT_TRUE(QFile::exists(cache));
    // The file is cut to nothing before it is written, so a shortened version keeps no old tail. A
    // failed ASSERT in here leaves the lambda only; the test is marked as failed but goes on.
    const auto rewrite = [&](const std::function<void(QByteArray&)>& change) {
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        change(bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    struct Case {
        const char* what;
        std::function<void()> harm;
    };
    // The cases run in this order on one database and their changes stay. The last one archives
    // the day that the late samples before it have changed.
    const std::vector<Case> cases = {
        {"missing", [&] { QFile::remove(cache); }},
        {"cut in the middle of a record (a write that died)", [&] { rewrite([](QByteArray& b) { b.chop(b.size() / 3); }); }},
        {"garbled values inside records",
         [&] {
             rewrite([](QByteArray& b) {
                 for (qsizetype n = 200; n < b.size(); n += 997)
                     b[n] = char(b[n] ^ 0x5A);
             });
         }},
        {"a garbled header", [&] { rewrite([](QByteArray& b) { b[9] = char(b[9] ^ 1); }); }},
        {"empty", [&] { rewrite([](QByteArray& b) { b.clear(); }); }},
        {"another counter's file", [&] {
             // This file is well formed and sits under the right name, but it was written for
             // another counter. Used by mistake, it would answer 7 for the whole month.
             QFile::remove(cache);
             TConsolidatedFile::Days other;
             std::vector<qint32> sevens(MinutesPerDay, 7);
             for (int d = 0; d < MonthDays; ++d)
                 other[DayKey(First.addDays(d))] = TConsolidatedDay::FromMinutes(sevens.data(), false);
             TConsolidatedFile::Write(cache, Percent, other);
         }},
        {"a stray temporary file beside it",
         [&] {
             QFile stray(cache + QStringLiteral(".99999.tmp"));
             ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
             stray.write(QByteArray(5000, '\x7f'));
         }},
        {"a day changed after it was consolidated (late samples of a past day)",
         [&] {
             // The clock goes back to the past day so that the samples land there, in minutes 600
             // to 719. It has to return to now afterwards, or the next query would take later days
             // for the future.
             clock.Set(QDateTime(First.addDays(10), QTime(23, 0)));
             db->AddSample(Set, Counter, 600, 120, 123456);
             db->Flush();
             clock.Set(QDateTime(First.addDays(MonthDays - 1), QTime(13, 37)));
         }},
        {"the day archived again", [&] { db->ArchiveSet(Set, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.harm();
        // Worked out after the harm, because some cases change the stored minutes themselves and
        // not just the cache.
        const std::vector<qint32> expected = Expected(shape);
        EXPECT_EQ(Run(shape), expected);
        // Made again whole: every past day of the month in it.
        EXPECT_EQ(TConsolidatedFile::Read(cache, Counter).size(), size_t(MonthDays - 1));
        EXPECT_EQ(Run(shape), expected);
    }
    // The late samples are in the answer.
    const std::vector<qint32> day10 = ReadDay(*db, Set, Counter, First.addDays(10));
    // Minute 650 lies within the 120 minutes written from 600 on. Without this check both roads
    // could miss the late samples and still agree.
    EXPECT_EQ(day10[650], 123456);
}

TEST_F(TrendCacheTest, DaysNoLongerHeldAnywhereLeaveTheCacheWhenItIsWrittenAgain)
{
    PlantMonth({Counter});
    const Shape shape{.what = "a month by hour", .kinds = 31};
    const QString cache = CacheOf(Counter);
    ASSERT_EQ(Run(shape), Expected(shape));
    // A day the archive dropped long ago still in the cache, and one day of
    // the month missing from it, so the next query writes the cache again.
    TConsolidatedFile::Days days = TConsolidatedFile::Read(cache, Counter);
    ASSERT_EQ(days.size(), size_t(MonthDays - 1));
    const QByteArray dropped = DayKey(First.addDays(-400));
    std::vector<qint32> fives(MinutesPerDay, 5);
    days[dropped] = TConsolidatedDay::FromMinutes(fives.data(), false);
    // One day was added and one is taken out, so the file still has MonthDays - 1 entries. The
    // size check at the end would pass on the untouched file, which is why both days are also
    // looked up by key.
    days.erase(DayKey(First.addDays(3)));
    TConsolidatedFile::Write(cache, Counter, days);

    EXPECT_EQ(Run(shape), Expected(shape));
    days = TConsolidatedFile::Read(cache, Counter);
    EXPECT_EQ(days.count(dropped), 0u) << "a day held nowhere stayed in the cache";
    EXPECT_EQ(days.count(DayKey(First.addDays(3))), 1u);
    EXPECT_EQ(days.size(), size_t(MonthDays - 1));
}

} // namespace
} // namespace trendcachetest
