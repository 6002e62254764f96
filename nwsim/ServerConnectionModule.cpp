/*
 * Answers client requests about the connections of a simulated server. handle() takes a role
 * number, reads its arguments in the order they were sent and writes the reply; the result is 0 or
 * an error code. A client first opens a server by name, which gives it a handle, and may then
 * authenticate through a connection it already has in the same tree. The other roles outside
 * control() begin with that handle, which leads through the workstation's connection to the
 * server. What they change lies in the shared state_.
 */
#include "nwsim/ServerConnectionModule.h"

#include "nwsim/ServerAddresses.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/Roles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;

namespace {

constexpr std::int32_t InvalidConnection = codes::INVALID_CONNECTION;
constexpr std::int32_t InvalidParameter = codes::INVALID_PARAMETER;
constexpr std::int32_t ServerBusy = codes::SERVER_CONNECTION_LOST;
constexpr std::int32_t NoSuchServer = codes::NO_SERVER_ERROR;
constexpr std::int32_t NoSuchSegment = codes::NO_SUCH_SEGMENT;
constexpr std::int32_t NoSuchProperty = codes::ERR_NCP_NOT_SUPPORTED;
constexpr std::int32_t NoSuchObject = codes::NO_SUCH_OBJECT;
constexpr std::int32_t InvalidStation = codes::BAD_STATION_NUMBER;
constexpr std::int32_t NoConsoleRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::int32_t ErrNotLoggedIn = codes::ERR_NOT_LOGGED_IN;
constexpr std::int32_t ErrInvalidTds = codes::ERR_INVALID_TDS;

// Rights go with the user on the workstation's side of the connection. An empty user is refused
// first, so an unauthenticated connection is no operator whatever the list holds.
bool isOperator(const Server& server, const WorkstationConnection& conn)
{
    return !conn.user.isEmpty() && server.operators.contains(conn.user, Qt::CaseInsensitive);
}

} // namespace

// Seven bytes: years since 1900, month, day, hour, minute, second and weekday with Sunday as 0.
// Monday 2024-05-06 07:45:00 gives 124, 5, 6, 7, 45, 0, 1; an invalid time gives seven zeros.
QByteArray encodeLoginTime(const QDateTime& time)
{
    QByteArray b(7, '\0');
    if (!time.isValid())
        return b;
    QDate d = time.date();
    QTime t = time.time();
    b[0] = static_cast<char>(d.year() - 1900);
    b[1] = static_cast<char>(d.month());
    b[2] = static_cast<char>(d.day());
    b[3] = static_cast<char>(t.hour());
    b[4] = static_cast<char>(t.minute());
    b[5] = static_cast<char>(t.second());
    b[6] = static_cast<char>(d.dayOfWeek() % 7);
    return b;
}

QList<RoleRange> ServerConnectionModule::roles() const
{
    return {{0x0911, 0x091F}, {0x0AF1, 0x0AF3, true}};
}

std::int32_t ServerConnectionModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                            Session& session)
{
    // These three go first because the code below takes the first number of the request for a
    // connection handle: control roles carry none, openByName has yet to create one, and
    // authenticate reads its own.
    if (role >= 0x0AF1)
        return control(role, args, out);
    if (static_cast<Role>(role) == Role::OpenConnByName)
        return openByName(args, out, session);
    if (static_cast<Role>(role) == Role::AuthenticateConn)
        return authenticate(args, session);

    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return InvalidConnection;

    switch (static_cast<Role>(role)) {
    case Role::ServerConnLimits:
        out.u16(srv->connSettings.maxConnections).u16(static_cast<std::uint16_t>(srv->connections.size() + 1));
        return 0;
    case Role::ConnectionInformation: {
        std::uint16_t number = args.u16();
        auto object = connObject(state_, *srv, number);
        if (!object)
            return InvalidStation;
        ServerConnection* c = findServerConnection(*srv, number);
        // Connection 0 and one with nobody logged in have no login time; the invalid QDateTime
        // becomes seven zero bytes.
        QDateTime login = c && !c->user.isEmpty() ? c->details.loginTime : QDateTime();
        out.name(object->name).u16(object->type).u32(object->id).bytes(encodeLoginTime(login));
        return 0;
    }
    case Role::ConnectionUserInfo: {
        std::uint16_t number = args.u16();
        if (!connectionInUse(*srv, number))
            return InvalidStation;
        if (!isOperator(*srv, *conn))
            return NoConsoleRights;
        // Connection 0 passes the check for use but has no entry, so it ends here like one with
        // nobody logged in.
        ServerConnection* c = findServerConnection(*srv, number);
        if (!c || c->user.isEmpty())
            return NoSuchObject;
        if (!c->details.loggedIn)
            return InvalidConnection; // still authenticating
        out.name(c->user).u32(state_.userId(*srv, c->user));
        return 0;
    }
    case Role::ConnListOfObject:
    case Role::ConnListOfName: {
        std::uint32_t id = 0;
        if (static_cast<Role>(role) == Role::ConnListOfObject) {
            id = args.u32();
        } else {
            QString name = args.name();
            std::uint16_t type = args.u16();
            for (const BinderyObject& b : srv->bindery)
                if (b.type == type && b.name.compare(name, Qt::CaseInsensitive) == 0)
                    id = b.id;
            // An id of 0 means the bindery had no match, so the state is asked as well, for type
            // 0x0100 alone.
            if (id == 0 && type == 0x0100)
                id = state_.userId(*srv, name);
            if (id == 0)
                return NoSuchObject;
        }
        std::uint16_t max = args.u16();
        QList<std::uint32_t> numbers;
        for (const ServerConnection& c : srv->connections)
            if (!c.user.isEmpty() && state_.userId(*srv, c.user) == id && numbers.size() < max)
                numbers << c.number;
        std::sort(numbers.begin(), numbers.end());
        out.u16(static_cast<std::uint16_t>(numbers.size()));
        for (std::uint32_t n : numbers)
            out.u32(n);
        return 0;
    }
    case Role::ClearConnection: {
        std::uint32_t number = args.u32();
        if (!isOperator(*srv, *conn))
            return NoConsoleRights;
        // The server never clears its own connection.
        return clearServerConnection(state_, *srv, number) ? 0 : InvalidStation;
    }
    case Role::BroadcastToConns: {
        QString message = args.name();
        std::uint16_t count = args.u16();
        // 0 is refused, which leaves it free to mark a broadcast to all in the log.
        if (count == 0 || count > MaxBroadcastTargets)
            return InvalidParameter;
        QByteArray results;
        for (int i = 0; i < count; ++i) {
            // The number is read whether or not a connection has it, to keep the reader in step.
            // Targets 1, 9 and 3 with 9 free give 00 FF 00, in request order; 0 gives FF, being no
            // entry of the table.
            ServerConnection* c = findServerConnection(*srv, args.u16());
            if (c)
                c->details.inbox << message;
            results.append(static_cast<char>(c ? 0x00 : 0xFF));
        }
        srv->connSettings.broadcastCalls << count;
        state_.save(*srv);
        out.bytes(results);
        return 0;
    }
    case Role::BroadcastToAll: {
        QString message = args.name();
        for (ServerConnection& c : srv->connections)
            c.details.inbox << message;
        srv->connSettings.broadcastCalls << 0;
        state_.save(*srv);
        // Connection 0 has no inbox and is not counted, unlike in ServerInformation.
        out.u16(static_cast<std::uint16_t>(srv->connections.size()));
        return 0;
    }
    case Role::ReadPropertyValue:
        return readProperty(*srv, args, out);
    case Role::ServerInformation:
        // The version goes out in parts and as one number: 6 and 50 give 650.
        out.name(srv->name)
            .u8(static_cast<std::uint8_t>(srv->major))
            .u8(static_cast<std::uint8_t>(srv->minor))
            .u8(static_cast<std::uint8_t>(srv->revision))
            .u32(static_cast<std::uint32_t>(srv->major * 100 + srv->minor))
            .u32(static_cast<std::uint32_t>(srv->connections.size() + 1));
        return 0;
    case Role::ServerDateTime:
        out.bytes(encodeLoginTime(QDateTime::currentDateTime()));
        return 0;
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

std::int32_t ServerConnectionModule::openByName(wire::Reader& args, wire::Writer& out, Session& session)
{
    QString name = args.name();
    args.u32(); // name format
    args.u32(); // open state
    args.u32(); // transport type
    Server* srv = findServerByNameOrAddress(state_, name);
    if (!srv)
        return NoSuchServer;
    // Counts down once per open: with busyOpens 2 the first two fail and the third goes on. The
    // test stands before any handle or connection is made, so a busy open leaves nothing behind.
    if (srv->connSettings.busyOpens > 0) {
        --srv->connSettings.busyOpens;
        return ServerBusy;
    }
    // The workstation's connection to the server when it has one (an
    // authenticated one first), else a new one with nobody logged in.
    WorkstationConnection* found = nullptr;
    // The first connection to the server is taken, and replaced only while it has no user and a
    // later one has.
    for (WorkstationConnection& c : state_.table(session.localUser).connections)
        if (c.server == srv->name && (!found || (found->user.isEmpty() && !c.user.isEmpty())))
            found = &c;
    std::uint32_t ref = found ? found->ref : 0;
    if (!found) {
        std::int32_t code = state_.attach(session.localUser, srv->name, QString(), ref);
        if (code != 0)
            return code;
    }
    // Each open gets a handle of its own, though several may lead to the same connection.
    std::uint32_t h = session.nextHandle++;
    session.handles.insert(h, ref);
    out.u32(h);
    return 0;
}

// Gives an unauthenticated connection the user of another connection of the same workstation when
// both servers are in one tree. The first argument is a handle, the second a connection reference.
std::int32_t ServerConnectionModule::authenticate(wire::Reader& args, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    std::uint32_t baseRef = args.u32();
    if (!conn)
        return InvalidConnection;
    if (!conn->user.isEmpty())
        return 0;
    WorkstationConnection* base = state_.findConnection(session.localUser, baseRef);
    if (!base)
        return InvalidConnection;
    if (base->user.isEmpty())
        return ErrNotLoggedIn;
    Server* target = state_.findServer(conn->server);
    Server* from = state_.findServer(base->server);
    // Two servers without a tree would compare equal, so an empty tree is refused by itself.
    if (!target || !from || target->tree.isEmpty() || target->tree.compare(from->tree, Qt::CaseInsensitive) != 0)
        return ErrInvalidTds;
    // The user is kept on both sides and both are saved: isOperator reads the workstation's entry,
    // while ConnectionUserInfo and the connection lists read the server's.
    conn->user = base->user;
    if (ServerConnection* c = findServerConnection(*target, conn->connNumber)) {
        c->user = base->user;
        c->details.loginTime = QDateTime::currentDateTime();
        state_.saveConnection(*target, c->number);
    }
    state_.saveTable(session.localUser);
    return 0;
}

std::int32_t ServerConnectionModule::readProperty(Server& srv, wire::Reader& args, wire::Writer& out)
{
    QString objectName = args.name();
    std::uint16_t type = args.u16();
    QString property = args.name().toUpper();
    std::uint8_t segment = args.u8();
    const BinderyObject* object = nullptr;
    for (const BinderyObject& b : srv.bindery)
        if (b.type == type && b.name.compare(objectName, Qt::CaseInsensitive) == 0)
            object = &b;
    if (!object)
        return NoSuchObject;
    QList<std::uint32_t> ids;
    if (property == QLatin1String("GROUP_MEMBERS") && object->type == 0x0200) {
        for (const QString& member : object->members)
            for (const BinderyObject& b : srv.bindery)
                if (b.name.compare(member, Qt::CaseInsensitive) == 0)
                    ids << b.id;
    } else if (property == QLatin1String("GROUPS_I'M_IN") && object->type == 0x0100) {
        // Membership is read from the groups' member lists, so every group is searched for the
        // user's name.
        for (const BinderyObject& b : srv.bindery)
            if (b.type == 0x0200 && b.members.contains(object->name, Qt::CaseInsensitive))
                ids << b.id;
    } else {
        return NoSuchProperty;
    }
    // 32 ids per 128-byte segment, segments counted from 1.
    qsizetype first = (qsizetype(segment) - 1) * 32;
    // With 40 ids, segment 2 starts at 32 and segment 3 at 64, which is refused. first > 0 lets
    // segment 1 of an empty list through, so it answers 32 zeros instead of an error.
    if (segment == 0 || (first > 0 && first >= ids.size()))
        return NoSuchSegment;
    wire::Writer value;
    for (qsizetype i = first; i < first + 32; ++i)
        value.u32(i < ids.size() ? ids[i] : 0);
    // The last byte tells whether more follow: with 40 ids, segment 1 ends in 1, and segment 2
    // sends 8 ids, 24 zeros and then 0.
    out.bytes(value.data()).u8(first + 32 < ids.size() ? 1 : 0);
    return 0;
}

std::int32_t ServerConnectionModule::control(std::uint16_t role, wire::Reader& args, wire::Writer& out)
{
    switch (static_cast<Role>(role)) {
    case Role::SimAddServer:
        return addServer(args.bytes());
    case Role::SimConnInbox: {
        Server* srv = state_.findServer(args.name());
        // Null for an unknown server as well as for a free number or connection 0, so all of them
        // give InvalidStation.
        ServerConnection* c = srv ? findServerConnection(*srv, args.u32()) : nullptr;
        if (!c)
            return InvalidStation;
        out.u16(static_cast<std::uint16_t>(c->details.inbox.size()));
        for (const QString& m : c->details.inbox)
            out.name(m);
        return 0;
    }
    case Role::SimBroadcastLog: {
        Server* srv = state_.findServer(args.name());
        if (!srv)
            return NoSuchServer;
        QList<std::uint16_t>& calls = srv->connSettings.broadcastCalls;
        out.u16(static_cast<std::uint16_t>(calls.size()));
        for (std::uint16_t n : calls)
            out.u16(n);
        // Reading empties the log, so the next call sees just the broadcasts made since.
        calls.clear();
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

std::int32_t ServerConnectionModule::addServer(const QByteArray& json)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // False for text that does not parse and for a JSON list alike. The caller gets just
    // InvalidParameter; the reason goes to stderr.
    if (!doc.isObject()) {
        std::fprintf(stderr, "nwsim: added server: %s\n", qPrintable(error.errorString()));
        return InvalidParameter;
    }
    QString reason;
    if (!state_.addServer(doc.object(), reason)) {
        std::fprintf(stderr, "nwsim: added server: %s\n", qPrintable(reason));
        return InvalidParameter;
    }
    return 0;
}

} // namespace nwsim
