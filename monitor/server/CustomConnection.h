#pragma once
// One client connection of a TCustomServer, run on its own thread: it waits
// for requests (250 ms at a time), reads each with the connection's framing,
// dispatches it and, unless the client expects no reply (-1), answers.
//
// Built-in codes: 4097/4098 create an object (shared, or in this
// connection's slot), 4099 call, 4100 release, 4102 the key agreement at
// the server's security level, 4104/4112 the parts, 4128-4130 the named
// locks, 8197 wait for events; others go to the server's HandleRequest
// (4101 and 4103 too: there is no login checker). An exception of a handler
// answers -32768 with its message.
//
// Calls, releases and event waits name only this connection's objects and
// the shared ones; another connection's handle answers -32768 "Handle ...
// belongs to another connection".
//
// As a server object a connection answers class 0x80000001; its calls are
// its dispatch.
#include "monitor/server/ServerFraming.h"
#include "monitor/server/ServerObjects.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TCustomServer;
class TTransportChannel;

inline constexpr qint32 ConnectionClassId = qint32(0x80000001);

class TCustomConnection : public IServerObject, public std::enable_shared_from_this<TCustomConnection> {
public:
    // The connection lives within its server's HandleClient, which keeps
    // the server alive.
    TCustomConnection(TCustomServer& server, qint32 number, QString peerAddress, TTransportChannel& channel);
    ~TCustomConnection() override;

    // Releases the connection's objects and locks and ends its loop (the
    // channel is shut down, so a read in progress returns). Any thread;
    // a second caller meanwhile returns at once.
    void Close();
    // The request loop, on the connection's thread.
    void Run();

    qint32 GetId() const { return number_; }
    QString GetUserName() const { return userName_; }
    QString GetToken() const { return token_; }
    // The peer's IP address, ":" and port.
    QString GetPeerAddress() const { return peerAddress_; }
    bool Active() const { return active_; }
    // The session cipher agreed by 4102 (0: none).
    int CipherLevel() const;
    QByteArray SessionKey() const;

    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return ConnectionClassId; }

protected:
    // The codes of the table above; derived connections handle their own
    // and pass the rest on.
    virtual qint32 Dispatch(quint16 code, TPacket& request, TPacket* reply);
    TCustomServer& Server() const { return server_; }

private:
    qint32 DispatchRequest(TServerRequest& request, IPacket& reply);
    qint32 AgreeSessionKey(TPacket& request, TPacket* reply);
    qint32 WaitForEvents(TPacket& request, TPacket* reply);
    // The handle when this connection may use it, else EForeignHandle.
    qint32 OwnHandle(qint32 handle) const;
    TTransportChannel* Channel() const;

    TCustomServer& server_;
    // Close may come from the destructor of a connection someone still held
    // after its server went.
    std::weak_ptr<TCustomServer> serverRef_;
    const qint32 number_;
    const QString peerAddress_;
    QString userName_;
    QString token_;
    std::atomic<int> closing_{0};
    std::atomic<bool> active_{true};
    mutable std::mutex channelLock_;
    TTransportChannel* channel_;
    std::unique_ptr<TServerFraming> framing_;
    // What the key agreement settled, for other threads to read.
    mutable std::mutex agreedLock_;
    int agreedLevel_ = 0;
    QByteArray agreedKey_;
};
