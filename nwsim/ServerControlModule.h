#pragma once
// What an administrator does to a whole server and what it knows of its
// network: logins on and off, the transaction tracking system, downing the
// server, the networks and servers it has heard of, its protocol stacks
// and its active LAN boards. Also the test roles that give a server more
// boards and cut its known-server replies short. Roles 0x0780-0x0787 and
// 0x0B50-0x0B57.
#include "nwsim/SimModule.h"

namespace nwsim {

class ServerControlModule : public SimModule {
public:
    explicit ServerControlModule(SimState& state) : SimModule(state) {}
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // Entries per reply: small enough that callers must page.
    static constexpr int NetworksPerReply = 16;
    static constexpr int ServersPerReply = 8;
    static constexpr int BoardsPerReply = 64;

private:
    std::int32_t serverRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out, Session& session);
    std::int32_t testRole(std::uint16_t role, nwwire::Reader& args);
};

} // namespace nwsim
