#include "nwsim/WireServer.h"

#include "nwsim/BinderyModule.h"
#include "nwsim/ConnectionModule.h"
#include "nwsim/DirectoryModule.h"
#include "nwsim/FileModule.h"
#include "platform/nwwire/FrameAssembler.h"
#include "nwsim/OpenFileModule.h"
#include "nwsim/ChangeProcessKinds.h"
#include "nwsim/FileProcessKinds.h"
#include "nwsim/RemoteProcessModule.h"
#include "nwsim/ServerConnectionModule.h"
#include "nwsim/SalvageModule.h"
#include "nwsim/ServerControlModule.h"
#include "nwsim/StateStore.h"
#include "nwsim/SystemModule.h"
#include "nwsim/VolumeModule.h"
#include "nwsim/VolumeServerFiles.h"
#include "nwsim/ZelmModule.h"
#include "platform/PeerCredentials.h"
#include "platform/nwwire/Roles.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace nwsim {

using nwwire::Role;
namespace wire = nwwire;
namespace codes = nwwire::codes;

namespace {

constexpr std::int32_t InvalidParameter = codes::INVALID_PARAMETER;
constexpr std::int32_t GeneralFailure = codes::GENERAL_FAILURE;
constexpr std::int32_t NoServer = codes::NO_SERVER_ERROR;
// Roles one process may count at once.
constexpr qsizetype MaxMarkedRoles = 64;

QString accountOf(uid_t uid)
{
    if (passwd* pw = getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

bool isControlRole(std::uint16_t role)
{
    return (role >> 8) == 0xF0;
}

// One line for the first refusal of a kind, then one per tenfold more, so a
// flood of bad links cannot flood the log.
void logRefusal(const char* what)
{
    static QHash<QByteArray, qint64> counts;
    const qint64 n = ++counts[what];
    for (qint64 step = 1; step <= n; step *= 10)
        if (n == step) {
            std::fprintf(stderr, "nwsim: %s (%lld so far)\n", what, static_cast<long long>(n));
            return;
        }
}

} // namespace

// What one client process holds, over all of its links.
struct WireServer::Process {
    Session session;
    FaultTable faults;
    // Requests of the marked roles since their mark.
    QHash<std::uint16_t, std::uint32_t> roleCounts;
    std::optional<quint64> key; // set when other links may join it
    int links = 1; // the open links that share it
};

struct WireServer::Link {
    explicit Link(QTcpSocket* s) : socket(s), frames(2, wire::MaxFrameSize) {}

    QTcpSocket* socket;
    nwwire::FrameAssembler frames;
    // The link's own until a hello joins it to its process's.
    std::shared_ptr<Process> process;
    bool greeted = false;
    qsizetype countedLarge = 0; // this link's share of largeFrameBytes_
    bool replyPending = false;  // a reply is held back; nothing more is read
    bool reading = false;       // readFrom is taking this link's frames
    bool closed = false;
};

WireServer::WireServer(SimState& state, WireOptions options, QObject* parent)
    : QObject(parent), state_(state), options_(options), traffic_(state), server_(new QTcpServer(this)),
      account_(accountOf(geteuid())), processes_(std::make_unique<RemoteProcessModule>(state))
{
    auto volumes = std::make_shared<VolumeStore>(state_);
    volumes_ = volumes;
    registerFileProcessKinds(*processes_, volumes);
    registerChangeProcessKinds(*processes_, volumes);
    auto system = std::make_unique<SystemModule>(state_, std::make_unique<VolumeServerFiles>(volumes));
    system->setServiceHandler(QLatin1String(RemoteProcessModule::ServiceName),
                              [processes = processes_.get()](Server& server, const WorkstationConnection& caller,
                                                             Session& session, const QByteArray& request,
                                                             std::uint16_t capacity, QByteArray& reply) {
                                  return processes->serviceRequest(server, caller, session, request, capacity, reply);
                              });
    auto scheduler = std::make_unique<ZelmModule>(state_, std::make_unique<VolumeServerFiles>(volumes));
    system->setServiceHandler(QLatin1String(ZelmModule::ServiceName),
                              [zelm = scheduler.get()](Server& server, const WorkstationConnection&, Session&,
                                                       const QByteArray& request, std::uint16_t,
                                                       QByteArray& reply) {
                                  return zelm->serviceRequest(server, request, reply);
                              });
    modules_.push_back(std::move(system));
    modules_.push_back(std::move(scheduler));
    modules_.push_back(std::make_unique<ConnectionModule>(state_));
    modules_.push_back(std::make_unique<BinderyModule>(state_));
    modules_.push_back(std::make_unique<DirectoryModule>(state_));
    modules_.push_back(std::make_unique<VolumeModule>(state_, volumes));
    modules_.push_back(std::make_unique<SalvageModule>(state_, volumes));
    modules_.push_back(std::make_unique<FileModule>(state_, volumes));
    modules_.push_back(std::make_unique<ServerConnectionModule>(state_));
    modules_.push_back(std::make_unique<OpenFileModule>(state_));
    modules_.push_back(std::make_unique<ServerControlModule>(state_));

    // The session and the fault roles are the wire server's own.
    roles_.reserve({0x0000, 0x00FF});
    roles_.reserve({0xF000, 0xF0FF, true});
    for (auto& module : modules_)
        roles_.add(*module);

    if (StateStore* store = state_.store())
        store->setCommitListener([this] {
            // A commit this thread wrote itself releases nothing unless
            // replies wait; its own reply goes out at once.
            if (QThread::currentThread() == thread() && held_.empty())
                return;
            QMetaObject::invokeMethod(this, &WireServer::releaseSaved, Qt::QueuedConnection);
        });
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
    // Out of descriptors: stop accepting for a moment instead of spinning.
    QObject::connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        std::fprintf(stderr, "nwsim: cannot accept a link: %s\n", qPrintable(server_->errorString()));
        server_->pauseAccepting();
        QTimer::singleShot(200, this, [this] { server_->resumeAccepting(); });
    });
}

WireServer::~WireServer()
{
    if (StateStore* store = state_.store())
        store->setCommitListener({});
    for (const auto& link : std::as_const(links_))
        link->closed = true;
}

bool WireServer::listen(quint16 port)
{
    // Many programs connecting at once (a monitor's workers) must not find
    // the kernel's queue of pending links full and wait for a SYN retry.
    server_->setListenBacklogSize(MaxLinks);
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
        // Asked of the kernel before a byte of the link is read: a peer of
        // another user (or one that cannot be told) never gets to speak.
        const auto uid = platform::LoopbackPeerUid(int(socket->socketDescriptor()));
        const bool ownUser = uid && *uid == geteuid();
        if (!ownUser || links_.size() >= MaxLinks) {
            logRefusal(ownUser ? "refused a link: too many links" : "refused a link of another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto link = std::make_shared<Link>(socket);
        link->process = std::make_shared<Process>();
        link->process->session.localUser = account_;
        for (auto it = state_.faults().cbegin(); it != state_.faults().cend(); ++it)
            link->process->faults.set(it.key(), QString(), it.value()); // every process starts with the scenario's faults
        socket->setReadBufferSize(LinkReadBuffer);
        links_.insert(socket, link);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (auto link = linkOf(socket))
                readFrom(link);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (auto link = linkOf(socket); link && !link->replyPending && !link->reading)
                readFrom(link); // replies were taken: read on where the backlog stopped us
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (auto link = linkOf(socket))
                drop(link);
        });
        QTimer::singleShot(HelloTimeoutMs, socket, [this, socket] {
            if (auto link = linkOf(socket); link && !link->greeted) {
                logRefusal("closed a link: no hello in time");
                drop(link);
            }
        });
    }
}

std::shared_ptr<WireServer::Link> WireServer::linkOf(QTcpSocket* socket) const
{
    // A copy: the link outlives its entry while a request of it is served.
    return links_.value(socket);
}

void WireServer::drop(const std::shared_ptr<Link>& link)
{
    if (link->closed)
        return;
    link->closed = true;
    largeFrameBytes_ -= link->countedLarge;
    link->countedLarge = 0;
    links_.remove(link->socket);
    link->socket->disconnect(this);
    link->socket->abort();
    link->socket->deleteLater();
    // The process's session ends with its last link.
    const std::shared_ptr<Process> process = std::exchange(link->process, nullptr);
    if (--process->links == 0 && process->key)
        clientProcesses_.remove(*process->key);
}

bool WireServer::holdsBack(const Link& link) const
{
    return link.replyPending || link.socket->bytesToWrite() > MaxWriteBacklog;
}

bool WireServer::account(Link& link)
{
    const qsizetype large = std::max<qsizetype>(0, link.frames.buffered() - HeldFrameBytes);
    if (large > link.countedLarge && largeFrameBytes_ + (large - link.countedLarge) > LargeFrameBudget)
        return false;
    largeFrameBytes_ += large - link.countedLarge;
    link.countedLarge = large;
    return true;
}

void WireServer::readFrom(const std::shared_ptr<Link>& link)
{
    // Reads only what the frame in progress still needs, so a link holds
    // at most one frame; the rest waits in the socket.
    const bool outer = !std::exchange(link->reading, true);
    const auto done = qScopeGuard([&] {
        if (outer)
            link->reading = false;
    });
    while (!link->closed && !holdsBack(*link)) {
        if (auto body = link->frames.next()) {
            account(*link);
            dispatch(link, *body);
            continue;
        }
        if (link->frames.invalid()) {
            logRefusal("closed a link: a frame length no request has");
            drop(link); // the stream cannot be trusted further
            return;
        }
        const qint64 want = std::min<qint64>(link->frames.missing(), link->socket->bytesAvailable());
        if (want <= 0)
            return;
        link->frames.append(link->socket->read(want));
        if (!account(*link)) {
            logRefusal("closed a link: large partial frames of all links past their budget");
            drop(link);
            return;
        }
    }
}

std::int32_t WireServer::hello(Link& link, wire::Reader& args)
{
    const std::uint16_t version = args.u16();
    const QString user = args.name();
    const std::uint32_t pid = args.u32();
    // Optional: a number the process chose at random, so that a later
    // process given the same pid never takes over this one's session.
    const std::uint32_t instance = args.atEnd() ? 0 : args.u32();
    if (version != wire::ProtocolVersion || user != account_)
        return codes::INVALID_CONNECTION;
    if (link.greeted)
        return 0; // greeting again changes nothing: the link keeps its session
    link.greeted = true;
    if (instance != 0) {
        const quint64 key = (quint64(pid) << 32) | instance;
        if (std::shared_ptr<Process> known = clientProcesses_.value(key).lock()) {
            ++known->links;
            link.process = std::move(known);
            return 0;
        }
        link.process->key = key;
        clientProcesses_.insert(key, link.process);
    }
    link.process->session.pid = pid;
    link.process->session.greeted = true;
    return 0;
}

std::int32_t WireServer::route(Link& link, std::uint16_t role, wire::Reader& args, wire::Writer& out)
{
    if (isControlRole(role))
        return options_.testControl ? control(link, role, args, out) : codes::ERR_NCP_NOT_SUPPORTED;
    const RoleTable::Entry entry = roles_.find(role);
    if (!entry.module || (entry.testControl && !options_.testControl))
        return codes::ERR_NCP_NOT_SUPPORTED;
    return entry.module->handle(role, args, out, link.process->session);
}

void WireServer::greet(const std::shared_ptr<Link>& link, wire::Reader& args)
{
    std::int32_t code = InvalidParameter;
    try {
        code = hello(*link, args);
    } catch (const wire::WireError&) {
        // malformed: refused below
    }
    wire::Writer head;
    head.i32(code);
    reply(link, wire::frame(head.data()), 0);
    if (!link->greeted) {
        link->socket->flush();
        drop(link); // a refused hello ends the link
    }
}

void WireServer::dispatch(const std::shared_ptr<Link>& link, const QByteArray& body)
{
    wire::Reader args(body);
    const std::uint16_t role = args.u16(); // frames hold at least the role
    if (role == std::uint16_t(Role::Hello)) {
        greet(link, args);
        return;
    }
    if (!link->greeted) {
        drop(link); // every link starts with a hello
        return;
    }
    // Held for the whole request: a dropped link lets go of its own.
    const std::shared_ptr<Process> process = link->process;
    Session& session = process->session;
    StateStore* store = state_.store();
    const std::uint64_t queuedBefore = store ? store->queuedSeq() : 0;
    // While other links are being served, a change is left to the store's
    // writer: its reply waits for the file, and the other links are not
    // held up by its write. A link served alone has it written at once.
    const auto now = std::chrono::steady_clock::now();
    if (store)
        store->setCommitHere(link.get() == lastServed_ || now - lastServedAt_ > std::chrono::milliseconds(1));
    lastServed_ = link.get();
    lastServedAt_ = now;
    // Changes made outside a request (timers, the portal) are written at
    // once again.
    const auto writeHereAfter = qScopeGuard([store] {
        if (store)
            store->setCommitHere(true);
    });
    wire::Writer out;
    std::int32_t code = codes::ERR_NCP_NOT_SUPPORTED;
    session.replyDelayMs = 0;
    session.requestServer.clear();
    session.traffic = {};
    try {
        if (!isControlRole(role) && process->faults.replacesAnswer(role)) {
            // A failure the test chose leaves the state as it was (a login
            // refused by a fault authenticates nothing); the fault is
            // taken below.
        } else {
            code = route(*link, role, args, out);
        }
    } catch (const wire::WireError&) {
        code = InvalidParameter; // malformed arguments
        out = wire::Writer();
    } catch (const std::exception& e) {
        // A fault of the simulator's own data (a damaged file, say) is the
        // request's failure, never the process's.
        std::fprintf(stderr, "nwsim: role 0x%04x failed: %s\n", role, e.what());
        code = GeneralFailure;
        out = wire::Writer();
    } catch (...) {
        std::fprintf(stderr, "nwsim: role 0x%04x failed\n", role);
        code = GeneralFailure;
        out = wire::Writer();
    }
    if (link->closed)
        return;

    std::uint32_t delay = session.replyDelayMs;
    if (!isControlRole(role)) {
        if (auto counted = process->roleCounts.find(role); counted != process->roleCounts.end())
            ++*counted;
        std::optional<Fault> fault = process->faults.take(role, session.requestServer);
        if (!fault && !session.requestServer.isEmpty())
            if (auto it = serverFaults_.find(session.localUser); it != serverFaults_.end())
                fault = it->take(role, session.requestServer);
        if (fault) {
            if (fault->dropLink) {
                drop(link);
                return;
            }
            delay = std::max(delay, fault->delayMs);
            if (fault->code != 0) {
                code = fault->code;
                out = wire::Writer();
            }
        }
    }

    traffic_.count(session);
    wire::Writer head;
    head.i32(code);
    QByteArray frame = wire::frame(head.data() + (code == 0 ? out.data() : QByteArray()));
    const bool changed = store && store->queuedSeq() != queuedBefore;
    if (changed && store->committedSeq() < store->queuedSeq()) {
        link->replyPending = true;
        held_.push_back({store->queuedSeq(), link, std::move(frame), delay});
        return;
    }
    if (changed && store->failed(store->queuedSeq())) {
        // Written on this thread, and not saved.
        state_.forgetSaved();
        wire::Writer failure;
        failure.i32(GeneralFailure);
        frame = wire::frame(failure.data());
    }
    reply(link, frame, delay);
}

void WireServer::send(Link& link, const QByteArray& frame)
{
    // Written at once rather than on the socket's next turn of the event
    // loop: the client waits for nothing else. With nothing queued before
    // it the frame goes straight to the kernel, which spares the socket's
    // buffer and the turning on and off of its write notifier; what the
    // kernel does not take now waits in that buffer, behind which
    // everything later waits too.
    qsizetype sent = 0;
    if (link.socket->bytesToWrite() == 0 && link.socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t n = ::send(int(link.socket->socketDescriptor()), frame.constData(), std::size_t(frame.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        sent = n > 0 ? n : 0;
    }
    if (sent < frame.size()) {
        link.socket->write(frame.constData() + sent, frame.size() - sent);
        link.socket->flush();
    }
}

void WireServer::reply(const std::shared_ptr<Link>& link, const QByteArray& frame, std::uint32_t delayMs)
{
    if (delayMs == 0) {
        send(*link, frame);
        return;
    }
    link->replyPending = true;
    std::weak_ptr<Link> weak = link;
    QTimer::singleShot(delayMs, this, [this, weak, frame] {
        auto held = weak.lock();
        if (!held || held->closed)
            return;
        send(*held, frame);
        held->replyPending = false;
        readFrom(held);
    });
}

void WireServer::releaseSaved()
{
    StateStore* store = state_.store();
    if (!store)
        return;
    const std::uint64_t saved = store->committedSeq();
    while (!held_.empty() && held_.front().seq <= saved) {
        HeldReply held = std::move(held_.front());
        held_.pop_front();
        const bool failed = store->failed(held.seq);
        if (failed)
            state_.forgetSaved();
        auto link = held.link.lock();
        if (!link || link->closed)
            continue;
        if (failed) {
            wire::Writer head;
            head.i32(GeneralFailure);
            held.frame = wire::frame(head.data());
        }
        link->replyPending = false;
        reply(link, held.frame, held.delayMs);
        readFrom(link);
    }
}

std::int32_t WireServer::control(Link& link, std::uint16_t role, wire::Reader& args, wire::Writer& out)
{
    switch (static_cast<Role>(role)) {
    case Role::SetFault: {
        const std::uint16_t target = args.u16();
        Fault f;
        f.code = args.i32();
        f.delayMs = std::min<std::uint32_t>(args.u32(), 60000);
        f.dropLink = args.u8() != 0;
        f.remaining = args.u32();
        // An optional server name: the fault acts on that server's requests
        // from every link of this user, else on this link's requests only.
        const QString server = args.atEnd() ? QString() : args.name();
        // Then optionally how many requests pass before it acts (a write
        // that fails half-way).
        f.after = args.atEnd() ? 0 : args.u32();
        if (server.isEmpty())
            return link.process->faults.set(target, QString(), f) ? 0 : InvalidParameter;
        if (!state_.findServer(server))
            return NoServer;
        return serverFaults_[link.process->session.localUser].set(target, server, f) ? 0 : InvalidParameter;
    }
    case Role::ClearFaults:
        link.process->faults.clear();
        serverFaults_.remove(link.process->session.localUser);
        return 0;
    case Role::SimMarkRole: {
        // A test counts how often its own process asks a role (whether a
        // client caches, say); a new mark starts again from 0.
        const std::uint16_t target = args.u16();
        if (target == std::uint16_t(Role::Hello) || isControlRole(target))
            return InvalidParameter;
        QHash<std::uint16_t, std::uint32_t>& counts = link.process->roleCounts;
        if (!counts.contains(target) && counts.size() >= MaxMarkedRoles)
            return InvalidParameter;
        counts[target] = 0;
        return 0;
    }
    case Role::SimRoleCount: {
        const auto counted = link.process->roleCounts.constFind(args.u16());
        if (counted == link.process->roleCounts.cend())
            return codes::NO_SUCH_OBJECT;
        out.u32(*counted);
        return 0;
    }
    default:
        return codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
