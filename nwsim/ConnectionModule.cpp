/*
 * Answers the requests a workstation makes about its server connections: scanning them, opening
 * handles, reading information items and addresses, attaching, licensing and detaching. Each
 * request enters through handle(), which takes its arguments from the reader, fills the writer and
 * returns a completion code. A handle belongs to one session and maps to a connection reference;
 * the reference names an entry in the local user's table, which SimState holds. A lookup by handle
 * therefore has two steps, and either can fail. infoItem() builds the values for the information
 * requests, one at a time or in a batch.
 */
#include "nwsim/ConnectionModule.h"

#include "nwsim/ServerAddresses.h"
#include "platform/CodePages.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QHostAddress>

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;

// Resolves a handle to its reference and then to the connection; null when either step fails, as
// when the reference has left the table while the handle is still held. Unlike localConnection(),
// it also notes the reference in the session's traffic, so it suits roles that put a request to
// the server.
WorkstationConnection* SimModule::connectionOf(Session& session, std::uint32_t handle)
{
    auto it = session.handles.find(handle);
    if (it == session.handles.end())
        return nullptr;
    WorkstationConnection* conn = state_.findConnection(session.localUser, *it);
    if (conn) {
        session.traffic.ref = conn->ref;
        session.requestServer = conn->server;
    }
    return conn;
}

QList<RoleRange> ConnectionModule::roles() const
{
    return {{0x0101, 0x01FF}};
}

namespace {

QByteArray u32Bytes(std::uint32_t v)
{
    wire::Writer w;
    w.u32(v);
    return w.data();
}

// The connection behind a handle for the roles the workstation answers
// itself (the information items): no request reaches the server.
WorkstationConnection* localConnection(SimState& state, Session& session, std::uint32_t handle)
{
    auto it = session.handles.find(handle);
    WorkstationConnection* conn = it == session.handles.end() ? nullptr : state.findConnection(session.localUser, *it);
    if (conn)
        session.requestServer = conn->server; // faults for the server still act on it
    return conn;
}

} // namespace

std::optional<QByteArray> encodeConnAddress(const QString& text)
{
    // The record starts all zero: an address fills the front, and byte 12 holds the type. Bytes
    // that no branch sets stay zero.
    QByteArray rec(14, '\0');
    if (text.startsWith(QLatin1String("IPX:"), Qt::CaseInsensitive)) {
        QStringList parts = text.mid(4).split(u':');
        if (parts.size() != 2 || parts[0].size() != 8 || parts[1].size() != 12)
            return std::nullopt;
        QByteArray net = QByteArray::fromHex(parts[0].toLatin1());
        QByteArray node = QByteArray::fromHex(parts[1].toLatin1());
        if (net.size() != 4 || node.size() != 6)
            return std::nullopt;
        // "IPX:01020304:00001B2C3D4E" puts 01 02 03 04 in bytes 0 to 3 and 00 00 1B 2C 3D 4E in
        // bytes 4 to 9.
        rec.replace(0, 4, net);
        rec.replace(4, 6, node);
        return rec; // type 0: IPX
    }
    QHostAddress ip;
    // setAddress() also accepts IPv6 text, so the protocol is checked as well. Host names fail
    // here, as no lookup is made.
    if (!ip.setAddress(text) || ip.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    quint32 v = ip.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        rec[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    rec[12] = 11; // IP
    return rec;
}

// nullopt also results when the connection's server is not found. An empty array is a valid value,
// so callers must test the optional and not the length.
std::optional<QByteArray> ConnectionModule::infoItem(const WorkstationConnection& conn, std::uint32_t item)
{
    Server* srv = state_.findServer(conn.server);
    if (!srv)
        return std::nullopt;
    bool nds = !srv->tree.isEmpty();
    std::uint32_t uid = state_.userId(*srv, conn.user);
    switch (item) {
    case 1: return u32Bytes(state_.authState(*srv, conn.user));
    case 2: return u32Bytes(0);
    case 3: return u32Bytes(conn.ref);
    case 4: {
        if (!nds)
            return QByteArray();
        // Cut after the conversion, because the limit of 32 counts OEM bytes and not characters.
        // The rest is filled with underscores: "LAB" becomes three letters and 29 underscores.
        QByteArray tree = platform::codepages::toOem(srv->tree.toUpper()).left(32);
        return tree + QByteArray(32 - tree.size(), '_');
    }
    case 5: return u32Bytes(conn.connNumber);
    case 6: return u32Bytes(uid);
    // At most 48 bytes and not padded. ScanConnRefsByName repeats this conversion and cut, so the
    // two must change together.
    case 7: return platform::codepages::toOem(srv->name).left(48);
    case 8: return u32Bytes(nds ? (srv->major >= 5 ? 8 : 6) : 0);
    case 9: return u32Bytes(4096);
    // The condition groups as (uid || conn.licensed): a known user id is enough, and so is an
    // earlier LicenseConn.
    case 10: return u32Bytes(uid || conn.licensed ? 1 : 0);
    case 11: return u32Bytes(1);
    case 12: {
        wire::Writer w;
        w.u32(srv->major).u32(srv->minor).u32(srv->revision);
        return w.data();
    }
    default: return std::nullopt;
    }
}

// Arguments must be read in the order they were sent, since the reader only moves forward. The
// writer is filled only on the paths that return 0.
std::int32_t ConnectionModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    switch (static_cast<Role>(role)) {
    case Role::ScanConnRefs: {
        std::uint32_t iterator = args.u32();
        const auto& conns = state_.table(session.localUser).connections;
        // The iterator is an index into the table. With two connections, 0 returns the first and
        // 1, 1 returns the second and 2, and 2 ends the scan.
        if (iterator >= static_cast<std::uint32_t>(conns.size()))
            return codes::SCAN_COMPLETE;
        out.u32(iterator + 1).u32(conns[iterator].ref);
        return 0;
    }
    case Role::ScanConnRefsByName: {
        // One request where the plain scan costs two per connection (the
        // reference, then its server name): a monitor of many servers looks
        // its connections up in a table of as many.
        std::uint32_t iterator = args.u32();
        const QString wanted = args.name();
        const auto& conns = state_.table(session.localUser).connections;
        for (; iterator < static_cast<std::uint32_t>(conns.size()); ++iterator) {
            // The name as the server name item gives it.
            const Server* srv = state_.findServer(conns[iterator].server);
            // Entries whose server is not found are passed over. The wanted name is compared with
            // the converted and cut name, so a longer name matches only in its cut form.
            if (srv && platform::codepages::fromOem(platform::codepages::toOem(srv->name).left(48))
                               .compare(wanted, Qt::CaseInsensitive) == 0) {
                // The position after the match goes back, so a further call continues with later
                // connections to the same name.
                out.u32(iterator + 1).u32(conns[iterator].ref);
                return 0;
            }
        }
        return codes::SCAN_COMPLETE;
    }
    case Role::OpenConnByRef: {
        std::uint32_t ref = args.u32();
        if (!state_.findConnection(session.localUser, ref))
            return codes::INVALID_CONNECTION;
        // Each open takes a new number, even for a reference that already has a handle, so closing
        // one handle leaves the others working.
        std::uint32_t h = session.nextHandle++;
        session.handles.insert(h, ref);
        out.u32(h);
        return 0;
    }
    case Role::CloseConn:
        // Only the handle goes; the connection stays in the table. Closing the same handle twice
        // fails the second time, since remove() then finds nothing.
        return session.handles.remove(args.u32()) ? 0 : codes::INVALID_CONNECTION;
    case Role::ConnRefOfHandle: {
        auto it = session.handles.find(args.u32());
        if (it == session.handles.end())
            return codes::INVALID_CONNECTION;
        out.u32(*it);
        return 0;
    }
    case Role::CheckConn:
        // Succeeds only while the connection is still in the table, whereas ConnRefOfHandle
        // answers from the session's handles alone.
        return localConnection(state_, session, args.u32()) ? 0 : codes::INVALID_CONNECTION;
    case Role::ConnInfoByHandle:
    case Role::ConnInfoByRef: {
        std::uint32_t id = args.u32();
        std::uint32_t item = args.u32();
        WorkstationConnection* conn = static_cast<Role>(role) == Role::ConnInfoByHandle
                                          ? localConnection(state_, session, id)
                                          : state_.findConnection(session.localUser, id);
        if (!conn)
            return codes::INVALID_CONNECTION;
        auto value = infoItem(*conn, item);
        if (!value)
            return codes::INVALID_PARAMETER;
        out.bytes(*value);
        return 0;
    }
    case Role::ConnInfoItemsByRef: {
        // The items a connection record is made of, in one request instead
        // of one each.
        std::uint32_t ref = args.u32();
        std::uint32_t count = args.u32();
        // The count is checked before any item is read, which bounds both the loop and the reply.
        if (count == 0 || count > 32)
            return codes::INVALID_PARAMETER;
        WorkstationConnection* conn = state_.findConnection(session.localUser, ref);
        if (!conn)
            return codes::INVALID_CONNECTION;
        for (std::uint32_t i = 0; i < count; ++i) {
            auto value = infoItem(*conn, args.u32());
            // Each item carries its own code, so an unknown one does not fail the rest. Items 5,
            // 99 and 6 give 0 with the number, INVALID_PARAMETER with no bytes, then 0 with the
            // user id.
            out.i32(value ? 0 : codes::INVALID_PARAMETER).bytes(value ? *value : QByteArray());
        }
        return 0;
    }
    case Role::ConnAddress: {
        WorkstationConnection* conn = connectionOf(session, args.u32());
        std::uint32_t number = args.u32();
        if (!conn)
            return codes::INVALID_CONNECTION;
        Server* srv = state_.findServer(conn->server);
        if (number == 0) { // the server's own connection has the server's address
            auto rec = encodeConnAddress(srv->address);
            if (!rec)
                return codes::GENERAL_FAILURE;
            out.bytes(*rec);
            return 0;
        }
        for (const ServerConnection& c : srv->connections) {
            if (c.number != number)
                continue;
            auto rec = encodeConnAddress(c.address);
            if (!rec)
                return codes::GENERAL_FAILURE; // no address for this connection
            out.bytes(*rec);
            return 0;
        }
        // An unknown number is told apart from a known connection whose address cannot be encoded,
        // which gives GENERAL_FAILURE above.
        return codes::BAD_STATION_NUMBER;
    }
    case Role::AttachToServer: {
        QString server = args.name();
        QString user = args.name();
        Server* srv = findServerByNameOrAddress(state_, server);
        if (!srv)
            return codes::NO_SERVER_ERROR;
        std::uint32_t ref = 0;
        // The found server's own name is passed on, so a caller who gave an address attaches just
        // like one who gave the name.
        std::int32_t code = state_.attach(session.localUser, srv->name, user, ref);
        if (code == 0)
            out.u32(ref);
        return code;
    }
    case Role::LicenseConn: {
        WorkstationConnection* conn = localConnection(state_, session, args.u32());
        if (!conn)
            return codes::INVALID_CONNECTION;
        // The entry is saved only when the flag changes; a repeated request succeeds without
        // another save.
        if (!conn->licensed) {
            conn->licensed = true;
            state_.saveEntry(session.localUser, *conn);
        }
        return 0;
    }
    case Role::DetachFromServer: {
        std::uint32_t ref = args.u32();
        WorkstationConnection* conn = state_.findConnection(session.localUser, ref);
        // A null server covers both an unknown reference and a connection whose server is not
        // found.
        Server* srv = conn ? state_.findServer(conn->server) : nullptr;
        if (!srv)
            return codes::INVALID_CONNECTION;
        // Logs out and gives the number back: the server forgets the
        // connection with its files, locks and handles.
        if (!clearServerConnection(state_, *srv, conn->connNumber))
            state_.detach(session.localUser, ref); // the server no longer has it: only the reference goes
        // Several handles may share one reference, so the map is searched by value: with handles 1
        // and 3 on reference 7 and handle 2 on 8, detaching 7 leaves only handle 2.
        session.handles.removeIf([ref](QMap<std::uint32_t, std::uint32_t>::iterator it) { return *it == ref; });
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
