/*
 * Loads one trend and passes its values to an attached sink. Load checks the settings, announces
 * the load, opens the query as points or as a distribution, reports each result through the
 * virtual AddValue, and closes the query. The sink and the day mask are plain pointers that are
 * not owned here, so they must outlive the load.
 */
#include "trendcommon/TrendData.h"

#include "platform/DelphiDateTime.h"

#include <limits>

ITrendDataSink::~ITrendDataSink() = default;

TTrendData::TTrendData(std::shared_ptr<IRemoteClient> client, const QString& basePath)
    : query_(std::make_unique<TTrendQuery>(std::move(client), basePath))
{
}

TTrendData::~TTrendData() = default;

void TTrendData::AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth)
{
    // The parameters run average, minimum, position, maximum, but the record holds maximum before
    // minimum. All are integers, so a swap would compile unnoticed.
    if (sink_)
        sink_->Add(TTrendDataRec{position, average, maximum, minimum, fifth});
}

void TTrendData::ReportPoints()
{
    while (query_->NextPoint())
        AddValue(query_->Average(), query_->Minimum(), query_->CurrentPointDays(),
                 query_->Maximum(), query_->Availability());
}

void TTrendData::ReportDistribution()
{
    // A bucket without points is a gap, not a zero.
    const auto report = [this](const TTrendBucket& bucket, int position) {
        if (bucket.count <= 0)
            AddValue(NoValue, NoValue, position, NoValue, 0);
        else
            AddValue(bucket.average, bucket.minimum, position, bucket.maximum, bucket.count);
    };
    switch (analysis_) {
    case taSummary:
        ReportSummary();
        break;
    case taByHour:
        for (int n = 0; n < 24; ++n)
            report(query_->ByHour()[size_t(n)], n);
        break;
    case taByWeekday:
        for (int n = 0; n < 7; ++n)
            report(query_->ByWeekday()[size_t(n)], n);
        break;
    case taByDayOfMonth:
        // Entry 0 holds day 1, hence the position one higher than the index.
        for (int n = 0; n < 31; ++n)
            report(query_->ByDayOfMonth()[size_t(n)], n + 1);
        break;
    default:
        break;
    }
}

// The days of the month as one value: their averages weighted by their
// points, the lowest minimum, the highest maximum and the points in all.
void TTrendData::ReportSummary()
{
    qint64 weighted = 0;
    qint64 count = 0;
    // Starting from the opposite extremes lets the first filled bucket set both; with no filled
    // bucket they are never reported.
    qint32 minimum = std::numeric_limits<qint32>::max();
    qint32 maximum = std::numeric_limits<qint32>::min();
    for (const TTrendBucket& bucket : query_->ByDayOfMonth()) {
        if (bucket.count <= 0)
            continue;
        // Widened before multiplying: an average of 50000 over 100000 points is past 32 bits.
        weighted += qint64(bucket.average) * bucket.count;
        count += bucket.count;
        minimum = std::min(minimum, bucket.minimum);
        maximum = std::max(maximum, bucket.maximum);
    }
    if (count == 0) {
        AddValue(NoValue, NoValue, 0, NoValue, 0);
        return;
    }
    // Nearest, halves away from zero.
    const qint64 average = weighted >= 0 ? (weighted * 2 + count) / (count * 2) : -((-weighted * 2 + count) / (count * 2));
    // Averages 3 and 4 with one point each give weighted 7 and count 2, so (14 + 2) / 4 = 4; -3
    // and -4 give -4.
    AddValue(qint32(average), minimum, 0, maximum, qint32(count));
}

bool TTrendData::Load()
{
    // A start equal to date-time 0 counts as unset. This return comes before the sink is told, so
    // the sink keeps its earlier values.
    if (Step == 0 || !Start.isValid() || platform::toDelphiDateTime(Start) == 0)
        return false;
    if (sink_) {
        // From here on a refused query still reaches EndLoad, and leaves the sink cleared.
        sink_->BeginLoad();
        sink_->Clear();
    }
    loadedStart_ = Start;
    bool opened = false;
    if (analysis_ == taPoints) {
        opened = query_->Open(SetName, CounterName, Resolution, Step, Start, End, kinds_, WeekMask, dayMask_);
        if (opened)
            ReportPoints();
    } else {
        // Only the analysis by hour asks for hourly data; the summary, weekday and day-of-month
        // ones ask by days.
        opened = query_->OpenDistribution(SetName, CounterName, Start, End, analysis_ != taByHour, WeekMask, dayMask_);
        if (opened) {
            // Fills the buckets that ReportDistribution reads, so it must come first.
            query_->LoadDistribution();
            ReportDistribution();
        }
    }
    query_->Close();
    if (sink_)
        sink_->EndLoad();
    return opened;
}
