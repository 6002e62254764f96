#pragma once
// The trend programs' client of the monitor's trend query (class 512): it
// sends one counter of one set over a period when it creates the remote
// query, then pulls the computed values block by block and hands them out
// point by point, or fetches the distribution buckets (by hour, day of the
// month and weekday).
//
// The wire is the monitor's: start and end travel as whole minutes since
// 1970-01-01 00:00 UTC (the local times converted with the time zone rules
// of their dates, floored), and a month point is 46080 minutes long; the
// points are labelled with the starts the monitor used, stepping that many
// minutes of the local clock from the start.
//
// Synchronous: "not ready" answers are waited out on the calling thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class IRemoteClient;
class TPacket;

// A missing value in points, buckets and series.
inline constexpr qint32 NoValue = qint32(0x80000000);
inline constexpr int MaxTrendPoints = 10000;
inline constexpr int MinTrendPoints = 15;
// The monitor uses its own minimum availability (10 %).
inline constexpr qint32 MinAvailability = -1;
inline constexpr qint32 TrendQueryRemoteClass = 512;
inline constexpr int MonthPointMinutes = 46080;
// Periods longer than this many minutes are thinned to keep the count.
inline constexpr int TrendPointDivisorMinutes = 40000;
inline constexpr int TrendFetchWaitMs = 250;
inline constexpr int TrendDistributionWaitMs = 100;

enum TTrendResolution : quint8 { trMinute = 0, trHour = 1, trDay = 2, trMonth = 3 };

// Value kinds of a point, in the order their values travel.
enum TTrendKind : quint8 {
    tkAverage = 1,
    tkMinimum = 2,
    tkMaximum = 4,
    tkAvailability = 8,
    tkIncrease = 16, // two items: sign, magnitude
    tkStateShare = 32,
    tkDistribution = 64, // no point values: the buckets
};
int ValuesPerPoint(quint8 kinds);

// Seven 64-bit words, Sunday first: bit 2h selects minutes 0-30 of hour
// h, bit 2h + 1 minutes 31-59.
using TWeekMask = std::array<quint8, 56>;
const TWeekMask& DefaultWeekMask(); // every half hour of every day

// A five-minute mask per day of the period, counted from its first day.
struct TTrendDayMask {
    quint8 days = 0;
    QByteArray data; // days x 36 bytes
};

struct TTrendBucket {
    qint32 average = NoValue;
    qint32 maximum = NoValue;
    qint32 minimum = NoValue;
    qint64 increase = 0;
    qint32 stateShare = 0;
    qint32 count = 0;
};

// Minutes per point of a resolution; 0 for an unknown one.
qint64 TrendMinutesPerPoint(TTrendResolution resolution, int step);
// The number of points a period is asked for: 15 to 10000, halved per
// 40000 minutes beyond the first; fixedPoints instead when 1 or more.
int ComputeTrendPoints(TTrendResolution resolution, int step, const QDateTime& start, const QDateTime& end,
                       int fixedPoints = 0);
// Minutes since 1970-01-01 00:00 UTC of a local time (floored).
qint32 TrendServerTime(const QDateTime& local);
// The local time minutes of the local clock after time (days of 1440
// minutes, whatever daylight saving does to them).
QDateTime AddLocalMinutes(const QDateTime& local, qint64 minutes);
// Whole local-clock minutes from start to end.
qint64 LocalMinutesBetween(const QDateTime& start, const QDateTime& end);
// The first point's start of a query opened at start.
QDateTime TrendQueryStart(TTrendResolution resolution, const QDateTime& start);
// Where a query opened at start puts point index, as CurrentPointDays
// tells it.
double TrendPointDays(TTrendResolution resolution, int step, const QDateTime& start, qint64 index);

class TTrendQuery {
public:
    // basePath: the trend database's folder the query reads, the base path
    // the monitor reported to whoever makes the query.
    explicit TTrendQuery(std::shared_ptr<IRemoteClient> client, const QString& basePath = {});
    ~TTrendQuery();
    TTrendQuery(const TTrendQuery&) = delete;
    TTrendQuery& operator=(const TTrendQuery&) = delete;

    // Rounds the period by the resolution and creates the remote query;
    // false when the monitor refused it, or the step is outside 1..255.
    bool Open(const QString& set, const QString& counter, TTrendResolution resolution, int step,
              const QDateTime& start, const QDateTime& end, quint8 kinds, const TWeekMask& weekMask,
              const TTrendDayMask* dayMask = nullptr);
    bool OpenDistribution(const QString& set, const QString& counter, const QDateTime& start, const QDateTime& end,
                          bool byDays, const TWeekMask& weekMask, const TTrendDayMask* dayMask = nullptr);
    // The three tables; they stay cleared when the monitor fails.
    void LoadDistribution();
    // The next point's values; false after the end (at once for a
    // distribution).
    bool NextPoint();
    // Releases the remote query.
    void Close();

    bool IsOpen() const { return handle_ > 0; }
    qint32 Handle() const { return handle_; }
    int Points() const { return points_; }
    int ValuesPerPointCount() const { return valuesPerPoint_; }
    // The rounded period, made on demand like CurrentPoint.
    QDateTime Start() const;
    QDateTime End() const;
    QString BasePath() const { return basePath_; }
    void SetBasePath(const QString& path) { basePath_ = path; }
    // The number of points the next Open asks for when 1 or more; 0 (as
    // made) computes it from the period.
    int FixedPoints() const { return fixedPoints_; }
    void SetFixedPoints(int points) { fixedPoints_ = points; }
    // The creation data the last Open sent.
    const QByteArray& CreationData() const { return creationData_; }

    // The current point's local start; made on demand, as building a local
    // date-time asks the time zone rules each time.
    QDateTime CurrentPoint() const;
    // The same as days since 1899-12-30 in local time (0 before the first
    // point), without a date-time.
    double CurrentPointDays() const;
    qint32 Average() const { return average_; }
    qint32 Minimum() const { return minimum_; }
    qint32 Maximum() const { return maximum_; }
    qint32 Availability() const { return availability_; }
    qint32 StateShare() const { return stateShare_; }
    qint64 Increase() const { return increase_; }

    const std::array<TTrendBucket, 24>& ByHour() const { return byHour_; }
    const std::array<TTrendBucket, 31>& ByDayOfMonth() const { return byDayOfMonth_; }
    const std::array<TTrendBucket, 7>& ByWeekday() const { return byWeekday_; }

private:
    void ClearDistribution();
    void Fetch();
    qint32 ReadItem();
    qint64 ReadIncrease();

    std::shared_ptr<IRemoteClient> client_;
    qint32 handle_ = -1;
    quint64 connectionId_ = 0;
    TTrendResolution resolution_ = trMinute;
    int step_ = 1;
    quint8 kinds_ = 0;
    int valuesPerPoint_ = 0;
    size_t readIndex_ = 0;
    std::vector<qint32> items_;
    int points_ = 0;
    int fixedPoints_ = 0;
    QString basePath_;
    // Local wall-clock milliseconds (Julian day based) of the rounded start,
    // of the current point (-1 before the first) and of the end; -1 before
    // the first Open.
    qint64 startMs_ = -1;
    qint64 currentMs_ = -1;
    qint64 endMs_ = 0;
    qint64 pointIndex_ = -1;
    qint32 average_ = NoValue, minimum_ = NoValue, maximum_ = NoValue, availability_ = NoValue,
           stateShare_ = NoValue;
    qint64 increase_ = NoValue;
    std::array<TTrendBucket, 31> byDayOfMonth_;
    std::array<TTrendBucket, 24> byHour_;
    std::array<TTrendBucket, 7> byWeekday_;
    qint64 minutesPerPoint_ = 0;
    qint32 stateValue_ = 0;
    QByteArray creationData_;
};
