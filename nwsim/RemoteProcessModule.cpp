#include "nwsim/RemoteProcessModule.h"

#include "nwsim/ScanProcessKinds.h"
#include "platform/nwclient/Roles.h"

namespace nwsim {

using nwclient::Role;
namespace wire = nwclient::wire;

namespace {
constexpr std::int32_t InvalidConnection = 0x8801;
constexpr std::int32_t InvalidParameter = 0x8836;
constexpr std::int32_t NoSuchExtension = 0x89FF;
constexpr std::int32_t NoSuchProcess = 0x89FF;

enum Opcode : std::uint8_t { OpenProcess = 220, CloseProcess = 221, CallProcess = 222 };
} // namespace

RemoteProcessModule::RemoteProcessModule(SimState& state) : SimModule(state)
{
    registerScanProcessKinds(*this);
}

bool RemoteProcessModule::serves(std::uint16_t role) const
{
    return role == std::uint16_t(Role::AgentServiceRequest);
}

void RemoteProcessModule::registerKind(std::uint32_t kind, AgentProcessFactory factory)
{
    kinds_[kind] = std::move(factory);
}

bool RemoteProcessModule::servicePresent(const Server& server)
{
    return server.system.nlms.findExtension(QLatin1String(ServiceName)) != nullptr;
}

std::int32_t RemoteProcessModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return InvalidConnection;
    std::uint32_t id = args.u32();
    QByteArray request = args.bytes();
    std::uint16_t replyMax = args.u16();
    const RegisteredExtension* service = srv->system.nlms.findExtension(id);
    if (!service || service->service.name != QLatin1String(ServiceName))
        return NoSuchExtension;
    session.replyDelayMs = srv->connSettings.agent.slowMs;
    QByteArray reply;
    std::int32_t code = serviceRequest(*srv, *conn, request, replyMax, reply);
    if (code == 0)
        out.bytes(reply);
    return code;
}

std::int32_t RemoteProcessModule::serviceRequest(Server& server, const WorkstationConnection& caller,
                                                 const QByteArray& request, std::uint16_t replyMax, QByteArray& reply)
{
    wire::Reader r(request);
    std::uint8_t opcode = r.u8();
    switch (opcode) {
    case OpenProcess: {
        std::uint32_t kind = r.u32();
        auto factory = kinds_.find(kind);
        if (factory == kinds_.end())
            return nwclient::codes::UnknownRequest;
        wire::Reader params(request.mid(5));
        std::unique_ptr<AgentProcess> process = factory->second(AgentProcessContext{state_, server, caller}, params);
        if (!process)
            return InvalidParameter;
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
        return nwclient::codes::UnknownRequest;
    }
}

} // namespace nwsim
