// Class 512 over loopback: the monitor's real local server, a database
// seeded day by day, and queries made and emptied as a client does.
#include "TrendTestSupport.h"

#include "foundation/KlMonClient.h"
#include "foundation/Packet.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvPgrQuery.h"
#include "monitor/core/SrvTrendDB.h"

#include <QThread>

#include <functional>

using namespace trendtest;

namespace {

// Sends trend queries to a running server and compares the points and distributions that come back
// with values worked out by hand. Plant writes samples under a fixed clock, Make and Create turn a
// Query into an object on the server, and Fetch, Items and All collect its points, while
// Distribution reads its summary. A worker on the server computes the points, so a fetch may
// answer -2 while it is still busy and -1 once nothing is left. The buffer between worker and
// client is bounded by the query's capacity, so a query that nobody fetches from can stand still
// until it is released.
const QString Set = QStringLiteral("FS1");
const QString Counter = QStringLiteral("Server|Requests");
const QString Percent = QStringLiteral("Server|% Utilization");
// The weekday matters: the weekly masks below use index 3 for it, and the distribution counts it
// in the fourth weekday bucket.
const QDate Day0(2009, 6, 3); // a Wednesday

// Counts elapsed minutes from local midnight, so a minute number past 1439 runs on into later
// days: without a clock change, 2000 is 09:20 of the next day.
qint32 UtcMinutes(const QDate& day, int minuteOfDay)
{
    return qint32(QDateTime(day, QTime(0, 0)).addSecs(qint64(minuteOfDay) * 60).toSecsSinceEpoch() / 60);
}

// The defaults ask for a single one-minute average with the whole week allowed, so a test sets
// just the fields it is about. A minimum availability of -1 selects the server's default.
struct Query {
    qint32 minAvailability = -1;
    qint32 kinds = tvkAverage;
    QString folder;
    QString set = Set;
    QString counter = Counter;
    quint8 resolution = 1;
    quint8 step = 1;
    QDate day = Day0;
    int firstMinute = 0;
    qint32 minutes = 1; // the period's length, from the first minute
    qint32 state = 0;
    quint8 maskKind = 1;
    // One mask per weekday, starting with Sunday, with one bit per half hour: bit 20 is 10:00 to
    // 10:30.
    std::array<quint64, 7> week{~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    std::vector<QByteArray> dayRows;
    // Counted in items, not in points or bytes; a point takes several items when several kinds are
    // asked for.
    qint32 capacity = 70000;

    void WriteTo(TPacket& p) const
    {
        // The order and width of these writes are the format the server reads. The packet carries
        // no field names, so a moved field would shift the meaning of all that follow.
        p.WriteInteger(minAvailability);
        p.WriteInteger(kinds);
        p.WriteString(folder);
        p.WriteString(set);
        p.WriteString(counter);
        p.WriteByte(resolution);
        p.WriteByte(step);
        p.WriteInteger(UtcMinutes(day, firstMinute));
        // The end of the period is its last minute, not the one after, so a length of 1 sends the
        // same minute twice.
        p.WriteInteger(UtcMinutes(day, firstMinute + minutes - 1));
        p.WriteInteger(state);
        p.WriteByte(maskKind);
        if (maskKind == 1) {
            for (const quint64 mask : week) {
                // A 64-bit mask travels as two 32-bit integers, the low half first.
                p.WriteInteger(qint32(quint32(mask)));
                p.WriteInteger(qint32(quint32(mask >> 32)));
            }
        } else {
            // The number of rows goes out as one byte, so a mask can have at most 255 rows; 0
            // sends no row at all.
            p.WriteByte(quint8(dayRows.size()));
            for (const QByteArray& row : dayRows)
                p.WriteBuffer(row);
        }
        p.WriteInteger(capacity);
    }
};

// A day mask row with the five-minute bits of the minutes given set.
QByteArray DayRow(std::initializer_list<int> minutes, bool all = false)
{
    // A TTrendMask with one row does the mapping from minutes to five-minute bits, so the test
    // follows the same rule as the class. SetBit takes the row first, Test the minute first.
    TTrendMask mask(1);
    for (int m = 0; m < 1440; ++m)
        if (all)
            mask.SetBit(0, m);
    for (const int m : minutes)
        mask.SetBit(0, m);
    QByteArray row(TTrendMask::RowBytes, '\0');
    // 1440 minutes make 288 bits, packed eight to a byte from the lowest bit up. Bit 120, tested
    // with minute 600, becomes the lowest bit of byte 15.
    for (int bit = 0; bit < 288; ++bit)
        if (mask.Test(bit * 5, 0))
            row[bit / 8] = char(row[bit / 8] | (1 << (bit % 8)));
    return row;
}

struct Seed {
    int day; // days after Day0
    int minute;
    // The number of minutes the sample covers from its start minute on.
    qint32 count;
    qint32 value;
};

class PgrQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = home.path() + QStringLiteral("/trends/");
        server->SetTrendsFolder(base);
        db = OpenTrendDB(base);
        ASSERT_TRUE(db);
        WriteServerPort(KlMonServerPortKey, 0);
        ASSERT_TRUE(server->Start());
        client = CreateMonitorClient();
        ASSERT_TRUE(client->Connect());
    }
    void TearDown() override
    {
        // Takes down in the reverse order of SetUp: the server stops before the database is
        // released and closed, because its queries read from that database.
        client.reset();
        server->Stop();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
    }
    void Plant(const std::vector<Seed>& seeds, const QString& counter = Counter)
    {
        for (const Seed& seed : seeds) {
            // Noon of the seed's day keeps the sample on that day. In the first hour after
            // midnight a late start minute would count as the day before.
            clock.Set(QDateTime(Day0.addDays(seed.day), QTime(12, 0)));
            db->AddSample(Set, counter, seed.minute, seed.count, seed.value);
        }
        db->Flush();
    }
    Query Make() const
    {
        Query query;
        query.folder = base;
        return query;
    }
    qint32 Create(const Query& query)
    {
        TPacket packet;
        query.WriteTo(packet);
        qint32 handle = 0;
        // Any error becomes 0, which the tests use as "no handle" for a refused creation.
        if (client->CreateObject(TrendQueryClassId, &packet, handle) != 0)
            return 0;
        return handle;
    }
    // One fetch: the result, and the reply as it came.
    qint32 Fetch(qint32 handle, qint32 wanted, qint32 room, TPacket* reply)
    {
        TPacket args;
        args.WriteInteger(wanted);
        // The size of the reply tells the server how many bytes it may fill, so it must be set
        // before the call.
        reply->SetSize(room);
        return client->CallObject(handle, 2, reply, &args);
    }
    static std::vector<qint32> Items(TPacket& reply)
    {
        std::vector<qint32> items;
        // The first integer tells the two forms apart: 0 means that raw items follow, anything
        // else is the unpacked length in bytes that starts a compressed block.
        if (reply.PeekInteger() != 0) {
            const QByteArray bytes = reply.ReadCompressed();
            for (qsizetype n = 0; n + 4 <= bytes.size(); n += 4)
                items.push_back(qFromLittleEndian<qint32>(bytes.constData() + n));
        } else {
            reply.ReadInteger();
            while (reply.Remaining() >= 4)
                items.push_back(reply.ReadInteger());
        }
        return items;
    }
    // Every item of the query, fetched until it answers -1.
    std::vector<qint32> All(qint32 handle)
    {
        std::vector<qint32> all;
        // The bound keeps a query that never ends from hanging the test. If each round answered
        // -2, the pauses would add up to about ten seconds.
        for (int round = 0; round < 2000; ++round) {
            TPacket reply;
            // Room for 70000 items of four bytes and the leading integer.
            const qint32 result = Fetch(handle, 70000, 4 * 70001, &reply);
            if (result == -1)
                return all;
            if (result == -2) {
                QThread::msleep(5);
                continue;
            }
            EXPECT_EQ(result, 0);
            const std::vector<qint32> items = Items(reply);
            all.insert(all.end(), items.begin(), items.end());
        }
        ADD_FAILURE() << "the query never ended";
        return all;
    }
    std::vector<qint32> Run(const Query& query)
    {
        const qint32 handle = Create(query);
        EXPECT_NE(handle, 0);
        if (handle == 0)
            return {};
        std::vector<qint32> items = All(handle);
        client->ReleaseObject(handle);
        return items;
    }
    qint32 Distribution(qint32 handle, std::vector<qint32>* fields)
    {
        // The reply has to be large enough beforehand: 62 buckets of 7 integers are 1736 bytes,
        // and a smaller packet is refused.
        TPacket reply(TrendDistributionBytes);
        const qint32 result = client->CallObject(handle, 3, &reply, nullptr);
        if (result == 0 && fields) {
            fields->clear();
            while (reply.Remaining() >= 4)
                fields->push_back(reply.ReadInteger());
        }
        return result;
    }
    qint32 LiveObjects() { return server->ObjectRegister().ObjectCount(); }

    // Members are destroyed in reverse order, so the temporary folder, declared first, is removed
    // after the server and the database handle are gone.
    QTemporaryDir home;
    // The test's own local server, serving its trends folder.
    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    QString base;
    TrendDBPtr db;
    std::shared_ptr<IRemoteClientEx> client;
    FixedClock clock{At(2009, 6, 3, 12, 0)};
};

constexpr qint32 No = NoTrendValue;

TEST_F(PgrQueryTest, PointsFollowTheRulesOfTheirValueKinds)
{
    struct Case {
        const char* what;
        std::vector<Seed> seeds;
        std::function<void(Query&)> shape;
        // The items of all points in a row. Within a point the kinds keep a fixed order, and the
        // increase takes two items, the second of which is the sum.
        std::vector<qint32> expected;
        QString counter = Counter;
    };
    const std::vector<Case> cases = {
        {"resolution 4: 46080 minutes a point whatever the step",
         {{0, 0, 1440, 7}},
         [](Query& q) {
             // 46080 minutes are 32 days. The first point has values for 1440 of them, about 3 %,
             // which is why the minimum availability is set to 0; the average still counts just
             // the minutes with values and gives 7.
             q.resolution = 4;
             q.step = 3;
             q.kinds = tvkAverage;
             q.minAvailability = 0;
             q.minutes = 2 * 46080;
         },
         {7, No}},
        {"a percent counter's 150 counts as a minute without a value",
         {{0, 0, 1, 150}, {0, 1, 9, 50}},
         [](Query& q) {
             // Nine of the ten minutes remain, all at 50, so average and maximum are 50 and the
             // availability is 90.
             q.step = 10;
             q.minutes = 10;
             q.kinds = tvkAverage | tvkMaximum | tvkAvailability;
         },
         {50, 50, 90},
         Percent},
        {"9 % availability is below the default minimum: no value, no increase",
         {{0, 0, 9, 40}},
         [](Query& q) {
             // 63 asks for all six kinds, which makes seven items. The availability of 9 is still
             // reported, the increase is 0, and the other kinds have no value.
             q.step = 100;
             q.minutes = 100;
             q.kinds = 63;
         },
         {No, No, No, 9, 1, 0, No}},
        {"increase over 10, 20, 30, 5, 15 after 8",
         {{0, 99, 1, 8}, {0, 100, 1, 10}, {0, 101, 1, 20}, {0, 102, 1, 30}, {0, 103, 1, 5}, {0, 104, 1, 15}},
         [](Query& q) {
             // Minute 99 lies before the period but supplies the starting value: 2 + 10 + 10 + 0 +
             // 10 = 32. The fall from 30 to 5 adds nothing rather than being subtracted.
             q.firstMinute = 100;
             q.step = 5;
             q.minutes = 5;
             q.kinds = tvkIncrease | tvkMinimum | tvkMaximum;
         },
         {5, 30, 1, 32}},
        {"minute 30 is in the first half hour",
         {{0, 630, 1, 7}, {0, 631, 1, 99}},
         [](Query& q) {
             // Minute 630 is 10:30 and still belongs to the half hour that ends there, so the 99
             // at minute 631 is masked out. Availability refers to the minutes the mask allows,
             // here one of one.
             q.week.fill(0);
             q.week[3] = 1ull << 20; // Wednesday 10:00-10:30
             q.firstMinute = 630;
             q.step = 2;
             q.minutes = 2;
             q.kinds = tvkAverage | tvkAvailability;
         },
         {7, 100}},
        {"minute 31 is in the second half hour",
         {{0, 630, 1, 7}, {0, 631, 1, 99}},
         [](Query& q) {
             // The opposite bit of the same hour: the 7 drops out and the 99 stays, again with
             // full availability.
             q.week.fill(0);
             q.week[3] = 1ull << 21;
             q.firstMinute = 630;
             q.step = 2;
             q.minutes = 2;
             q.kinds = tvkAverage | tvkAvailability;
         },
         {99, 100}},
        {"days past a two-row day mask use its last row; halves round to even",
         {{0, 0, 1, 1}, {0, 600, 1, 100}, {1, 0, 1, 2}, {1, 600, 1, 100}, {2, 0, 1, 3}, {2, 600, 1, 100}},
         [](Query& q) {
             // The first day counts both samples, (1 + 100) / 2 = 50.5, which rounds to the even
             // 50. The second row allows the slot of minute 0 alone, so the 100 at minute 600 is
             // left out on the second day and, as there is no third row, on the third.
             q.maskKind = 2;
             q.dayRows = {DayRow({}, true), DayRow({0})};
             q.resolution = 3;
             q.minutes = 3 * 1440;
             q.minAvailability = 0;
         },
         {50, 2, 3}},
        {"a day mask without rows counts no minute",
         {{0, 0, 1440, 5}},
         [](Query& q) {
             // Two hourly points result. All minutes have samples, but none is allowed, so the
             // average has no value and the availability is 0.
             q.maskKind = 2;
             q.dayRows = {};
             q.resolution = 2;
             q.minutes = 120;
             q.kinds = tvkAverage | tvkAvailability;
         },
         {No, 0, No, 0}},
        {"state share: 20 matches, a negative state value never does",
         {{0, 0, 3, 20}, {0, 3, 1, -1}},
         [](Query& q) {
             // Three of the four minutes in the first point hold 20, which gives 75. The second
             // point has no samples, so its share has no value instead of being 0.
             q.step = 4;
             q.minutes = 8;
             q.state = 20;
             q.kinds = tvkStateShare;
         },
         {75, No}},
        {"a negative state value never matches",
         {{0, 0, 4, -1}},
         [](Query& q) {
             // The samples equal the state asked for, yet the share is 0. The average shows that
             // -1 is an ordinary stored value and not the mark of an empty minute.
             q.step = 4;
             q.minutes = 4;
             q.state = -1;
             q.kinds = tvkStateShare | tvkAverage;
         },
         {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one set, so the samples of the case before have to go first. Otherwise
        // they would fill minutes that this case expects to be empty.
        db->DeleteSet(Set);
        Plant(c.seeds, c.counter);
        Query query = Make();
        query.counter = c.counter;
        c.shape(query);
        EXPECT_EQ(Run(query), c.expected);
    }
}

TEST_F(PgrQueryTest, FetchesSendMoreThan500ItemsCompressedAndFewerRaw)
{
    std::vector<Seed> seeds;
    for (int m = 0; m < 600; ++m)
        seeds.push_back({0, m, 1, m * 3});
    Plant(seeds);
    for (const qint32 points : {600, 100}) {
        SCOPED_TRACE(points);
        Query query = Make();
        query.minutes = points;
        const qint32 handle = Create(query);
        ASSERT_NE(handle, 0);
        TPacket reply;
        // The fetch may come before the worker has computed anything; it is expected to wait and
        // bring all the points asked for in one reply. 4000 bytes hold even 600 items raw, which
        // need 2404.
        ASSERT_EQ(Fetch(handle, points, 4000, &reply), 0);
        EXPECT_EQ(reply.PeekInteger(), points > 500 ? points * 4 : 0);
        const std::vector<qint32> items = Items(reply);
        ASSERT_EQ(items.size(), size_t(points));
        for (int m = 0; m < points; ++m)
            ASSERT_EQ(items[size_t(m)], m * 3) << m;
        // The worker may still be closing the run after its last point
        // went out: "running" (-2) until then, then finished and empty.
        TPacket after;
        qint32 afterCode = -2;
        // Gives the worker up to about two and a half seconds and leaves the loop at the first
        // answer other than -2.
        for (int n = 0; n < 500 && (afterCode = Fetch(handle, 1, 4000, &after)) == -2; ++n)
            QThread::msleep(5);
        EXPECT_EQ(afterCode, -1) << "finished and empty";
        TPacket tooSmall;
        EXPECT_EQ(Fetch(handle, 1, 7, &tooSmall), -1);
        client->ReleaseObject(handle);
    }
}

// Items that do not compress, in a room just large enough for them raw:
// the compressed block would not fit, so they go raw and whole, with
// nothing of the block left before them.
TEST_F(PgrQueryTest, ItemsWhoseBlockOutgrowsTheRoomGoRaw)
{
    constexpr int Points = 600;
    std::vector<Seed> seeds;
    // A fixed start value gives the same sequence in each run. The arithmetic is unsigned, so its
    // overflow wraps in a defined way.
    quint32 noise = 12345;
    std::vector<qint32> values;
    for (int m = 0; m < Points; ++m) {
        noise = noise * 1103515245u + 12345u;
        // Keeps 30 bits, so the values are never negative and fit a qint32, while they stay too
        // irregular to compress.
        values.push_back(qint32((noise >> 2) & 0x3FFFFFFF));
        seeds.push_back({0, m, 1, values.back()});
    }
    Plant(seeds);
    // 2404 bytes are exactly the leading integer and 600 raw items. The second room has 60 bytes
    // more, enough for the overhead of the block, so there the compressed form is still sent.
    for (const qint32 room : {Points * 4 + 4, Points * 4 + 64}) {
        SCOPED_TRACE(room);
        Query query = Make();
        query.minutes = Points;
        const qint32 handle = Create(query);
        ASSERT_NE(handle, 0);
        TPacket reply;
        ASSERT_EQ(Fetch(handle, Points, room, &reply), 0);
        EXPECT_EQ(reply.PeekInteger(), room == Points * 4 + 4 ? 0 : Points * 4) << "raw only when the block outgrew the room";
        EXPECT_LE(reply.GetSize(), room);
        EXPECT_EQ(Items(reply), values);
        client->ReleaseObject(handle);
    }
}

TEST_F(PgrQueryTest, DistributionWaitsForTheRunAndFillsItsBuckets)
{
    // Two days, every hour but 05 holding 10 x the hour, day 2 one more.
    std::vector<Seed> seeds;
    for (int day = 0; day < 2; ++day)
        for (int hour = 0; hour < 24; ++hour)
            if (hour != 5)
                seeds.push_back({day, hour * 60, 60, hour * 10 + day});
    Plant(seeds);

    Query byHour = Make();
    byHour.kinds = tvkDistribution;
    byHour.resolution = 2;
    byHour.minutes = 2 * 1440;
    // A distribution produces no items to fetch, so here a capacity of 0 is accepted.
    byHour.capacity = 0;
    const qint32 hours = Create(byHour);
    ASSERT_NE(hours, 0);
    std::vector<qint32> fields;
    ASSERT_EQ(Distribution(hours, &fields), 0) << "answered once the run has ended";
    // 24 hours, 31 days of the month and 7 weekdays make 62 buckets, stored in that order with 7
    // integers each. The weekdays therefore start at bucket 55.
    ASSERT_EQ(fields.size(), size_t(62 * 7));
    const auto bucket = [&](int n) { return std::vector<qint32>(fields.begin() + n * 7, fields.begin() + n * 7 + 7); };
    // (130 + 131) / 2 truncated; each hour rose by 10 from the minute
    // before it.
    EXPECT_EQ(bucket(13), (std::vector<qint32>{130, 130, 130, 10, 0, 0, 2}));
    EXPECT_EQ(bucket(5), std::vector<qint32>(7, 0)) << "an hour without values gets no point";
    EXPECT_EQ(bucket(24), std::vector<qint32>(7, 0)) << "days of the month are not filled by hours";
    client->ReleaseObject(hours);

    Query byDay = byHour;
    // With daily points the same samples fill the buckets for days of the month and weekdays
    // instead of those for hours.
    byDay.resolution = 3;
    const qint32 days = Create(byDay);
    ASSERT_NE(days, 0);
    ASSERT_EQ(Distribution(days, &fields), 0);
    // 3 June: 23 hours of 60 minutes at 10 x the hour, hour 5 missing:
    // 60 x 10 x (276 - 5) / 1380 = 117.8 -> 118; 4 June one more.
    EXPECT_EQ(bucket(24 + 2)[0], 118);
    // The last field of a bucket is the number of points that went into it: one for each date
    // here, two for an hour that occurs on both days.
    EXPECT_EQ(bucket(24 + 2)[6], 1);
    // One more than the day before: 117.8 + 1 = 118.8, which rounds to 119.
    EXPECT_EQ(bucket(24 + 3)[0], 119);
    EXPECT_EQ(bucket(55 + 3)[6], 1) << "Wednesday";
    EXPECT_EQ(bucket(55 + 4)[6], 1) << "Thursday";
    EXPECT_EQ(bucket(55 + 0)[6], 0) << "Sunday";
    client->ReleaseObject(days);
}

TEST_F(PgrQueryTest, ADistributionAfterAFetchOfARunningQueryAnswersMinus2)
{
    Plant({{0, 0, 1440, 4}});
    Query query = Make();
    query.minutes = 2000;
    // Far fewer items than the 2000 points, so the worker fills the buffer and has to wait for
    // fetches before it can go on.
    query.capacity = 10;
    const qint32 handle = Create(query);
    ASSERT_NE(handle, 0);
    TPacket reply;
    ASSERT_EQ(Fetch(handle, 10, 4000, &reply), 0);
    EXPECT_EQ(Items(reply), std::vector<qint32>(10, 4));
    // After a fetch the call must not wait for the end of the run: the worker needs further
    // fetches to get there, and the client could not send them while this call was blocking it.
    EXPECT_EQ(Distribution(handle, nullptr), -2);
    TPacket small(100);
    EXPECT_EQ(client->CallObject(handle, 3, &small, nullptr), -1) << "no room for 1736 bytes";
    EXPECT_EQ(client->CallObject(handle, 7, &small, nullptr), -1) << "an unknown method";
    client->ReleaseObject(handle);
}

TEST_F(PgrQueryTest, CreationsThatCannotWorkAreRefused)
{
    Plant({{0, 0, 10, 1}});
    // Taken after planting and before the first attempt, so the later comparison shows whether a
    // refused creation left an object on the server.
    const qint32 before = LiveObjects();
    const QString foreign = home.path() + QStringLiteral("/elsewhere/");
    struct Case {
        const char* what;
        std::function<void(Query&)> shape;
    };
    const std::vector<Case> cases = {
        {"a folder that is neither the trends folder nor open", [&](Query& q) { q.folder = foreign; }},
        {"an empty folder", [](Query& q) { q.folder.clear(); }},
        {"an empty set", [](Query& q) { q.set.clear(); }},
        {"an empty counter", [](Query& q) { q.counter.clear(); }},
        {"mask kind 3", [](Query& q) { q.maskKind = 3; }},
        {"room for less than one point", [](Query& q) {
             // Four kinds need at least four items per point. With room for one, the worker could
             // never hand over a whole point.
             q.kinds = 15;
             q.capacity = 1;
         }},
        {"a negative capacity", [](Query& q) { q.capacity = -5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Query query = Make();
        c.shape(query);
        EXPECT_EQ(Create(query), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(foreign)) << "nothing was made for the foreign folder";
    EXPECT_EQ(LiveObjects(), before);

    Query other = Make();
    // Written with a dot segment and without the final slash, so the server has to compare folders
    // by where they lead and not as text.
    other.folder = home.path() + QStringLiteral("/./trends"); // the same folder, written otherwise
    const qint32 handle = Create(other);
    EXPECT_NE(handle, 0);
    client->ReleaseObject(handle);
}

TEST_F(PgrQueryTest, ReleasingRunningQueriesEndsTheirWorkers)
{
    Plant({{0, 0, 1440, 4}, {1, 0, 1440, 5}});
    const qint32 before = LiveObjects();
    std::vector<qint32> handles;
    for (int n = 0; n < 4; ++n) {
        Query query = Make();
        query.kinds = 63;
        // 60 days of one-minute points with seven items each are 604800 items, far above even the
        // larger capacity, so none of the queries can finish by itself.
        query.minutes = 60 * 1440;
        // 70 items are ten whole points, so these workers soon wait for space, and a release has
        // to wake them.
        query.capacity = n % 2 ? 70 : 70000; // blocked on a full buffer, or running
        handles.push_back(Create(query));
        ASSERT_NE(handles.back(), 0);
    }
    TPacket reply;
    EXPECT_EQ(Fetch(handles[0], 7, 4000, &reply), 0);
    for (const qint32 handle : handles)
        client->ReleaseObject(handle);
    // Releases are one-way: the server takes them in order, after the wait.
    int waited = 0;
    // Waits up to about five seconds for the objects to go. A worker that missed its release would
    // keep the count above the starting value.
    for (; waited < 500 && LiveObjects() != before; ++waited)
        QThread::msleep(10);
    EXPECT_EQ(LiveObjects(), before) << waited;
}

} // namespace
