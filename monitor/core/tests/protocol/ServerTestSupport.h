#pragma once
// Servers and clients of the protocol tests, on 127.0.0.1 and a free port.
#include "foundation/CustomClient.h"
#include "foundation/Packet.h"
#include "monitor/server/CustomServer.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <memory>

namespace testsupport {

// A server object of the tests: method 1 answers the rest of its request,
// method 2 raises, anything else is unknown.
inline constexpr qint32 kEchoClassId = 0x7E570001;

class TEchoObject : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override
    {
        switch (method) {
        case 1:
            if (reply)
                reply->WriteBuffer(request.Memory() + request.GetPosition(), qint32(request.Remaining()));
            return 0;
        case 2:
            throw Exception(QStringLiteral("Echo object failed"));
        default:
            return -1;
        }
    }
    qint32 ClassId() const override { return kEchoClassId; }
};

inline void RegisterEchoClass()
{
    static const bool registered = [] {
        RegisterServerClass(kEchoClassId, ServerObjectFactory<TEchoObject>());
        return true;
    }();
    (void)registered;
}

// A listening server of class T, shut down when the holder goes.
template <class T = TCustomServer>
class ServerHolder {
public:
    explicit ServerHolder(const QByteArray& hello = QByteArray(KlShellHello)) : server_(std::make_shared<T>())
    {
        RegisterEchoClass();
        server_->SetAddress(QStringLiteral("127.0.0.1"));
        server_->SetPort(QString());
        server_->SetHello(hello);
    }
    ~ServerHolder() { server_->Shutdown(); }
    ServerHolder(const ServerHolder&) = delete;
    ServerHolder& operator=(const ServerHolder&) = delete;

    void Listen() { ASSERT_TRUE(server_->Listen()); }
    T& operator*() const { return *server_; }
    T* operator->() const { return server_.get(); }
    quint16 Port() const { return quint16(server_->GetPort().toUInt()); }
    QString PortText() const { return server_->GetPort(); }

private:
    std::shared_ptr<T> server_;
};

// A session of the suite's kind to 127.0.0.1 (or another host text) and the
// port; connected unless the server refuses it.
inline std::unique_ptr<TCustomClient> NewClient(const QString& port, const QString& host = QStringLiteral("127.0.0.1"))
{
    auto client = std::make_unique<TCustomClient>();
    client->SetHost(host);
    client->SetPort(port);
    client->SetHello(QByteArray(KlShellHello));
    client->Connect();
    return client;
}

inline QByteArray RandomBytes(qsizetype count, quint32 seed = 1)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

inline IPacket PacketOf(const QByteArray& bytes)
{
    IPacket packet = NewPacket(0);
    packet->WriteBuffer(bytes);
    return packet;
}

// The connection number of a client: the slot of the first object it
// makes.
inline qint32 ConnectionNumberOf(TCustomClient& client)
{
    qint32 handle = 0;
    if (client.CreateObject(kEchoClassId, nullptr, handle) != 0)
        return -1;
    client.ReleaseObject(handle);
    return qint32(quint32(handle) >> 16);
}

} // namespace testsupport
