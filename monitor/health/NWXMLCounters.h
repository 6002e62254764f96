#pragma once
// The XML-file counters of one monitored NetWare server: numbers the
// server publishes in XML files on its volumes, as "NWXMLCntDefs.xml"
// defines them.
//
// The first request for a defined counter registers it (AddCounter) and is
// answered "no value"; one pool job per server file (XMLFileData.h,
// "NWXMLFileData") rereads that file every interval and updates all of its
// counters, so a value is there after the first run and a rate after the
// second. Values are scaled by the counter's divider; a counter nobody
// reads for ten intervals is dropped at the next Purge, and a file job
// without counters leaves the pool.
//
// Any thread may call it. Locks, in the order they nest:
// "NWXMLCounters.Lock" (the index, the file jobs), "NWXMLFileData.Lock" (a
// file job's counters and parsed file), "CounterData.Lock" (the values).
#include "foundation/XCriticalSection.h"
#include "monitor/jobs/MonitoringJob.h"
#include "platform/Ticks.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TNWXMLCounterDefs;
class TNWXMLCounter;
class TXMLFileData;

// One step of a counter's tag path: an element name, or (written as
// name[attribute=value]) the first child whose attribute has that value.
struct TTagPathItem {
    QString elementName;
    QString attributeName;
    QString attributeValue;

    bool operator==(const TTagPathItem&) const = default;
};

// "stats\queue[name=Disk]\waiting" -> three items.
std::vector<TTagPathItem> ParseTagPathItems(const QString& tagPath);

// The number in a value text: the digits, with a "-" before the first one
// kept and everything from a decimal point after them dropped ("1,234 KB"
// is 1234, "-5" is -5, "12.5" is 12); -1 without digits or when too large.
qint64 ParseCounterValueText(const QString& text);

// value / divider rounded half to even; -1 above 2147483647.
qint64 ScaleCounterValue(qint64 value, int divider);

// What the collection shares with its file jobs, which may outlive it for
// the length of a run.
struct TNWXMLCollectionState {
    std::atomic<bool> enabled{true};
    std::atomic<int> intervalSeconds{1};
    TXCriticalSection valueLock{QStringLiteral("CounterData.Lock")};
    std::mutex accessLock; // the texts below
    QString serverName;
    QString portalURL, portalUser, portalPassword;
    bool portalAllowPlainLogin = false;
};

// One registered counter of one instance text.
class TCounterData {
public:
    TCounterData(std::shared_ptr<TNWXMLCollectionState> state, const TNWXMLCounter& definition,
                 const QString& instance);

    const QStringList& InstanceNames() const { return instanceNames_; }
    const std::vector<TTagPathItem>& TagPathItems() const { return tagPathItems_; }
    const QString& FilePath() const { return filePath_; }
    const QString& TagPath() const { return tagPath_; }
    qint64 ForbiddenValue() const { return forbiddenValue_; }
    int Divider() const { return divider_; }

    // A raw value read from the file (-1: none); the forbidden value counts
    // as none.
    void StoreRaw(qint64 value);
    // previous := current, current := value, with their ticks and the time.
    void Store(qint64 value);
    // The scaled value and its time; marks the counter as read.
    qint64 Value(QDateTime& time);
    // The scaled rate per second and its time; marks the counter as read.
    qint64 Rate(QDateTime& time);
    // Read within the last ten intervals (or never stamped).
    bool InUse(platform::ticks::Tick now, int intervalSeconds);

private:
    std::shared_ptr<TNWXMLCollectionState> state_;
    QStringList instanceNames_;
    std::vector<TTagPathItem> tagPathItems_;
    QString filePath_, tagPath_;
    qint64 forbiddenValue_ = -1;
    int divider_ = 1;
    // Guarded by the state's value lock.
    qint64 previousValue_ = -1;
    platform::ticks::Tick previousTick_ = 0, currentTick_ = 0;
    qint64 currentValue_ = -1;
    QDateTime valueTime_;
    platform::ticks::Tick lastReadTick_;
};

class TNWXMLCounters {
public:
    // The file jobs run on jobs (none: they are never run). With the
    // process-wide definitions (a missing or bad file is logged from
    // "NetWare Monitor" and leaves the collection without any).
    explicit TNWXMLCounters(std::weak_ptr<IMonitorJobServer> jobs = {});
    // With these definitions (none: nothing is ever defined).
    explicit TNWXMLCounters(std::shared_ptr<const TNWXMLCounterDefs> defs, std::weak_ptr<IMonitorJobServer> jobs = {});
    ~TNWXMLCounters();
    TNWXMLCounters(const TNWXMLCounters&) = delete;
    TNWXMLCounters& operator=(const TNWXMLCounters&) = delete;

    // Registers the counter of that instance text ("VOL1" or "VOL1,SYS"
    // for two levels) unless it is registered, not defined, or an instance
    // name holds "\", "/", ".." or control characters.
    void AddCounter(const QString& object, const QString& counter, const QString& instance);
    bool IsCollected(const QString& object, const QString& counter, const QString& instance);
    bool IsDefined(const QString& object, const QString& counter) const;
    // -1 (time unchanged) when the counter is not registered or has no value.
    void GetValue(const QString& object, const QString& counter, const QString& instance, qint64& value,
                  QDateTime& time);
    void GetRate(const QString& object, const QString& counter, const QString& instance, qint64& value,
                 QDateTime& time);

    void SetEnabled(bool enabled) { state_->enabled = enabled; }
    bool Enabled() const { return state_->enabled; }
    // Seconds between two reads of a file (at least 1).
    void SetInterval(int seconds);
    int Interval() const { return state_->intervalSeconds; }
    // The server whose files are read ("\\<server>\...").
    void SetServerName(const QString& name);
    QString ServerName() const;

    // Kept only while at least one counter is registered.
    void SetPortalAccess(const QString& url, const QString& userName, const QString& password);
    void GetPortalAccess(QString& url, QString& userName, QString& password) const;
    bool HasPortalAccess() const;
    // Whether the portal login may go over plain HTTP (off unless the
    // user allowed it for this server).
    void SetPortalAllowPlainLogin(bool allow);

    // Drops every counter (all) or those not read for ten intervals.
    void Purge(bool all);
    void Lock() { lock_.Acquire(); }
    void Unlock() { lock_.Release(); }

    const std::shared_ptr<const TNWXMLCounterDefs>& Definitions() const { return defs_; }
    int CounterCount();
    // The UNC names of the files read, in the order their jobs were made.
    QStringList FileNames();

private:
    void Unregister(TCounterData* counter);

    std::shared_ptr<const TNWXMLCounterDefs> defs_;
    const std::weak_ptr<IMonitorJobServer> jobs_;
    std::shared_ptr<TNWXMLCollectionState> state_;
    TXCriticalSection lock_{QStringLiteral("NWXMLCounters.Lock")};
    QMap<QString, TCounterData*> index_; // lower-case key; owned by the file jobs
    std::vector<std::shared_ptr<TXMLFileData>> fileJobs_;
};

// The key of a counter: "object|counter[|instance]", without "/sec".
QString XMLCounterKey(const QString& object, const QString& counter, const QString& instance);
