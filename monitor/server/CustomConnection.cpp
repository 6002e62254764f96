/*
 * Serves one client from its first request to its last. Run reads requests in turn on the
 * connection's thread, DispatchRequest handles transfers in parts and turns exceptions into result
 * codes, and Dispatch picks the action by request code; the reply packet is filled on the way and
 * Run sends it with the result. Close may come from another thread meanwhile, so the two share
 * only atomic flags and the channel pointer under channelLock_. Handles named by the client pass
 * through OwnHandle before they reach the object register.
 */
#include "monitor/server/CustomConnection.h"

#include "foundation/Diagnostics.h"
#include "foundation/ExThread.h"
#include "foundation/Packet.h"
#include "foundation/SessionCiphers.h"
#include "foundation/SessionKeyAgreement.h"
#include "foundation/TransportChannel.h"
#include "monitor/server/CustomServer.h"
#include "monitor/server/ServerEvents.h"
#include "platform/Ticks.h"

#include <thread>

namespace {

// An exception's text travels in one frame: the client would take a reply
// that comes in parts for a success.
constexpr qsizetype kMaxExceptionText = 8192;
// The event wait looks for events this often.
constexpr int kEventPollInterval = 10;

} // namespace

TCustomConnection::TCustomConnection(TCustomServer& server, qint32 number, QString peerAddress,
                                     TTransportChannel& channel)
    : server_(server),
      serverRef_(server.weak_from_this()),
      number_(number),
      peerAddress_(std::move(peerAddress)),
      channel_(&channel),
      framing_(std::make_unique<TServerFraming>(channel.GetStream(), server.Limits()))
{
    // The address text ends in a port, hence a prefix test. It reads the member because the
    // parameter has been moved from by now.
    framing_->SetCompressReplies(!peerAddress_.startsWith(QLatin1String(LocalHostText)));
}

TCustomConnection::~TCustomConnection() { Close(); }

TTransportChannel* TCustomConnection::Channel() const
{
    std::lock_guard guard(channelLock_);
    return channel_;
}

int TCustomConnection::CipherLevel() const
{
    std::lock_guard guard(agreedLock_);
    return agreedLevel_;
}

QByteArray TCustomConnection::SessionKey() const
{
    std::lock_guard guard(agreedLock_);
    return agreedKey_;
}

void TCustomConnection::Close()
{
    int expected = 0;
    // Only the caller that turns 0 into 1 goes on; one that arrives meanwhile returns without
    // waiting for the work to finish. Once the flag is back at 0, a later call runs the steps
    // again, as the destructor does after HandleClient.
    if (!closing_.compare_exchange_strong(expected, 1))
        return;
    // Held across both releases so that the server cannot go between them; with the server gone
    // both are skipped.
    if (const auto server = serverRef_.lock()) {
        server->ObjectRegister().ReleaseSlot(number_);
        server->Locks().ReleaseAll(number_);
    }
    // Cleared before the disconnect, so that a loop or event wait woken by it finds the flag
    // already down.
    active_ = false;
    {
        // The lock keeps Run from clearing the pointer between the test and the call.
        std::lock_guard guard(channelLock_);
        if (channel_)
            channel_->Disconnect();
    }
    closing_ = 0;
}

void TCustomConnection::Run()
{
    // Keeps the object alive until the loop returns, even if every other holder lets go.
    const std::shared_ptr<TCustomConnection> self = shared_from_this();
    if (TExThread* thread = CurrentExThread())
        thread->SetName(QStringLiteral("Conn:%1").arg(number_));
    platform::ticks::Tick lastActivity = platform::ticks::now();

    // The channel's receive time-out is the idle step (the transport set
    // it): a read that brings nothing within it answers Idle, and the loop
    // looks at its flags.
    while (active_) {
        TServerRequest request;
        const TFrameRead read = framing_->ReadRequest(request);
        if (read == TFrameRead::Idle) {
            if (closing_)
                break;
            const int idle = server_.IdleLimit();
            // The limit is looked at only on idle steps: with 60000 the connection ends at the
            // first idle step after a minute without a request, so up to one receive time-out
            // late.
            if (idle > 0 && platform::ticks::hasElapsed(lastActivity, platform::ticks::Tick(idle)))
                break;
            continue;
        }
        if (read != TFrameRead::Request) {
            if (read == TFrameRead::Failed)
                DebugOutput(framing_->Error());
            break;
        }
        lastActivity = platform::ticks::now();
        IPacket reply = TServerFraming::NewReply(request.Header);
        qint32 result;
        try {
            result = DispatchRequest(request, reply);
        } catch (const EFrameRejected& e) {
            // A rejected frame ends the connection without an answer, unlike a failing handler,
            // after which the loop goes on.
            DebugOutput(e.message());
            break;
        } catch (...) {
            // Reached by what DispatchRequest does not turn into an answer itself: exceptions
            // outside std::exception, and failures while the parts are resolved.
            result = ResultCodes::Failed;
        }
        // The request has been carried out in full; only its result is dropped.
        if (request.Header.ReplySize == NoReplyExpected)
            continue;
        try {
            framing_->SendReply(result, std::move(reply));
        } catch (const std::exception& e) {
            DebugOutput(QStringLiteral("Connection exception: %1").arg(ExceptionMessage(e)));
            break;
        }
    }
    // The channel belongs to the caller of HandleClient. Once the pointer is null, a later Close
    // leaves the channel alone.
    std::lock_guard guard(channelLock_);
    channel_ = nullptr;
}

qint32 TCustomConnection::DispatchRequest(TServerRequest& request, IPacket& replyPacket)
{
    TPacket* reply = replyPacket.get();
    // Stands outside the try block, so an ordinary exception here answers Failed without a text.
    framing_->ResolveParts(request);
    const quint16 code = request.Header.Code;
    TPacket& body = *request.Body;
    try {
        // The part codes work on the framing's own state and so never reach Dispatch or a derived
        // connection.
        if (code == RequestCodes::UploadPart)
            return framing_->UploadPart(body);
        if (code == RequestCodes::NextPart)
            return framing_->NextPart(replyPacket);
        return Dispatch(code, body, reply);
    } catch (const EFrameRejected&) {
        throw;
    } catch (const std::exception& e) {
        if (reply) {
            // Drops whatever the handler had written before it threw, so that the message is all
            // the client reads.
            reply->Clear();
            reply->WriteString(ExceptionMessage(e).left(kMaxExceptionText));
        }
        return ResultCodes::ServerException;
    }
}

qint32 TCustomConnection::Call(qint32 method, TPacket& request, TPacket* reply)
{
    // Only the low 16 bits count as the code: 4099 stays 4099, and 69635 becomes 4099 as well.
    return Dispatch(quint16(method), request, reply);
}

qint32 TCustomConnection::Dispatch(quint16 code, TPacket& request, TPacket* reply)
{
    TSrvObjectRegister& objects = server_.ObjectRegister();
    switch (code) {
    case RequestCodes::CreateSharedObject: {
        const qint32 classId = request.ReadInteger();
        // Slot 0 holds the shared objects. The class id has been read off, and the rest of the
        // request goes along to the creation.
        const qint32 handle = objects.CreateObject(0, classId, request);
        // Written even when it is 0, whereas the private case below leaves the reply untouched on
        // failure.
        if (reply)
            reply->WriteInteger(handle);
        return handle == 0 ? ResultCodes::Failed : ResultCodes::Ok;
    }
    case RequestCodes::CreateObject: {
        const qint32 classId = request.ReadInteger();
        const qint32 handle = objects.CreateObject(number_, classId, request);
        if (handle == 0)
            return ResultCodes::Failed;
        if (reply)
            reply->WriteInteger(handle);
        return ResultCodes::Ok;
    }
    case RequestCodes::CallObject: {
        const qint32 handle = OwnHandle(request.ReadInteger());
        const qint32 method = request.ReadInteger();
        return objects.CallObject(handle, method, reply, request);
    }
    case RequestCodes::ReleaseObject:
        objects.ReleaseObject(OwnHandle(request.ReadInteger()));
        return ResultCodes::Ok;
    case RequestCodes::KeyAgreement:
        return AgreeSessionKey(request, reply);
    case RequestCodes::TakeLock: {
        const QString name = request.ReadString();
        // The result is Ok whether or not the lock was obtained; the boolean tells. Locks are
        // taken under number_, which is how Close finds them all.
        const bool taken = server_.Locks().Take(name, ServerLockOwnerText(userName_, peerAddress_), number_);
        if (reply)
            reply->WriteBoolean(taken);
        return ResultCodes::Ok;
    }
    case RequestCodes::ReleaseLock:
        server_.Locks().Release(request.ReadString(), number_);
        return ResultCodes::Ok;
    case RequestCodes::GetLockOwner: {
        const QString owner = server_.Locks().OwnerText(request.ReadString());
        if (reply)
            reply->WriteString(owner);
        return ResultCodes::Ok;
    }
    case RequestCodes::WaitForEvents:
        return WaitForEvents(request, reply);
    default:
        return server_.HandleRequest(*this, code, reply, request);
    }
}

qint32 TCustomConnection::AgreeSessionKey(TPacket& request, TPacket* reply)
{
    const TServerKeyAgreement half(server_.SecurityLevel());
    TPacket scratch;
    // Without a reply packet the answer goes into a scratch one, and the cipher is still set.
    const TSessionAgreement agreed = half.Answer(request, reply ? *reply : scratch);
    framing_->SetCipher(CreateSessionCipher(agreed.Level), agreed.Key);
    // The answer itself goes out plain: the client has no key before it.
    framing_->SkipNextEncipher();
    // Other threads read these copies through CipherLevel and SessionKey, and so need not touch
    // the framing.
    std::lock_guard guard(agreedLock_);
    agreedLevel_ = framing_->CipherLevel();
    agreedKey_ = framing_->SessionKey();
    return ResultCodes::Ok;
}

qint32 TCustomConnection::OwnHandle(qint32 handle) const
{
    // The throw becomes a ServerException answer in DispatchRequest, and the connection goes on.
    if (!HandleUsableBy(number_, handle))
        throw EForeignHandle(handle);
    return handle;
}

qint32 TCustomConnection::WaitForEvents(TPacket& request, TPacket* reply)
{
    const qint32 waitMs = request.ReadInteger();
    const qint32 handle = OwnHandle(request.ReadInteger());
    const platform::ticks::Tick start = platform::ticks::now();
    for (;;) {
        TPacket none;
        // Each round asks the event object again with a fresh empty request; any result but
        // NoEvent, an error included, ends the wait.
        const qint32 result = server_.ObjectRegister().CallObject(handle, EventMethods::ReadAll, reply, none);
        if (result != ResultCodes::NoEvent)
            return result;
        // Tested after the first read, so a wait of 0 or less asks exactly once. With 100, about
        // ten polls of 10 ms follow.
        if (waitMs <= 0 || platform::ticks::hasElapsed(start, platform::ticks::Tick(waitMs)))
            return result;
        // Waiting ends early when the connection closes or its peer goes.
        TTransportChannel* channel = Channel();
        if (!active_ || !channel)
            return result;
        const TPollResult poll = channel->PollFor(kEventPollInterval);
        if (poll == PollLost)
            return result;
        // Pending data would make the next poll return at once, so the sleep keeps the loop from
        // spinning. The data stay unread until the wait is over.
        if (poll == PollData)
            std::this_thread::sleep_for(std::chrono::milliseconds(kEventPollInterval));
    }
}
