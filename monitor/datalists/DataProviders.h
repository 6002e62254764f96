#pragma once
// The providers the data-list server puts in front of a source: the simple
// one reads the source directly and always hands out every row; the cached
// one keeps a copy of every row with a version, so that a client asks only
// for what changed since its last fetch.
#include "foundation/Exception.h"
#include "monitor/datalists/DataAccessIntf.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

class ESourceReleased : public Exception {
public:
    ESourceReleased() : Exception(QStringLiteral("Data list source released")) {}
};

// Called by a provider when its last subscriber left.
using ProviderReleaseCallback = std::function<void(ICommonDataProvider* provider)>;

// The field-definition packet of a field list: per field a name string and
// an int32 type code, cut to the bytes written.
IPacket FieldDefsPacket(const TFieldList& fields);

class TSimpleDataProvider : public ICommonDataProvider {
public:
    TSimpleDataProvider(const QString& name, ProviderReleaseCallback callback, DataListSourcePtr source);

    int Count() override;
    qint32 GetItem(int index, IPacket& row, qint32& key) override;
    bool Lock() override;
    void Unlock() override;
    void Subscribe(const DataListSubscriberPtr& subscriber) override;
    void Unsubscribe(const IDataListSourceSubscriber* subscriber) override;
    IPacket GetFieldList() override { return FieldDefsPacket(fields_); }
    QString GetKeyFieldName() override { return keyName_; }
    bool IsSnapshotList() override { return true; }
    std::vector<int> GetChangedRows(qint32 since) override;
    void EndRead() override { Unlock(); }
    DataListManagerPtr GetManager() override { return nullptr; }
    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;
    void Detach() override;
    int SubscriberCount() override { return users_.load(); }

private:
    DataListSourcePtr Source();

    const QString name_;
    std::mutex lock_;
    DataListSourcePtr source_;
    ProviderReleaseCallback callback_;
    TFieldList fields_;
    QString keyName_;
    std::atomic<int> users_{0};
};

// Wraps a manager that must run on the main thread: its row and command
// calls are carried there one at a time.
class TSynchronizedManager : public IDataListManager {
public:
    explicit TSynchronizedManager(DataListManagerPtr inner) : inner_(std::move(inner)) {}

    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;
    qint32 ApplyRow(qint32 key, TPacket& row) override;
    qint32 DeleteRows(const QList<qint32>& keys) override;
    qint32 ClearRows() override;
    bool NeedsSynchronization() override { return false; }
    qint32 NewKey(qint32 count) override;
    bool Lock() override;
    void Unlock() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ReleaseManager();

private:
    DataListManagerPtr Inner();
    // Runs the call on the main thread with the inner manager locked.
    qint32 RunSynchronized(const std::function<qint32(IDataListManager&)>& call);

    std::mutex innerLock_;
    DataListManagerPtr inner_;
    std::mutex callLock_; // one carried call at a time
};

class TCachedDataProvider : public ICommonDataProvider,
                            public IDataListSourceSubscriber,
                            public std::enable_shared_from_this<TCachedDataProvider> {
public:
    // From this many rows a change query answers from the version index.
    static constexpr int ChangeIndexThreshold = 200;

    // Subscribes to the source and loads its rows (Start).
    static std::shared_ptr<TCachedDataProvider> Create(const QString& name, ProviderReleaseCallback callback,
                                                       DataListSourcePtr source);
    ~TCachedDataProvider() override;

    int Count() override;
    qint32 GetItem(int index, IPacket& row, qint32& key) override;
    bool Lock() override;
    void Unlock() override;
    void Subscribe(const DataListSubscriberPtr& subscriber) override;
    void Unsubscribe(const IDataListSourceSubscriber* subscriber) override;
    IPacket GetFieldList() override { return FieldDefsPacket(fields_); }
    QString GetKeyFieldName() override { return keyName_; }
    bool IsSnapshotList() override { return false; }
    std::vector<int> GetChangedRows(qint32 since) override;
    void EndRead() override { lock_.unlock_shared(); }
    DataListManagerPtr GetManager() override;
    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;
    void Detach() override;
    int SubscriberCount() override;

    void ItemChanged(qint32 key, const IPacket& row) override;
    void ItemDeleted(qint32 key) override;
    void Reset() override;

    // The current version counter.
    qint32 Version();

private:
    struct Entry {
        qint32 key = 0;
        qint32 version = 0;
        IPacket row;
    };

    TCachedDataProvider(const QString& name, ProviderReleaseCallback callback, DataListSourcePtr source);
    // Stores a row under the write lock.
    void Store(qint32 key, const IPacket& row);
    // Position of the key in rows_, or where it would go.
    size_t LowerBound(qint32 key) const;
    std::vector<DataListSubscriberPtr> Subscribers();
    DataListSourcePtr Source();

    const QString name_;
    std::shared_mutex lock_;
    // Rows by key (positions are key order) and keys by version. Versions
    // grow strictly, so no two rows share one.
    std::vector<Entry> rows_;
    std::map<qint32, qint32> changes_;
    TFieldList fields_;
    QString keyName_;
    qint32 version_ = 0;

    std::mutex stateLock_; // subscribers, source, manager, callback
    std::vector<std::weak_ptr<IDataListSourceSubscriber>> subscribers_;
    std::vector<const IDataListSourceSubscriber*> subscriberIds_;
    DataListSourcePtr source_;
    std::shared_ptr<TSynchronizedManager> wrapped_;
    ProviderReleaseCallback callback_;
};
