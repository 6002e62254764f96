#pragma once
// The base of the Linux data lists: a read-only data-list source over an
// observable list of records, filled by commands over an SSH session of
// its own to one monitored server.
//
// The records' columns come from an explicit table (name, type code, how
// the value is read); the list's additions, changes and deletions reach the
// one subscriber (the provider in front) as ItemChanged and ItemDeleted, a
// clear as Reset. A refresh runs at most once per interval and never waits:
// when another refresh or a command uses the session it returns at once.
#include "foundation/AutoSshClient.h"
#include "foundation/ListStorage.h"
#include "foundation/PacketVariant.h"
#include "monitor/datalists/DataAccessIntf.h"
#include "monitor/linux/MonitoredServerLookup.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One column: its name, its type code (0 text, 2 floating point, 3 32-bit
// integer) and its value in a record.
struct TLinuxListColumn {
    QString Name;
    qint32 TypeCode = 0;
    std::function<TPacketVariant(const QObject& record)> Value;
};

class TLinuxListSource : public IDataListSource, public IDataListPerform, public IStorageListObserver {
public:
    // Milliseconds of a monotonic clock; tests give their own.
    using Clock = std::function<qint64()>;

    TLinuxListSource(MonitoredSshServerPtr server, std::shared_ptr<TListStorage> list,
        std::vector<TLinuxListColumn> columns, const QString& keyName, int refreshIntervalMs);
    ~TLinuxListSource() override;
    TLinuxListSource(const TLinuxListSource&) = delete;
    TLinuxListSource& operator=(const TLinuxListSource&) = delete;

    int Count() override;
    qint32 GetItem(int index, IPacket& row, qint32& key) override;
    bool Lock() override;
    void Unlock() override;
    void Subscribe(const DataListSubscriberPtr& subscriber) override;
    void Unsubscribe(const IDataListSourceSubscriber* subscriber) override;
    void GetFields(TFieldList& fields, QString& keyName) override;
    // Read-only: clients cannot write rows.
    DataListManagerPtr GetManager() override { return nullptr; }
    IDataListPerform* AsPerform() override { return this; }

    // "Refresh" and "GetUserName"; -1 for other names.
    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;

    // Reads the list again unless the last refresh is less than the
    // interval ago or the session is busy.
    void RefreshList();

    TAutoSshClient& Session() { return *ssh_; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    void StorageChanged(TListStorage& storage, bool inUpdate, StorageChange change, QObject* object) override;

protected:
    // Connects the session when it is not connected (holding its lock);
    // true when connected afterwards.
    bool EnsureConnected();
    // Run with the session's lock held, right after a new connection.
    virtual void Connected() {}
    // Run with the session's lock held and the session connected.
    virtual void ReadList() = 0;

private:
    IPacket BuildRow(const QObject& record, qint32& key) const;
    DataListSubscriberPtr Subscriber();

    const MonitoredSshServerPtr server_;
    const std::shared_ptr<TListStorage> list_;
    const std::vector<TLinuxListColumn> columns_;
    const QString keyName_;
    int keyColumn_ = 0;
    const int refreshIntervalMs_;
    std::shared_ptr<TAutoSshClient> ssh_;
    Clock clock_;
    bool refreshed_ = false; // the session lock guards both
    qint64 lastRefresh_ = 0;

    std::mutex subscriberLock_;
    std::weak_ptr<IDataListSourceSubscriber> subscriber_;
};

// The process number a command names in its variable "ID": a positive
// integer, or a text of digits only; 0 for anything else.
qint32 ProcessIdVariable(const PacketVarsPtr& vars);
