#include "nwsim/WireServer.h"

#include "nwsim/BinderyModule.h"
#include "nwsim/ConnectionModule.h"
#include "nwsim/DirectoryModule.h"
#include "nwsim/FileModule.h"
#include "nwsim/VolumeModule.h"
#include "nwsim/VolumeServerFiles.h"
#include "nwsim/OpenFileModule.h"
#include "nwsim/RemoteProcessModule.h"
#include "nwsim/ServerConnectionModule.h"
#include "nwsim/SystemModule.h"
#include "platform/nwclient/Roles.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace nwsim {

using nwclient::Role;
namespace wire = nwclient::wire;

namespace {
const char* bufferProperty = "nwsimBuffer";
const char* busyProperty = "nwsimBusy";
} // namespace

WireServer::WireServer(SimState& state, QObject* parent)
    : QObject(parent), state_(state), traffic_(state), server_(new QTcpServer(this)),
      processes_(std::make_unique<RemoteProcessModule>(state))
{
    auto volumes = std::make_shared<VolumeStore>(state_);
    auto system = std::make_unique<SystemModule>(state_, std::make_unique<VolumeServerFiles>(volumes));
    system->setServiceHandler(QLatin1String(RemoteProcessModule::ServiceName),
                              [processes = processes_.get()](Server& server, const WorkstationConnection& caller,
                                                             Session& session, const QByteArray& request,
                                                             std::uint16_t capacity, QByteArray& reply) {
                                  return processes->serviceRequest(server, caller, session, request, capacity, reply);
                              });
    modules_.push_back(std::move(system));
    modules_.push_back(std::make_unique<ConnectionModule>(state_));
    modules_.push_back(std::make_unique<BinderyModule>(state_));
    modules_.push_back(std::make_unique<DirectoryModule>(state_));
    modules_.push_back(std::make_unique<VolumeModule>(state_, volumes));
    modules_.push_back(std::make_unique<FileModule>(state_, volumes));
    modules_.push_back(std::make_unique<ServerConnectionModule>(state_));
    modules_.push_back(std::make_unique<OpenFileModule>(state_));
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

WireServer::~WireServer() = default;

bool WireServer::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 WireServer::port() const
{
    return server_->serverPort();
}

QString WireServer::errorString() const
{
    return server_->errorString();
}

void WireServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        sessions_.insert(socket, Session{});
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            sessions_.remove(socket);
            socket->deleteLater();
        });
    }
}

void WireServer::readFrom(QTcpSocket* socket)
{
    if (socket->property(busyProperty).toBool())
        return; // a delayed reply is pending; the rest waits for it
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    while (buffer.size() >= 4) {
        std::uint32_t length = wire::Reader(buffer.left(4)).u32();
        if (length < 2 || length > wire::MaxFrameSize) {
            socket->abort();
            return;
        }
        if (buffer.size() < qsizetype(4 + length))
            break;
        QByteArray body = buffer.mid(4, length);
        buffer.remove(0, 4 + length);
        socket->setProperty(bufferProperty, buffer);
        dispatch(socket, body);
        if (socket->property(busyProperty).toBool() || socket->state() != QAbstractSocket::ConnectedState)
            return;
        buffer = socket->property(bufferProperty).toByteArray();
    }
    socket->setProperty(bufferProperty, buffer);
}

void WireServer::dispatch(QTcpSocket* socket, const QByteArray& body)
{
    Session& session = sessions_[socket];
    wire::Reader args(body);
    wire::Writer out;
    std::int32_t code = nwclient::codes::UnknownRequest;
    std::uint16_t role = 0;
    session.replyDelayMs = 0;
    try {
        role = args.u16();
        if (role == std::uint16_t(Role::Hello)) {
            std::uint16_t version = args.u16();
            session.localUser = args.name();
            session.pid = args.u32();
            session.greeted = version == wire::ProtocolVersion && !session.localUser.isEmpty();
            code = session.greeted ? 0 : 0x8801;
        } else if (!session.greeted) {
            socket->abort(); // every link starts with a hello
            return;
        } else if ((role >> 8) == 0xF0) {
            code = control(role, args);
        } else {
            for (auto& module : modules_)
                if (module->serves(role)) {
                    code = module->handle(role, args, out, session);
                    break;
                }
        }
    } catch (const wire::WireError&) {
        code = 0x8836; // malformed arguments: invalid parameter
        out = wire::Writer();
    }

    std::uint32_t delay = session.replyDelayMs;
    auto fault = state_.faults().find(role);
    if (fault != state_.faults().end() && (role >> 8) != 0xF0 && role != std::uint16_t(Role::Hello)) {
        Fault f = *fault;
        if (f.remaining > 0 && --fault->remaining == 0)
            state_.faults().erase(fault);
        if (f.dropLink) {
            socket->abort();
            return;
        }
        delay = std::max(delay, f.delayMs);
        if (f.code != 0) {
            code = f.code;
            out = wire::Writer();
        }
    }

    traffic_.count(session);
    wire::Writer reply;
    reply.i32(code);
    QByteArray frame = wire::frame(reply.data() + (code == 0 ? out.data() : QByteArray()));
    if (delay == 0) {
        socket->write(frame);
        return;
    }
    socket->setProperty(busyProperty, true);
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(delay, this, [this, guard, frame] {
        if (!guard)
            return;
        guard->write(frame);
        guard->setProperty(busyProperty, false);
        readFrom(guard);
    });
}

std::int32_t WireServer::control(std::uint16_t role, wire::Reader& args)
{
    switch (static_cast<Role>(role)) {
    case Role::SetFault: {
        std::uint16_t target = args.u16();
        Fault f;
        f.code = args.i32();
        f.delayMs = std::min<std::uint32_t>(args.u32(), 60000);
        f.dropLink = args.u8() != 0;
        f.remaining = args.u32();
        state_.faults().insert(target, f);
        return 0;
    }
    case Role::ClearFaults:
        state_.faults().clear();
        return 0;
    default:
        return nwclient::codes::UnknownRequest;
    }
}

} // namespace nwsim
