/*
 * Analyses one chart series and hands each result to a consumer as a value with an x position.
 * Body brackets the work between BeginSerie and EndSerie; Analyze sets up the source, queries it
 * and picks the walk: stored values are replayed, otherwise points go out singly or averaged into
 * buckets. Params, consumer and series are borrowed pointers shared by all steps, so they must
 * stay alive and unchanged until a background run has ended.
 */
#include "reporter/model/TrendAnalyzer.h"

#include "platform/DelphiDateTime.h"
#include "reporter/model/ChartSerie.h"
#include "reporter/model/TrendParam.h"

#include <cmath>
#include <exception>
#include <vector>

namespace {
constexpr int kHourBuckets = 24, kWeekdayBuckets = 7, kMonthDayBuckets = 31, kSummaryBuckets = 1;
} // namespace

std::atomic<int>& TrendComparisonFlag()
{
    // Starts at -1, the value for "not a summary", before any analysis has run. Atomic because a
    // background analysis may write it while another thread reads it.
    static std::atomic<int> flag{-1};
    return flag;
}

std::shared_ptr<TTrendAnalyzer> TTrendAnalyzer::Make(const QString& trendsBasePath,
                                                     std::unique_ptr<TTrendSource> source)
{
    return TExThread::Create<TTrendAnalyzer>(trendsBasePath, std::move(source));
}

TTrendAnalyzer::TTrendAnalyzer(const QString& trendsBasePath, std::unique_ptr<TTrendSource> source)
    : TRestartableThread(QStringLiteral("TrendAnalyzer")), trendsBasePath_(trendsBasePath)
{
    // A failed background run is the caller's to see, not to be repeated.
    SetRetryOnError(false);
    SetSource(std::move(source));
}

TTrendAnalyzer::~TTrendAnalyzer() = default;

void TTrendAnalyzer::SetSource(std::unique_ptr<TTrendSource> source)
{
    // source_ is never left null, so the other methods use it without a check.
    source_ = source ? std::move(source) : std::make_unique<TTrendSource>();
    source_->TrendsBasePath = trendsBasePath_;
}

void TTrendAnalyzer::Run(TTrendParam* params, ITrendDataConsumer* consumer, bool inBackground, TTSerie* series)
{
    // Stored before Restart, because the thread's Run() takes no arguments and finds its work only
    // in these members.
    params_ = params;
    consumer_ = consumer;
    series_ = series;
    if (inBackground)
        Restart();
    else
        Body();
}

void TTrendAnalyzer::Run() { Body(); }

double TTrendAnalyzer::ValueOfCurrent() const
{
    switch (series_->ValueKind) {
    case vkMinimum:
        return source_->Minimum();
    case vkMaximum:
        return source_->Maximum();
    default:
        return source_->Average();
    }
}

void TTrendAnalyzer::Body()
{
    // An incomplete request ends here silently: the consumer hears neither BeginSerie nor
    // EndSerie.
    if (!params_ || !consumer_ || !series_)
        return;
    consumer_->BeginSerie(*this);
    std::exception_ptr failure;
    try {
        Analyze();
    } catch (...) {
        failure = std::current_exception();
    }
    // The series is ended and the points dropped on every way out; the
    // first failure is the one the caller sees.
    try {
        consumer_->EndSerie(*this);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    source_->Reset();
    if (failure)
        std::rethrow_exception(failure);
}

void TTrendAnalyzer::Analyze()
{
    // Set before the query, so it tells of the latest analysis started even if that one fails.
    TrendComparisonFlag() = params_->AnalysisKind == akSummary ? 1 : -1;
    source_->DayTimeMask = params_->Mask;
    // A shared analyzer serves several consumers: each hears its own.
    source_->Messages = &consumer_->TrendMessages();
    // Must precede the query, which takes From and To from here. It writes into the caller's own
    // params object.
    params_->ComputePeriod(reference_.isValid() ? reference_ : QDateTime::currentDateTime());
    source_->Query(series_->Server, TrendQueryCounter(series_->Counter), params_->Granularity, params_->From,
                   params_->To);
    // Stored values take precedence over the points just queried, whatever the analysis kind.
    if (!series_->Values.isEmpty()) {
        Replay();
        return;
    }
    switch (params_->AnalysisKind) {
    case akTrends:
        Trends();
        break;
    case akByHours:
        Distribution(kHourBuckets);
        break;
    case akByWeekdays:
        Distribution(kWeekdayBuckets);
        break;
    case akByDaysOfMonth:
        Distribution(kMonthDayBuckets);
        break;
    case akSummary:
        Distribution(kSummaryBuckets);
        break;
    default:
        break;
    }
}

void TTrendAnalyzer::Replay()
{
    // Each stored value goes back where the trend query had put its point,
    // so a reopened report keeps its labels.
    const QList<double>& values = series_->Values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        currentIndex_ = int(i);
        consumer_->AddPoint(*this, values[i], TrendPointX(params_->Granularity, params_->From, i));
    }
}

void TTrendAnalyzer::Trends()
{
    // On an empty list First leaves the index at -1, where Eof is still false; the index test is
    // what ends the loop then.
    for (source_->First(); source_->Index() >= 0 && !source_->Eof(); source_->Next()) {
        currentIndex_ = source_->Index();
        consumer_->AddPoint(*this, ValueOfCurrent(), source_->Time());
    }
}

// Averages the chosen value kind per bucket, so a maximum series gives the mean of the points'
// maxima. With hourly buckets, points of 10 and 20 lying in 14:00-15:00 give 15 for bucket 14, at
// x = 14 / 1440. Every bucket is delivered in order, an empty one as kMissingValue, so the
// consumer gets a fixed number of points.
void TTrendAnalyzer::Distribution(int buckets)
{
    std::vector<double> sums(std::size_t(buckets), 0.0);
    std::vector<int> counts(std::size_t(buckets), 0);
    for (source_->First(); source_->Index() >= 0 && !source_->Eof(); source_->Next()) {
        const double value = ValueOfCurrent();
        // Missing points count in neither sum nor count; otherwise the marker would distort the
        // average. Rounding compares it as a whole number.
        if (std::llround(value) == NoValue)
            continue;
        int bucket = 0;
        if (buckets != kSummaryBuckets) {
            // The point's local date and hour as stored: no time zone
            // lookup for each of a month's points.
            QDate date;
            QTime time;
            if (!platform::splitDelphiDateTime(source_->Time(), date, time))
                continue;
            if (buckets == kHourBuckets)
                bucket = time.hour(); // the hour the point lies in
            else if (buckets == kWeekdayBuckets)
                bucket = date.dayOfWeek() % 7; // Sunday first
            else
                bucket = date.day() - 1;
        }
        if (bucket < 0 || bucket >= buckets)
            continue;
        sums[std::size_t(bucket)] += value;
        ++counts[std::size_t(bucket)];
    }
    for (int b = 0; b < buckets; ++b) {
        currentIndex_ = b;
        const double value = counts[std::size_t(b)] ? sums[std::size_t(b)] / counts[std::size_t(b)] : kMissingValue;
        consumer_->AddPoint(*this, value, double(b) / 1440.0);
    }
}
