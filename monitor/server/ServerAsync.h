#pragma once
// The asynchronous request object (class 0x20000000): it runs one call of
// another object on a thread of its own ("AsyncRequest"), so that the
// client's connection stays free while the call runs; the client polls it
// until the call is done.
//
//   1 start: int32 target handle, int32 target method, int32 reply size,
//     then the target's arguments (the rest of the request). Reply: int32
//     progress (0), string status (empty). 0; -1 while the previous call
//     runs.
//   2 poll: byte done, int32 progress, string status; when done also int32
//     the call's result and then every byte of its reply (none without a
//     reply). 0.
//   any other method: -1.
//
// The target must be an object the creating connection may call itself
// (its own or a shared one); the reply size must lie within
// MaxReplySize. A target that raises ends the call with -32768 and its
// message as the reply, as a direct call would answer. Releasing the object
// does not stop a running call: the thread holds what it needs until it
// ends.
#include "foundation/ProtocolFrames.h"
#include "foundation/RefCounted.h"
#include "monitor/server/ServerObjects.h"

#include <QString>

#include <memory>
#include <mutex>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;

// What the object and its thread share.
class TAsyncThreadInfo : public TRefCntObject {
public:
    struct State {
        bool Done = true;
        qint32 Result = 0;
        qint32 Progress = 0;
        QString StatusText;
        IPacket Reply; // null: the call has no reply
    };

    State Snapshot() const;
    // Starts a call: not done, result and progress 0, no status, a fresh
    // reply of replySize bytes (none for 0). False when one still runs.
    bool Begin(qint32 replySize);
    // Gives up a Begin whose thread never ran.
    void Abandon();
    // The call ended with this result; reply replaces the reply when set.
    void Finish(qint32 result, IPacket reply);
    IPacket Reply() const;

private:
    mutable std::mutex lock_;
    State state_;
};

class TAsyncRequestServerObject : public TCustomSrvObject {
public:
    // The largest reply a client may have the call prepare.
    static constexpr qint32 MaxReplySize = 1024 * 1024;

    using TCustomSrvObject::TCustomSrvObject;

    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return AsyncRequestClassId; }

private:
    qint32 Start(TPacket& request, TPacket* reply);
    qint32 Poll(TPacket* reply) const;

    std::shared_ptr<TAsyncThreadInfo> info_;
};

// Registers the asynchronous request class (once per process).
void RegisterAsyncRequestClass();
