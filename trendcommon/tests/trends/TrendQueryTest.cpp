// The trend query's client end: its point counts, its creation data as
// the monitor's class 512 reads it, its fetch path, and its points
// against the monitor's own over loopback.
#include "LoopbackMonitor.h"

#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"
#include "monitor/core/SrvPgrQuery.h"
#include "trendcommon/TrendQuery.h"

#include "testsupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace trendloop;

namespace {

QDateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(TrendQueryPoints, CountsFollowTheResolutionAndThePeriod)
{
    struct Case {
        TTrendResolution resolution;
        int days;
        int expected;
    };
    // One day from 00:00 to 23:59 is 1439 minutes, and two points a minute make 2878. Over 90 days
    // the same rule would ask for 2 x 129599 = 259198, but the expected count is 10000.
    const Case cases[] = {
        {trMinute, 1, 2878}, {trHour, 1, 48},    {trDay, 1, 15},   {trMinute, 90, 10000},
        {trHour, 90, 1334},  {trDay, 90, 56},    {trMonth, 90, 15},
    };
    const QDate first(2024, 1, 10);
    for (const Case& c : cases) {
        const QDateTime start(first, QTime(0, 0));
        const QDateTime end(first.addDays(c.days - 1), QTime(23, 59));
        EXPECT_EQ(ComputeTrendPoints(c.resolution, 1, start, end), c.expected)
            << "resolution " << int(c.resolution) << ", " << c.days << " days";
    }
    // The last argument is a fixed count. 30 is returned as it stands, while 0 means none was
    // given, so the whole day is computed: 1440 minutes x 2 = 2880.
    EXPECT_EQ(ComputeTrendPoints(trMinute, 1, Local(2024, 1, 1), Local(2024, 1, 2), 30), 30);
    EXPECT_EQ(ComputeTrendPoints(trMinute, 1, Local(2024, 1, 1), Local(2024, 1, 2), 0), 2880);
    // The mask 31 has five bits but takes 6 values. As 15 takes 4 in the creation data below, bit
    // 16 stands for two values by itself; bit 64 adds none.
    EXPECT_EQ(ValuesPerPoint(7), 3);
    EXPECT_EQ(ValuesPerPoint(31), 6);
    EXPECT_EQ(ValuesPerPoint(64), 0);
}

class TrendQueryLoopback : public LoopbackMonitorTest {};

TEST_F(TrendQueryLoopback, TheCreationDataIsWhatClass512Reads)
{
    // The zone is pinned because the expected 23 and 25 hour days exist only where the clocks
    // change on these two dates.
    ZoneScope berlin("Europe/Berlin");
    // Both changes of daylight saving time in 2024, asked for in minutes:
    // each arrives as 00:00 and 23:59 of its own local day.
    for (const QDate day : {QDate(2024, 3, 31), QDate(2024, 10, 27)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        TTrendQuery query(client, base);
        TWeekMask mask = DefaultWeekMask();
        mask[8] = 0x0F;
        // The odd seconds must not reach the wire. Times travel as whole minutes, so 00:00:20 has
        // to arrive as 00:00 and 23:59:01 as 23:59.
        ASSERT_TRUE(query.Open(Set, Counter, trMinute, 1, QDateTime(day, QTime(0, 0, 20)),
                               QDateTime(day, QTime(23, 59, 1)), 15, mask));
        const int points = query.Points();
        // The count goes by the clock on the wall, so both days give 2878. Elapsed time would give
        // 2 x 1379 = 2758 in March and 2 x 1499 = 2998 in October.
        EXPECT_EQ(points, 2878);

        TPacket packet;
        packet.WriteBuffer(query.CreationData());
        // The reads below follow the order of the fields on the wire; one read left out or of
        // another width would shift all that follow.
        packet.Rewind();
        EXPECT_EQ(packet.ReadInteger(), -1) << "the monitor's own minimum availability";
        EXPECT_EQ(packet.ReadInteger(), 15);
        EXPECT_EQ(packet.ReadString(), base);
        EXPECT_EQ(packet.ReadString(), Set);
        EXPECT_EQ(packet.ReadString(), Counter);
        EXPECT_EQ(packet.ReadByte(), 1) << "resolution + 1";
        EXPECT_EQ(packet.ReadByte(), 1);
        // Both ends travel as whole minutes since the epoch in 32 bits, hence the division by 60
        // here and the multiplication in 64 bits on the way back.
        const qint32 start = packet.ReadInteger();
        const qint32 end = packet.ReadInteger();
        EXPECT_EQ(start, qint32(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch() / 60));
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(start) * 60), QDateTime(day, QTime(0, 0)));
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(end) * 60), QDateTime(day, QTime(23, 59)));
        // 23 or 25 hours of real time lie between them.
        EXPECT_EQ(end - start, day.month() == 3 ? 23 * 60 - 1 : 25 * 60 - 1);
        EXPECT_EQ(packet.ReadInteger(), 0) << "state value";
        EXPECT_EQ(packet.ReadByte(), 1) << "week mask";
        QByteArray week(56, '\0');
        packet.ReadBuffer(week.data(), 56);
        EXPECT_EQ(week, QByteArray(reinterpret_cast<const char*>(mask.data()), 56));
        EXPECT_EQ(packet.ReadInteger(), points * 4) << "the buffer: points x values";
        EXPECT_TRUE(packet.Eof());

        // The monitor's object reads the same packet and walks local time.
        packet.Rewind();
        TPgrQuery object(nullptr, 1);
        ASSERT_NO_THROW(object.Init(packet));
        EXPECT_EQ(object.StartTime(), QDateTime(day, QTime(0, 0)));
        EXPECT_EQ(object.EndTime(), QDateTime(day, QTime(23, 59)));
    }
}

// A fixed point count belongs to the query it was given to: it travels in
// that query's creation data, and a query beside it still computes its own.
TEST_F(TrendQueryLoopback, AFixedPointCountStaysWithItsQuery)
{
    const QDateTime start = Local(2024, 1, 10), end = Local(2024, 1, 10, 23, 59);
    TTrendQuery fixed(client, base);
    TTrendQuery computed(client, base);
    EXPECT_EQ(fixed.FixedPoints(), 0) << "computed unless given";
    fixed.SetFixedPoints(30);
    ASSERT_TRUE(fixed.Open(Set, Counter, trMinute, 1, start, end, tkAverage | tkMaximum, DefaultWeekMask()));
    ASSERT_TRUE(computed.Open(Set, Counter, trMinute, 1, start, end, tkAverage | tkMaximum, DefaultWeekMask()));
    EXPECT_EQ(fixed.Points(), 30);
    EXPECT_EQ(computed.Points(), 2878);
    for (TTrendQuery* query : {&fixed, &computed}) {
        TPacket packet;
        packet.WriteBuffer(query->CreationData());
        packet.Rewind();
        // These reads only step over the fields before the buffer size. Three of them are strings
        // of varying length, so the size cannot be looked up at a fixed offset.
        packet.ReadInteger();
        packet.ReadInteger();
        packet.ReadString();
        packet.ReadString();
        packet.ReadString();
        packet.ReadByte();
        packet.ReadByte();
        packet.ReadInteger();
        packet.ReadInteger();
        packet.ReadInteger();
        packet.ReadByte();
        QByteArray week(56, '\0');
        packet.ReadBuffer(week.data(), 56);
        // Two kinds are asked for, so the sizes are 30 x 2 = 60 and 2878 x 2 = 5756.
        EXPECT_EQ(packet.ReadInteger(), query->Points() * 2) << "the buffer: points x values";
        EXPECT_TRUE(packet.Eof());
        // The monitor's object takes the packet as it is.
        packet.Rewind();
        TPgrQuery object(nullptr, 1);
        ASSERT_NO_THROW(object.Init(packet));
    }
    // A query opened again keeps the count it was given.
    ASSERT_TRUE(fixed.Open(Set, Counter, trHour, 1, start, end.addDays(6), tkAverage, DefaultWeekMask()));
    EXPECT_EQ(fixed.Points(), 30);
}

// The two ends on the wire for each resolution around both changes of
// daylight saving time, on both sides of the missing hour and in the hour
// that comes twice: each end is its rounded local time by the rules of its
// date.
TEST_F(TrendQueryLoopback, EachEndIsConvertedByTheRulesOfItsOwnDate)
{
    ZoneScope berlin("Europe/Berlin");
    struct Case {
        TTrendResolution resolution;
        QDateTime start, end;
        QDateTime wireStart, wireEnd;
    };
    const QDate spring(2024, 3, 31), autumn(2024, 10, 27);
    // A start is rounded down and an end up to the last millisecond of its unit. In the first case
    // 01:30 becomes 01:00 and 03:10 becomes 03:59:59.999; as 02:00 to 03:00 does not exist that
    // night, the two are 119 minutes apart on the wire, not 179.
    const Case cases[] = {
        {trHour, QDateTime(spring, QTime(1, 30)), QDateTime(spring, QTime(3, 10)), QDateTime(spring, QTime(1, 0)),
         QDateTime(spring, QTime(3, 59, 59, 999))},
        {trHour, QDateTime(autumn, QTime(2, 30)), QDateTime(autumn, QTime(2, 40)), QDateTime(autumn, QTime(2, 0)),
         QDateTime(autumn, QTime(2, 59, 59, 999))},
        {trMinute, QDateTime(spring, QTime(1, 59, 30)), QDateTime(spring, QTime(3, 0, 5)),
         QDateTime(spring, QTime(1, 59)), QDateTime(spring, QTime(3, 0, 59, 999))},
        {trDay, QDateTime(spring.addDays(-1), QTime(12, 0)), QDateTime(autumn, QTime(1, 0)),
         QDateTime(spring.addDays(-1), QTime(0, 0)), QDateTime(autumn, QTime(23, 59, 59, 999))},
        {trMonth, QDateTime(QDate(2024, 3, 15), QTime(5, 0)), QDateTime(QDate(2024, 10, 2), QTime(0, 0)),
         QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59, 999))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.resolution));
        TTrendQuery query(client, base);
        ASSERT_TRUE(query.Open(Set, Counter, c.resolution, 1, c.start, c.end, tkAverage, DefaultWeekMask()));
        EXPECT_EQ(query.Start(), c.wireStart);
        EXPECT_EQ(query.End(), c.wireEnd);
        EXPECT_EQ(query.Points(), ComputeTrendPoints(c.resolution, 1, c.wireStart, c.wireEnd));
        TPacket packet;
        packet.WriteBuffer(query.CreationData());
        packet.Rewind();
        packet.ReadInteger();
        packet.ReadInteger();
        packet.ReadString();
        packet.ReadString();
        packet.ReadString();
        packet.ReadByte();
        packet.ReadByte();
        const qint32 start = packet.ReadInteger();
        const qint32 end = packet.ReadInteger();
        EXPECT_EQ(start, qint32(c.wireStart.toSecsSinceEpoch() / 60));
        // The division drops the 59.999 seconds of the rounded end: 03:00:59.999 travels as the
        // minute 03:00.
        EXPECT_EQ(end, qint32(c.wireEnd.toSecsSinceEpoch() / 60));
        EXPECT_EQ(start, TrendServerTime(c.wireStart));
        EXPECT_EQ(end, TrendServerTime(c.wireEnd));
    }
}

TEST_F(TrendQueryLoopback, AStepOutsideItsByteIsRefused)
{
    TTrendQuery query(client, base);
    const QDateTime start = Local(2009, 6, 3), end = Local(2009, 6, 3, 23, 59);
    // The step travels as one byte. 300 would not fit and 0 is no step, so both fail before an
    // object is created; 255 is the largest that fits, and the same query can still be opened
    // after the refusals.
    EXPECT_FALSE(query.Open(Set, Counter, trMinute, 300, start, end, 1, DefaultWeekMask()));
    EXPECT_FALSE(query.Open(Set, Counter, trMinute, 0, start, end, 1, DefaultWeekMask()));
    EXPECT_FALSE(query.IsOpen());
    EXPECT_EQ(LiveObjects(), initialObjects) << "nothing was asked of the monitor";
    EXPECT_TRUE(query.Open(Set, Counter, trMinute, 255, start, end, 1, DefaultWeekMask()));
}

TEST_F(TrendQueryLoopback, MonthPointsStartWhereTheMonitorsPointsStart)
{
    // One value a day on the first 100 days of 2009: day n holds n.
    for (int n = 0; n < 100; ++n)
        Plant(QDate(2009, 1, 1).addDays(n), 0, 1440, n + 1);
    TTrendQuery query(client, base);
    // The period asked for starts and ends inside a month and is widened to whole months, 1
    // January to 31 March. That is 90 days, so the values 91 to 100 planted for April must not
    // enter the last average.
    ASSERT_TRUE(query.Open(Set, Counter, trMonth, 1, Local(2009, 1, 15), Local(2009, 3, 20), tkAverage | tkAvailability,
                           DefaultWeekMask()));
    EXPECT_EQ(query.Start(), Local(2009, 1, 1));
    EXPECT_EQ(query.End(), Local(2009, 3, 31, 23, 59, 59, 999));
    std::vector<QDateTime> positions;
    // The exact averages all end in a half: 1 to 32 give 16.5 and so 16, 33 to 64 give 48.5 and so
    // 48, 65 to 90 give 77.5 and so 78.
    std::vector<qint32> averages;
    while (query.NextPoint()) {
        positions.push_back(query.CurrentPoint());
        averages.push_back(query.Average());
    }
    // 90 days in two points of 32 days and one of the 26 days left.
    ASSERT_EQ(positions, (std::vector<QDateTime>{Local(2009, 1, 1), Local(2009, 2, 2), Local(2009, 3, 6)}));
    // Days 1-32, 33-64 and 65-90: the averages of their values (halves even).
    EXPECT_EQ(averages, (std::vector<qint32>{16, 48, 78}));
}

// Two queries in one process read the trend database each was given: the
// monitor's own folder and a second database it has open, in turn and
// again; a query given no folder is refused.
TEST_F(TrendQueryLoopback, EachQueryReadsTheFolderItWasGiven)
{
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    TrendDBPtr other = OpenTrendDB(otherHome.path() + QStringLiteral("/trends/"));
    ASSERT_TRUE(other);
    const QString otherBase = other->GetBasePath();
    ASSERT_NE(otherBase, base);
    Plant(QDate(2009, 6, 3), 0, 1440, 7);
    other->AddSample(Set, Counter, 0, 1440, 9);
    other->Flush();

    const QDateTime start = Local(2009, 6, 3), end = Local(2009, 6, 3, 5, 59);
    // Opens, drains and closes the query, so the same object can be used again in the next round.
    // The check inside is EXPECT, since ASSERT returns without a value and does not compile in a
    // lambda that returns one.
    const auto averages = [&](TTrendQuery& query) {
        std::vector<qint32> values;
        EXPECT_TRUE(query.Open(Set, Counter, trHour, 1, start, end, tkAverage, DefaultWeekMask()));
        while (query.NextPoint())
            values.push_back(query.Average());
        query.Close();
        return values;
    };
    TTrendQuery mine(client, base), theirs(client, otherBase);
    EXPECT_EQ(mine.BasePath(), base);
    EXPECT_EQ(theirs.BasePath(), otherBase);
    // Taking turns twice shows that reading one folder leaves nothing behind that the other query
    // picks up. The period covers the hours 0 to 5, hence six equal averages each.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(averages(mine), std::vector<qint32>(6, 7));
        EXPECT_EQ(averages(theirs), std::vector<qint32>(6, 9));
    }
    TTrendQuery nowhere(client);
    EXPECT_FALSE(nowhere.Open(Set, Counter, trHour, 1, start, end, tkAverage, DefaultWeekMask()));
    // Released while the temporary folder still exists, as otherHome removes it when the test
    // returns.
    ReleaseTrendDB(other);
}

// A client whose class 512 answers as a script says.
class ScriptedClient : public TBaseRemoteClient {
public:
    ScriptedClient() : TBaseRemoteClient(QStringLiteral("127.0.0.1"), 1000, "x", QStringLiteral("1")) {}
    std::vector<qint32> fetchResults; // what method 2 answers, in turn
    std::vector<qint32> firstItems;   // the items of the first 0 answer
    int fetches = 0;
    int releases = 0;

    qint32 CreateObject(qint32, const TPacket*, qint32& handle) override
    {
        handle = 0x10001;
        return 0;
    }
    // Answers in the order of fetchResults and with -1 once the script has run out. Only a 0 fills
    // the reply: one integer 0, then the items, rewound so that the caller reads from the start.
    qint32 CallObject(qint32, qint32 method, TPacket* reply, const TPacket*) override
    {
        if (method != 2)
            return -1;
        const qint32 result = size_t(fetches) < fetchResults.size() ? fetchResults[size_t(fetches)] : -1;
        ++fetches;
        if (result == 0 && reply) {
            reply->Clear();
            reply->WriteInteger(0);
            for (const qint32 item : firstItems)
                reply->WriteInteger(item);
            reply->Rewind();
        }
        return result;
    }
    void ReleaseObjectOf(qint32, quint64) override { ++releases; }
    qint32 ReleaseObject(qint32) override
    {
        ++releases;
        return 0;
    }
};

TEST(TrendQueryFetch, NotReadyIsWaitedOutAndAnErrorLeavesTheRestWithoutValues)
{
    auto scripted = std::make_shared<ScriptedClient>();
    // -2 means not yet ready and is asked again, 0 brings the block, and -32768 is the error that
    // ends fetching.
    scripted->fetchResults = {-2, 0, -32768};
    scripted->firstItems = {11, 1, 12, 2};
    // No folder is given and Open still succeeds, so the refusal of such a query in the test
    // before comes from the monitor's side.
    TTrendQuery query(scripted);
    ASSERT_TRUE(query.Open(QStringLiteral("FS1"), QStringLiteral("c"), trHour, 1, Local(2009, 6, 3),
                           Local(2009, 6, 3, 5, 59), tkAverage | tkMinimum, DefaultWeekMask()));
    std::vector<std::pair<qint32, qint32>> points;
    while (query.NextPoint())
        points.push_back({query.Average(), query.Minimum()});
    ASSERT_EQ(points.size(), 6u) << "every hour of the period is still iterated";
    // The four items are two points of two values each, the average before the minimum: 11, 1 and
    // 12, 2.
    EXPECT_EQ(points[0], std::make_pair(11, 1));
    EXPECT_EQ(points[1], std::make_pair(12, 2));
    for (size_t n = 2; n < points.size(); ++n)
        EXPECT_EQ(points[n], std::make_pair(NoValue, NoValue)) << n;
    EXPECT_EQ(scripted->fetches, 3) << "-2 once, the block, the error; none after the close";
    // The error makes the query close itself: the handle is given back once, during the iteration,
    // and IsOpen is false without a call to Close.
    EXPECT_EQ(scripted->releases, 1);
    EXPECT_FALSE(query.IsOpen());
}

} // namespace
