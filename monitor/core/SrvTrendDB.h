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

#include <memory>
#include <mutex>

inline constexpr qint32 TrendDBClassId = 1024;

// The trends folder one local server serves, shared by the server and the
// factories of its trend classes; the monitor's start-up and each
// configuration load set it. Objects keep the folder that was current when
// they were made.
class TTrendsFolder {
public:
    void Set(const QString& folder);
    QString Get() const;

private:
    mutable std::mutex lock_;
    QString folder_;
};
using TrendsFolderPtr = std::shared_ptr<TTrendsFolder>;

class TSrvTrendDB : public TCustomSrvObject {
public:
    // baseFolder: the database it opens (empty: none, every method fails).
    TSrvTrendDB(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, QString baseFolder = {});

    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return TrendDBClassId; }

private:
    ITrendDB& Database() const;

    QString baseFolder_;
    TrendDBPtr database_;
};

// Adds class 1024 to a server's own classes, its objects opening the
// folder current at their making.
void AddTrendDBClass(TSrvObjectRegister& objects, TrendsFolderPtr folder);
