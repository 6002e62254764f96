/*
 * Looks up an NCP extension by name on the server of the caller's connection and replies with its
 * id and version numbers.
 */
#include "nwsim/NcpExtensionModule.h"

#include "platform/nwclient/Roles.h"

namespace nwsim {

using nwclient::Role;
namespace wire = nwclient::wire;

bool NcpExtensionModule::serves(std::uint16_t role) const
{
    return role == std::uint16_t(Role::NcpExtensionByName);
}

std::int32_t NcpExtensionModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    // An unknown connection and a connection whose server is not found end in the same code.
    if (!srv)
        return 0x8801;
    if (role != std::uint16_t(Role::NcpExtensionByName))
        return nwclient::codes::UnknownRequest;
    QString name = args.name();
    // Names are compared with regard to letter case, and the first match answers.
    for (const NcpExtension& e : srv->ncpExtensions)
        if (e.name == name) {
            out.u32(e.id).u8(std::uint8_t(e.major)).u8(std::uint8_t(e.minor)).u8(std::uint8_t(e.revision));
            return 0;
        }
    return 0x89FF;
}

} // namespace nwsim
