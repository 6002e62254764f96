#pragma once
// One trend as the trend programs load it: a counter of a set over a
// period at a resolution, reported through the virtual AddValue point by
// point, bucket by bucket, or as one summary value.
//
// Positions: points carry their start as a date-time double (days since
// 1899-12-30, local time); buckets their number (hours 0-23, weekdays 0-6
// from Sunday, days of the month 1-31); a summary position 0.
#include "trendcommon/TrendQuery.h"

#include <QString>

#include <memory>

enum TTrendAnalysis : quint8 {
    taPoints = 0,
    taSummary = 1, // one value: the days of the month taken together
    taByHour = 2,
    taByWeekday = 3,
    taByDayOfMonth = 4,
};

// What a sink receives: the fifth value is the availability of a point or
// the number of points of a bucket.
struct TTrendDataRec {
    double Pos = 0;
    qint32 Avg = NoValue;
    qint32 Max = NoValue;
    qint32 Min = NoValue;
    qint32 Avail = 0;
    qint32 Cnt() const { return Avail; }
};

class ITrendDataSink {
public:
    virtual ~ITrendDataSink();
    virtual void BeginLoad() = 0;
    virtual void Clear() = 0;
    virtual void Add(const TTrendDataRec& record) = 0;
    virtual void EndLoad() = 0;
};

class TTrendData {
public:
    // basePath: the trend database's folder its query reads.
    explicit TTrendData(std::shared_ptr<IRemoteClient> client, const QString& basePath = {});
    virtual ~TTrendData();
    TTrendData(const TTrendData&) = delete;
    TTrendData& operator=(const TTrendData&) = delete;

    virtual void SetAnalysisKind(quint8 kind) { analysis_ = kind; }
    virtual void SetValueKinds(quint8 kinds) { kinds_ = kinds; }
    // Hands the values to the sink, when one is attached.
    virtual void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth);
    virtual void ReportDistribution();
    virtual void ReportPoints();
    // Runs the query and reports; false when the step is 0, there is no
    // start or the monitor refused the query. The query is closed after.
    virtual bool Load();

    void SetSink(ITrendDataSink* sink) { sink_ = sink; }
    void SetDayMask(const TTrendDayMask* mask) { dayMask_ = mask; }
    TTrendQuery& Query() { return *query_; }

    QString SetName, CounterName;
    QDateTime Start, End;
    TTrendResolution Resolution = trMinute;
    int Step = 1;
    TWeekMask WeekMask = DefaultWeekMask();
    quint8 ValueKinds() const { return kinds_; }
    quint8 AnalysisKind() const { return analysis_; }
    QDateTime LoadedStart() const { return loadedStart_; }

private:
    void ReportSummary();

    ITrendDataSink* sink_ = nullptr;
    const TTrendDayMask* dayMask_ = nullptr;
    std::unique_ptr<TTrendQuery> query_;
    QDateTime loadedStart_;
    quint8 kinds_ = tkAverage | tkMinimum | tkMaximum | tkAvailability;
    quint8 analysis_ = taPoints;
};
