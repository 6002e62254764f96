#pragma once
// One facility of the simulated servers (connections, bindery, directory,
// ...). The wire server hands every request whose role the module serves to
// it; the module reads the arguments, writes the results and returns the
// completion code.
#include "nwsim/SimState.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/FrameReader.h"
#include "platform/nwwire/Wire.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

namespace nwsim {

// One client link (one process of a local user).
struct Session {
    QString localUser;
    std::uint32_t pid = 0;
    bool greeted = false;
    // The bytes received and not yet taken as a request; every request has
    // at least its role.
    nwwire::FrameReader frames{2};
    // Open connection handles of the process and their references.
    QMap<std::uint32_t, std::uint32_t> handles;
    std::uint32_t nextHandle = 1;
    // What a module keeps open for the link (directory and file handles),
    // by the module's key; it ends with the link.
    QMap<const void*, std::shared_ptr<void>> moduleState;
    // A module may hold back the reply of the request it serves (a slow
    // server); reset before every request.
    std::uint32_t replyDelayMs = 0;
};

class SimModule {
public:
    explicit SimModule(SimState& state) : state_(state) {}
    virtual ~SimModule() = default;
    virtual bool serves(std::uint16_t role) const = 0;
    // May throw nwwire::WireError for malformed arguments.
    virtual std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                                Session& session) = 0;

protected:
    // The connection behind a handle of the session; null when invalid.
    WorkstationConnection* connectionOf(Session& session, std::uint32_t handle);
    SimState& state_;
};

} // namespace nwsim
