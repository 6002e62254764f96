#pragma once
// Server classes and servers for the tests of the remote objects, the
// asynchronous requests and the events, used over loopback by the real
// clients.
#include "ServerTestSupport.h"
#include "foundation/Packet.h"
#include "foundation/ThreadEvent.h"
#include "monitor/server/CustomConnection.h"
#include "monitor/server/CustomServer.h"

#include <atomic>
#include <memory>

namespace testsupport {

// A calculator created with a name and a base (both optional):
//   1 sum: int32 values -> int32 base + their sum
//   2 name -> string name
//   3 positive: int32 -> boolean
//   4 raises "Calculator failed"
//   5 refuses (-7)
//   6 answers 0 with one byte
//   7 waits until the gate opens, then int32 42
//   8 20000 bytes of 0x5A
inline constexpr qint32 kCalculatorClassId = 0x7E570010;

struct CalculatorStats {
    std::atomic<int> created{0};
    ThreadEvent gate{true};
};
inline CalculatorStats& Calculators()
{
    static CalculatorStats stats;
    return stats;
}

class TCalculatorObject : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    void Init(TPacket& creation) override
    {
        if (!creation.Eof())
            name_ = creation.ReadString();
        if (!creation.Eof())
            base_ = creation.ReadInteger();
        ++Calculators().created;
    }

    qint32 Call(qint32 method, TPacket& request, TPacket* replyPacket) override
    {
        TPacket oneWay;
        TPacket* reply = replyPacket ? replyPacket : &oneWay;
        switch (method) {
        case 1: {
            qint32 sum = base_;
            while (!request.Eof())
                sum += request.ReadInteger();
            reply->WriteInteger(sum);
            return 0;
        }
        case 2:
            reply->WriteString(name_);
            return 0;
        case 3:
            reply->WriteBoolean(request.ReadInteger() > 0);
            return 0;
        case 4:
            throw Exception(QStringLiteral("Calculator failed"));
        case 5:
            return -7;
        case 6:
            reply->WriteByte(1);
            return 0;
        case 7:
            Calculators().gate.Wait(10000);
            reply->WriteInteger(42);
            return 0;
        case 8:
            reply->WriteBuffer(QByteArray(20000, 'Z'));
            return 0;
        default:
            return -1;
        }
    }
    qint32 ClassId() const override { return kCalculatorClassId; }

private:
    QString name_;
    qint32 base_ = 0;
};

inline void RegisterCalculatorClass()
{
    static const bool registered = [] {
        RegisterServerClass(kCalculatorClassId, ServerObjectFactory<TCalculatorObject>());
        return true;
    }();
    (void)registered;
}

// Counts the subscribe and unsubscribe calls that reach event objects
// through 4099, on every connection of every counting server.
struct SubscriptionCounts {
    std::atomic<int> subscribes{0};
    std::atomic<int> unsubscribes{0};
    void Reset()
    {
        subscribes = 0;
        unsubscribes = 0;
    }
};
inline SubscriptionCounts& Subscriptions()
{
    static SubscriptionCounts counts;
    return counts;
}

class TCountingConnection : public TCustomConnection {
public:
    using TCustomConnection::TCustomConnection;

protected:
    qint32 Dispatch(quint16 code, TPacket& request, TPacket* reply) override
    {
        if (code == RequestCodes::CallObject && request.HasBytes(8)) {
            const qint64 start = request.GetPosition();
            request.ReadInteger();
            const qint32 method = request.ReadInteger();
            request.SetPosition(start);
            if (method == EventMethods::Subscribe)
                ++Subscriptions().subscribes;
            else if (method == EventMethods::Unsubscribe)
                ++Subscriptions().unsubscribes;
        }
        return TCustomConnection::Dispatch(code, request, reply);
    }
};

class TCountingServer : public TCustomServer {
protected:
    std::shared_ptr<TCustomConnection> CreateConnection(qint32 number, const QString& peerAddress,
                                                        TTransportChannel& channel) override
    {
        return std::make_shared<TCountingConnection>(*this, number, peerAddress, channel);
    }
};

// A server that can be stopped and started again on the same port.
class RestartableServer {
public:
    RestartableServer() { Start(QString()); }
    ~RestartableServer() { Stop(); }

    void Start(const QString& port)
    {
        RegisterCalculatorClass();
        server_ = std::make_shared<TCountingServer>();
        server_->SetAddress(QStringLiteral("127.0.0.1"));
        server_->SetPort(port);
        server_->SetHello(QByteArray(KlShellHello));
        ASSERT_TRUE(server_->Listen());
        port_ = server_->GetPort();
    }
    void Restart()
    {
        Stop();
        Start(port_);
    }
    void Stop()
    {
        if (server_)
            server_->Shutdown();
        server_.reset();
    }

    TCustomServer& operator*() const { return *server_; }
    TCustomServer* operator->() const { return server_.get(); }
    QString PortText() const { return port_; }

private:
    std::shared_ptr<TCustomServer> server_;
    QString port_;
};

} // namespace testsupport
