// A trend loaded as the programs load it, over loopback: points, the
// three kinds of buckets and the one summary value.
#include "LoopbackMonitor.h"

#include "platform/DelphiDateTime.h"
#include "trendcommon/TrendData.h"

#include <gtest/gtest.h>

using namespace trendloop;

namespace {

// Loads trends over the fixture's loopback monitor and checks each value that comes back. The
// fixture plants two days of hourly values, a trend is set up over them, and Load hands its
// results to AddValue one at a time. Collector keeps each one and passes it on to TTrendData,
// without which the sink would get nothing. The fifth value is an availability when points are
// loaded and a count of points when buckets or the summary are.
class Collector : public TTrendData {
public:
    using TTrendData::TTrendData;
    void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth) override
    {
        values.push_back({position, average, maximum, minimum, fifth});
        TTrendData::AddValue(average, minimum, position, maximum, fifth);
    }
    std::vector<TTrendDataRec> values;
};

// Records the order of the bracketing calls as text. Added records are only counted, so the text
// shows nothing of when they came.
class Sink : public ITrendDataSink {
public:
    void BeginLoad() override { calls += "begin "; }
    void Clear() override { calls += "clear "; }
    void Add(const TTrendDataRec&) override { ++added; }
    void EndLoad() override { calls += "end"; }
    std::string calls;
    int added = 0;
};

class TrendDataTest : public LoopbackMonitorTest {
protected:
    // 3 and 4 June 2009 (Wednesday, Thursday): hour h holds 10 h on the
    // 3rd and 10 h + 2 on the 4th, both days but their hour 5.
    void PlantTwoDays()
    {
        // Hour 13 gets 130 on the 3rd and 132 on the 4th. The gap at hour 5 shows how a load
        // reports a time without samples. Each Plant moves the test's clock to that day, because
        // the database stores a sample under the current day.
        for (int day = 0; day < 2; ++day)
            for (int hour = 0; hour < 24; ++hour)
                if (hour != 5)
                    Plant(QDate(2009, 6, 3).addDays(day), hour * 60, 60, hour * 10 + 2 * day);
    }
    // The range covers both planted days whole, to the last minute of the 4th. Resolution is left
    // as it is, so a test that needs a certain one sets it before Load.
    std::unique_ptr<Collector> Trend(quint8 analysis)
    {
        auto trend = std::make_unique<Collector>(client, base);
        trend->SetName = Set;
        trend->CounterName = Counter;
        trend->Start = QDateTime(QDate(2009, 6, 3), QTime(0, 0));
        trend->End = QDateTime(QDate(2009, 6, 4), QTime(23, 59));
        trend->SetAnalysisKind(analysis);
        return trend;
    }
};

TEST_F(TrendDataTest, PointsCarryTheirStartsAndValues)
{
    PlantTwoDays();
    auto trend = Trend(taPoints);
    trend->Resolution = trHour;
    Sink sink;
    trend->SetSink(&sink);
    ASSERT_TRUE(trend->Load());
    // Two days of 24 hours: an hour without samples still gives a point, so the index is the hour
    // counted from the start of the 3rd.
    ASSERT_EQ(trend->values.size(), 48u);
    EXPECT_EQ(sink.calls, "begin clear end");
    EXPECT_EQ(sink.added, 48);
    const TTrendDataRec& at13 = trend->values[13];
    EXPECT_EQ(platform::fromDelphiDateTime(at13.Pos), QDateTime(QDate(2009, 6, 3), QTime(13, 0)));
    EXPECT_EQ(at13.Avg, 130);
    EXPECT_EQ(at13.Min, 130);
    EXPECT_EQ(at13.Max, 130);
    EXPECT_EQ(at13.Avail, 100);
    EXPECT_EQ(trend->values[5].Avg, NoValue);
    EXPECT_EQ(trend->values[5].Avail, 0);
    // Hour 7 of the second day: 7 x 10 + 2.
    EXPECT_EQ(trend->values[24 + 7].Avg, 72);
    EXPECT_FALSE(trend->Query().IsOpen()) << "Load closes the query";
    // The server handles releases a little after the client sends them, so the count is polled
    // until it is back at its starting value.
    EXPECT_EQ(SettledObjects(initialObjects), initialObjects);
}

TEST_F(TrendDataTest, BucketsAndTheSummaryReportTheirPositions)
{
    PlantTwoDays();
    {
        auto trend = Trend(taByHour);
        ASSERT_TRUE(trend->Load());
        ASSERT_EQ(trend->values.size(), 24u);
        EXPECT_EQ(trend->values[13].Pos, 13);
        EXPECT_EQ(trend->values[13].Avg, 131) << "(130 + 132) / 2";
        EXPECT_EQ(trend->values[13].Cnt(), 2);
        // Neither day has samples in hour 5: the bucket is still reported, with a count of zero.
        EXPECT_EQ(trend->values[5].Cnt(), 0);
    }
    // A day's average: 60 x 10 x (276 - 5) / 1380 = 117.8 on the 3rd,
    // 119.8 on the 4th.
    {
        auto trend = Trend(taByWeekday);
        ASSERT_TRUE(trend->Load());
        ASSERT_EQ(trend->values.size(), 7u);
        EXPECT_EQ(trend->values[0].Pos, 0) << "Sunday first";
        EXPECT_EQ(trend->values[3].Avg, 118) << "Wednesday";
        EXPECT_EQ(trend->values[4].Avg, 120) << "Thursday";
        EXPECT_EQ(trend->values[0].Cnt(), 0);
    }
    {
        auto trend = Trend(taByDayOfMonth);
        ASSERT_TRUE(trend->Load());
        ASSERT_EQ(trend->values.size(), 31u);
        // Positions are days of the month and start at 1, so the 3rd is at index 2 and the 4th at
        // index 3.
        EXPECT_EQ(trend->values[0].Pos, 1);
        EXPECT_EQ(trend->values[30].Pos, 31);
        EXPECT_EQ(trend->values[2].Avg, 118);
        EXPECT_EQ(trend->values[3].Avg, 120);
        // Minimum and maximum come from the samples and not from the day averages: hour 0 of the
        // 3rd holds 0, hour 23 of the 4th holds 230 + 2.
        EXPECT_EQ(trend->values[2].Min, 0);
        EXPECT_EQ(trend->values[3].Max, 232);
    }
    {
        auto trend = Trend(taSummary);
        ASSERT_TRUE(trend->Load());
        ASSERT_EQ(trend->values.size(), 1u);
        const TTrendDataRec& summary = trend->values[0];
        EXPECT_EQ(summary.Pos, 0);
        EXPECT_EQ(summary.Avg, 119) << "(118 + 120) / 2, each day one point";
        EXPECT_EQ(summary.Min, 0);
        EXPECT_EQ(summary.Max, 232);
        EXPECT_EQ(summary.Cnt(), 2);
    }
}

TEST_F(TrendDataTest, LoadRefusesWhatCannotBeAsked)
{
    auto trend = Trend(taPoints);
    trend->Step = 0;
    EXPECT_FALSE(trend->Load());
    // Each refused setting is put right before the next is tried, so that one cause at a time
    // makes Load fail.
    trend->Step = 1;
    trend->Start = platform::fromDelphiDateTime(0);
    EXPECT_FALSE(trend->Load());
    trend->Start = QDateTime(QDate(2009, 6, 3), QTime(0, 0));
    trend->SetName.clear();
    Sink sink;
    trend->SetSink(&sink);
    EXPECT_FALSE(trend->Load()) << "the monitor refuses an empty set";
    EXPECT_TRUE(trend->values.empty());
    // A load that the monitor refuses still ends what it began, so a sink can rely on the closing
    // call.
    EXPECT_EQ(sink.calls, "begin clear end");
}

} // namespace
