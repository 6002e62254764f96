#pragma once
// Class 1024: the trend database of the monitor's current trends folder,
// for the trend viewer and the reporter. A client creates one object on
// its connection (the creation data is not read) and calls:
//   1 AddSample (set, counter, start, count, value)   2 ArchiveSet (set, keep days)
//   3 GetSetCounters (set) -> strings                 4 GetServerCounters (set, name) -> strings
//   5 ArchiveAllSets (keep days)                      6 every counter, sorted ignoring case -> strings
//   7 -> the object's base folder                     8 GetCounterSets (counter) -> strings
// 3, 4, 6 and 8 answer -1 when the call offers no reply; other numbers do
// nothing and answer 0. Without a database every method answers -32768
// "Trend database is not open"; an invalid set name answers -32768
// "Invalid trend set name".
#include "monitor/server/ServerObjects.h"
#include "monitor/trenddb/TrendDBIntf.h"

inline constexpr qint32 TrendDBClassId = 1024;

// The monitor's trends folder; the start-up and each configuration load
// set it. Objects keep the folder that was current when they were made.
void SetCurrentTrendsFolder(const QString& folder);
QString CurrentTrendsFolder();

class TSrvTrendDB : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return TrendDBClassId; }

private:
    ITrendDB& Database() const;

    QString baseFolder_;
    TrendDBPtr database_;
};

// Adds class 1024 to the server classes (once).
void RegisterTrendDBClass();
