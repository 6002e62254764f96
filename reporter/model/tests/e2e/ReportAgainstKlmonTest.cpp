// A report's whole road without a window: the real klmon in the test's
// private home, today's minutes of one counter seeded through the trend
// database proxy, a template generated for FS1 and each chart analysed
// through class 512, the values checked against what the seed makes of
// them; then the report saved with its values, read back and analysed
// again without the monitor's data.
#include "platform/DelphiDateTime.h"
#include "reporter/ReporterState.h"
#include "reporter/model/AtlasCounterSource.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/TrendAnalyzer.h"
#include "reporter/model/TrendSource.h"
#include "reporter/tests/ReporterKlmonTest.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/tests/trends/OwnKlmon.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QString Set = QStringLiteral("FS1");
const QString Counter = QStringLiteral("Server|% Utilization");

qint64 Nearest(qint64 sum, qint64 count) // halves to even, as the monitor rounds
{
    qint64 q = sum / count, r = sum % count;
    if (2 * r > count || (2 * r == count && (q & 1)))
        ++q;
    return q;
}

// What one analysis delivers, read at the trend database's base path given.
class Values : public ITrendDataConsumer {
public:
    Values(const QString& basePath, TTrendMessages& messages) : basePath_(basePath), messages_(messages) {}
    void AddPoint(TTrendAnalyzer&, double value, double x) override { points.append({x, value}); }
    void BeginSerie(TTrendAnalyzer&) override {}
    void EndSerie(TTrendAnalyzer&) override {}
    QString GetTrendsBasePath() override { return basePath_; }
    TTrendMessages& TrendMessages() override { return messages_; }
    QList<QPair<double, double>> points;

private:
    QString basePath_;
    TTrendMessages& messages_;
};

// Makes t template 101 "Today": a chart of the counter by the hour over
// the current day for each analysis kind given.
void MakeTodayTemplate(TPgvReportTemplate& t, std::initializer_list<quint8> kinds)
{
    t.SetId(101);
    t.SetName(QStringLiteral("Today"));
    for (const quint8 kind : kinds) {
        TChartTemplate chart;
        chart.SeriesDescriptions = {Counter};
        chart.Params.AnalysisKind = kind;
        chart.Params.PeriodKind = pkDay;
        chart.Params.PeriodMode = pmCurrent;
        chart.Params.Granularity = 2;
        t.AddChart(chart);
    }
}

class ReportAgainstKlmon : public ReporterKlmonTest {};

TEST_F(ReportAgainstKlmon, AGeneratedReportShowsWhatWasSeededAndKeepsItWhenReopened)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const int minuteNow = ownklmon::MinuteOfDay(now.time());
    if (ownklmon::NearMidnight(minuteNow))
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";

    auto trends = OpenRemoteTrendDB(client);
    const std::map<int, qint32> seeded = ownklmon::SeedToday(*trends, Set, Counter, minuteNow); // minute -> value
    const QString base = trends->GetBasePath();
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(trends->GetSetCounters(Set).contains(Counter)) << "the samples are stored";

    // What each hour of today averages to, as the monitor rounds; hours
    // with less than 10 % of their minutes have none. The hour in progress
    // counts by the minutes passed of it, so any seeded block gives it a
    // value (the query runs at this minute or the next).
    std::vector<double> hours(24, kMissingValue);
    double hourSum = 0;
    int hourCount = 0;
    for (int h = 0; h < 24; ++h) {
        qint64 sum = 0, count = 0;
        for (auto it = seeded.lower_bound(h * 60); it != seeded.end() && it->first < h * 60 + 60; ++it)
            sum += it->second, ++count;
        const bool inProgress = h == minuteNow / 60;
        if (inProgress ? count > 0 : count * 100 / 60 >= 10) {
            hours[std::size_t(h)] = double(Nearest(sum, count));
            hourSum += hours[std::size_t(h)];
            ++hourCount;
        }
    }

    // Today by hours as a trend, and the summary of today's hours.
    TPgvReportTemplate t;
    MakeTodayTemplate(t, {akTrends, akSummary});
    TPgvReport report;
    report.SetTrendsBasePath(base);
    report.SetTrendMessages(trendMessages);
    report.Generate(&t, {{Set, 1}}, QDateTime(today, QTime(0, 0)));
    ASSERT_EQ(report.ChartCount(), 2);

    Values trend(base, *trendMessages), summary(base, *trendMessages);
    report.OnGenerated = [&](TPgvReport* r) {
        r->Charts(0)->Template().AnalyzeAll(trend);
        r->Charts(1)->Template().AnalyzeAll(summary);
    };
    report.NotifyGenerated();
    ASSERT_EQ(trend.points.size(), 24);
    for (int h = 0; h < 24; ++h) {
        EXPECT_DOUBLE_EQ(trend.points[h].first, platform::toDelphiDateTime(QDateTime(today, QTime(h, 0)))) << h;
        EXPECT_EQ(trend.points[h].second, hours[std::size_t(h)]) << "hour " << h;
    }
    ASSERT_EQ(summary.points.size(), 1);
    EXPECT_DOUBLE_EQ(summary.points[0].second, hourSum / hourCount);
    EXPECT_EQ(TrendComparisonFlag(), 1);

    // The values kept in the series come back at the same places from the
    // saved report, the monitor's data aside.
    QList<double> kept;
    for (const auto& point : trend.points)
        kept.append(point.second);
    report.Charts(0)->Template().Series(0)->Values = kept;
    report.Save();
    TPgvReport reopened;
    reopened.LoadFromFile(report.FileName());
    trends->AddSample(Set, Counter, 0, 5, 999);
    Values again(base, *trendMessages);
    reopened.Charts(0)->Template().AnalyzeAll(again);
    EXPECT_EQ(again.points, trend.points);
}

// A description whose counter path holds "*" stands for the counters of
// the server's set that match it, as the monitor lists them: one series
// each, the first in the description's colour, each drawing its own values.
TEST_F(ReportAgainstKlmon, APatternPathMakesASeriesForEveryMatchingCounterOfTheServer)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int minuteNow = now.time().hour() * 60 + now.time().minute();
    if (minuteNow < 90 || minuteNow > 1430)
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
    const std::map<QString, qint32> seeded = {
        {QStringLiteral("Server|% Utilization"), 40}, {QStringLiteral("Server|Cache Hits"), 7}, {QStringLiteral("Memory|Free"), 90}};
    auto trends = OpenRemoteTrendDB(client);
    for (const auto& [counter, value] : seeded)
        for (int block = 0; block < 12; ++block) // the first hour of today
            trends->AddSample(Set, counter, block * 5, 5, value);
    ASSERT_EQ(trends->GetSetCounters(Set).size(), 3);
    const QString base = trends->GetBasePath();

    TPgvReportTemplate t;
    TChartTemplate chart;
    chart.SeriesDescriptions = {QStringLiteral("Server\\*,16711680")}; // clBlue
    chart.Params.AnalysisKind = akTrends;
    chart.Params.PeriodKind = pkDay;
    chart.Params.PeriodMode = pmCurrent;
    chart.Params.Granularity = 2;
    t.AddChart(chart);
    TPgvReport report;
    report.SetTrendsBasePath(base);
    report.SetTrendMessages(trendMessages);
    {
        TAtlasCounterSource counters;
        report.Generate(&t, {{Set, 1}}, QDateTime(now.date(), QTime(0, 0)), &counters);
    }
    ASSERT_EQ(report.ChartCount(), 1);
    TChartTemplate& made = report.Charts(0)->Template();
    ASSERT_EQ(made.SeriesCount(), 2);
    std::map<QString, qint32> drawn;
    for (int i = 0; i < made.SeriesCount(); ++i) {
        TTSerie* serie = made.Series(i);
        EXPECT_EQ(serie->Server, Set);
        Values values(base, *trendMessages);
        made.AnalyzeOne(serie, values);
        ASSERT_FALSE(values.points.isEmpty()) << qPrintable(serie->Counter);
        drawn[serie->Counter] = qint32(values.points[0].second);
    }
    EXPECT_EQ(made.Series(0)->Color, 16711680);
    EXPECT_NE(made.Series(1)->Color, 16711680);
    EXPECT_EQ(drawn, (std::map<QString, qint32>{{QStringLiteral("Server\\% Utilization"), 40},
                                                {QStringLiteral("Server\\Cache Hits"), 7}}));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
}

// The trend queries a generation lines up are asked of the monitor two at
// a time, ahead of the analysis; each is read by the analysis of the same
// request only, once; anything else asks the monitor then.
TEST_F(ReportAgainstKlmon, QueriesLinedUpAtGenerationAreAskedTwoAheadAndServeTheirOwnRequestOnce)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const int minuteNow = ownklmon::MinuteOfDay(now.time());
    if (ownklmon::NearMidnight(minuteNow))
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
    auto trends = OpenRemoteTrendDB(client);
    ownklmon::SeedToday(*trends, Set, Counter, minuteNow);
    const QString base = trends->GetBasePath();
    ASSERT_TRUE(trends->GetSetCounters(Set).contains(Counter)) << "the samples are stored";

    // The set itself: requests matched whole, in any order, read once.
    {
        TTrendPrefetch set;
        const QDateTime from(today, QTime(0, 0)), to(today, QTime(23, 59, 59, 999));
        const QByteArray mask = DefaultDayTimeMask();
        QByteArray nights = mask;
        nights[0] = char(0);
        set.Add(Set, Counter, 2, from, to, mask, base);
        set.Add(Set, Counter, 1, from, to, mask, base);
        set.Add(Set, Counter, 2, from, to, nights, base);
        set.Add(Set, Counter, 1, from, to, nights, base);
        EXPECT_EQ(set.Count(), 4);
        EXPECT_EQ(set.AskedFor(), 2) << "two ahead only";

        int points = 0;
        const auto count = [&points](const TTrendQuery&) { ++points; };
        EXPECT_FALSE(set.Read(QStringLiteral("OES1"), Counter, 2, from, to, mask, base, count));
        EXPECT_FALSE(set.Read(Set, Counter, 3, from, to, mask, base, count));
        EXPECT_EQ(points, 0);
        EXPECT_TRUE(set.Read(Set, Counter, 1, from, to, mask, base, count)) << "out of line";
        EXPECT_EQ(points, 144);
        EXPECT_EQ(set.AskedFor(), 2) << "the next one asked for once this one is read";
        points = 0;
        EXPECT_TRUE(set.Read(Set, Counter, 2, from, to, mask, base, count));
        EXPECT_EQ(points, 24);
        EXPECT_EQ(set.AskedFor(), 2);
        EXPECT_FALSE(set.Read(Set, Counter, 2, from, to, mask, base, count)) << "read once";
        EXPECT_TRUE(set.Read(Set, Counter, 2, from, to, nights, base, count));
        EXPECT_EQ(set.AskedFor(), 1);
        points = 0;
        EXPECT_TRUE(set.Read(Set, Counter, 1, from, to, nights, base, count));
        EXPECT_EQ(points, 144);
        EXPECT_EQ(set.Count(), 0);
        EXPECT_EQ(set.AskedFor(), 0);
    }

    TPgvReportTemplate t;
    MakeTodayTemplate(t, {akTrends, akTrends, akTrends});
    TPgvReport report;
    report.SetTrendsBasePath(base);
    report.SetTrendMessages(trendMessages);
    report.Generate(&t, {{Set, 1}}, QDateTime(today, QTime(0, 0)));
    ASSERT_EQ(report.ChartCount(), 3);
    // Changed after the generation lined it up: ten-minute points, not hours.
    report.Charts(1)->Template().Params.Granularity = 1;

    Values first(base, *trendMessages), again(base, *trendMessages), changed(base, *trendMessages), last(base, *trendMessages);
    report.OnGenerated = [&](TPgvReport* r) {
        r->Charts(0)->Template().AnalyzeAll(first);
        r->Charts(0)->Template().AnalyzeAll(again);
        r->Charts(1)->Template().AnalyzeAll(changed);
        r->Charts(2)->Template().AnalyzeAll(last);
    };
    report.NotifyGenerated();
    ASSERT_EQ(first.points.size(), 24);
    EXPECT_EQ(again.points, first.points) << "asked again, the same values";
    EXPECT_EQ(changed.points.size(), 144);
    EXPECT_EQ(last.points, first.points);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
}

} // namespace
