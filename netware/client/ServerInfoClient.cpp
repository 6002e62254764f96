/*
 * Asks a server about itself, its clock, its storage objects and its modules. Each call writes the
 * connection handle and its arguments into a writer, sends them under a role, and decodes the
 * reply in a lambda, field by field in wire order. Most replies are decoded into a local value
 * first, so one that breaks off leaves the caller's value as it was.
 */
#include "netware/client/ServerInfoClient.h"

#include "netware/client/Request.h"

namespace nwclient {

namespace {

using detail::request;

// w must already hold the handle and the arguments in the order the role expects; this adds
// nothing to it.
NWCCODE readIds(Role role, const wire::Writer& w, QList<std::uint32_t>& ids)
{
    return request(ClientLibrary::CalWin32, role, w, [&](wire::Reader& r) {
        // The value is dropped, but it must be read so that the reader stands on the count.
        r.u32(); // next start: every list comes whole
        // A count of 3 reads 12 bytes. Above 65536 ids the rest is left unread.
        std::uint32_t n = r.u32();
        QList<std::uint32_t> list;
        // Each id takes four bytes: a count past the reply is a broken one,
        // and the reader's short read ends it.
        for (std::uint32_t i = 0; i < n && i < 65536; ++i)
            list << r.u32();
        ids = list;
    });
}

} // namespace

NWCCODE GetFileServerDescription(ConnHandle handle, FileServerDescription& info)
{
    // The fields below are read in separate statements because their order is the layout of the
    // reply.
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::FileServerDescription, w, [&](wire::Reader& r) {
        FileServerDescription d;
        d.serverName = r.name();
        d.major = r.u8();
        d.minor = r.u8();
        d.revision = r.u8();
        d.sftLevel = r.u8();
        d.ttsLevel = r.u8();
        d.operatingSystem = r.name();
        info = d;
    });
}

NWCCODE GetNetworkSerialNumber(ConnHandle handle, std::uint32_t& serialNumber, std::uint16_t& applicationNumber)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::NetworkSerialNumber, w, [&](wire::Reader& r) {
        std::uint32_t serial = r.u32();
        std::uint16_t app = r.u16();
        // Reverses the four bytes: 0x12345678 becomes 0x78563412. The application number is passed
        // on as read.
        serialNumber = (serial >> 24) | ((serial >> 8) & 0xFF00u) | ((serial << 8) & 0xFF0000u) | (serial << 24);
        applicationNumber = app;
    });
}

NWCCODE GetLoginStatus(ConnHandle handle, bool& loginEnabled)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::LoginStatus, w,
                   [&](wire::Reader& r) { loginEnabled = r.u8() != 0; });
}

NWCCODE GetServerDateTime(ConnHandle handle, ServerDateTimeRecord& value)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::ServerDateTime, w, [&](wire::Reader& r) {
        // The bytes are passed on with no range check, and the year is a single byte too.
        ServerDateTimeRecord v;
        v.year = r.u8();
        v.month = r.u8();
        v.day = r.u8();
        v.hour = r.u8();
        v.minute = r.u8();
        v.second = r.u8();
        v.dayOfWeek = r.u8();
        value = v;
    });
}

NWCCODE SetServerDateTime(ConnHandle handle, const ServerDateTimeRecord& v)
{
    wire::Writer w;
    // Six of the seven fields go out: dayOfWeek is not sent, so a value set there has no effect.
    w.u32(handle).u8(v.year).u8(v.month).u8(v.day).u8(v.hour).u8(v.minute).u8(v.second);
    return request(ClientLibrary::CalWin32, Role::SetServerDateTime, w);
}

NWCCODE GetMediaObjectList(ConnHandle handle, std::uint32_t start, std::uint32_t type, QList<std::uint32_t>& ids)
{
    wire::Writer w;
    // start comes before type here, but after it in GetMediaChildList; the two must not be given
    // one common writer.
    w.u32(handle).u32(start).u32(type);
    return readIds(Role::MediaObjectList, w, ids);
}

NWCCODE GetMediaChildList(ConnHandle handle, std::uint32_t objectId, std::uint32_t type, std::uint32_t start,
                          QList<std::uint32_t>& ids)
{
    wire::Writer w;
    w.u32(handle).u32(objectId).u32(type).u32(start);
    return readIds(Role::MediaChildList, w, ids);
}

NWCCODE GetMediaObjectInfo(ConnHandle handle, std::uint32_t objectId, MediaObjectInfo& info)
{
    wire::Writer w;
    w.u32(handle).u32(objectId);
    return request(ClientLibrary::CalWin32, Role::MediaObjectInfo, w, [&](wire::Reader& r) {
        MediaObjectInfo i;
        i.objectType = r.u32();
        i.deviceType = r.u32();
        i.childCount = r.u32();
        i.name = r.name();
        info = i;
    });
}

NWCCODE GetNLMResourceTagList(ConnHandle handle, std::uint32_t moduleNumber, std::uint32_t start,
                              QByteArray& reply, std::uint16_t capacity)
{
    wire::Writer w;
    w.u32(handle).u32(moduleNumber).u32(start).u16(capacity);
    // The capacity goes to the server and is applied again here, so reply never exceeds it even if
    // more bytes come back. A longer reply is cut at that byte, possibly inside an entry.
    return request(ClientLibrary::CalWin32, Role::NlmResourceTags, w,
                   [&](wire::Reader& r) { reply = r.bytes().left(capacity); });
}

} // namespace nwclient
