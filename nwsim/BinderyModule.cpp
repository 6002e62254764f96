#include "nwsim/BinderyModule.h"

#include "platform/nwclient/Roles.h"

namespace nwsim {

using nwclient::Role;
namespace wire = nwclient::wire;

bool BinderyModule::serves(std::uint16_t role) const
{
    return (role >> 8) == 0x02 || (role >> 8) == 0x03;
}

std::int32_t BinderyModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return 0x8801;
    switch (static_cast<Role>(role)) {
    case Role::BinderyIdByName: {
        QString name = args.name();
        std::uint16_t type = args.u16();
        for (const BinderyObject& b : srv->bindery)
            if (b.type == type && b.name.compare(name, Qt::CaseInsensitive) == 0) {
                out.u32(b.id);
                return 0;
            }
        return 0x89FC; // no such object
    }
    case Role::BinderyNameById: {
        std::uint32_t id = args.u32();
        for (const BinderyObject& b : srv->bindery)
            if (b.id == id) {
                out.name(b.name).u16(b.type);
                return 0;
            }
        return 0x89FC;
    }
    case Role::ConsoleRights:
    case Role::ServerMgmtRights: {
        const QStringList& granted = static_cast<Role>(role) == Role::ConsoleRights ? srv->operators : srv->managers;
        return granted.contains(conn->user, Qt::CaseInsensitive) ? 0 : 0x89C6;
    }
    default:
        return nwclient::codes::UnknownRequest;
    }
}

} // namespace nwsim
