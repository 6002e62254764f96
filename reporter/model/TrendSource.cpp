/*
 * Reads a counter's samples into a list of points with a cursor over it, and can open queries
 * ahead of their use. Query first looks in the prefetch set in use on its thread and otherwise
 * loads through its own query object; both ways the values pass through TKLTrendQuery::AddValue
 * into the list. Loading doesn't move the cursor, so First must follow; First, Next and GoTo then
 * copy one point into the current values. The prefetch set keeps its requests in the order added
 * and opens up to two at a time.
 */
#include "reporter/model/TrendSource.h"

#include "foundation/RemoteClient.h"
#include "platform/DelphiDateTime.h"
#include "reporter/ReporterState.h"
#include "reporter/model/ChartSerie.h"

#include <algorithm>

namespace {

constexpr int kDayRecordBytes = 13;

} // namespace

// The granularity is the index into the table: 4 gives trDay with step 7, a week. On false the
// outputs are not set, so callers must leave without using them.
bool GranularityResolution(int granularity, TTrendResolution& resolution, int& step)
{
    struct Entry {
        TTrendResolution resolution;
        int step;
    };
    static constexpr Entry kTable[] = {
        {trMinute, 1}, {trMinute, 10}, {trHour, 1}, {trDay, 1}, {trDay, 7}, {trMonth, 1}, {trMonth, 3},
    };
    if (granularity < 0 || granularity >= int(std::size(kTable)))
        return false;
    resolution = kTable[granularity].resolution;
    step = kTable[granularity].step;
    return true;
}

QString TrendQueryCounter(const QString& counterPath)
{
    QString counter = counterPath;
    int replaced = 0;
    // Stopping one short of the end spares a trailing backslash, and stopping after two keeps
    // later ones: A\B\C\D becomes A|B|C\D.
    for (qsizetype i = 0; i + 1 < counter.size() && replaced < 2; ++i) {
        if (counter[i] == u'\\') {
            counter[i] = u'|';
            ++replaced;
        }
    }
    return counter;
}

// Half an hour is on when either of its quarters is, so the result can cover more time than the
// mask. Day 1, 08:15 is quarter 33: byte 13 + 4 = 17, bit 1. It sets half-hour 16, which is bit 0
// of byte 1 * 8 + 2 = 10. Bytes beyond the end of a short mask read as off.
TWeekMask HalfHourMask(const QByteArray& dayTimeMask)
{
    TWeekMask mask{};
    const auto quarter = [&](int day, int bit) {
        const qsizetype byte = qsizetype(day) * kDayRecordBytes + bit / 8;
        return byte < dayTimeMask.size() && (quint8(dayTimeMask[byte]) >> (bit % 8)) & 1;
    };
    for (int day = 0; day < 7; ++day)
        for (int h = 0; h < 48; ++h)
            if (quarter(day, 2 * h) || quarter(day, 2 * h + 1))
                mask[std::size_t(day * 8 + h / 8)] |= quint8(1u << (h % 8));
    return mask;
}

double TrendPointX(int granularity, const QDateTime& from, qint64 index)
{
    TTrendResolution resolution;
    int step;
    if (!GranularityResolution(granularity, resolution, step))
        return 0;
    return TrendPointDays(resolution, step, from, index);
}

TKLTrendQuery::TKLTrendQuery(std::shared_ptr<IRemoteClient> client, TTrendSource* source)
    : TTrendData(std::move(client)), source_(source)
{
}

// The position stands between minimum and maximum, and the fifth value becomes the availability; a
// caller must keep this order. Floats hold whole numbers exactly up to 16,777,216.
void TKLTrendQuery::AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth)
{
    TTrData point;
    point.Time = position;
    point.Average = float(average);
    point.Minimum = float(minimum);
    point.Maximum = float(maximum);
    point.Availability = float(fifth);
    source_->AddPoint(point);
}

TTrendSource::TTrendSource(ClientGetter client)
    : DayTimeMask(DefaultDayTimeMask()),
      client_(client ? std::move(client) : ClientGetter([] {
          // Asked at each Query, not when the source is built, so the client of that moment is
          // used.
          return std::shared_ptr<IRemoteClient>(reporter::MonitorClient());
      }))
{
}

TTrendSource::~TTrendSource() = default;

std::unique_ptr<TTrendSource> TTrendSource::Over(std::shared_ptr<IRemoteClient> client)
{
    if (!client)
        return std::make_unique<TTrendSource>();
    // The getter holds a shared pointer, so the client lives at least as long as the source.
    return std::make_unique<TTrendSource>([client = std::move(client)] { return client; });
}

void TTrendSource::Query(const QString& server, const QString& counter, int granularity, const QDateTime& from,
                         const QDateTime& to)
{
    // Drops the points only; index and current values stay as they were until First or GoTo.
    Clear();
    const std::shared_ptr<IRemoteClient> client = client_();
    if (!client || (!client->Connected() && !client->Connect())) {
        if (Messages)
            Messages->ShowNoDataServer();
        else
            TTrendMessages().ShowNoDataServer();
        return;
    }
    // Made once and reused by later calls. The prefetch branch needs it too, because its AddValue
    // turns prefetched values into points.
    if (!query_)
        query_ = std::make_unique<TKLTrendQuery>(client, this);
    TTrendResolution resolution;
    int step;
    // An unknown granularity leaves an empty list, without a message.
    if (!GranularityResolution(granularity, resolution, step))
        return;
    if (TTrendPrefetch* ahead = TTrendPrefetch::InUse()) {
        // As TTrendData::Load hands the points of its query over.
        const auto point = [this](const TTrendQuery& opened) {
            query_->AddValue(opened.Average(), opened.Minimum(), opened.CurrentPointDays(), opened.Maximum(),
                             opened.Availability());
        };
        // False means that no point was handed over, so the normal load below can't produce
        // duplicates.
        if (ahead->Read(server, counter, granularity, from, to, DayTimeMask, TrendsBasePath, point))
            return;
    }
    // Every setting is written again, as the reused object still carries those of the last
    // request.
    query_->Query().SetBasePath(TrendsBasePath);
    query_->SetName = server;
    query_->CounterName = counter;
    query_->Start = from;
    query_->End = to;
    query_->SetAnalysisKind(taPoints);
    query_->Resolution = resolution;
    query_->Step = step;
    query_->WeekMask = HalfHourMask(DayTimeMask);
    query_->SetValueKinds(tkAverage | tkMinimum | tkMaximum);
    query_->Load();
}

void TTrendSource::First() { GoTo(points_.empty() ? -1 : 0); }

void TTrendSource::GoTo(int index)
{
    // Kept even when out of range, because Eof depends on it: with 3 points, Next from 2 gives
    // index 3 and Eof turns true.
    index_ = index;
    if (index < 0 || index >= int(points_.size())) {
        average_ = minimum_ = maximum_ = kMissingValue;
        time_ = 0;
        return;
    }
    const TTrData& point = points_[std::size_t(index)];
    average_ = point.Average;
    minimum_ = point.Minimum;
    maximum_ = point.Maximum;
    time_ = point.Time;
}

void TTrendSource::Reset()
{
    points_.clear();
    index_ = -1;
    average_ = minimum_ = maximum_ = kMissingValue;
    time_ = 0;
}

namespace {
// One per thread: a background analysis doesn't see the set its caller has in use and loads its
// own points.
thread_local TTrendPrefetch* prefetchInUse = nullptr;
// Two: the monitor is kept busy while the caller builds its windows and
// reads the points of one; more only slow each other down on the monitor.
constexpr int QueriesAhead = 2;
} // namespace

TTrendPrefetch::TTrendPrefetch(std::shared_ptr<IRemoteClient> client) : client_(std::move(client)) {}
TTrendPrefetch::~TTrendPrefetch() = default;

// Returns null instead of reporting a failure. It also doesn't try to connect; that and the
// message are left to TTrendSource::Query, which runs when the caller gets to the request.
std::unique_ptr<TTrendQuery> TTrendPrefetch::Open(const TEntry& entry) const
{
    TTrendResolution resolution;
    int step;
    if (!GranularityResolution(entry.granularity, resolution, step) || !entry.from.isValid()
        || platform::toDelphiDateTime(entry.from) == 0)
        return nullptr;
    const std::shared_ptr<IRemoteClient> client =
        client_ ? client_ : std::shared_ptr<IRemoteClient>(reporter::MonitorClient());
    if (!client || !client->Connected())
        return nullptr;
    auto query = std::make_unique<TTrendQuery>(client, entry.basePath);
    if (!query->Open(entry.server, entry.counter, resolution, step, entry.from, entry.to,
                     tkAverage | tkMinimum | tkMaximum, HalfHourMask(entry.mask), nullptr))
        return nullptr;
    return query;
}

int TTrendPrefetch::AskedFor() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const TEntry& entry) { return bool(entry.query); }));
}

// Fills up to QueriesAhead open queries, wrapping round at the end. With 4 entries, index 3 and
// nothing open, entries 3 and 0 are asked for. An index equal to the count wraps to 0, and an
// empty set never reaches the modulo.
void TTrendPrefetch::AskFor(std::size_t index)
{
    // From index on, then the ones before it a caller skipped.
    int asked = AskedFor();
    const std::size_t count = entries_.size();
    for (std::size_t k = 0; k < count && asked < QueriesAhead; ++k) {
        TEntry& entry = entries_[(index + k) % count];
        if (!entry.query) {
            entry.query = Open(entry);
            // Counted even when Open gave null, so a refusing monitor gets at most two attempts
            // per call. Such an entry stays unasked and is tried again later.
            ++asked;
        }
    }
}

void TTrendPrefetch::Add(const QString& server, const QString& counter, int granularity, const QDateTime& from,
                         const QDateTime& to, const QByteArray& dayTimeMask, const QString& trendsBasePath)
{
    entries_.push_back({server, counter, trendsBasePath, granularity, from, to, dayTimeMask, nullptr});
    AskFor(0);
}

bool TTrendPrefetch::Read(const QString& server, const QString& counter, int granularity, const QDateTime& from,
                          const QDateTime& to, const QByteArray& dayTimeMask, const QString& trendsBasePath,
                          const std::function<void(const TTrendQuery& query)>& point)
{
    // Every field must match, mask and base path included. Of equal requests the first is taken,
    // and each Read uses up one.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& entry) {
        return entry.server == server && entry.counter == counter && entry.granularity == granularity
               && entry.from == from && entry.to == to && entry.mask == dayTimeMask
               && entry.basePath == trendsBasePath;
    });
    if (it == entries_.end())
        return false;
    // A request not asked for yet is opened now, so reading out of order works too.
    std::unique_ptr<TTrendQuery> query = it->query ? std::move(it->query) : Open(*it);
    // Taken before erase invalidates the iterator; afterwards the same number names the entry that
    // followed.
    const auto next = std::size_t(it - entries_.begin());
    entries_.erase(it);
    // The refused request is gone from the set, and the caller falls back to its own load.
    if (!query) {
        AskFor(next);
        return false;
    }
    while (query->NextPoint())
        point(*query);
    // Its points read, the query's work on the monitor is done: the next
    // ones are worked out while the caller analyses and draws these points.
    query.reset();
    AskFor(next);
    return true;
}

// Remembers the set used before, so uses can nest and must end in reverse order on the same
// thread. A null set switches prefetching off for the scope. The set isn't owned and must outlive
// this object.
TTrendPrefetch::TUse::TUse(TTrendPrefetch* set) : previous_(prefetchInUse) { prefetchInUse = set; }

TTrendPrefetch::TUse::~TUse() { prefetchInUse = previous_; }

TTrendPrefetch* TTrendPrefetch::InUse() { return prefetchInUse; }
