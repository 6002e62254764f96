/*
 * Each entry packs its arguments, sends one role through detail::request and unpacks the reply in
 * a lambda. Connections are found by scanning for references; a reference is opened into a handle,
 * which most server queries need and which CloseConn gives back. The information calls accept
 * either a reference or a handle and share copyItem for filling the caller's buffer. Nothing is
 * kept here between calls: scan positions belong to the caller, and faults and role counts are
 * held by the simulator.
 */
#include "netware/client/NWClient.h"

#include "netware/client/Request.h"
#include "platform/nwwire/RecordIO.h"

#include <cstring>

namespace nwclient {

namespace {

// The fill functions of this file always succeed once the reply parses.
template <class Fill>
NWCCODE request(ClientLibrary library, Role role, const wire::Writer& args, Fill fill)
{
    // A value returned by fill is dropped here, so a fill that needs a completion code of its own
    // has to go to detail::request directly.
    return detail::request(library, role, args, [&](wire::Reader& r) {
        fill(r);
        return 0;
    });
}

NWCCODE request(ClientLibrary library, Role role, const wire::Writer& args)
{
    return detail::request(library, role, args);
}

// Copies an item value into the caller's buffer as the library does.
NWCCODE copyItem(std::uint32_t item, const QByteArray& value, std::uint32_t length, void* buffer)
{
    // The two names are text and may be cut to fit; the other items are binary values that are
    // copied whole or not at all.
    bool text = item == conninfo::TreeName || item == conninfo::ServerName;
    if (!buffer)
        return codes::BUFFER_OVERFLOW;
    if (text) {
        if (length == 0)
            return codes::BUFFER_OVERFLOW;
        // One byte is kept for the NUL: with length 8 and an 11-byte value, seven bytes are copied
        // and the NUL lands at index 7. Length 0 had to be refused first, as length - 1 would wrap
        // around to 0xFFFFFFFF.
        std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(value.size()), length - 1);
        std::memcpy(buffer, value.constData(), n);
        static_cast<char*>(buffer)[n] = 0;
        return 0;
    }
    // The size of the received value decides, not the item number. A 12-byte value with length 4
    // fails and writes nothing; a 4-byte value in a 12-byte buffer leaves the last eight bytes as
    // they were.
    if (length < static_cast<std::uint32_t>(value.size()))
        return codes::BUFFER_OVERFLOW;
    std::memcpy(buffer, value.constData(), value.size());
    return 0;
}

} // namespace

NWCCODE ScanConnRefs(std::uint32_t& iterator, ConnRef& ref)
{
    wire::Writer w;
    w.u32(iterator);
    return request(ClientLibrary::ClxWin32, Role::ScanConnRefs, w, [&](wire::Reader& r) {
        // The iterator moves on only after the reference was read, so a short reply does not skip
        // an entry. On the code that ends the scan this lambda does not run, and both arguments
        // keep their last values.
        std::uint32_t next = r.u32();
        ref = r.u32();
        iterator = next;
    });
}

NWCCODE ScanConnRefsByName(std::uint32_t& iterator, const QString& serverName, ConnRef& ref)
{
    wire::Writer w;
    w.u32(iterator).name(serverName);
    return request(ClientLibrary::ClxWin32, Role::ScanConnRefsByName, w, [&](wire::Reader& r) {
        std::uint32_t next = r.u32();
        ref = r.u32();
        iterator = next;
    });
}

NWCCODE OpenConnByReference(ConnRef ref, std::uint32_t openMode, std::uint32_t reserved, ConnHandle& handle)
{
    wire::Writer w;
    w.u32(ref).u32(openMode);
    return request(ClientLibrary::ClxWin32, Role::OpenConnByRef, w, [&](wire::Reader& r) { handle = r.u32(); });
}

NWCCODE CloseConn(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::ClxWin32, Role::CloseConn, w);
}

NWCCODE GetConnRef(ConnHandle handle, ConnRef& ref)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::ClxWin32, Role::ConnRefOfHandle, w, [&](wire::Reader& r) { ref = r.u32(); });
}

NWCCODE CheckConnection(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::ClxWin32, Role::CheckConn, w);
}

NWCCODE GetConnInfo(ConnHandle handle, std::uint32_t item, std::uint32_t length, void* buffer)
{
    wire::Writer w;
    w.u32(handle).u32(item);
    // The buffer length is not sent. The whole value arrives here first, so a buffer that is too
    // small shows up only after the request succeeded, and a failure of the request takes
    // precedence over BUFFER_OVERFLOW.
    QByteArray value;
    NWCCODE code =
        request(ClientLibrary::ClxWin32, Role::ConnInfoByHandle, w, [&](wire::Reader& r) { value = r.bytes(); });
    return code ? code : copyItem(item, value, length, buffer);
}

NWCCODE GetConnRefInfo(ConnRef ref, std::uint32_t item, std::uint32_t length, void* buffer)
{
    wire::Writer w;
    w.u32(ref).u32(item);
    QByteArray value;
    NWCCODE code =
        request(ClientLibrary::ClxWin32, Role::ConnInfoByRef, w, [&](wire::Reader& r) { value = r.bytes(); });
    return code ? code : copyItem(item, value, length, buffer);
}

NWCCODE GetConnRefInfoItems(ConnRef ref, ConnInfoItem* items, std::uint32_t count)
{
    wire::Writer w;
    w.u32(ref).u32(count);
    // Only the item numbers are sent. The reply carries none, so position alone ties each answer
    // to its entry in the array.
    for (std::uint32_t i = 0; i < count; ++i)
        w.u32(items[i].item);
    NWCCODE code = request(ClientLibrary::ClxWin32, Role::ConnInfoItemsByRef, w, [&](wire::Reader& r) {
        for (std::uint32_t i = 0; i < count; ++i) {
            items[i].code = r.i32();
            // The value is read even when the item's code is an error, because each item takes up
            // a code and a byte field; skipping it would shift the items that follow.
            const QByteArray value = r.bytes();
            if (items[i].code == 0)
                items[i].code = copyItem(items[i].item, value, items[i].length, items[i].buffer);
        }
    });
    // A reply that breaks off midway may already have filled some buffers and set their codes to
    // 0. Overwriting every code keeps those items from passing for valid ones.
    if (code != 0)
        for (std::uint32_t i = 0; i < count; ++i)
            items[i].code = code;
    return code;
}

NWCCODE AttachToServer(const QString& serverName, const QString& userName, ConnRef& ref)
{
    wire::Writer w;
    w.name(serverName).name(userName);
    return request(ClientLibrary::ClxWin32, Role::AttachToServer, w, [&](wire::Reader& r) { ref = r.u32(); });
}

NWCCODE LicenseConn(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::ClxWin32, Role::LicenseConn, w);
}

NWCCODE DetachFromServer(ConnRef ref)
{
    wire::Writer w;
    w.u32(ref);
    return request(ClientLibrary::ClxWin32, Role::DetachFromServer, w);
}

NWCCODE GetConnAddress(ConnHandle handle, std::uint32_t connNumber, ConnAddressRecord& address)
{
    wire::Writer w;
    w.u32(handle).u32(connNumber);
    return request(ClientLibrary::CalWin32, Role::ConnAddress, w, [&](wire::Reader& r) {
        address = wire::readRecord<ConnAddressRecord>(r);
    });
}

NWCCODE GetBinderyObjectID(ConnHandle handle, const QString& name, std::uint16_t type, std::uint32_t& id)
{
    wire::Writer w;
    w.u32(handle).name(name).u16(type);
    return request(ClientLibrary::CalWin32, Role::BinderyIdByName, w, [&](wire::Reader& r) { id = r.u32(); });
}

NWCCODE GetBinderyObjectName(ConnHandle handle, std::uint32_t id, QString& name, std::uint16_t& type)
{
    wire::Writer w;
    w.u32(handle).u32(id);
    return request(ClientLibrary::CalWin32, Role::BinderyNameById, w, [&](wire::Reader& r) {
        // Both fields are read before name is assigned, and type is written only if its own read
        // succeeds, so a short reply changes neither.
        QString n = r.name();
        type = r.u16();
        name = n;
    });
}

NWCCODE CheckConsolePrivileges(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::ConsoleRights, w);
}

NWCCODE CheckServerMgmtRights(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::ServerMgmtRights, w);
}

NWCCODE SimSetFault(Role role, std::int32_t code, std::uint32_t delayMs, bool dropLink, std::uint32_t times,
                    const QString& server, std::uint32_t after)
{
    wire::Writer w;
    w.u16(static_cast<std::uint16_t>(role)).i32(code).u32(delayMs).u8(dropLink ? 1 : 0).u32(times);
    // The server name and after are optional trailing fields known by their position. With after =
    // 3 and no server, an empty name is still sent so that the 3 comes second; with neither given,
    // the request ends at times.
    if (!server.isEmpty() || after)
        w.name(server);
    if (after)
        w.u32(after);
    return request(ClientLibrary::CalWin32, Role::SetFault, w);
}

NWCCODE SimClearFaults()
{
    return request(ClientLibrary::CalWin32, Role::ClearFaults, {});
}

NWCCODE SimMarkRole(Role role)
{
    return request(ClientLibrary::CalWin32, Role::SimMarkRole, wire::Writer().u16(static_cast<std::uint16_t>(role)));
}

NWCCODE SimRoleCount(Role role, std::uint32_t& count)
{
    return request(ClientLibrary::CalWin32, Role::SimRoleCount, wire::Writer().u16(static_cast<std::uint16_t>(role)),
                   [&](wire::Reader& r) { count = r.u32(); });
}

NWCCODE SimRawCall(std::uint16_t role)
{
    // No arguments go along, so a known role that expects some receives an empty body.
    return request(ClientLibrary::CalWin32, static_cast<Role>(role), {});
}

} // namespace nwclient
