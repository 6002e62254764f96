/*
 * Admits clients and keeps the list of their connections: the transport calls HandleClient on a
 * thread per client, which picks a number, lists the connection, runs it, closes it and takes it
 * off the list. Events pass from the process-wide publisher through PublishEvent into the object
 * register. connectionsLock_ guards the list and publisherLock the global publisher. Listen needs
 * the server to be held by a shared_ptr already, since its handlers keep weak references. Shutdown
 * first stops new clients, then ends the present ones, and drops the objects last.
 */
#include "monitor/server/CustomServer.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Packet.h"
#include "monitor/server/CustomConnection.h"
#include "monitor/server/ServerAsync.h"
#include "monitor/server/ServerEvents.h"
#include "platform/Ticks.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Built on first use, so it does not depend on the order in which static objects of different
// files are set up.
std::mutex& publisherLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IEventPublisherServer>& globalPublisher()
{
    static std::shared_ptr<IEventPublisherServer> publisher;
    return publisher;
}

// Stands between the global publisher and one server. The weak reference keeps the global from
// prolonging the server's life; once the server is gone, publishing answers Failed and calls
// answer NoObject.
class TEventPublisherServer : public IEventPublisherServer {
public:
    explicit TEventPublisherServer(std::weak_ptr<TCustomServer> server) : server_(std::move(server)) {}

    qint32 PublishTo(qint32 eventId, qint32 target, const TPacket* data) override
    {
        const auto server = server_.lock();
        return server ? server->PublishEvent(eventId, target, data) : ResultCodes::Failed;
    }
    qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request) override
    {
        const auto server = server_.lock();
        return server ? server->CallObject(handle, method, reply, request) : ResultCodes::NoObject;
    }

private:
    std::weak_ptr<TCustomServer> server_;
};

// Waits a step: the main thread runs synchronized calls meanwhile, so a
// connection that waits for it can end.
void waitStep(int ms)
{
    // Sleeping on the main thread would hold up a connection whose handler waits for a
    // synchronized call, and the shutdown would then run into its limit.
    if (IsMainThread())
        MainThreadDispatcher::RunPending(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

IEventPublisherServer::~IEventPublisherServer() = default;

qint32 IEventPublisherServer::PublishText(qint32 eventId, const QString& text)
{
    TPacket data;
    data.WriteString(text);
    // Writing leaves the position behind the text, and the position is what PublishEvent takes as
    // the length.
    return Publish(eventId, &data);
}

std::shared_ptr<IEventPublisherServer> GlobalEventPublisher()
{
    std::lock_guard guard(publisherLock());
    // Hands out a copy made under the lock, so the caller's publisher stays valid when a server
    // withdraws it.
    return globalPublisher();
}

TCustomServer::TCustomServer() : register_(std::make_shared<TSrvObjectRegister>())
{
    RegisterEventObjectClass();
    RegisterAsyncRequestClass();
    // Captures the bare pointer, as no weak reference to the server exists during construction;
    // the destructor therefore clears this handler first.
    transport_.SetErrorHandler([this](int error) { OnSocketError(error); });
    transport_.SetGreeting(hello_);
}

TCustomServer::~TCustomServer()
{
    transport_.SetErrorHandler({});
    transport_.Deactivate();
    std::lock_guard guard(publisherLock());
    // Withdraws only this server's own publisher; one that another server set stays.
    if (publisher_ && globalPublisher() == publisher_)
        globalPublisher().reset();
}

void TCustomServer::SetHello(const QByteArray& hello)
{
    if (hello.isEmpty())
        throw Exception(QStringLiteral("Empty Hello not allowed!"));
    hello_ = hello;
    transport_.SetGreeting(hello_);
}

void TCustomServer::SetOnEventFilter(EventFilter filter)
{
    onEventFilter_ = std::move(filter);
    if (!onEventFilter_) {
        // Takes the register's filter away as well, so events then pass without a call back into
        // the server.
        register_->SetEventFilter({});
        return;
    }
    std::weak_ptr<TCustomServer> weak = weak_from_this();
    register_->SetEventFilter([weak](qint32 slotId, qint32 eventId, TPacket& data) {
        const auto server = weak.lock();
        // An event passes when the server or its filter is gone; otherwise the filter's answer
        // decides.
        return !server || !server->onEventFilter_ || server->onEventFilter_(*server, slotId, data, eventId);
    });
}

bool TCustomServer::Listen()
{
    // A strong reference here would make the server own itself through its transport. The handler
    // locks the weak one for the whole of HandleClient, which keeps the server alive while a
    // client is served.
    std::weak_ptr<TCustomServer> weak = weak_from_this();
    transport_.SetClientHandler([weak](TTIpTransportChannel& channel) {
        if (const auto server = weak.lock())
            server->HandleClient(channel);
    });
    {
        std::lock_guard guard(publisherLock());
        if (!globalPublisher()) {
            publisher_ = std::make_shared<TEventPublisherServer>(weak);
            globalPublisher() = publisher_;
        }
    }
    return transport_.Listen();
}

void TCustomServer::Deactivate() { transport_.Deactivate(); }

void TCustomServer::OnSocketError(int error)
{
    DebugOutput(QStringLiteral("Socket error %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error))));
}

std::shared_ptr<TCustomConnection> TCustomServer::CreateConnection(qint32 number, const QString& peerAddress,
                                                                   TTransportChannel& channel)
{
    return std::make_shared<TCustomConnection>(*this, number, peerAddress, channel);
}

void TCustomServer::AddConnection(const std::shared_ptr<TCustomConnection>& connection)
{
    if (onClientConnected_)
        onClientConnected_(*connection);
}

void TCustomServer::RemoveConnection(const std::shared_ptr<TCustomConnection>& connection)
{
    // Called before the removal and outside the lock: the handler still finds the connection in
    // the list and may call Connections or ConnectionCount without a deadlock.
    if (onClientDisconnected_)
        onClientDisconnected_(*connection);
    {
        std::lock_guard guard(connectionsLock_);
        connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    }
    // Lets a main thread waiting in CloseAllConnections notice the shorter list without sitting
    // out its step.
    MainThreadDispatcher::Wake();
}

void TCustomServer::HandleClient(TTransportChannel& channel)
{
    // The transport has compared the hello already.
    const QString peer = channel.GetAddress();

    // The lowest number no listed connection has, listed at once so that no
    // other thread takes it; numbers name slots, which hold 16 bits.
    std::shared_ptr<TCustomConnection> connection;
    {
        std::lock_guard guard(connectionsLock_);
        qint32 number = 1;
        std::vector<qint32> used;
        used.reserve(connections_.size());
        for (const auto& listed : connections_)
            used.push_back(listed->GetId());
        // The list is in order of arrival, and reused numbers break the numeric order that the
        // search needs. With 1, 2 and 4 in use, the number goes from 1 to 3, and 4 ends the
        // search, so the new connection gets 3.
        std::sort(used.begin(), used.end());
        for (qint32 taken : used) {
            if (taken == number)
                ++number;
            else if (taken > number)
                break;
        }
        // With 1 to 65535 all in use the search ends at 65536, and the client is turned away
        // unserved.
        if (number > 0xFFFF)
            return;
        // Runs under the list lock, so an override of CreateConnection must not call
        // ConnectionCount or Connections.
        connection = CreateConnection(number, peer, channel);
        connections_.push_back(connection);
    }
    AddConnection(connection);
    try {
        connection->Run();
    } catch (...) {
        // the loop reports its own failures
    }
    // Its objects and locks go before its number can be given again.
    connection->Close();
    RemoveConnection(connection);
}

qint32 TCustomServer::HandleRequest(TCustomConnection& connection, quint16 code, TPacket* reply, TPacket& request)
{
    return onRequest_ ? onRequest_(connection, code, reply, request) : ResultCodes::Failed;
}

qint32 TCustomServer::PublishEvent(qint32 eventId, qint32 target, const TPacket* data)
{
    // An event without data bytes could not be told from the end of its
    // group in the event list.
    if (!data || data->GetPosition() <= 0)
        return ResultCodes::Failed;
    // The packet holds the event id, then the data bytes up to the caller's position. It is
    // rewound because the receivers read from its start.
    TPacket packet;
    packet.WriteInteger(eventId);
    packet.WriteBuffer(data->Memory(), qint32(data->GetPosition()));
    packet.Rewind();
    // Both publishing calls return true on failure.
    const bool failed =
        target == -1 ? register_->PublishToAll(EventObjectClassId, EventMethods::Publish, nullptr, packet)
                     : register_->PublishToSlot(target, EventObjectClassId, nullptr, packet, EventMethods::Publish);
    return failed ? ResultCodes::Failed : ResultCodes::Ok;
}

qint32 TCustomServer::CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request)
{
    return register_->CallObject(handle, method, reply, request);
}

int TCustomServer::ConnectionCount() const
{
    std::lock_guard guard(connectionsLock_);
    return int(connections_.size());
}

std::vector<std::shared_ptr<TCustomConnection>> TCustomServer::Connections() const
{
    std::lock_guard guard(connectionsLock_);
    // The copy holds strong references, so a caller may keep a connection beyond its removal and
    // even beyond the server.
    return connections_;
}

void TCustomServer::CloseAllConnections()
{
    // From the last to the first, one entry at a time under the lock.
    for (int i = ConnectionCount() - 1; i >= 0; --i) {
        std::shared_ptr<TCustomConnection> connection;
        {
            // Connections leave the list on their own threads meanwhile, so the index may already
            // lie past the end.
            std::lock_guard guard(connectionsLock_);
            if (size_t(i) < connections_.size())
                connection = connections_[size_t(i)];
        }
        if (connection) {
            // Called without the list lock, which ending threads need in RemoveConnection.
            connection->Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const platform::ticks::Tick start = platform::ticks::now();
    while (ConnectionCount() > 0) {
        // When the time is up the remaining connections stay listed, and Shutdown goes on without
        // them.
        if (platform::ticks::hasElapsed(start, platform::ticks::Tick(shutdownLimit_.load()))) {
            ReportBackgroundError(BackgroundErrorSource::ThreadRun,
                                  Exception(QStringLiteral("Possible deadlock during closing server...")));
            return;
        }
        waitStep(25);
    }
}

void TCustomServer::Shutdown()
{
    // Comes first, so that no new client joins the list while it is being emptied.
    transport_.Deactivate();
    CloseAllConnections();
    // Threads still at the hello wake up; what remains after a short wait
    // is given up.
    transport_.ShutdownConnections();
    // At most two seconds: a limit of 30000 waits 2000 ms, one of 500 waits 500.
    transport_.WaitForConnections(qMin(2000, shutdownLimit_.load()));
    // Left until after the waits, so that calls still running have had their time to end.
    register_->ReleaseAll();
    {
        std::lock_guard guard(connectionsLock_);
        connections_.clear();
    }
    std::lock_guard guard(publisherLock());
    if (publisher_ && globalPublisher() == publisher_)
        globalPublisher().reset();
}
