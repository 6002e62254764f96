#pragma once
// Class 512: one trend query of the trend viewer or the reporter. The
// creation data names one counter of one set over a period; the run walks
// the period minute by minute over the trend database, makes one point per
// step and fills an output buffer that the client empties with fetches
// (method 2); method 3 answers the 62 distribution buckets (24 hours, 31
// days of the month, 7 weekdays) once the run has ended.
//
// The run goes on in the call that needs its points, on the connection's
// own thread: a fetch makes points until the buffer holds what it wants,
// has no room for another point or the period has ended, which is where a
// fetch waiting for a separate worker would have found it; the answers are
// the same without a thread to start and two hand-offs per fetch.
//
// Creation data, in order: int32 minimum availability (negative: 10),
// int32 value kinds, string base folder, string set, string counter, byte
// resolution (1 minutes, 2 hours, 3 days, 4 months of 46080 minutes),
// byte step (0: 1), int32 start and end (minutes since 1970-01-01 00:00
// UTC, worked in local time), int32 state value, byte mask kind (1: 7 x
// 64-bit half-hour masks, Sunday first; 2: byte day count, then 36 bytes a
// day), int32 output capacity in items.
//
// Refused (handle 0): an empty folder, set or counter, an unknown mask
// kind, a folder that is neither the monitor's trends folder nor one whose
// database is open (nothing is created for it), and a capacity below one
// point's items (the run could never hand a point over). Capacities
// above MaxTrendQueryCapacity are cut to it.
#include "foundation/XCriticalSection.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/server/ServerObjects.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendMask.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <memory>
#include <optional>
#include <vector>

inline constexpr qint32 TrendQueryClassId = 512;
// The most a client needs: 10000 points of 7 items.
inline constexpr qint32 MaxTrendQueryCapacity = 10000 * 7;
inline constexpr qint32 TrendDistributionBytes = 62 * 28;

// Value kinds of a point, in the order their items travel.
enum TTrendValueKind : qint32 {
    tvkAverage = 1,
    tvkMinimum = 2,
    tvkMaximum = 4,
    tvkAvailability = 8,
    tvkIncrease = 16, // two items: sign, magnitude
    tvkStateShare = 32,
    tvkDistribution = 64, // no items: the point goes into the buckets
};
qint32 TrendItemsPerPoint(qint32 valueKinds);
// Minutes one point covers; 0 for an unknown resolution.
qint32 TrendMinutesPerPoint(quint8 resolution, quint8 step);

class TPgrQuery : public TCustomSrvObject {
public:
    // trendsFolder: the monitor's trends folder, whose database a client
    // may query by its folder text (other folders only when open already).
    TPgrQuery(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, QString trendsFolder = {});
    ~TPgrQuery() override;

    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return TrendQueryClassId; }

    bool Finished() const { return finished_; }
    // The period as the run walks it, in local time.
    QDateTime StartTime() const;
    QDateTime EndTime() const;

private:
    struct TBucket {
        qint64 average = 0, maximum = 0, minimum = 0, increase = 0;
        qint32 stateShare = 0;
        qint32 count = 0;
    };
    // The local clock the run walks: the date and the minute of the day.
    struct TClock {
        QDate date;
        int hour = 0, minute = 0;
        int dayOfMonth = 1; // of date, kept apart: QDate computes it each time
        int dayIndex = 0;
        int weekday = 0; // 0 = Sunday
    };

    // Makes points until the buffer holds at least wanted items or has no
    // room for another point, or the run ends.
    void RunUntil(qint32 wanted);
    void EndRun(bool completed);
    void ComputePoint(qint32 minutes);
    void AddToBuckets(int hour, int dayOfMonth, int weekday);
    void AppendPoint();
    void AverageBuckets();
    bool Counts(int minuteOfDay) const;
    // 1 when every minute of the whole hours from firstMinute on counts
    // today, 0 when none does, -1 when the mask cuts through them.
    int SpanMask(int firstMinute, int minutes) const;
    // Adds the whole day or hour that begins at the clock from its
    // consolidated values when they give the exact answer; the minutes
    // taken, 0 when the minutes must tell.
    qint32 TakeSpan(TTrendPointState& point, qint32 remaining);
    const TConsolidatedDay* DaySummary();
    void LoadDay();
    void ReadChunk();
    void Advance();
    void AdvanceSpan(qint32 minutes);
    void NextDay();
    qint32 Fetch(TPacket& request, TPacket& reply);
    qint32 Distribution(TPacket& reply);

    const QString trendsFolder_;
    QString baseFolder_, set_, counter_;
    quint8 resolution_ = 0, step_ = 1;
    qint32 valueKinds_ = 0, minAvailability_ = 10;
    std::array<quint64, 7> weekMasks_{};
    bool percentCounter_ = false;
    bool dayLoaded_ = false;
    // Calls of a shared object may come from several connections.
    TXCriticalSection lock_{QStringLiteral("PgrQuery.Lock")};
    // Local minutes (days since 1970 x 1440 + minute of the day).
    qint64 start_ = 0, end_ = 0;
    qint64 current_ = 0;
    qint64 now_ = 0; // local minute of the query's creation
    qint32 minutesPerPoint_ = 0;
    QDate loadedDate_;
    TClock clock_;
    // The last point.
    qint64 average_ = 0, maximum_ = 0, minimum_ = 0, increase_ = 0;
    qint32 stateShare_ = 0, availability_ = 0;
    std::vector<qint32> day_ = std::vector<qint32>(1440);
    // Days read ahead: ChunkDays at most, from chunkFirst_.
    static constexpr qint64 ChunkDays = 31;
    QDate chunkFirst_;
    std::vector<qint32> chunk_;
    std::vector<bool> chunkRead_;
    // Consolidated days from summaryFirst_ on (empty where the minutes
    // must tell); stateNeeded_ when the state share is part of the answer.
    QDate summaryFirst_;
    TConsolidatedDays summaries_;
    int summarizedMinuteReads_ = 0;
    bool stateNeeded_ = false;
    TrendDBPtr database_;
    bool bufferFull_ = false;
    std::array<TBucket, 62> buckets_{};
    qint32 stateValue_ = 0;
    qint32 itemsPerPoint_ = 0;
    std::vector<qint32> output_;
    qint32 itemCount_ = 0;
    quint8 maskKind_ = 0;
    std::optional<TTrendMask> dayMask_;
    bool finished_ = false;
};

// Adds class 512 to a server's own classes, its objects allowed the folder
// current at their making. The local server makes it.
void AddTrendQueryClass(TSrvObjectRegister& objects, TrendsFolderPtr folder);
