#pragma once
// One facility of the simulated servers (connections, bindery, directory,
// ...). A module declares the roles it serves; the wire server builds one
// table of them at start and hands every request of such a role to it. The
// module reads the arguments, writes the results and returns the
// completion code.
#include "nwsim/SimState.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/Wire.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

namespace nwsim {

// What the request being served did, for the traffic counters: the
// workstation connection (reference) it went to and the file bytes it
// moved. The modules fill it; the wire server hands it to TrafficCounter
// once the request is answered.
struct RequestTraffic {
    std::uint32_t ref = 0; // 0: no server connection (a local or control role)
    quint64 bytesRead = 0;
    quint64 bytesWritten = 0;
};

// One client link (one process of a local user).
struct Session {
    QString localUser;
    std::uint32_t pid = 0;
    bool greeted = false;
    // Open connection handles of the process and their references.
    QMap<std::uint32_t, std::uint32_t> handles;
    std::uint32_t nextHandle = 1;
    // What a module keeps open for the link (directory and file handles),
    // by the module's key; it ends with the link.
    QMap<const void*, std::shared_ptr<void>> moduleState;
    // A module may hold back the reply of the request it serves (a slow
    // server); reset before every request.
    std::uint32_t replyDelayMs = 0;
    RequestTraffic traffic;
    // The server the request reached through a connection handle ("" when
    // none); faults set for a server act on its requests. Reset before
    // every request.
    QString requestServer;
};

// A run of role numbers a module serves. Test-control roles are served
// only when the simulator was started with --test-control.
struct RoleRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    bool testControl = false;
};

class SimModule {
public:
    explicit SimModule(SimState& state) : state_(state) {}
    virtual ~SimModule() = default;
    virtual QList<RoleRange> roles() const = 0;
    // May throw nwwire::WireError for malformed arguments.
    virtual std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                                Session& session) = 0;

protected:
    // The connection behind a handle of the session; null when invalid.
    // The request counts as one to that connection's server.
    WorkstationConnection* connectionOf(Session& session, std::uint32_t handle);
    SimState& state_;
};

} // namespace nwsim
