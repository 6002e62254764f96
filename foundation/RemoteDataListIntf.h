#pragma once
// The client's proxy of a remote data list (class 213008 on the monitor):
// the numbered calls with their argument and reply layouts, the change
// event (536875009, carrying the list's name) and asynchronous commands.
// Calls that fail at the transport give the defaults noted beside them.
#include "foundation/ClientEventManager.h"
#include "foundation/DataListChangeInfo.h"
#include "foundation/PacketVars.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteObject.h"
#include "foundation/RemoteRequest.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class IRemoteClientEx;

inline constexpr qint32 RemoteDataListClass = 213008;
inline constexpr qint32 DataListChangedEvent = DataListChangedEventId;


// A named command running on the monitor.
class IAsyncPerform {
public:
    virtual ~IAsyncPerform() = default;
    virtual bool IsDone() = 0;
    virtual qint32 GetProgress() = 0;
    virtual QString GetStatusText() = 0;
    virtual qint32 GetResult() = 0;
    virtual IPacket GetResultPacket() = 0;
};
using AsyncPerformPtr = std::shared_ptr<IAsyncPerform>;

class TAsyncPerform : public IAsyncPerform {
public:
    explicit TAsyncPerform(IAsyncRemoteRequestPtr request) : request_(std::move(request)) {}
    bool IsDone() override;
    qint32 GetProgress() override { return request_->GetProgress(); }
    QString GetStatusText() override { return request_->GetStatusText(); }
    qint32 GetResult() override { return result_; }
    IPacket GetResultPacket() override { return resultPacket_; }

private:
    IAsyncRemoteRequestPtr request_;
    qint32 result_ = 0;
    IPacket resultPacket_;
    bool done_ = false;
};

class TInternalRemoteRemoteDataListIntf : public TCustomRemoteObj {
public:
    using ChangedHandler = std::function<void(TInternalRemoteRemoteDataListIntf& proxy)>;

    // The proxy subscribes to the change event when the client has an event
    // connection and a handler is given; createNow creates the server
    // object at once.
    static std::shared_ptr<TInternalRemoteRemoteDataListIntf> Create(std::shared_ptr<IRemoteClient> client,
                                                                     bool createNow, ChangedHandler onChanged);
    ~TInternalRemoteRemoteDataListIntf() override;

    IPacket GetColumnsPacket();                       // none on failure
    QString GetKeyFieldName();                        // empty on failure
    bool OpenList(const QString& name, const QString& filter); // false on failure
    void CloseList();
    qint32 GetRowCount();                             // -1
    qint32 AllocateRowIds(qint32 count);              // -1
    TDataListChangeInfo GetChangeInfo();              // (-1, -1, 0)
    // The reply (count, then sized rows); false leaves packet unchanged.
    bool FetchRows(qint32 start, TPacket& packet);
    bool FetchDeletedIds(qint32 start, TPacket& packet);
    bool SupportsIncrementalUpdates();                // true
    bool IsReadOnly();                                // true
    bool IsChanged();
    qint32 ApplyRowUpdates(const TPacket& updates);   // -1
    qint32 DeleteRowIds(const QList<qint32>& ids);    // -1
    // Call 11: the server empties its list; true when it did.
    bool ClearServerRows();                           // false
    qint32 CallFunction(const QString& name, const IPacketVars* args, TPacket* result); // -1
    AsyncPerformPtr CallFunctionAsync(const QString& name, const IPacketVars* args);   // none

    void NotifyChanged();
    // Replaces the change handler; returns once a running call of the old
    // one has ended, so its owner may go.
    void SetOnChanged(ChangedHandler handler);
    bool Subscribed() const { return subscribed_; }
    const QString& ListName() const { return listName_; }

    static constexpr qint32 FetchReplySize = 16384;

private:
    TInternalRemoteRemoteDataListIntf(std::shared_ptr<IRemoteClient> client, ChangedHandler onChanged);
    void HandleEvent(TPacket& data);
    void WriteFunctionArgs(TPacket& args, const QString& name, const IPacketVars* vars);

    IRemoteClientEx* clientEx_ = nullptr;
    bool subscribed_ = false;
    std::atomic<int> changedFlag_{0};
    QString listName_;
    std::mutex handlerLock_;
    ChangedHandler onChanged_;
    ClientEventSubscriberPtr subscriber_;
};
using RemoteDataListProxyPtr = std::shared_ptr<TInternalRemoteRemoteDataListIntf>;
