/*
 * Lets a client start a call on a server object and fetch its outcome later, without holding up
 * its connection. Start checks the target, marks the shared TAsyncThreadInfo as busy and hands the
 * call to a thread of its own; Poll reports the state, and the result once the thread has called
 * Finish. The request object and the thread share that state, so either may go first. One request
 * object runs one call at a time.
 */
#include "monitor/server/ServerAsync.h"

#include "foundation/ExThread.h"
#include "foundation/Packet.h"

namespace {

// Runs one call for an asynchronous request object and frees itself when
// it ends.
class TAsyncThread : public TExThread {
public:
    TAsyncThread(std::weak_ptr<TSrvObjectRegister> objectRegister, std::shared_ptr<TAsyncThreadInfo> info,
                 qint32 target, qint32 method, IPacket args)
        : TExThread(true, QStringLiteral("AsyncRequest")),
          register_(std::move(objectRegister)),
          info_(std::move(info)),
          target_(target),
          method_(method),
          args_(std::move(args))
    {
    }

    // Starts the thread, which from then on holds itself.
    static void Run(std::weak_ptr<TSrvObjectRegister> objectRegister, std::shared_ptr<TAsyncThreadInfo> info,
                    qint32 target, qint32 method, IPacket args)
    {
        auto thread = TExThread::Create<TAsyncThread>(std::move(objectRegister), std::move(info), target, method,
                                                      std::move(args));
        // Set before Resume: Execute gives this reference up at its end, and a running thread
        // could get there first.
        thread->self_ = thread;
        thread->Resume();
    }

protected:
    void Execute() override
    {
        qint32 result = ResultCodes::Failed;
        // The packet that Begin made, or null when the client asked for no reply bytes. The call
        // writes into it outside the lock, which works because Poll reads it only after Done.
        IPacket reply = info_->Reply();
        IPacket failure;
        // The thread holds only a weak reference until now; if the register is gone or the thread
        // was told to stop, the call is skipped and the result stays Failed.
        if (auto objectRegister = register_.lock(); objectRegister && !Terminated()) {
            try {
                result = objectRegister->CallObject(target_, method_, reply.get(), *args_);
            } catch (const std::exception& e) {
                // As the connection answers a method that raises.
                failure = NewPacket(0);
                failure->WriteString(ExceptionMessage(e));
                result = ResultCodes::ServerException;
            } catch (...) {
                result = ResultCodes::Failed;
            }
        }
        // Let go before Finish, so that a client that sees Done finds the arguments no longer held
        // here.
        register_.reset();
        args_.reset();
        info_->Finish(result, std::move(failure));
        std::shared_ptr<TExThread> self = std::move(self_); // freed once the body has returned
    }

private:
    std::weak_ptr<TSrvObjectRegister> register_;
    std::shared_ptr<TAsyncThreadInfo> info_;
    const qint32 target_;
    const qint32 method_;
    IPacket args_;
    std::shared_ptr<TExThread> self_;
};

} // namespace

TAsyncThreadInfo::State TAsyncThreadInfo::Snapshot() const
{
    std::lock_guard guard(lock_);
    return state_;
}

bool TAsyncThreadInfo::Begin(qint32 replySize)
{
    std::lock_guard guard(lock_);
    // Refused while a call runs, so that a second Start cannot replace the state the first thread
    // will finish.
    if (!state_.Done)
        return false;
    // Clears the result, progress and reply of the call before.
    state_ = State{};
    state_.Done = false;
    state_.Reply = replySize > 0 ? NewPacket(replySize) : nullptr;
    return true;
}

// Undoes Begin when the thread could not be started; otherwise the object would stay busy and
// refuse each later Start.
void TAsyncThreadInfo::Abandon()
{
    std::lock_guard guard(lock_);
    state_.Done = true;
    state_.Result = ResultCodes::Failed;
}

void TAsyncThreadInfo::Finish(qint32 result, IPacket reply)
{
    std::lock_guard guard(lock_);
    state_.Result = result;
    // Null keeps Begin's packet with what the call wrote; a failure text replaces it, partial
    // output included.
    if (reply)
        state_.Reply = std::move(reply);
    // Set under the same lock as the result, so a snapshot never shows Done with an old result.
    state_.Done = true;
}

IPacket TAsyncThreadInfo::Reply() const
{
    std::lock_guard guard(lock_);
    return state_.Reply;
}

void TAsyncRequestServerObject::Init(TPacket&) { info_ = std::make_shared<TAsyncThreadInfo>(); }

qint32 TAsyncRequestServerObject::Call(qint32 method, TPacket& request, TPacket* reply)
{
    switch (method) {
    case AsyncRequestMethods::Start:
        return Start(request, reply);
    case AsyncRequestMethods::Poll:
        return Poll(reply);
    default:
        return ResultCodes::Failed;
    }
}

qint32 TAsyncRequestServerObject::Start(TPacket& request, TPacket* reply)
{
    const qint32 target = request.ReadInteger();
    const qint32 method = request.ReadInteger();
    const qint32 replySize = request.ReadInteger();
    // The thread calls through the register, which serves any handle: the
    // connection's rule holds here as well.
    if (!HandleUsableBy(SlotId(), target))
        throw EForeignHandle(target);
    // Checked before Begin makes a packet of this size, as the number comes from the client.
    if (replySize < 0 || replySize > MaxReplySize)
        throw Exception(QStringLiteral("Reply size %1 is out of range").arg(replySize));
    // What follows the three integers becomes the arguments of the call. Taken before Begin, so
    // that a throw here leaves the object free.
    IPacket args = request.ReadView(0);
    if (!info_->Begin(replySize))
        return ResultCodes::Failed;
    try {
        TAsyncThread::Run(Register(), info_, target, method, std::move(args));
    } catch (...) {
        info_->Abandon();
        throw;
    }
    if (reply) {
        reply->WriteInteger(0);
        reply->WriteString(QString());
    }
    return ResultCodes::Ok;
}

qint32 TAsyncRequestServerObject::Poll(TPacket* reply) const
{
    // Works on a copy, so the lock is not held while the reply is written.
    const TAsyncThreadInfo::State state = info_->Snapshot();
    if (!reply)
        return ResultCodes::Ok;
    reply->WriteBoolean(state.Done);
    reply->WriteInteger(state.Progress);
    reply->WriteString(state.StatusText);
    if (state.Done) {
        // The call's own result travels in the body; Poll itself answers Ok even when the call
        // failed.
        reply->WriteInteger(state.Result);
        if (state.Reply)
            reply->WriteBuffer(state.Reply->Memory(), state.Reply->GetSize());
    }
    return ResultCodes::Ok;
}

void RegisterAsyncRequestClass()
{
    static std::once_flag once;
    // Each server's constructor comes here, and the class must be registered just once per
    // process.
    std::call_once(once, [] {
        RegisterServerClass(AsyncRequestClassId, ServerObjectFactory<TAsyncRequestServerObject>());
    });
}
