/*
 * Answers bindery logins, lookups between object names and ids, and checks of console and
 * management rights. A request's first argument is a connection, which is resolved to its server
 * before anything else is read. The login stores the object's name on that connection, and the
 * rights checks later compare that stored user with the server's lists.
 */
#include "nwsim/BinderyModule.h"

#include "platform/nwwire/BinderyRoles.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;

namespace {

// What a server answers a bindery login with a wrong password.
constexpr std::int32_t BadBinderyPassword = 0x89FF;

// Only one leading dot is dropped, so ".ADMIN.ORG" and "ADMIN.ORG" compare equal.
QString withoutDot(const QString& name)
{
    return name.startsWith(u'.') ? name.mid(1) : name;
}

// The user holds a right when named in the server's list or a member of a
// directory group named there; for console rights the server object's
// "Operator" values count as well.
bool holdsRight(SimState& state, const Server& srv, QStringList holders, const QString& user, bool console)
{
    // A connection on which nobody has logged in holds no rights, whatever the lists contain.
    if (user.isEmpty())
        return false;
    // The list was passed by value, so adding the directory's operators here leaves the server's
    // own list as it is.
    if (console && !srv.tree.isEmpty())
        if (const DirObject* self = state.findObject(srv.tree, srv.directoryName))
            holders += self->valuesOf(QStringLiteral("Operator"));
    for (const QString& holder : holders) {
        if (withoutDot(holder).compare(user, Qt::CaseInsensitive) == 0)
            return true;
        // A server without a tree has no groups, so there a holder counts by name alone. Members
        // are compared directly with the user; a group inside a group is not followed.
        const DirObject* group = srv.tree.isEmpty() ? nullptr : state.findObject(srv.tree, holder);
        if (!group)
            continue;
        for (const QString& member : group->valuesOf(QStringLiteral("Member")))
            if (withoutDot(member).compare(user, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace

QList<RoleRange> BinderyModule::roles() const
{
    return {{0x0200, 0x03FF}, {0x07C8, 0x07CF}};
}

std::int32_t BinderyModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    // The connection has to be read before the role is looked at, because the other arguments
    // follow it in the same reader.
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    if (static_cast<Role>(role) == nwwire::BinderyLogin) {
        const QString name = args.name();
        const std::uint16_t type = args.u16();
        const QString password = args.name();
        for (const BinderyObject& b : srv->bindery) {
            if (b.type != type || b.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // An object without a stored password accepts an empty password and no other.
            if (!(b.password ? b.password->matches(password) : password.isEmpty()))
                return BadBinderyPassword;
            // The object's own spelling is stored, not the one typed at login.
            state_.setConnectionUser(session.localUser, *conn, b.name);
            return 0;
        }
        return codes::NO_SUCH_OBJECT;
    }
    switch (static_cast<Role>(role)) {
    case Role::BinderyIdByName: {
        QString name = args.name();
        std::uint16_t type = args.u16();
        for (const BinderyObject& b : srv->bindery)
            if (b.type == type && b.name.compare(name, Qt::CaseInsensitive) == 0) {
                out.u32(b.id);
                return 0;
            }
        return codes::NO_SUCH_OBJECT;
    }
    case Role::BinderyNameById: {
        std::uint32_t id = args.u32();
        for (const BinderyObject& b : srv->bindery)
            if (b.id == id) {
                out.name(b.name).u16(b.type);
                return 0;
            }
        return codes::NO_SUCH_OBJECT;
    }
    case Role::ConsoleRights:
        return holdsRight(state_, *srv, srv->operators, conn->user, true) ? 0 : codes::NO_CONSOLE_PRIVILEGES;
    case Role::ServerMgmtRights:
        return holdsRight(state_, *srv, srv->managers, conn->user, false) ? 0 : codes::NO_CONSOLE_PRIVILEGES;
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
