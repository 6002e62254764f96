/*
 * Checks how an analyzer turns the points of a trend query into values for a consumer. FakeSource
 * supplies fixed points, Consumer logs what reaches it, and the TrendAnalysis fixture joins the
 * two through a TTrendAnalyzer under a clock fixed at noon on 7 February 2024. Analyze builds a
 * new analyzer for each call, runs it and leaves the log to be compared. The consumer's points and
 * its begin and end counts add up over the runs of one test, so tests clear the points between
 * runs and expect running totals for the counts.
 */
#include "ModelTestSupport.h"

#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "platform/DelphiDateTime.h"
#include "reporter/model/ChartDesc.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/SharedAnalyzer.h"
#include "reporter/model/TrendAnalyzer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

double Days(const QDateTime& t) { return platform::toDelphiDateTime(t); }

// The minimum comes before the maximum here: {At(5, 9), 1, 0, 2} is an average of 1, a minimum of
// 0 and a maximum of 2.
struct Point {
    QDateTime time;
    float average, minimum, maximum;
};

// Answers every query with the points given and remembers what it was
// asked.
class FakeSource : public TTrendSource {
public:
    explicit FakeSource(QList<Point> points, bool fail = false) : points_(std::move(points)), fail_(fail) {}
    void Query(const QString& server, const QString& counter, int granularity, const QDateTime& from,
               const QDateTime& to) override
    {
        // Points of an earlier query must go first, or a second query on the same source would
        // deliver both sets.
        Clear();
        asked = QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(server, counter)
                    .arg(granularity)
                    .arg(from.toString(Qt::ISODateWithMs), to.toString(Qt::ISODateWithMs));
        // The mask is no argument of Query but a field of the source, so the analyzer has to set
        // it before it queries; this copy lets a test compare it with params.Mask.
        mask = DayTimeMask;
        // Throws only after the request is recorded and before a point is added, so a failed query
        // leaves the source empty.
        if (fail_)
            throw std::runtime_error("the query failed");
        // AddPoint takes the maximum before the minimum, the reverse of Point; swapping them would
        // make the vkMaximum and vkMinimum checks read the wrong value.
        for (const Point& p : points_)
            AddPoint({Days(p.time), p.average, p.maximum, p.minimum, 100});
    }
    QString asked;
    QByteArray mask;

private:
    QList<Point> points_;
    bool fail_;
};

// One call of AddPoint as the consumer saw it. Equality compares the doubles exactly, which holds
// because expected times and averages come from the same arithmetic or are small whole numbers.
struct Delivered {
    double value, x;
    int index;
    bool operator==(const Delivered&) const = default;
};

class Consumer : public ITrendDataConsumer {
public:
    void AddPoint(TTrendAnalyzer& analyzer, double value, double x) override
    {
        // Counts the points already taken: failAt = 1 accepts the first and throws on the second,
        // and -1 never matches.
        if (failAt == int(points.size()))
            throw std::runtime_error("the consumer failed");
        points.push_back({value, x, analyzer.CurrentIndex()});
    }
    void BeginSerie(TTrendAnalyzer& analyzer) override
    {
        ++begun;
        // Read when the series begins, so the source must already have its folder by then.
        foldersRead << analyzer.Source().TrendsBasePath;
    }
    void EndSerie(TTrendAnalyzer& analyzer) override
    {
        ++ended;
        // Shows the order of the clean-up: a count above zero means the source still held its
        // points when the series was ended.
        pointsLeftAtEnd = int(analyzer.Source().Points().size());
    }
    QString GetTrendsBasePath() override { return basePath; }
    TTrendMessages& TrendMessages() override { return *messages; }
    std::unique_ptr<TTrendSource> MakeTrendSource() override
    {
        return sources ? sources() : ITrendDataConsumer::MakeTrendSource();
    }

    QString basePath = QStringLiteral("/trends/base/");
    // Who hears its analyses' messages; the texts it heard.
    QStringList told;
    // The callback holds this consumer's address, and a copied Consumer would share the same
    // object and go on writing to the original's told. Keep consumers where they were built.
    std::shared_ptr<TTrendMessages> messages =
        std::make_shared<TTrendMessages>([this](const QString& text) { told.append(text); });
    // The sources its analyzers read; the monitor's when unset.
    std::function<std::unique_ptr<TTrendSource>()> sources;
    std::vector<Delivered> points;
    QStringList foldersRead;
    int begun = 0, ended = 0, failAt = -1, pointsLeftAtEnd = -1;
};

class TrendAnalysis : public ::testing::Test {
protected:
    TPeriodClock clock = FixedClock(QDateTime(QDate(2024, 2, 7), QTime(12, 0)));
    // Initialised from the clock, so it has to be declared after it.
    TTrendParam params{clock.Now()};
    TTSerie serie;
    Consumer consumer;

    TrendAnalysis()
    {
        serie.Server = QStringLiteral("FS1");
        serie.Counter = QStringLiteral("Processor\\% Utilization\\_Total");
        params.PeriodKind = pkWeek;
        params.PeriodMode = pmCurrent;
        params.Granularity = 2;
    }
    // Runs one analysis in the foreground and returns the source for inspection. The analyzer owns
    // that source, so the pointer is good only until the next Analyze replaces the analyzer. When
    // the run throws, nothing is returned, but the analyzer member is already set and can still be
    // examined.
    FakeSource* Analyze(QList<Point> points, int kind, bool fail = false)
    {
        params.AnalysisKind = quint8(kind);
        analyzer = TTrendAnalyzer::Make(QStringLiteral("/trends/base/"));
        auto source = std::make_unique<FakeSource>(std::move(points), fail);
        FakeSource* raw = source.get();
        analyzer->SetSource(std::move(source));
        analyzer->SetReferenceDate(clock.Now());
        // With false the run is over when the call returns, and its exceptions reach the caller;
        // the tests rely on both.
        analyzer->Run(&params, &consumer, false, &serie);
        return raw;
    }
    // The expected result of a distribution without data: bucket b has index b and lies b minutes
    // into day zero, so hour 9 is at 9 / 1440 = 0.00625. Tests overwrite the buckets they fill.
    std::vector<Delivered> Missing(int from, int to) const
    {
        std::vector<Delivered> all;
        for (int b = from; b < to; ++b)
            all.push_back({kMissingValue, b / 1440.0, b});
        return all;
    }
    // Declared last so that it is released first: Run was given the addresses of params, consumer
    // and serie.
    std::shared_ptr<TTrendAnalyzer> analyzer;
};

QDateTime At(int day, int hour, int minute = 0) { return QDateTime(QDate(2024, 2, day), QTime(hour, minute)); }

TEST_F(TrendAnalysis, TrendsDeliverEveryPointAtItsTimeAndAskForTheWeek)
{
    FakeSource* source = Analyze({{At(5, 9), 1, 0, 2}, {At(5, 10), 3, 0, 4}, {At(5, 11), 5, 0, 6}}, akTrends);
    EXPECT_EQ(consumer.points, (std::vector<Delivered>{
                                   {1, Days(At(5, 9)), 0}, {3, Days(At(5, 10)), 1}, {5, Days(At(5, 11)), 2}}));
    EXPECT_EQ(consumer.begun, 1);
    EXPECT_EQ(consumer.ended, 1);
    // The current week of Wednesday 7 February runs from Monday the 5th to the last millisecond of
    // Sunday the 11th. The counter's backslashes reach the query as bars.
    EXPECT_EQ(source->asked, QStringLiteral("FS1 Processor|% Utilization|_Total 2 2024-02-05T00:00:00.000 "
                                            "2024-02-11T23:59:59.999"));
    EXPECT_EQ(source->mask, params.Mask);
    EXPECT_EQ(analyzer->Source().Points().size(), 0u) << "reset after the series";
    EXPECT_EQ(analyzer->Source().TrendsBasePath, QStringLiteral("/trends/base/"));
    EXPECT_EQ(TrendComparisonFlag(), -1);

    // The series' value kind picks the value; an empty period gives none.
    serie.ValueKind = vkMaximum;
    consumer.points.clear();
    Analyze({{At(5, 9), 1, 0, 2}}, akTrends);
    EXPECT_EQ(consumer.points, (std::vector<Delivered>{{2, Days(At(5, 9)), 0}}));
    serie.ValueKind = vkMinimum;
    consumer.points.clear();
    Analyze({{At(5, 9), 1, -7, 2}}, akTrends);
    EXPECT_EQ(consumer.points, (std::vector<Delivered>{{-7, Days(At(5, 9)), 0}}));
    consumer.points.clear();
    Analyze({}, akTrends);
    EXPECT_TRUE(consumer.points.empty());
    // Four analyses, four ends: the one without points also ends its series.
    EXPECT_EQ(consumer.ended, 4);
}

TEST_F(TrendAnalysis, DistributionsPutEachPointInTheHourDayOrMonthDayItLiesIn)
{
    // Points hold floats, so the missing marker has to be recognised after passing through float.
    // The point at 03:00 must leave hour 3 missing rather than be averaged as a number.
    const float none = float(kMissingValue);
    // Hours: 09:00 and 09:00 the next day average 15; 09:40 lies in hour
    // 9, 23:30 in hour 23 (5 and 7 average 6).
    Analyze({{At(5, 9), 10, 0, 0},
             {At(6, 9), 20, 0, 0},
             {At(6, 9, 40), 15, 0, 0},
             {At(5, 23), 5, 0, 0},
             {At(7, 23, 30), 7, 0, 0},
             {At(8, 3), none, 0, 0}},
            akByHours);
    std::vector<Delivered> hours = Missing(0, 24);
    hours[9].value = 15;
    hours[23].value = 6;
    EXPECT_EQ(consumer.points, hours);
    EXPECT_DOUBLE_EQ(consumer.points[9].x, 9.0 / 1440);

    // Weekdays from Sunday: 4 February 2024 is a Sunday, the 10th a Saturday.
    consumer.points.clear();
    // The 4th lies before the week that is asked for, yet it counts: the analyzer buckets whatever
    // the source returns and does not filter by period again.
    Analyze({{QDateTime(QDate(2024, 2, 4), QTime(12, 0)), 8, 0, 0}, {At(10, 1), 6, 0, 0}}, akByWeekdays);
    std::vector<Delivered> days = Missing(0, 7);
    days[0].value = 8;
    days[6].value = 6;
    EXPECT_EQ(consumer.points, days);

    // Days of the month.
    consumer.points.clear();
    // There are 31 buckets whatever the month, numbered from 0, so the 29th is index 28 and the
    // last two stay missing here.
    Analyze({{At(1, 0), 3, 0, 0}, {At(29, 23), 4, 0, 0}}, akByDaysOfMonth);
    std::vector<Delivered> monthDays = Missing(0, 31);
    monthDays[0].value = 3;
    monthDays[28].value = 4;
    EXPECT_EQ(consumer.points, monthDays);
    EXPECT_EQ(TrendComparisonFlag(), -1);

    // Summary Comparison: 2, 4 and a missing one give 3, and the flag.
    consumer.points.clear();
    // The missing point is left out of the count as well as the sum: (2 + 4) / 2 = 3, where
    // counting it as a zero would give 2.
    Analyze({{At(5, 1), 2, 0, 0}, {At(5, 2), none, 0, 0}, {At(5, 3), 4, 0, 0}}, akSummary);
    EXPECT_EQ(consumer.points, (std::vector<Delivered>{{3, 0, 0}}));
    EXPECT_EQ(TrendComparisonFlag(), 1);

    // Without points: B missing values; an unknown kind: nothing.
    consumer.points.clear();
    Analyze({}, akSummary);
    EXPECT_EQ(consumer.points, Missing(0, 1));
    consumer.points.clear();
    Analyze({{At(5, 1), 2, 0, 0}}, 9);
    EXPECT_TRUE(consumer.points.empty());
    // Six analyses so far; the unknown kind delivers no point but still ends its series.
    EXPECT_EQ(consumer.ended, 6);
}

TEST_F(TrendAnalysis, StoredValuesGoWhereTheTrendQueryHadPutThem)
{
    // A fixed day from 31 January 2024, replayed at each granularity.
    params.PeriodKind = pkDay;
    params.PeriodMode = pmFixed;
    params.From = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    params.To = params.From;
    // Stored values take the place of whatever the query returns, and stay set on the series for
    // each run below.
    serie.Values = {1, 2, 3};
    const QDateTime from = params.From;
    // Each step is measured from the period's start, with no alignment to weeks: granularity 4
    // goes from Wednesday 31 January to the next Wednesday. The month rows add 32 days, so 1
    // January leads to 2 February and then, past the 29 days of February, to 5 March.
    const struct {
        int granularity;
        QDateTime first, second, third;
    } cases[] = {
        {0, from, from.addSecs(60), from.addSecs(120)},
        {1, from, from.addSecs(600), from.addSecs(1200)},
        {2, from, from.addSecs(3600), from.addSecs(7200)},
        {3, from, from.addDays(1), from.addDays(2)},
        {4, from, from.addDays(7), from.addDays(14)},
        // Months: from the month's first day in the monitor's 46080-minute
        // (32-day) steps, as its points were labelled.
        {5, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 2), QTime(0, 0)),
         QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {6, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 2), QTime(0, 0)),
         QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        params.Granularity = quint8(c.granularity);
        consumer.points.clear();
        // Asks for a distribution and offers a point of 99 on purpose: the three stored values
        // must still come back as a trend, one by one, and the 99 must not appear.
        FakeSource* source = Analyze({{At(5, 9), 99, 0, 0}}, akByHours);
        EXPECT_FALSE(source->asked.isEmpty()) << "the query still runs";
        EXPECT_EQ(consumer.points, (std::vector<Delivered>{
                                       {1, Days(c.first), 0}, {2, Days(c.second), 1}, {3, Days(c.third), 2}}))
            << c.granularity;
    }
    // An unknown granularity has no spacing, so the result is 0 rather than a time near the start.
    EXPECT_DOUBLE_EQ(TrendPointX(7, from, 1), 0);
}

TEST_F(TrendAnalysis, PathMaskAndGranularityConversions)
{
    // Only the first two backslashes turn into bars, so further ones remain part of the name. A
    // backslash that ends the path is kept even when it is the second.
    const struct {
        const char* path;
        const char* counter;
    } paths[] = {
        {"Processor\\% Utilization\\_Total", "Processor|% Utilization|_Total"},
        {"Server\\% Utilization", "Server|% Utilization"},
        {"Disk\\Reads\\", "Disk|Reads\\"}, // a backslash at the end stays
        {"A\\B\\C\\D", "A|B|C\\D"},
        {"Plain", "Plain"},
        {"", ""},
    };
    for (const auto& p : paths)
        EXPECT_EQ(TrendQueryCounter(QString::fromLatin1(p.path)), QString::fromLatin1(p.counter)) << p.path;

    // Quarter hours 2h and 2h + 1 make half hour h; the days keep their
    // order, Sunday first.
    QByteArray mask(kDayTimeMaskSize, '\0');
    mask[0] = 0x01;                 // Sunday 00:00-00:15: half hour 0
    mask[13 + 2] = char(0x80);      // Monday quarter 23 (05:45): half hour 11
    mask[6 * 13 + 11] = char(0x40); // Saturday quarter 94 (23:30): half hour 47
    // The input has 13 bytes a day and the result 8, both with the lowest bit first. Monday's
    // quarter 23 is byte 2, bit 7; halved it is half hour 11, which is byte 1, bit 3, or 0x08. A
    // single quarter is enough to select its half hour.
    TWeekMask expected{};
    expected[0] = 0x01;
    expected[8 + 1] = 0x08;
    expected[6 * 8 + 5] = 0x80;
    EXPECT_EQ(HalfHourMask(mask), expected);
    EXPECT_EQ(HalfHourMask(DefaultDayTimeMask())[3], 0xFF);
    EXPECT_EQ(HalfHourMask(QByteArray()), TWeekMask{}) << "a short mask selects nothing beyond its end";

    // Minutes are resolution times step, as in 7 * 1440 = 10080, except for months, where a step
    // of 3 keeps the same 46080 as a step of 1.
    const struct {
        int granularity;
        TTrendResolution resolution;
        int step;
        qint64 minutes;
    } table[] = {{0, trMinute, 1, 1},   {1, trMinute, 10, 10}, {2, trHour, 1, 60},      {3, trDay, 1, 1440},
                 {4, trDay, 7, 10080}, {5, trMonth, 1, 46080}, {6, trMonth, 3, 46080}};
    for (const auto& row : table) {
        TTrendResolution resolution;
        int step;
        // Must stop the test on failure, since the two variables start out uninitialised and are
        // read next.
        ASSERT_TRUE(GranularityResolution(row.granularity, resolution, step));
        EXPECT_EQ(resolution, row.resolution);
        EXPECT_EQ(step, row.step);
        EXPECT_EQ(TrendMinutesPerPoint(resolution, step), row.minutes);
    }
    TTrendResolution resolution;
    int step;
    EXPECT_FALSE(GranularityResolution(7, resolution, step));
    EXPECT_FALSE(GranularityResolution(-1, resolution, step));
}

TEST_F(TrendAnalysis, FailuresStillEndTheSeries)
{
    // The first point is taken and the second throws, so the failure comes in the middle of the
    // delivery.
    consumer.failAt = 1;
    EXPECT_THROW(Analyze({{At(5, 9), 1, 0, 0}, {At(5, 10), 2, 0, 0}}, akTrends), std::runtime_error);
    EXPECT_EQ(consumer.ended, 1);
    EXPECT_EQ(consumer.pointsLeftAtEnd, 2) << "the series ends before the points go";
    EXPECT_TRUE(analyzer->Source().Points().empty());

    consumer.failAt = -1;
    // Here the query itself fails. The begin count still rises to 2, so the series is begun before
    // the query and has to be ended on this path too.
    EXPECT_THROW(Analyze({}, akByHours, true), std::runtime_error);
    EXPECT_EQ(consumer.begun, 2);
    EXPECT_EQ(consumer.ended, 2);
}

// Charts analysed in a row inside a scope share one analyzer, freed when
// the scope ends; an analysis begun from inside another gets its own.
TEST_F(TrendAnalysis, AScopeSharesOneAnalyzerBetweenChartsInARow)
{
    class Recorder : public ITrendDataConsumer {
    public:
        void AddPoint(TTrendAnalyzer&, double, double) override
        {
            // The pointer is cleared before the inner analysis starts; its own points come back
            // through this method and would otherwise start it again without end.
            if (TChartDesc* inner = std::exchange(nested, nullptr))
                inner->AnalyzeAll(*this);
        }
        void BeginSerie(TTrendAnalyzer& analyzer) override
        {
            used.push_back(&analyzer);
            // A weak reference shows whether the analyzer has been freed without keeping it alive.
            alive.push_back(analyzer.weak_from_this());
        }
        void EndSerie(TTrendAnalyzer&) override {}
        QString GetTrendsBasePath() override { return QStringLiteral("/trends/base/"); }
        TTrendMessages& TrendMessages() override { return messages; }
        std::unique_ptr<TTrendSource> MakeTrendSource() override
        {
            return std::make_unique<FakeSource>(QList<Point>{{At(5, 9), 1, 0, 2}});
        }
        TTrendMessages messages;
        std::vector<TTrendAnalyzer*> used;
        std::vector<std::weak_ptr<TExThread>> alive;
        TChartDesc* nested = nullptr;
    } recorder;
    params.AnalysisKind = akTrends;
    TChartTemplate charts[3];
    for (TChartTemplate& chart : charts) {
        chart.Params = params;
        chart.AddSeries();
    }
    {
        TSharedAnalyzerScope scope;
        charts[0].AnalyzeAll(recorder);
        charts[1].AnalyzeAll(recorder);
        // The next analysis starts the third chart from inside its first point, so the order of
        // begun series is chart 0, 1, 0 and then 2.
        recorder.nested = &charts[2];
        charts[0].AnalyzeAll(recorder);
        ASSERT_EQ(recorder.used.size(), 4u);
        EXPECT_EQ(recorder.used[1], recorder.used[0]);
        EXPECT_EQ(recorder.used[2], recorder.used[0]);
        // The shared analyzer is still alive here, so a different address really means a different
        // object.
        EXPECT_NE(recorder.used[3], recorder.used[0]) << "the nested analysis has its own";
        EXPECT_FALSE(recorder.alive[0].expired());
    }
    EXPECT_TRUE(recorder.alive[0].expired()) << "freed with the scope";
}

// Two consumers in one process (two report windows) each read through
// their own source and trends folder, whichever analysed last.
TEST_F(TrendAnalysis, EachConsumerReadsThroughItsOwnSource)
{
    TChartTemplate chart{clock};
    chart.Params = params;
    chart.Params.AnalysisKind = akTrends;
    chart.AddSeries()->Server = QStringLiteral("FS1");
    struct Window {
        float value;
        QString basePath;
        Consumer consumer;
    } windows[] = {{1, QStringLiteral("/trends/a/"), {}}, {7, QStringLiteral("/trends/b/"), {}}};
    for (Window& window : windows) {
        window.consumer.basePath = window.basePath;
        // Holds a reference to the window, which is fine because the array outlives the analyses
        // below.
        window.consumer.sources = [&window] {
            return std::make_unique<FakeSource>(QList<Point>{{At(5, 9), window.value, 0, window.value}});
        };
    }
    // The windows take turns, a, b, a, b, so a source or folder left over from the previous
    // analysis would show up as the other window's value or path.
    for (int round = 0; round < 2; ++round)
        for (Window& window : windows)
            chart.AnalyzeAll(window.consumer);
    for (const Window& window : windows) {
        ASSERT_EQ(window.consumer.points.size(), 2u) << window.basePath.toStdString();
        for (const Delivered& point : window.consumer.points)
            EXPECT_EQ(point.value, window.value) << window.basePath.toStdString();
        EXPECT_EQ(window.consumer.foldersRead, QStringList({window.basePath, window.basePath}));
    }
    EXPECT_EQ(consumer.points.size(), 0u) << "the fixture's consumer saw nothing";
}

TEST_F(TrendAnalysis, TheBackgroundFormRunsTheSameBody)
{
    params.AnalysisKind = akTrends;
    analyzer = TTrendAnalyzer::Make(QString());
    analyzer->SetSource(std::make_unique<FakeSource>(QList<Point>{{At(5, 9), 1, 0, 2}, {At(5, 10), 3, 0, 4}}));
    analyzer->SetReferenceDate(clock.Now());
    analyzer->Run(&params, &consumer, true, &serie);
    // Run may return before the series is finished, so nothing in the consumer may be read until
    // this wait is over.
    analyzer->WaitActive(10000);
    EXPECT_EQ(consumer.points.size(), 2u);
    EXPECT_EQ(consumer.ended, 1);
}

// A chart refresh or a report generation without the monitor says so once,
// however many series it reads; distributions give missing values, stored
// values are still replayed.
TEST_F(TrendAnalysis, NoMonitorIsToldOncePerRefreshAndPerGeneration)
{
    // A loopback port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port makes bind pick a free one, getsockname reads it back, and the socket is
    // closed before the client is pointed there.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const QString port = QString::number(ntohs(address.sin_port));
    const std::shared_ptr<IRemoteClientEx> client = CreateMonitorClient(QStringLiteral("127.0.0.1"), port);
    // Each analyzer gets a new source, but all of them ask through the one client.
    consumer.sources = [client] {
        return std::make_unique<TTrendSource>([client] { return std::shared_ptr<IRemoteClient>(client); });
    };
    QStringList& messages = consumer.told;

    TChartTemplate chart{clock};
    chart.Params.AnalysisKind = akByWeekdays;
    for (const char* server : {"FS1", "FS2", "FS3"}) {
        TTSerie* s = chart.AddSeries();
        s->Server = QString::fromLatin1(server);
        s->Counter = QStringLiteral("Server\\% Utilization");
    }
    // Of the three series, the first has to ask the monitor, the second is hidden and the third
    // replays two values: seven missing weekdays plus two points make nine.
    chart.Series(2)->Values = {7, 8};
    chart.Series(1)->Shown = false;
    chart.AnalyzeAll(consumer);
    EXPECT_EQ(messages, QStringList{kNoDataServerText});
    EXPECT_EQ(consumer.begun, 2) << "shown series only";
    ASSERT_EQ(consumer.points.size(), 7u + 2u);
    EXPECT_EQ(std::vector<Delivered>(consumer.points.begin(), consumer.points.begin() + 7), Missing(0, 7));
    EXPECT_EQ(consumer.points[7].value, 7);
    EXPECT_EQ(consumer.points[8].value, 8);

    // The next refresh tells again; one series alone too.
    chart.AnalyzeAll(consumer);
    chart.AnalyzeOne(chart.Series(0), consumer);
    chart.AnalyzeOne(chart.Series(1), consumer); // hidden: nothing
    // One text from the first refresh, one from the second and one from the single series; the
    // hidden series adds none.
    EXPECT_EQ(messages.size(), 3);

    // A generated report's charts drawn together: once.
    TPgvReport report{clock};
    TPgvReportPage* page = report.Pages().AddOwnedPage(nullptr);
    report.AddChartOn(page, &chart);
    report.AddChartOn(page, &chart);
    int drawn = 0;
    // The report gets the same messages object that the consumer hands to its analyses, so the
    // generation and the charts drawn in it share one telling.
    report.SetTrendMessages(consumer.messages);
    report.OnGenerated = [&](TPgvReport* r) {
        for (int i = 0; i < r->ChartCount(); ++i, ++drawn)
            r->Charts(i)->Template().AnalyzeAll(consumer);
    };
    messages.clear();
    report.NotifyGenerated();
    // Makes sure both charts were analysed; otherwise the single message below would prove
    // nothing.
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
