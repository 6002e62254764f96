// The monitored counters of a server: their list, the three histories,
// the summaries, the trend samples written to a real trend database under
// a set clock, the registry round trip, and the default counter list.
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/polling/MonitoredChart.h"
#include "monitor/trenddb/TrendDB.h"
#include "monitor/trenddb/TrendTime.h"
#include "monitor/core/tests/FakeKlMonitor.h"
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

// The tests call Sample by hand: FakeKlMonitor supplies the counter values and a fixed clock
// supplies the time, so a pass depends on nothing but what the test set before it. Results come
// back by two routes, from the list itself (histories, last values, summary texts) and from the
// trend database, which the list reaches through a callback and the fixture reads a day at a time.
// The database lives in a temporary folder and is opened anew for each fixture test. The registry
// tests work on real keys of the current user, so the default list tests delete their key before
// and after use.
std::vector<qint64> history(TMonitoredChartList& list, const QString& path, int kind)
{
    std::unique_ptr<TDynSmartArray> array;
    EXPECT_TRUE(list.GetHistory(path, kind, array));
    std::vector<qint64> values;
    if (array)
        for (qint32 i = 0; i < array->Count(); ++i)
            values.push_back(array->GetItem(i));
    return values;
}

// Both ends are included: range(15, 60, 15) gives 15, 30, 45, 60. The step must be above 0, or the
// loop would not end.
std::vector<qint64> range(qint64 first, qint64 last, qint64 step = 1)
{
    std::vector<qint64> values;
    for (qint64 v = first; v <= last; v += step)
        values.push_back(v);
    return values;
}

// A local clock the test moves; the trend database files by it too.
using SetClock = TFixedTrendClock;

class MonitoredCharts : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the bodies use db without checking
    // it. The clock member is built before SetUp runs, so the database already opens under the set
    // time.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = OpenTrendDB(folder.path());
        ASSERT_TRUE(db);
    }
    // The fixture's own reference goes first, then the databases are closed, both before the
    // folder member deletes the files in its destructor.
    void TearDown() override
    {
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
    }

    // The callback reads the db member when it is called. It captures the fixture, so a list must
    // not outlive it; the lists here are locals of the test bodies and are gone before TearDown.
    TMonitoredChartList::TrendDBSource source()
    {
        return [this]() -> std::shared_ptr<IRemoteTrendDB> { return db; };
    }
    // Returns one value per minute of the day the clock stands on at the time of the call, indexed
    // by hour * 60 + minute: 10:02 is element 602. A test that moved the clock to another date
    // would read that other day.
    std::vector<qint32> day(const QString& counter)
    {
        // The flush comes before the read so that samples just taken are part of what ReadDay
        // returns.
        db->Flush();
        std::vector<qint32> values(MinutesPerDay);
        db->ReadDay(server.GetName(), counter, DayKey(clock.Now().date()), values.data());
        return values;
    }

    // Declared first and so destroyed last, after db has let go of the files inside it.
    QTemporaryDir folder;
    TrendDBPtr db;
    // The half minute matters: two whole minutes after 10:00:30 end at 10:02:30, which is why the
    // tests look at minute 602.
    SetClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0, 30))};
    FakeKlMonitor server;
};

} // namespace

TEST_F(MonitoredCharts, PathsIgnoreCaseAndExchangeStaysInside)
{
    TMonitoredChartList list(source());
    EXPECT_TRUE(list.Add("Server|% Utilization"));
    EXPECT_FALSE(list.Add("server|% UTILIZATION"));
    EXPECT_TRUE(list.Add("Connections|Total"));
    EXPECT_TRUE(list.Add("OES.Swap|% Used"));
    EXPECT_EQ(list.Paths(), QStringList({"Server|% Utilization", "Connections|Total", "OES.Swap|% Used"}));

    // Exchange swaps two places and does not shift the entries between them: the first and third
    // change over and Connections stays in the middle. A move to the front would have left Server
    // second.
    list.Exchange("oes.swap|% used", 0);
    EXPECT_EQ(list.Paths(), QStringList({"OES.Swap|% Used", "Connections|Total", "Server|% Utilization"}));
    for (qint32 index : {3, -1, 1}) // the count, below 0, its own place
        list.Exchange("Connections|Total", index);
    list.Exchange("Unknown|Path", 0);
    EXPECT_EQ(list.Paths(), QStringList({"OES.Swap|% Used", "Connections|Total", "Server|% Utilization"}));

    list.Remove("CONNECTIONS|total");
    list.Remove("Unknown|Path");
    EXPECT_EQ(list.Paths(), QStringList({"OES.Swap|% Used", "Server|% Utilization"}));

    std::unique_ptr<TDynSmartArray> array;
    EXPECT_FALSE(list.GetHistory("Connections|Total", 0, array));
    EXPECT_FALSE(array);
    // Starts at 0 so that the -1 below proves the call writes its result even when it returns
    // false. For a listed counter without samples the call returns true, also with -1: the return
    // value tells whether the path is listed, not whether it has a value.
    qint64 last = 0;
    EXPECT_FALSE(list.LastValue("Connections|Total", last));
    EXPECT_EQ(last, -1);
    EXPECT_TRUE(list.LastValue("Server|% Utilization", last));
    EXPECT_EQ(last, -1);
}

TEST_F(MonitoredCharts, SixtyOneSamplesFillTheThreeHistories)
{
    TMonitoredChartList list(source());
    list.Add("Connections|Total");
    // The value equals the number of the sample, so the histories show which samples they kept.
    // This works because one path is listed; a second would advance the number twice a pass.
    qint64 sample = 0;
    server.SetCounterValues([&](const QString&) { return ++sample; });
    for (int i = 0; i < 61; ++i)
        list.Sample(server);

    // The first history keeps the newest 60 samples, so sample 1 has dropped out. The second takes
    // each fifteenth sample and the third each sixtieth, as they are and not averaged: the mean of
    // 1 to 15 would be 8, not 15.
    EXPECT_EQ(history(list, "Connections|Total", 0), range(2, 61));
    EXPECT_EQ(history(list, "Connections|Total", 1), range(15, 60, 15));
    EXPECT_EQ(history(list, "Connections|Total", 2), std::vector<qint64>{60});
    // A kind outside 0 to 2 still returns true for a listed path, as the helper expects, but
    // yields no values.
    EXPECT_TRUE(history(list, "Connections|Total", 3).empty());
    qint64 last = 0;
    EXPECT_TRUE(list.LastValue("connections|total", last));
    EXPECT_EQ(last, 61);
    QStringList summaries;
    list.Summaries(summaries);
    // Average of 2..61 is 31 (31.5 toward zero).
    EXPECT_EQ(summaries, QStringList{"Connections|Total=61,61,31"});
}

TEST_F(MonitoredCharts, CountersWithoutValuesSummariseAndTrendAsNoValue)
{
    TMonitoredChartList list(source());
    list.Add("OES.Swap|% Used");
    list.Add("Server|% Utilization");
    QStringList summaries;
    list.Summaries(summaries);
    EXPECT_EQ(summaries, QStringList({"OES.Swap|% Used=-1,-1,-1", "Server|% Utilization=-1,-1,-1"}));

    server.SetCounterValues([](const QString& path) -> qint64 { return path.startsWith("OES") ? -1 : 7; });
    list.Sample(server);
    list.Sample(server);
    // The list still holds the earlier texts; the exact match below shows that Summaries replaces
    // them. After samples of -1 the middle figure turns from -1 to 0, while the last value and the
    // average stay at -1.
    list.Summaries(summaries);
    EXPECT_EQ(summaries, QStringList({"OES.Swap|% Used=-1,0,-1", "Server|% Utilization=7,7,7"}));

    clock.Set(QDateTime(QDate(2026, 3, 2), QTime(10, 2, 30)));
    list.Sample(server);
    EXPECT_EQ(day("OES.Swap|% Used")[602], NoTrendValue);
    EXPECT_EQ(day("Server|% Utilization")[602], 7);
}

TEST_F(MonitoredCharts, TheFirstTrendSampleComesAfterTwoWholeMinutes)
{
    TMonitoredChartList list(source());
    list.Add("Server|% Utilization"); // at 10:00:30
    qint64 value = 10;
    server.SetCounterValues([&](const QString&) { return value; });
    const QDate date(2026, 3, 2);
    // The clock moves before the sample is taken, since the sample is filed under the clock's
    // time. The value is captured by reference, so a change counts from the next call on.
    auto at = [&](int h, int m, int s) {
        clock.Set(QDateTime(date, QTime(h, m, s)));
        list.Sample(server);
    };

    at(10, 1, 0);
    at(10, 2, 29); // one whole minute and 59 s: not yet
    std::vector<qint32> values = day("Server|% Utilization");
    EXPECT_EQ(values[601], NoTrendValue);
    EXPECT_EQ(values[602], NoTrendValue);

    value = 40;
    at(10, 2, 30); // the average of 10, 10, 40
    at(10, 3, 10); // within two minutes of that sample: nothing
    values = day("Server|% Utilization");
    EXPECT_EQ(values[602], 20);
    EXPECT_EQ(values[603], NoTrendValue);

    // Exactly two minutes after the sample of 10:02:30. The one at 10:03:10 wrote no trend value
    // but did enter the history, so the average is 140 / 5 = 28.
    at(10, 4, 30);
    EXPECT_EQ(day("Server|% Utilization")[604], 28); // the average of 10, 10, 40, 40, 40

    // The clock set back an hour: the next sample is written at once.
    at(9, 5, 0);
    EXPECT_EQ(day("Server|% Utilization")[545], 30); // 40 once more: 180 / 6
    // One minute after the sample written at 9:05, so not due: the interval now counts from the
    // earlier time.
    at(9, 6, 0);
    EXPECT_EQ(day("Server|% Utilization")[546], NoTrendValue);
}

// Only -1 stands for no value; -2 passes unchanged. The range is symmetric, so -2147483648 becomes
// -2147483647, although a qint32 could hold it.
TEST(MonitoredChartTrend, AveragesSaturateAndMinusOneIsNoValue)
{
    const std::pair<qint64, qint32> cases[] = {
        {-1, NoTrendValue},
        {0, 0},
        {2147483647LL, 2147483647},
        {2147483648LL, 2147483647},
        {5000000000LL, 2147483647},
        {-2, -2},
        {-2147483648LL, -2147483647},
        {-5000000000LL, -2147483647},
    };
    for (const auto& [average, trend] : cases)
        EXPECT_EQ(TMonitoredChart::TrendValue(average), trend) << average;
}

TEST_F(MonitoredCharts, LargeCountersWriteSaturatedTrendValues)
{
    TMonitoredChartList list(source());
    list.Add("Volume|Total Bytes|SYS");
    server.SetCounterValues([](const QString&) -> qint64 { return 5000000000LL; });
    list.Sample(server);
    clock.Set(QDateTime(QDate(2026, 3, 2), QTime(10, 2, 30)));
    list.Sample(server);
    QStringList summaries;
    list.Summaries(summaries);
    // Saturation applies to the trend value alone; the summaries keep the full 64-bit figures.
    EXPECT_EQ(summaries, QStringList{"Volume|Total Bytes|SYS=5000000000,5000000000,5000000000"});
    EXPECT_EQ(day("Volume|Total Bytes|SYS")[602], 2147483647);
}

TEST_F(MonitoredCharts, WithoutATrendDatabaseNothingIsWritten)
{
    bool open = false;
    TMonitoredChartList list([&]() -> std::shared_ptr<IRemoteTrendDB> { return open ? db : nullptr; });
    list.Add("Server|% Utilization");
    server.SetCounterValues([](const QString&) -> qint64 { return 3; });
    clock.Set(QDateTime(QDate(2026, 3, 2), QTime(10, 2, 30)));
    list.Sample(server); // due, but no database: the sample is gone
    open = true;
    // One minute after the sample that found no database. That sample restarted the two-minute
    // interval although nothing was written; otherwise this one would be due and would put 3 into
    // minute 603.
    clock.Set(QDateTime(QDate(2026, 3, 2), QTime(10, 3, 30)));
    list.Sample(server);
    std::vector<qint32> values = day("Server|% Utilization");
    EXPECT_EQ(values[602], NoTrendValue);
    EXPECT_EQ(values[603], NoTrendValue);
}

TEST_F(MonitoredCharts, PathsRoundTripThroughTheRegistry)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0\\Servers\\FS1\\Trends");
    TMonitoredChartList list(source());
    list.Add("Server|% Utilization");
    list.Add("OES.Processor|% Utilization|_Total");
    // Count holds the number of paths, and each path is stored under its index from 0, so "1" is
    // the second.
    list.SaveTo(key);
    EXPECT_EQ(key.readInteger("Count"), 2);
    EXPECT_EQ(key.readString("1"), "OES.Processor|% Utilization|_Total");

    TMonitoredChartList loaded(source());
    loaded.Add("Connections|Total");
    // Loading replaces the list: the path added just before is gone. A missing Count throws
    // instead of passing for an empty list.
    loaded.LoadFrom(key);
    EXPECT_EQ(loaded.Paths(), list.Paths());

    key.deleteValue("Count");
    EXPECT_THROW(loaded.LoadFrom(key), platform::RegistryError);
}

TEST(DefaultCounterList, EmptyMissingOrBrokenListsGiveTheBuiltInPaths)
{
    const QStringList builtIn = TKlDefaultCounterList::BuiltInPaths();
    ASSERT_EQ(builtIn.size(), 8);
    EXPECT_EQ(builtIn.first(), "Server|% Memory used");
    EXPECT_EQ(builtIn.last(), "OES.Swap|% Used");

    RegistryKey root = RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0");
    root.deleteSubKeyTree("DefCntList");
    TKlDefaultCounterList list;
    list.Load();
    EXPECT_EQ(list.Paths(), builtIn); // no key

    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, TKlDefaultCounterList::KeyPath);
    key.writeInteger("Count", 0);
    list.Load();
    EXPECT_EQ(list.Paths(), builtIn); // Count 0

    key.writeInteger("Count", 3);
    // Stored texts are trimmed and blank ones skipped, so three values give two paths.
    key.writeString("String0", "  Server|% Utilization ");
    key.writeString("String1", "   ");
    key.writeString("String2", "Connections|Total");
    list.Load();
    EXPECT_EQ(list.Paths(), QStringList({"Server|% Utilization", "Connections|Total"}));

    // One unreadable entry discards the whole stored list; the two good paths are not kept.
    key.writeInteger("Count", 4); // "String3" is missing: a read error
    list.Load();
    EXPECT_EQ(list.Paths(), builtIn);
    root.deleteSubKeyTree("DefCntList");
}

TEST(DefaultCounterList, TheProcessListStoresWhatItIsGiven)
{
    RegistryKey root = RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0");
    root.deleteSubKeyTree("DefCntList");
    // Filled beforehand, so the empty result shows that the call clears it.
    QStringList paths{"x"};
    GetDefaultCounterList(paths);
    EXPECT_TRUE(paths.isEmpty()); // none made yet
    // Without a process list this is lost: the list created next still starts with the built-in
    // paths.
    SetDefaultCounterList({"Server|% Utilization"}); // nothing to set

    CreateDefaultCounterList();
    GetDefaultCounterList(paths);
    EXPECT_EQ(paths, TKlDefaultCounterList::BuiltInPaths());
    SetDefaultCounterList({"Server|% Utilization", "OES.System|Users"});
    GetDefaultCounterList(paths);
    EXPECT_EQ(paths, QStringList({"Server|% Utilization", "OES.System|Users"}));
    FreeDefaultCounterList();

    CreateDefaultCounterList(); // read back from the registry
    GetDefaultCounterList(paths);
    EXPECT_EQ(paths, QStringList({"Server|% Utilization", "OES.System|Users"}));
    FreeDefaultCounterList();
    root.deleteSubKeyTree("DefCntList");
}
