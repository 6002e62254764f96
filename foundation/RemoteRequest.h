#pragma once
// Request objects: one call with its argument and reply packets, and typed
// ways to read the answer.
//
// A request either calls a method of a server object (request 4099 with the
// object's handle) or sends a plain request code. The typed operations
// (AsString, AsBoolean, AsInteger and their ...With forms that first write
// an argument list) give the caller's default when the call fails or its
// reply does not hold the value; only a server exception (-32768) raises,
// as the session raises it (EServerException, when the session's
// RaiseServerExceptions is on).
//
// An asynchronous request runs its call on the server through a server
// request object (class 0x20000000, method 1 start, 2 poll): Execute starts
// it, Poll asks whether it is done and, once it is, takes its result and
// reply. A poll that fails ends the request with the result -1.
//
// A request belongs to one thread at a time.
#include "foundation/PacketArgs.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <memory>
#include <span>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;
class IRemoteClient;

class IBasicRemoteRequest {
public:
    virtual ~IBasicRemoteRequest();
    // Sends the request; true when its result is 0.
    virtual bool Execute() = 0;
    // The arguments: whatever is written before Execute is sent.
    virtual TPacket& GetArgs() = 0;
    // The reply, positioned at its start after an execution; null for a
    // request that expects none.
    virtual TPacket* GetReply() = 0;
    // -1 until executed.
    virtual qint32 GetResult() const = 0;
};

class IRemoteRequest : public virtual IBasicRemoteRequest {
public:
    using Args = std::span<const TPacketArg>;

    // Writes a non-empty argument list after the arguments, then Execute.
    virtual bool ExecuteWith(Args args) = 0;
    virtual QString AsString(const QString& defaultValue = {}) = 0;
    virtual QString AsStringWith(Args args, const QString& defaultValue = {}) = 0;
    virtual bool AsBoolean(bool defaultValue = false) = 0;
    virtual bool AsBooleanWith(Args args, bool defaultValue = false) = 0;
    virtual qint32 AsInteger(qint32 defaultValue = 0) = 0;
    virtual qint32 AsIntegerWith(Args args, qint32 defaultValue = 0) = 0;

    bool ExecuteWith(std::initializer_list<TPacketArg> args) { return ExecuteWith(Args(args.begin(), args.size())); }
    QString AsStringWith(std::initializer_list<TPacketArg> args, const QString& defaultValue = {})
    {
        return AsStringWith(Args(args.begin(), args.size()), defaultValue);
    }
    bool AsBooleanWith(std::initializer_list<TPacketArg> args, bool defaultValue = false)
    {
        return AsBooleanWith(Args(args.begin(), args.size()), defaultValue);
    }
    qint32 AsIntegerWith(std::initializer_list<TPacketArg> args, qint32 defaultValue = 0)
    {
        return AsIntegerWith(Args(args.begin(), args.size()), defaultValue);
    }
};

class IAsyncRemoteRequest : public virtual IRemoteRequest {
public:
    // True when the call is done (or cannot be asked about any more).
    virtual bool Poll() = 0;
    virtual qint32 GetProgress() const = 0;
    virtual QString GetStatusText() const = 0;
};

using IRemoteRequestPtr = std::shared_ptr<IRemoteRequest>;
using IAsyncRemoteRequestPtr = std::shared_ptr<IAsyncRemoteRequest>;

class TRemoteRequest : public virtual IRemoteRequest {
public:
    // What a request sends: a method of the object with a handle, or a
    // plain request code. A method call without a handle (the proxy has no
    // server object) sends nothing and fails with -1001.
    enum class Target { Object, Plain };

    // replySize < 0: the request expects no reply (one-way).
    TRemoteRequest(std::shared_ptr<IRemoteClient> client, Target target, qint32 handle, qint32 codeOrMethod,
                   qint32 replySize);
    // An object call for a handle, a plain request without one.
    TRemoteRequest(std::shared_ptr<IRemoteClient> client, qint32 handle, qint32 codeOrMethod, qint32 replySize);
    ~TRemoteRequest() override;

    using IRemoteRequest::AsBooleanWith;
    using IRemoteRequest::AsIntegerWith;
    using IRemoteRequest::AsStringWith;
    using IRemoteRequest::ExecuteWith;

    bool Execute() override;
    TPacket& GetArgs() override { return *args_; }
    TPacket* GetReply() override { return reply_.get(); }
    qint32 GetResult() const override { return result_; }

    bool ExecuteWith(Args args) override;
    QString AsString(const QString& defaultValue = {}) override;
    QString AsStringWith(Args args, const QString& defaultValue = {}) override;
    bool AsBoolean(bool defaultValue = false) override;
    bool AsBooleanWith(Args args, bool defaultValue = false) override;
    qint32 AsInteger(qint32 defaultValue = 0) override;
    qint32 AsIntegerWith(Args args, qint32 defaultValue = 0) override;

    qint32 Handle() const { return handle_; }
    qint32 CodeOrMethod() const { return codeOrMethod_; }

protected:
    bool HasClient() const { return bool(client_); }
    IRemoteClient& Client() const { return *client_; }
    // A fresh reply of the requested size, or none.
    void ResetReply();
    void SetResult(qint32 result) { result_ = result; }
    void SetReply(IPacket reply) { reply_ = std::move(reply); }
    qint32 ReplySize() const { return replySize_; }
    Target GetTarget() const { return target_; }

private:
    void WriteArgs(Args args);
    template <class T, class Read>
    T ReadOr(T defaultValue, Read read);

    std::shared_ptr<IRemoteClient> client_;
    const Target target_;
    const qint32 handle_;
    const qint32 codeOrMethod_;
    const qint32 replySize_;
    IPacket args_;
    IPacket reply_;
    qint32 result_ = -1;
};

class TAsyncRemoteRequest : public TRemoteRequest, public IAsyncRemoteRequest {
public:
    // The room offered for the server object's answers.
    static constexpr qint32 ControlReplySize = 256;

    using TRemoteRequest::TRemoteRequest;
    // Releases the server request object.
    ~TAsyncRemoteRequest() override;

    // Creates the server request object (once) and starts the call.
    bool Execute() override;
    bool Poll() override;
    qint32 GetProgress() const override { return progress_; }
    QString GetStatusText() const override { return statusText_; }

    // The server request object's handle; 0 before Execute made one.
    qint32 RequestObjectHandle() const { return requestObject_; }

private:
    qint32 requestObject_ = 0;
    quint64 connectionId_ = 0; // the client connection the request object belongs to
    qint32 progress_ = 0;
    QString statusText_;
};
