/*
 * Carries requests to the server agent through its NCP extension: the service name is turned into
 * an extension id, the request bytes are sent, and the reply is cut to the length received.
 * Request opens a handle of its own for the call, while RequestOn uses the caller's handle and
 * leaves it open. Callers build requests with RequestText, Put32 and FixedRequest and read replies
 * with Get32 and ZText, with integers lowest byte first and texts in the OEM code page.
 */
#include "netware/AgentTransport.h"

#include "foundation/Exception.h"
#include "netware/NCPExtensionCache.h"
#include "netware/ServerRights.h"
#include "platform/CodePages.h"
#include "netware/client/ServerMgmtClient.h"

namespace agent {

HandleScope::HandleScope(ConnRef ref, std::uint32_t openMode)
{
    if (ref != 0)
        code_ = nwclient::OpenConnByReference(ref, openMode, 0, handle_);
}

// Closing here covers each way out of the owning scope, including early returns and exceptions.
HandleScope::~HandleScope()
{
    if (isOpen())
        nwclient::CloseConn(handle_);
}

std::int32_t QueryExtension(ConnHandle handle, const QString& service, ExtensionVersion* version)
{
    ExtensionVersion v;
    const std::int32_t id = QueryNCPExtensionID(handle, service, &v.major, &v.minor, &v.revision);
    // version is written only when the extension was found; otherwise the caller's values stay as
    // they were.
    if (id != -1 && version)
        *version = v;
    return id;
}

std::int32_t FindExtension(ConnHandle handle, const QString& service, ExtensionVersion* version)
{
    ExtensionVersion v;
    const std::int32_t id = FindNCPExtension(handle, service, &v.major, &v.minor, &v.revision);
    if (id != -1 && version)
        *version = v;
    return id;
}

namespace {

// ref: the handle's connection when the caller knows it, else 0.
Reply requestOn(ConnRef ref, ConnHandle handle, const QByteArray& request, std::uint16_t capacity, Lookup lookup)
{
    Reply reply;
    QString service = QString::fromLatin1(Std5Service);
    std::int32_t id = -1;
    if (lookup == Lookup::Fresh)
        id = QueryExtension(handle, service);
    else if (ref != 0)
        id = FindNCPExtensionOf(ref, handle, service);
    else
        id = FindExtension(handle, service);
    // The length is passed on as 16 bits, so a request of 65536 bytes would go out as length 0.
    // Such a request, like an unknown id, returns the untouched Reply without calling the server.
    if (id == -1 || request.size() > 0xFFFF)
        return reply;
    QByteArray buffer(capacity, '\0');
    // Goes in as the room in buffer and comes back as the number of bytes received, which is why
    // data is cut to it.
    std::uint16_t length = capacity;
    reply.code = nwclient::NCPExtensionRequest(handle, static_cast<std::uint32_t>(id), request.constData(),
                                               static_cast<std::uint16_t>(request.size()), buffer.data(), length);
    if (reply.code == 0)
        reply.data = buffer.left(length);
    return reply;
}

} // namespace

Reply RequestOn(ConnHandle handle, const QByteArray& request, std::uint16_t capacity, Lookup lookup)
{
    // Ref 0 makes a cached lookup go by the handle alone.
    return requestOn(0, handle, request, capacity, lookup);
}

Reply Request(ConnRef ref, const QByteArray& request, std::uint16_t capacity, Lookup lookup)
{
    // A server the cache knows to lack the agent gets no handle opened and
    // closed for nothing: the monitor asks every server each second.
    if (lookup == Lookup::Cached && KnownWithoutNCPExtension(ref, QString::fromLatin1(Std5Service)))
        return {};
    HandleScope h(ref);
    if (!h.isOpen())
        return {};
    return requestOn(ref, h.handle(), request, capacity, lookup);
}

QByteArray RequestText(const QString& text, int maxBytes)
{
    QByteArray oem = platform::codepages::toOem(text);
    // The limit applies to the converted bytes, not the characters; exactly maxBytes still passes.
    if (oem.size() > maxBytes)
        throw Exception(QStringLiteral("The text is too long for the server agent (%1 characters, at most %2): %3")
                            .arg(oem.size())
                            .arg(maxBytes)
                            .arg(text));
    // Agent texts end at their first NUL, so one inside would silently shorten the text.
    if (oem.contains('\0'))
        throw Exception(QStringLiteral("The text for the server agent holds a NUL character: %1").arg(text));
    return oem;
}

// length includes the opcode: a 10-byte body with length 16 gets 5 zero bytes. A longer request is
// not cut.
QByteArray FixedRequest(std::uint8_t opcode, const QByteArray& body, int length)
{
    QByteArray r(1, static_cast<char>(opcode));
    r += body;
    if (r.size() < length)
        r.append(QByteArray(length - r.size(), '\0'));
    return r;
}

void Put32(QByteArray& buffer, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buffer.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t Get32(const QByteArray& data, qsizetype offset)
{
    std::uint32_t v = 0;
    // Without the unsigned cast a byte such as F0 could widen to FFFFFFF0 and spoil the higher
    // bytes. The caller must ensure that four bytes follow offset.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    return v;
}

// Made for walking through consecutive texts. "AB", NUL, "C" gives "AB" with next 3, then "C" with
// next 4, the size. An empty text may also come from two adjacent NULs, so a loop should test next
// against the size.
QString ZText(const QByteArray& data, qsizetype offset, qsizetype* next)
{
    if (offset >= data.size()) {
        if (next)
            *next = data.size();
        return {};
    }
    qsizetype end = data.indexOf('\0', offset);
    if (end < 0)
        end = data.size();
    if (next)
        *next = std::min(end + 1, data.size());
    return platform::codepages::fromOem(QByteArrayView(data.constData() + offset, end - offset));
}

bool HasConsoleRightsOn(ConnRef ref)
{
    return HasConsoleRights(ref);
}

bool HasServerMgmtRightsOn(ConnRef ref)
{
    return HasServerMgmtRights(ref);
}

} // namespace agent
