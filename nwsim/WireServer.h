#pragma once
// The simulator's TCP server: frames in, one module per facility, frames
// out. Also answers the session hello and the test-control roles (faults).
//
// Only programs of the simulator's own Unix user get in: the kernel is
// asked who owns the peer's socket before anything of the link is read.
// Every link is held within fixed limits (see the constants below), and a
// link that goes past one is refused alone, never at the cost of others.
//
// A client process may speak over several links at once (one per thread
// that is busy); links whose hello names the same pid and instance share
// the process's session: its handles, what modules keep open for it, its
// faults and role counts, which end with its last link.
#include "nwsim/FaultTable.h"
#include "nwsim/RoleTable.h"
#include "nwsim/SimModule.h"
#include "nwsim/SimState.h"
#include "nwsim/TrafficCounter.h"

#include <QHash>
#include <QObject>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace nwsim {

class VolumeStore;

class RemoteProcessModule;

struct WireOptions {
    // Serve the test-control roles (faults, adding servers, console and
    // server-file roles for tests); without it they answer 0x89FB.
    bool testControl = false;
};

class WireServer : public QObject {
public:
    // Links served at once; more are closed as they come.
    static constexpr int MaxLinks = 1024;
    // A link that has not greeted within this time is closed.
    static constexpr int HelloTimeoutMs = 10000;
    // What the socket layer holds of a link's unread input; a link whose
    // requests wait (a reply held back, replies not taken) is not read
    // further, so its sender is held back by TCP.
    static constexpr qint64 LinkReadBuffer = 64 * 1024;
    // A link whose replies the client does not take is not read while more
    // than this waits to be sent.
    static constexpr qint64 MaxWriteBacklog = 4 * 1024 * 1024;
    // Every link may hold a partial frame of this size; beyond it, partial
    // frames of all links share LargeFrameBudget, and a link that would
    // pass it is closed.
    static constexpr qsizetype HeldFrameBytes = 64 * 1024 + 256;
    static constexpr qsizetype LargeFrameBudget = 64 * 1024 * 1024;

    explicit WireServer(SimState& state, WireOptions options = {}, QObject* parent = nullptr);
    ~WireServer() override;

    // Listens on 127.0.0.1:port (0: any free port); false on failure.
    bool listen(quint16 port);
    quint16 port() const;
    // The volumes of all servers, shared with the portal's published files.
    std::shared_ptr<VolumeStore> volumes() const { return volumes_; }
    QString errorString() const;

private:
    std::shared_ptr<VolumeStore> volumes_;
    struct Process;
    struct Link;

    void accept();
    std::shared_ptr<Link> linkOf(QTcpSocket* socket) const;
    void drop(const std::shared_ptr<Link>& link);
    void readFrom(const std::shared_ptr<Link>& link);
    bool holdsBack(const Link& link) const;
    // Accounts a change of the link's buffered bytes; false when the link
    // went past the shared budget.
    bool account(Link& link);
    void dispatch(const std::shared_ptr<Link>& link, const QByteArray& body);
    // Answers a link's hello, and ends the link when it is refused.
    void greet(const std::shared_ptr<Link>& link, nwwire::Reader& args);
    std::int32_t hello(Link& link, nwwire::Reader& args);
    std::int32_t route(Link& link, std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out);
    std::int32_t control(Link& link, std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out);
    void reply(const std::shared_ptr<Link>& link, const QByteArray& frame, std::uint32_t delayMs);
    static void send(Link& link, const QByteArray& frame);
    // Sends the held replies whose changes reached the file.
    void releaseSaved();

    // A reply that acknowledges a change waits until the change is saved;
    // the link reads nothing more meanwhile, other links are served.
    struct HeldReply {
        std::uint64_t seq;
        std::weak_ptr<Link> link;
        QByteArray frame;
        std::uint32_t delayMs;
    };

    SimState& state_;
    WireOptions options_;
    TrafficCounter traffic_;
    QTcpServer* server_;
    // The account of the simulator's user: the local user of every link.
    QString account_;
    std::unique_ptr<RemoteProcessModule> processes_; // reached through SystemModule
    std::vector<std::unique_ptr<SimModule>> modules_;
    RoleTable roles_;
    QHash<QTcpSocket*, std::shared_ptr<Link>> links_;
    // The client processes that greeted with an instance, by pid (high
    // half) and instance: their links share one session.
    QHash<quint64, std::weak_ptr<Process>> clientProcesses_;
    // Faults for named servers, by local user.
    QHash<QString, FaultTable> serverFaults_;
    qsizetype largeFrameBytes_ = 0;
    std::deque<HeldReply> held_; // in the order of their changes
    // The link served last and when: whether other links are busy.
    const Link* lastServed_ = nullptr;
    std::chrono::steady_clock::time_point lastServedAt_;
};

} // namespace nwsim
