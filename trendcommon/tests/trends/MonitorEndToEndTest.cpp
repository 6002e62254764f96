// The whole road of a trend: the client starts klmon (the real program
// when it is built, else the monitor core's stand-in of
// tests/helpers/trend_klmon as "klmon"; in the test's private home), seeds today's minutes of one counter
// through the trend database proxy, and loads a day by minutes, a week by
// hours and a month by days through class 512, each point checked against
// what the seed makes of it.
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "platform/DelphiDateTime.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "trendcommon/DateRange.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/TrendData.h"
#include "testsupport/TestSupport.h"
#include "OwnKlmon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <map>

namespace {

const QString Set = QStringLiteral("FS1");
const QString Counter = QStringLiteral("Server|% Utilization");

qint64 Nearest(qint64 sum, qint64 count) // halves to even
{
    qint64 q = sum / count, r = sum % count;
    if (2 * r > count || (2 * r == count && (q & 1)))
        ++q;
    return q;
}

class Points : public TTrendData {
public:
    using TTrendData::TTrendData;
    void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 availability) override
    {
        byStart[platform::fromDelphiDateTime(position)] = {average, minimum, maximum, availability};
    }
    struct Values {
        qint32 average, minimum, maximum, availability;
    };
    std::map<QDateTime, Values> byStart;
};

class MonitorEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef KAL_KLMON_PATH
        const QString program = QStringLiteral(KAL_KLMON_PATH);
#else
        ASSERT_TRUE(programs.isValid());
        const QString program = programs.filePath(QStringLiteral("klmon"));
        ASSERT_TRUE(QFile::copy(testsupport::helperPath(QStringLiteral("trend_klmon")), program));
#endif
        ASSERT_NO_FATAL_FAILURE(ownklmon::Start(program, client));
    }
    void TearDown() override
    {
        client.reset();
        ownklmon::Stop();
    }
    std::unique_ptr<Points> Load(TTrendResolution resolution, const QDateTime& start, const QDateTime& end)
    {
        auto trend = std::make_unique<Points>(client, trendsBasePath);
        trend->SetName = Set;
        trend->CounterName = Counter;
        trend->Resolution = resolution;
        trend->Start = start;
        trend->End = end;
        EXPECT_TRUE(trend->Load());
        return trend;
    }

    QTemporaryDir programs;
    std::shared_ptr<IRemoteClientEx> client;
    // The folder Load's trends read: the monitor's base path.
    QString trendsBasePath;
};

TEST_F(MonitorEndToEndTest, ADayAWeekAndAMonthArriveAsSeeded)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const int minuteNow = ownklmon::MinuteOfDay(now.time());
    if (ownklmon::NearMidnight(minuteNow))
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";

    // Five-minute blocks of today up to now, each a value of its own.
    auto trends = OpenRemoteTrendDB(client);
    const std::map<int, qint32> seeded = ownklmon::SeedToday(*trends, Set, Counter, minuteNow); // minute -> value
    const QString basePath = trends->GetBasePath();
    ASSERT_FALSE(basePath.isEmpty());
    EXPECT_TRUE(basePath.startsWith(QDir(qEnvironmentVariable("KALMORA_HOME")).canonicalPath())
                || basePath.startsWith(qEnvironmentVariable("KALMORA_HOME")));
    trendsBasePath = basePath;
    ASSERT_TRUE(trends->GetSetCounters(Set).contains(Counter)) << "the samples are stored";

    // Averages of minutes first .. last of today, as the monitor rounds;
    // the minutes after the query's minute (passed) are still to come and
    // count for nothing.
    const auto expected = [&](int first, int last, int passed) -> std::pair<qint32, qint32> {
        qint64 sum = 0, count = 0;
        for (auto it = seeded.lower_bound(first); it != seeded.end() && it->first <= last; ++it) {
            sum += it->second;
            ++count;
        }
        const int counted = std::min(last, passed) - first + 1;
        const qint32 availability = counted > 0 ? qint32(count * 100 / counted) : 0;
        if (count == 0 || availability < 10)
            return {NoValue, availability};
        return {qint32(Nearest(sum, count)), availability};
    };
    const auto minuteOfNow = [] { return ownklmon::MinuteOfDay(QTime::currentTime()); };
    // The point as the monitor gives it at one of the minutes the query ran in.
    const auto expectPoint = [&](const auto& point, int first, int last, int before, int after, const QDateTime& start) {
        const auto early = expected(first, last, before);
        const auto late = expected(first, last, after);
        const std::pair<qint32, qint32> got{point.average, point.availability};
        EXPECT_TRUE(got == early || got == late)
            << start.toString(Qt::ISODate).toStdString() << ": " << got.first << "/" << got.second << " against "
            << early.first << "/" << early.second;
    };

    {
        SCOPED_TRACE("a day by minutes");
        auto day = Load(trMinute, StartOfDay(today), QDateTime(today, QTime(23, 59)));
        ASSERT_EQ(day->byStart.size(), 1440u);
        for (int m = 0; m < 1440; ++m) {
            const auto& point = day->byStart[QDateTime(today, QTime(m / 60, m % 60))];
            const auto it = seeded.find(m);
            ASSERT_EQ(point.average, it == seeded.end() ? NoValue : it->second) << "minute " << m;
            ASSERT_EQ(point.availability, it == seeded.end() ? 0 : 100) << "minute " << m;
        }
    }
    {
        SCOPED_TRACE("a week by hours");
        const QDate monday = StartOfWeek(today);
        const int before = minuteOfNow();
        auto week = Load(trHour, StartOfDay(monday), EndOfDay(monday.addDays(6)));
        const int after = minuteOfNow();
        ASSERT_EQ(week->byStart.size(), 7u * 24u);
        for (const auto& [start, point] : week->byStart) {
            if (start.date() == today) {
                const int first = start.time().hour() * 60;
                expectPoint(point, first, first + 59, before, after, start);
            } else {
                ASSERT_EQ(point.average, NoValue) << start.toString(Qt::ISODate).toStdString();
                ASSERT_EQ(point.availability, 0) << start.toString(Qt::ISODate).toStdString();
            }
        }
    }
    {
        SCOPED_TRACE("a month by days");
        const int before = minuteOfNow();
        auto month = Load(trDay, StartOfDay(StartOfMonth(today)), EndOfDay(EndOfMonth(today)));
        const int after = minuteOfNow();
        ASSERT_EQ(month->byStart.size(), size_t(today.daysInMonth()));
        for (const auto& [start, point] : month->byStart) {
            if (start.date() == today) {
                expectPoint(point, 0, 1439, before, after, start);
            } else {
                ASSERT_EQ(point.average, NoValue) << start.toString(Qt::ISODate).toStdString();
                ASSERT_EQ(point.availability, 0) << start.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

} // namespace
