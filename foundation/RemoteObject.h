#pragma once
// The client proxy of one server object: it creates the object by class id
// (request 4098), calls its methods by number and releases it (4100) when
// the proxy goes.
//
// A proxy registers with its remote client, which detaches it (handle 0)
// when the connection goes and re-creates its server object, with the
// arguments it was opened with, after every reconnect. The client's list
// does not keep a proxy alive: when the last outside reference goes, the
// proxy unregisters and releases its server object.
//
// Proxies are held by std::shared_ptr (make them with std::make_shared).
// The handle may be read from any thread.
#include "foundation/RemoteRequest.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class IRemoteClient;
class TPacket;

class IRemoteObject : public std::enable_shared_from_this<IRemoteObject> {
public:
    using Handler = std::function<void(IRemoteObject& proxy)>;

    virtual ~IRemoteObject();
    // The connection went: the proxy has no server object any more.
    virtual void Detach() = 0;
    // The connection is back: the server object is made again.
    virtual void Recreate() = 0;
    // 0 while there is no server object.
    virtual qint32 GetHandle() const = 0;
    virtual Handler GetOnCreated() const = 0;
    virtual IRemoteObject& SetOnCreated(Handler handler) = 0;
    virtual Handler GetOnDetached() const = 0;
    virtual IRemoteObject& SetOnDetached(Handler handler) = 0;
};

class TCustomRemoteObj : public IRemoteObject {
public:
    // The reply room a method call offers when asked for 0.
    static constexpr qint32 DefaultReplySize = 256;

    // Registers with the client (when one is given).
    TCustomRemoteObj(std::shared_ptr<IRemoteClient> client, qint32 classId);
    // Unregisters; releases the server object when there is one.
    ~TCustomRemoteObj() override;
    TCustomRemoteObj(const TCustomRemoteObj&) = delete;
    TCustomRemoteObj& operator=(const TCustomRemoteObj&) = delete;

    // Keeps a copy of the arguments (the bytes before their position) for
    // every re-creation and creates the server object: now, or -- when the
    // client reconnects by itself and is not connected -- at its next
    // connect. Raises "Can't create remote object %s (%x)." when the server
    // refuses. Opening again replaces the server object. Until a proxy is
    // opened, connects leave it alone.
    void Open(const TPacket* args = nullptr);
    bool Opened() const { return opened_; }

    // A call of one of the object's methods; replySize 0 offers 256 bytes,
    // a negative one expects no reply. The client may reconnect first.
    IRemoteRequestPtr NewMethodCall(qint32 method, qint32 replySize = 0);
    IAsyncRemoteRequestPtr NewAsyncMethodCall(qint32 method, qint32 replySize = 0);

    // Leaves the client's list (nothing when not registered).
    void Unregister();
    bool Registered() const { return registered_; }

    void Detach() override;
    void Recreate() override;
    qint32 GetHandle() const override { return handle_; }
    Handler GetOnCreated() const override;
    IRemoteObject& SetOnCreated(Handler handler) override;
    Handler GetOnDetached() const override;
    IRemoteObject& SetOnDetached(Handler handler) override;

    qint32 ClassId() const { return classId_; }
    // Empty when the client has gone (only for proxies the client holds).
    std::shared_ptr<IRemoteClient> Client() const;
    // The proxy's class name, for messages ("TCustomRemoteObj").
    QString ClassName() const;

protected:
    // A proxy that its own client holds (the event manager): it does not
    // keep the client alive.
    struct HeldByClient {};
    TCustomRemoteObj(HeldByClient, const std::shared_ptr<IRemoteClient>& client, qint32 classId);

    // Keeps the arguments like Open but leaves the creation to the client's
    // next connect.
    void OpenAtConnect(const TPacket* args = nullptr);
    // Creates the server object with the arguments (null: none); raises
    // when the server refuses. Fires OnCreated on success.
    virtual void CreateRemote(const TPacket* args);

private:
    void Register(const std::shared_ptr<IRemoteClient>& client);
    void KeepArgs(const TPacket* args);
    IPacket KeptArgs() const;

    std::shared_ptr<IRemoteClient> client_;
    std::weak_ptr<IRemoteClient> weakClient_;
    std::atomic<qint32> handle_{0};
    std::atomic<quint64> connectionId_{0}; // the client connection the handle belongs to
    const qint32 classId_;
    std::atomic<bool> registered_{false};
    std::atomic<bool> opened_{false};
    mutable std::mutex lock_;
    IPacket args_;
    Handler onCreated_;
    Handler onDetached_;
};
