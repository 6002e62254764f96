/*
 * Turns each list operation into a numbered method call on the server's object and a failed call
 * into a default such as -1, false or an empty string. Beside these calls runs a change signal: an
 * event naming this list sets changedFlag_ and calls the handler once, and a successful
 * GetChangeInfo clears the flag so that the next event is reported again. OpenList has to come
 * first, as it stores the name that events are matched against. Events may arrive on another
 * thread, hence the atomic flag and the lock around the handler.
 */
#include "foundation/RemoteDataListIntf.h"

#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"

namespace {

// Folds an exception of the library's own type into false, so callers have one failure path; other
// exception types still pass through.
bool Run(IBasicRemoteRequest& request)
{
    try {
        return request.Execute();
    } catch (const Exception&) {
        return false;
    }
}

// A call the server answered with an exception counts as failed: the
// proxy's callers get the call's default, never the exception.
template <class T, class Call>
T OrDefault(T fallback, Call call)
{
    try {
        return call();
    } catch (const Exception&) {
        return fallback;
    }
}

} // namespace

// Meant to be called repeatedly until it returns true; from then on the stored result stands and
// the request is not polled again. A reply is a 4-byte integer with optional data behind it: of 20
// bytes, 16 go to resultPacket_, while a reply under 4 bytes gives the result -1.
bool TAsyncPerform::IsDone()
{
    if (done_)
        return true;
    if (!request_->Poll())
        return false;
    done_ = true;
    TPacket* reply = request_->GetReply();
    if (reply && reply->HasBytes(4)) {
        reply->Rewind();
        result_ = reply->ReadInteger();
        if (!reply->Eof())
            resultPacket_ = reply->ReadView(qint32(reply->Remaining()));
    } else {
        result_ = -1;
    }
    return true;
}

TInternalRemoteRemoteDataListIntf::TInternalRemoteRemoteDataListIntf(std::shared_ptr<IRemoteClient> client,
                                                                     ChangedHandler onChanged)
    : TCustomRemoteObj(client, RemoteDataListClass), onChanged_(std::move(onChanged))
{
    // Null when the client does not offer the extended interface, which leaves the proxy without
    // events.
    clientEx_ = dynamic_cast<IRemoteClientEx*>(client.get());
}

// A factory rather than a public constructor, because the subscription needs a weak pointer to the
// proxy, and that exists only once a shared pointer owns it.
std::shared_ptr<TInternalRemoteRemoteDataListIntf> TInternalRemoteRemoteDataListIntf::Create(
    std::shared_ptr<IRemoteClient> client, bool createNow, ChangedHandler onChanged)
{
    std::shared_ptr<TInternalRemoteRemoteDataListIntf> proxy(
        new TInternalRemoteRemoteDataListIntf(std::move(client), std::move(onChanged)));
    IRemoteClientEx* ex = proxy->clientEx_;
    // Without an event connection or a handler nothing is subscribed, and IsChanged then answers
    // true each time, so every refresh asks the server.
    proxy->subscribed_ = ex && ex->UsesEventConnection() && proxy->onChanged_;
    if (proxy->subscribed_) {
        // The subscriber must not keep the proxy alive; an event that comes after its end finds
        // the pointer expired and is dropped.
        std::weak_ptr<TInternalRemoteRemoteDataListIntf> weak = proxy;
        proxy->subscriber_ = MakeEventSubscriber([weak](IRemoteClient&, qint32, TPacket& data) {
            if (const auto self = weak.lock())
                self->HandleEvent(data);
        });
        ex->Subscribe(DataListChangedEvent, proxy->subscriber_, false);
    }
    // Opened after subscribing, so that events sent from the creation on find a subscriber.
    if (createNow)
        proxy->Open();
    return proxy;
}

TInternalRemoteRemoteDataListIntf::~TInternalRemoteRemoteDataListIntf()
{
    if (subscriber_ && clientEx_ && Client())
        clientEx_->Unsubscribe(DataListChangedEvent, subscriber_.get());
}

// The subscription covers the event type, not one list, so the name in the event decides whether
// it concerns this proxy.
void TInternalRemoteRemoteDataListIntf::HandleEvent(TPacket& data)
{
    data.Rewind();
    const QString name = data.ReadString();
    if (QString::compare(name, listName_, Qt::CaseInsensitive) == 0)
        NotifyChanged();
}

void TInternalRemoteRemoteDataListIntf::NotifyChanged()
{
    // Only the step from 0 to 1 calls the handler: five events before the next refresh produce one
    // call.
    if (changedFlag_.exchange(1) != 0)
        return;
    // The handler runs under this lock, so SetOnChanged on another thread waits for a running call
    // to finish. The list's destructor counts on that when it clears the handler.
    std::lock_guard guard(handlerLock_);
    if (onChanged_)
        onChanged_(*this);
}

void TInternalRemoteRemoteDataListIntf::SetOnChanged(ChangedHandler handler)
{
    std::lock_guard guard(handlerLock_);
    onChanged_ = std::move(handler);
}

bool TInternalRemoteRemoteDataListIntf::IsChanged()
{
    if (!subscribed_)
        return true;
    // Events may have been lost while either connection was down.
    if (!clientEx_->EventConnectionActive() || !clientEx_->Connected())
        return true;
    return changedFlag_.load() != 0;
}

IPacket TInternalRemoteRemoteDataListIntf::GetColumnsPacket()
{
    auto request = NewMethodCall(1, FetchReplySize);
    if (!Run(*request) || !request->GetReply())
        return nullptr;
    TPacket& reply = *request->GetReply();
    if (!reply.HasBytes(4))
        return nullptr;
    const qint32 n = reply.ReadInteger();
    // The announced length is limited to what arrived: 500 announced with 300 bytes left takes
    // 300, and a negative length takes 0. The bytes are copied because the reply belongs to the
    // request, which ends with this method.
    const qint32 take = qint32(qBound(qint64(0), qint64(n), reply.Remaining()));
    IPacket packet = NewPacket();
    packet->WriteBuffer(reply.Memory() + reply.GetPosition(), take);
    packet->Rewind();
    return packet;
}

QString TInternalRemoteRemoteDataListIntf::GetKeyFieldName()
{
    return OrDefault(QString(), [&] { return NewMethodCall(6, 1024)->AsString(QString()); });
}

bool TInternalRemoteRemoteDataListIntf::OpenList(const QString& name, const QString& filter)
{
    // Stored before the call, so an event sent as soon as the list is open already matches.
    listName_ = name;
    auto request = NewMethodCall(2, 1);
    request->GetArgs().WriteString(name);
    request->GetArgs().WriteString(filter);
    return OrDefault(false, [&] { return request->AsBoolean(false); });
}

void TInternalRemoteRemoteDataListIntf::CloseList()
{
    auto request = NewMethodCall(13, -1);
    Run(*request);
}

// A failed call gives -1, which stays distinct from the 0 of an empty list; Refresh reopens the
// list on a negative count.
qint32 TInternalRemoteRemoteDataListIntf::GetRowCount()
{
    return OrDefault(-1, [&] { return NewMethodCall(3, 4)->AsInteger(-1); });
}

// Answers the first of count consecutive ids, and the caller numbers on from there. A negative
// answer means none were given.
qint32 TInternalRemoteRemoteDataListIntf::AllocateRowIds(qint32 count)
{
    auto request = NewMethodCall(14, 4);
    request->GetArgs().WriteInteger(count);
    return OrDefault(-1, [&] { return request->AsInteger(-1); });
}

TDataListChangeInfo TInternalRemoteRemoteDataListIntf::GetChangeInfo()
{
    TDataListChangeInfo info;
    // With no change signalled, the default info is returned without a call to the server.
    if (!IsChanged())
        return info;
    auto request = NewMethodCall(5, 16);
    // The reply must hold two 4-byte counts and one byte, 9 in all, before any of it is read.
    const bool ok = Run(*request) && request->GetReply() && request->GetReply()->HasBytes(9);
    if (!ok)
        return info; // the flag stays set: the next refresh asks again
    TPacket& reply = *request->GetReply();
    info.DeletedCount = reply.ReadInteger();
    info.ChangedCount = reply.ReadInteger();
    info.FullReload = reply.ReadByte() != 0;
    changedFlag_.exchange(0);
    return info;
}

// The start is the number of rows already fetched, and the server decides how many follow. True
// means only that a reply came; the caller still checks that it holds a count.
bool TInternalRemoteRemoteDataListIntf::FetchRows(qint32 start, TPacket& packet)
{
    auto request = NewMethodCall(4, FetchReplySize);
    request->GetArgs().WriteInteger(start);
    if (!Run(*request) || !request->GetReply())
        return false;
    packet.AttachTo(*request->GetReply());
    return true;
}

bool TInternalRemoteRemoteDataListIntf::FetchDeletedIds(qint32 start, TPacket& packet)
{
    auto request = NewMethodCall(7, FetchReplySize);
    request->GetArgs().WriteInteger(start);
    if (!Run(*request) || !request->GetReply())
        return false;
    packet.AttachTo(*request->GetReply());
    return true;
}

bool TInternalRemoteRemoteDataListIntf::SupportsIncrementalUpdates()
{
    // The server's byte: every change query returns all rows (a snapshot
    // list), so a load also tells which rows went away.
    return OrDefault(true, [&] { return NewMethodCall(15, 1)->AsBoolean(true); });
}

// A failed call counts as read-only, so edits are refused while the answer is unknown.
bool TInternalRemoteRemoteDataListIntf::IsReadOnly()
{
    return OrDefault(true, [&] { return NewMethodCall(8, 1)->AsBoolean(true); });
}

qint32 TInternalRemoteRemoteDataListIntf::ApplyRowUpdates(const TPacket& updates)
{
    auto request = NewMethodCall(9, 4);
    // The length is the write position, not the size, so the packet must be passed as it was left
    // after writing; after a rewind nothing would be sent.
    request->GetArgs().WriteBuffer(updates.Memory(), qint32(updates.GetPosition()));
    return OrDefault(-1, [&] { return request->AsInteger(-1); });
}

qint32 TInternalRemoteRemoteDataListIntf::DeleteRowIds(const QList<qint32>& ids)
{
    auto request = NewMethodCall(10, 4);
    request->GetArgs().WriteIntegerArray(ids);
    return OrDefault(-1, [&] { return request->AsInteger(-1); });
}

bool TInternalRemoteRemoteDataListIntf::ClearServerRows()
{
    return OrDefault(false, [&] { return NewMethodCall(11, 1)->AsBoolean(false); });
}

void TInternalRemoteRemoteDataListIntf::WriteFunctionArgs(TPacket& args, const QString& name, const IPacketVars* vars)
{
    args.WriteString(name);
    // A null vars is sent as an empty set, so the server finds a name and a block in every call.
    // The direct and the asynchronous call share this layout.
    const IPacket block = vars ? vars->SaveToPacket() : TPacketVars().SaveToPacket();
    args.WritePacket(block, block->GetSize());
}

// The reply is an integer answer with optional data behind it. A failed call and a server's own
// answer of -1 look the same to the caller.
qint32 TInternalRemoteRemoteDataListIntf::CallFunction(const QString& name, const IPacketVars* vars, TPacket* result)
{
    auto request = NewMethodCall(12, FetchReplySize);
    WriteFunctionArgs(request->GetArgs(), name, vars);
    if (!Run(*request) || !request->GetReply() || !request->GetReply()->HasBytes(4))
        return -1;
    TPacket& reply = *request->GetReply();
    const qint32 answer = reply.ReadInteger();
    if (result && !reply.Eof()) {
        // Written at the packet's current position, so callers should pass an empty one; the
        // rewind then lets them read from the start.
        result->WriteBuffer(reply.Memory() + reply.GetPosition(), qint32(reply.Remaining()));
        result->Rewind();
    }
    return answer;
}

AsyncPerformPtr TInternalRemoteRemoteDataListIntf::CallFunctionAsync(const QString& name, const IPacketVars* vars)
{
    auto request = NewAsyncMethodCall(12, FetchReplySize);
    WriteFunctionArgs(request->GetArgs(), name, vars);
    // Success here means the request is under way; the returned object holds on to it and collects
    // the answer through IsDone. Callers must expect null when it could not be started.
    if (!Run(*request))
        return nullptr;
    return std::make_shared<TAsyncPerform>(request);
}
