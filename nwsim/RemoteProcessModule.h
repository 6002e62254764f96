#pragma once
// The agent's remote processes on its service "TOVIK:CSE6": the service's
// extension lookup, then requests whose first byte is the opcode -- open
// (220) a process of a kind with its parameter block, call (222) one of its
// commands, close (221) it. Each kind is a factory registered here; the
// connection and open-file scans are registered at construction, the
// file-service kinds plug in through registerKind.
#include "nwsim/SimModule.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <memory>

namespace nwsim {

// One running process of the agent.
class AgentProcess {
public:
    virtual ~AgentProcess() = default;
    // Answers one command; the module cuts the reply to the caller's buffer.
    // May throw nwwire::WireError for short parameters.
    virtual std::int32_t call(std::uint32_t command, nwwire::Reader& params, QByteArray& reply) = 0;
};

// What a process kind sees when it is opened.
class RemoteProcessModule;

struct AgentProcessContext {
    SimState& state;
    Server& server;
    const WorkstationConnection& caller;
    RemoteProcessModule* module = nullptr; // to reach a linked process
};

// Makes a process from its parameter block; may throw WireError when the
// block is short, or return null to refuse it (0x8836).
using AgentProcessFactory =
    std::function<std::unique_ptr<AgentProcess>(const AgentProcessContext& context, nwwire::Reader& params)>;

// The agent's process service; its requests arrive as NCP-extension
// requests of "TOVIK:CSE6" (SystemModule hands them over).
class RemoteProcessModule {
public:
    explicit RemoteProcessModule(SimState& state);

    void registerKind(std::uint32_t kind, AgentProcessFactory factory);
    // A running process of the server; null when there is none.
    AgentProcess* find(std::uint32_t handle, const QString& server);

    // Answers one request of the service: request holds the opcode and its
    // fields, reply receives at most replyMax bytes; the answer waits the
    // server's slow-agent delay.
    std::int32_t serviceRequest(Server& server, const WorkstationConnection& caller, Session& session,
                                const QByteArray& request, std::uint16_t replyMax, QByteArray& reply);

    static constexpr const char* ServiceName = nwwire::agent::Cse6Service;
    // Processes kept at most; the oldest goes when a new one would exceed it
    // (clients that never close must not grow the table for ever).
    static constexpr std::size_t MaxProcesses = 512;

private:
    SimState& state_;
    struct Running {
        QString server;
        std::unique_ptr<AgentProcess> process;
    };
    std::map<std::uint32_t, AgentProcessFactory> kinds_;
    std::map<std::uint32_t, Running> processes_;
    std::uint32_t nextHandle_ = 1;
};

} // namespace nwsim
