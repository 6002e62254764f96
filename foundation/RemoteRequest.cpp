/*
 * Runs one call to the server, either waiting for the answer or starting it and asking later. The
 * synchronous request stores the result code and rewinds the reply, and the typed readers go
 * through ReadOr, which executes first and decodes second. The asynchronous request overrides
 * Execute to start the call through a server request object, after which Poll must be repeated
 * until it returns true before the result and reply are final. Both kinds share one argument
 * packet, which executions do not empty.
 */
#include "foundation/RemoteRequest.h"

#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"

IBasicRemoteRequest::~IBasicRemoteRequest() = default;

TRemoteRequest::TRemoteRequest(std::shared_ptr<IRemoteClient> client, Target target, qint32 handle,
                               qint32 codeOrMethod, qint32 replySize)
    : client_(std::move(client)),
      target_(target),
      handle_(handle),
      codeOrMethod_(codeOrMethod),
      replySize_(replySize),
      args_(NewPacket(0))
{
    ResetReply();
}

// Handle 0 selects a plain request here, so the method number would go out as a request code. A
// proxy that may be detached has to name Target::Object itself to get NoObject instead.
TRemoteRequest::TRemoteRequest(std::shared_ptr<IRemoteClient> client, qint32 handle, qint32 codeOrMethod,
                               qint32 replySize)
    : TRemoteRequest(std::move(client), handle != 0 ? Target::Object : Target::Plain, handle, codeOrMethod, replySize)
{
}

TRemoteRequest::~TRemoteRequest() = default;

// A size of 0 still gives a packet, only a negative one gives null, and ReadOr then returns the
// default even after a successful call.
void TRemoteRequest::ResetReply() { reply_ = replySize_ >= 0 ? NewPacket(replySize_) : nullptr; }

bool TRemoteRequest::Execute()
{
    // Every execution offers the room asked for, whatever came back before.
    ResetReply();
    if (!client_) {
        result_ = ResultCodes::Failed;
    } else if (target_ == Target::Object) {
        result_ = handle_ != 0 ? client_->CallObject(handle_, codeOrMethod_, reply_.get(), args_.get())
                               : ResultCodes::NoObject;
    } else {
        // Only the low 16 bits travel as the code: 0x11002 would be sent as 0x1002.
        result_ = client_->SendRequest(quint16(codeOrMethod_ & 0xFFFF), args_.get(), reply_.get());
    }
    if (reply_)
        reply_->Rewind();
    return result_ == ResultCodes::Ok;
}

void TRemoteRequest::WriteArgs(Args args)
{
    // The list goes behind whatever was written before, so a second ...With call on the same
    // request sends both lists.
    if (!args.empty())
        args_->WriteArgs(args);
}

bool TRemoteRequest::ExecuteWith(Args args)
{
    WriteArgs(args);
    return Execute();
}

template <class T, class Read>
T TRemoteRequest::ReadOr(T defaultValue, Read read)
{
    // Execute stands outside the try block, so an exception it raises reaches the caller; only a
    // failure to decode the reply turns into the default.
    if (!Execute() || !reply_)
        return defaultValue;
    try {
        return read(*reply_);
    } catch (const Exception&) {
        return defaultValue; // the reply does not hold the value
    }
}

QString TRemoteRequest::AsString(const QString& defaultValue)
{
    return ReadOr(defaultValue, [](TPacket& reply) { return reply.ReadString(); });
}

QString TRemoteRequest::AsStringWith(Args args, const QString& defaultValue)
{
    WriteArgs(args);
    return AsString(defaultValue);
}

bool TRemoteRequest::AsBoolean(bool defaultValue)
{
    return ReadOr(defaultValue, [](TPacket& reply) { return reply.ReadBoolean(); });
}

bool TRemoteRequest::AsBooleanWith(Args args, bool defaultValue)
{
    WriteArgs(args);
    return AsBoolean(defaultValue);
}

qint32 TRemoteRequest::AsInteger(qint32 defaultValue)
{
    return ReadOr(defaultValue, [](TPacket& reply) { return reply.ReadInteger(); });
}

qint32 TRemoteRequest::AsIntegerWith(Args args, qint32 defaultValue)
{
    WriteArgs(args);
    return AsInteger(defaultValue);
}

TAsyncRemoteRequest::~TAsyncRemoteRequest()
{
    // A non-zero request object implies a client, since Execute checks for one before it creates
    // the object.
    if (requestObject_ == 0 || !HasClient())
        return;
    try {
        Client().ReleaseObjectOf(requestObject_, connectionId_);
    } catch (...) {
        // the server drops it with the connection anyway
    }
}

bool TAsyncRemoteRequest::Execute()
{
    ResetReply();
    progress_ = 0;
    statusText_.clear();
    if (!HasClient()) {
        SetResult(ResultCodes::Failed);
        return false;
    }
    if (GetTarget() == Target::Object && Handle() == 0) {
        SetResult(ResultCodes::NoObject);
        return false;
    }
    // The start call carries the target handle, the method, the reply room (0 when no reply is
    // expected) and then the argument bytes before the write position.
    TPacket start;
    start.WriteInteger(Handle());
    start.WriteInteger(CodeOrMethod());
    start.WriteInteger(GetReply() ? GetReply()->GetSize() : 0);
    start.WriteBuffer(GetArgs().Memory(), qint32(GetArgs().GetPosition()));

    // A request object of an earlier connection went with it.
    if (requestObject_ == 0 || connectionId_ != Client().ConnectionId()) {
        qint32 handle = 0;
        // Taken before the creation, so the handle is not paired with a later connection than its
        // own. Later executions on the same connection reuse the request object.
        const quint64 connection = Client().ConnectionId();
        const qint32 created = Client().CreateObject(AsyncRequestClassId, nullptr, handle);
        if (created != ResultCodes::Ok) {
            SetResult(created);
            return false;
        }
        requestObject_ = handle;
        connectionId_ = connection;
    }
    TPacket answer(ControlReplySize);
    const qint32 result = Client().CallObject(requestObject_, AsyncRequestMethods::Start, &answer, &start);
    // Ok means only that the call has started; Poll replaces it with the call's own result.
    SetResult(result);
    if (result != ResultCodes::Ok)
        return false;
    try {
        progress_ = answer.ReadInteger();
        statusText_ = answer.ReadString();
    } catch (const Exception&) {
        // the call runs; progress and status are only for show
    }
    return true;
}

bool TAsyncRemoteRequest::Poll()
{
    // With no request object there is nothing to wait for, so a loop that polls until true ends
    // and the result set by Execute stands.
    if (requestObject_ == 0)
        return true;
    if (connectionId_ != Client().ConnectionId()) {
        SetResult(ResultCodes::Failed); // the call went with its connection
        return true;
    }
    TPacket answer(ControlReplySize);
    if (Client().CallObject(requestObject_, AsyncRequestMethods::Poll, &answer, nullptr) != ResultCodes::Ok) {
        // Nothing more can be learnt about the call: it failed.
        SetResult(ResultCodes::Failed);
        return true;
    }
    try {
        const bool done = answer.ReadBoolean();
        progress_ = answer.ReadInteger();
        statusText_ = answer.ReadString();
        if (!done)
            return false;
        // The result and reply are read only once the done flag is set. An answer too short for
        // them ends the request as Failed, not as still running.
        const qint32 result = answer.ReadInteger();
        SetReply(answer.ReadView(0));
        SetResult(result);
        return true;
    } catch (const Exception&) {
        SetResult(ResultCodes::Failed);
        return true;
    }
}
