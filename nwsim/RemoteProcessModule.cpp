/*
 * Keeps one table of running agent processes under numeric handles and answers the open, call and
 * close requests on it. Open picks a factory by kind, which reads its own parameters from the rest
 * of the request, and files the process with the server's name. Call and close then need that same
 * name, because handles are counted across servers and a number alone does not tell whose process
 * it is.
 */
#include "nwsim/RemoteProcessModule.h"

#include "nwsim/ScanProcessKinds.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

namespace nwsim {

namespace codes = nwwire::codes;

namespace wire = nwwire;

namespace {
constexpr std::int32_t InvalidParameter = codes::INVALID_PARAMETER;
constexpr std::int32_t NoSuchProcess = codes::GENERAL_FAILURE;

using namespace nwwire::agent::cse6;
} // namespace

RemoteProcessModule::RemoteProcessModule(SimState& state) : state_(state)
{
    registerScanProcessKinds(*this);
}

// A later registration of the same kind replaces the earlier factory.
void RemoteProcessModule::registerKind(std::uint32_t kind, AgentProcessFactory factory)
{
    kinds_[kind] = std::move(factory);
}

AgentProcess* RemoteProcessModule::find(std::uint32_t handle, const QString& server)
{
    auto it = processes_.find(handle);
    return it == processes_.end() || it->second.server != server ? nullptr : it->second.process.get();
}

std::int32_t RemoteProcessModule::serviceRequest(Server& server, const WorkstationConnection& caller,
                                                 Session& session, const QByteArray& request, std::uint16_t replyMax,
                                                 QByteArray& reply)
{
    // Set before the opcode is read, so that refused requests carry the delay too.
    session.replyDelayMs = server.connSettings.agent.slowMs;
    wire::Reader r(request);
    std::uint8_t opcode = r.u8();
    switch (opcode) {
    case OpenProcess: {
        std::uint32_t kind = r.u32();
        auto factory = kinds_.find(kind);
        if (factory == kinds_.end())
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
        // The parameters start after the opcode byte and the four-byte kind, 1 + 4 = 5.
        wire::Reader params(request.mid(5));
        std::unique_ptr<AgentProcess> process = factory->second(AgentProcessContext{state_, server, caller, this}, params);
        if (!process)
            return InvalidParameter;
        // Making room before the insert keeps the table within its limit; the map is sorted by
        // handle, so the lowest one goes.
        if (processes_.size() >= MaxProcesses)
            processes_.erase(processes_.begin());
        std::uint32_t handle = nextHandle_++;
        if (nextHandle_ == 0xFFFFFFFFu) // -1 means "no process" to the client
            nextHandle_ = 1;
        processes_[handle] = Running{server.name, std::move(process)};
        wire::Writer w;
        w.u32(handle);
        reply = w.data().left(replyMax);
        return 0;
    }
    case CallProcess: {
        std::uint32_t handle = r.u32();
        std::uint32_t command = r.u32();
        auto it = processes_.find(handle);
        if (it == processes_.end() || it->second.server != server.name)
            return NoSuchProcess;
        // Skips opcode, handle and command, 1 + 4 + 4 = 9 bytes.
        wire::Reader params(request.mid(9));
        std::int32_t code = it->second.process->call(command, params, reply);
        reply = reply.left(replyMax);
        return code;
    }
    case CloseProcess: {
        std::uint32_t handle = r.u32();
        auto it = processes_.find(handle);
        if (it == processes_.end() || it->second.server != server.name)
            return NoSuchProcess;
        processes_.erase(it);
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
