// What the trend programs show of the day in progress and of hours without
// data, as the monitor's trend query answers them over loopback: the hour
// and the day under way count by what has passed of them, and an hour with
// no data is a gap, never a zero.
#include "../trends/LoopbackMonitor.h"

#include "trendcommon/TrendData.h"

#include <gtest/gtest.h>

using namespace trendloop;

namespace {

class Collector : public TTrendData {
public:
    using TTrendData::TTrendData;
    void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth) override
    {
        values.push_back({position, average, maximum, minimum, fifth});
    }
    std::vector<TTrendDataRec> values;
};

// Friday 5 June 2009.
const QDate Today(2009, 6, 5);

class TodayAndGaps : public LoopbackMonitorTest {
protected:
    // 25 in every minute of the day up to the clock's, but the night
    // hours 1 to 4 (the monitor was not running); the clock at nowMinute.
    void PlantToday(int nowMinute)
    {
        Plant(Today, 0, std::min(nowMinute + 1, 60), 25);
        if (nowMinute >= 300)
            Plant(Today, 300, nowMinute - 300 + 1, 25);
        std::lock_guard hold(clockLock);
        now = QDateTime(Today, QTime(nowMinute / 60, nowMinute % 60));
    }
    std::unique_ptr<Collector> Trend(quint8 analysis, const QDateTime& start, const QDateTime& end,
                                     TTrendResolution resolution = trMinute)
    {
        auto trend = std::make_unique<Collector>(client, base);
        trend->SetName = Set;
        trend->CounterName = Counter;
        trend->Start = start;
        trend->End = end;
        trend->Resolution = resolution;
        trend->SetAnalysisKind(analysis);
        return trend;
    }
};

} // namespace

TEST_F(TodayAndGaps, HoursWithoutDataAreGapsAndTheHourUnderWayHasItsValue)
{
    const struct {
        int nowMinute;
        int lastHourWithData;
    } cases[] = {{5 * 60 + 2, 5}, {10 * 60 + 1, 10}, {10 * 60 + 13, 10}, {23 * 60 + 59, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nowMinute);
        PlantToday(c.nowMinute);
        auto trend = Trend(taByHour, QDateTime(Today, QTime(0, 0)), QDateTime(Today, QTime(23, 59)));
        ASSERT_TRUE(trend->Load());
        ASSERT_EQ(trend->values.size(), 24u);
        for (int hour = 0; hour < 24; ++hour) {
            SCOPED_TRACE(hour);
            const TTrendDataRec& bucket = trend->values[size_t(hour)];
            EXPECT_EQ(bucket.Pos, hour);
            const bool hasData = (hour == 0 || hour >= 5) && hour <= c.lastHourWithData;
            if (hasData) {
                EXPECT_EQ(bucket.Avg, 25);
                EXPECT_EQ(bucket.Min, 25);
                EXPECT_EQ(bucket.Max, 25);
                EXPECT_EQ(bucket.Cnt(), 1);
            } else {
                EXPECT_EQ(bucket.Avg, NoValue) << "a gap, not 0";
                EXPECT_EQ(bucket.Min, NoValue);
                EXPECT_EQ(bucket.Max, NoValue);
                EXPECT_EQ(bucket.Cnt(), 0);
            }
        }
    }
}

TEST_F(TodayAndGaps, TodayHasItsPointInTheWeekAndMonthAndItsWeekday)
{
    // Early in the day most of it is still to come.
    for (int nowMinute : {30, 5 * 60 + 10, 10 * 60 + 13}) {
        SCOPED_TRACE(nowMinute);
        PlantToday(nowMinute);
        const struct {
            QDate first, last;
        } periods[] = {{QDate(2009, 6, 1), QDate(2009, 6, 7)}, {QDate(2009, 6, 1), QDate(2009, 6, 30)}};
        for (const auto& p : periods) {
            auto trend = Trend(taPoints, QDateTime(p.first, QTime(0, 0)), QDateTime(p.last, QTime(23, 59)), trDay);
            ASSERT_TRUE(trend->Load());
            const qint64 todayIndex = p.first.daysTo(Today);
            ASSERT_GT(trend->values.size(), size_t(todayIndex));
            EXPECT_EQ(trend->values[size_t(todayIndex)].Avg, 25);
            EXPECT_EQ(trend->values[size_t(todayIndex) - 1].Avg, NoValue) << "yesterday had no data";
            if (size_t(todayIndex) + 1 < trend->values.size())
                EXPECT_EQ(trend->values[size_t(todayIndex) + 1].Avg, NoValue) << "tomorrow";
        }
        auto weekdays = Trend(taByWeekday, QDateTime(QDate(2009, 6, 1), QTime(0, 0)),
                              QDateTime(QDate(2009, 6, 30), QTime(23, 59)));
        ASSERT_TRUE(weekdays->Load());
        ASSERT_EQ(weekdays->values.size(), 7u);
        EXPECT_EQ(weekdays->values[5].Avg, 25) << "Friday";
        EXPECT_EQ(weekdays->values[4].Avg, NoValue) << "Thursday had nothing";
    }
}
