#pragma once
// The samples of one counter of one server over an analysis period, read
// through the monitor's trend query into a list of points that the trend
// analysis walks.
#include "reporter/model/TrendMessages.h"
#include "trendcommon/TrendData.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IRemoteClient;

inline constexpr double kMissingValue = double(NoValue);

// One sample point: its start (days since 1899-12-30, local time) and its
// values, the missing marker where the monitor had none.
struct TTrData {
    double Time = 0;
    float Average = float(kMissingValue);
    float Maximum = float(kMissingValue);
    float Minimum = float(kMissingValue);
    float Availability = 0;
};

// The query's resolution and step of a chart granularity (0 minutes,
// 1 ten minutes, 2 hours, 3 days, 4 weeks, 5 months, 6 quarters); false
// for any other.
bool GranularityResolution(int granularity, TTrendResolution& resolution, int& step);
// "Processor\% Utilization\_Total" -> "Processor|% Utilization|_Total":
// the first two backslashes, except one in the last position.
QString TrendQueryCounter(const QString& counterPath);
// Bit h of a day set when quarter-hour bit 2h or 2h + 1 of its record is;
// the days in the mask's order, Sunday first.
TWeekMask HalfHourMask(const QByteArray& dayTimeMask);
// Where the trend query puts point index of a period from `from` at the
// granularity; 0 for an unknown granularity.
double TrendPointX(int granularity, const QDateTime& from, qint64 index);

class TTrendSource;

// The trend query whose values become the source's points.
class TKLTrendQuery : public TTrendData {
public:
    TKLTrendQuery(std::shared_ptr<IRemoteClient> client, TTrendSource* source);
    void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth) override;

private:
    TTrendSource* source_;
};

class TTrendSource {
public:
    // The client answers the process's monitor client by default.
    using ClientGetter = std::function<std::shared_ptr<IRemoteClient>()>;
    explicit TTrendSource(ClientGetter client = {});
    // Reads through that client; none: the process's monitor client.
    static std::unique_ptr<TTrendSource> Over(std::shared_ptr<IRemoteClient> client);
    virtual ~TTrendSource();
    TTrendSource(const TTrendSource&) = delete;
    TTrendSource& operator=(const TTrendSource&) = delete;

    // Clears the points and reads the counter's samples at the
    // granularity from from to to. Without a connection (one Connect is
    // tried) tells Messages and leaves no points.
    virtual void Query(const QString& server, const QString& counter, int granularity, const QDateTime& from,
                       const QDateTime& to);

    void First();
    void Next() { GoTo(index_ + 1); }
    // Outside the list: the missing marker and time 0.
    void GoTo(int index);
    bool Eof() const { return index_ >= int(points_.size()); }
    // Index -1 and no points.
    void Reset();
    void Clear() { points_.clear(); }

    int Index() const { return index_; }
    double Average() const { return average_; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double Time() const { return time_; }
    const std::vector<TTrData>& Points() const { return points_; }
    void AddPoint(const TTrData& point) { points_.push_back(point); }

    QByteArray DayTimeMask;
    QString TrendsBasePath;
    // Who hears that the monitor cannot be reached: the analyzer sets its
    // consumer's; none, a warning.
    TTrendMessages* Messages = nullptr;

private:
    ClientGetter client_;
    std::unique_ptr<TKLTrendQuery> query_;
    std::vector<TTrData> points_;
    int index_ = -1;
    double average_ = kMissingValue, minimum_ = kMissingValue, maximum_ = kMissingValue, time_ = 0;
};

// Trend queries a caller makes one after another (a report's charts
// analysed in turn), asked of the monitor ahead of the caller: the monitor
// works out the next queries while the caller analyses and draws the
// current one. Two at a time, not all: the monitor reads a query's days
// under its trend database's lock, so many queries worked out together
// slow each other down. A TTrendSource::Query with a request
// of the set, made while the set is in use (TUse), reads it from there.
class TTrendPrefetch {
public:
    // Asks through the client; none: the process's monitor client.
    explicit TTrendPrefetch(std::shared_ptr<IRemoteClient> client = {});
    ~TTrendPrefetch();
    TTrendPrefetch(const TTrendPrefetch&) = delete;
    TTrendPrefetch& operator=(const TTrendPrefetch&) = delete;

    // Adds a request in the order the caller will make them; the first two
    // are asked for at once.
    void Add(const QString& server, const QString& counter, int granularity, const QDateTime& from,
             const QDateTime& to, const QByteArray& dayTimeMask, const QString& trendsBasePath);
    int Count() const { return int(entries_.size()); }
    // The requests asked of the monitor and not read yet (at most two).
    int AskedFor() const;

    // The set TTrendSource::Query looks into on this thread while it lives.
    class TUse {
    public:
        explicit TUse(TTrendPrefetch* set);
        ~TUse();
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;

    private:
        TTrendPrefetch* previous_;
    };
    static TTrendPrefetch* InUse();

    // Hands every point of exactly that request to point, lets the request
    // go and asks for the next unasked one; false (nothing read) when the set
    // has no such request or the monitor refused it.
    bool Read(const QString& server, const QString& counter, int granularity, const QDateTime& from,
              const QDateTime& to, const QByteArray& dayTimeMask, const QString& trendsBasePath,
              const std::function<void(const TTrendQuery& query)>& point);

private:
    struct TEntry {
        QString server, counter, basePath;
        int granularity = 0;
        QDateTime from, to;
        QByteArray mask;
        std::unique_ptr<TTrendQuery> query; // none before it is asked for
    };
    std::unique_ptr<TTrendQuery> Open(const TEntry& entry) const;
    void AskFor(std::size_t index);

    std::shared_ptr<IRemoteClient> client_;
    std::vector<TEntry> entries_;
};

