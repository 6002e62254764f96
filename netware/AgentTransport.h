#pragma once
// How the access layer reaches the server agent KLAGENT: one request on
// the agent's NCP-extension service "TOVIK:STD5" through a connection
// handle. A request's first byte is the opcode, numbers are little-endian,
// texts are OEM bytes ended by a NUL. Shared by the agent requests, the
// server operations and the NLM manager.
#include "netware/Connections.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace agent {

constexpr const char* Std5Service = nwwire::agent::Std5Service;

// A handle opened on a reference for one call and closed in every case;
// not open for the reference 0 or when the library refuses it.
class HandleScope {
public:
    explicit HandleScope(ConnRef ref, std::uint32_t openMode = 1);
    ~HandleScope();
    HandleScope(const HandleScope&) = delete;
    HandleScope& operator=(const HandleScope&) = delete;
    bool isOpen() const { return code_ == 0; }
    ConnHandle handle() const { return handle_; }
    // The completion code of the open (-1 for the reference 0).
    std::int32_t code() const { return code_; }

private:
    ConnHandle handle_ = 0;
    std::int32_t code_ = -1;
};

struct ExtensionVersion {
    std::uint8_t major = 0, minor = 0, revision = 0;
};

// The id of the service on the handle's server, -1 when it has none.
// FindExtension is the cached lookup (the NCP-extension cache, 30 s per
// connection and service), QueryExtension asks the library every time.
// Until the cache is part of the access layer both ask the library.
std::int32_t FindExtension(ConnHandle handle, const QString& service, ExtensionVersion* version = nullptr);
std::int32_t QueryExtension(ConnHandle handle, const QString& service, ExtensionVersion* version = nullptr);

// The outcome of one agent request: code is the completion code, -1 when
// nothing was sent (no handle, no extension).
struct Reply {
    std::int32_t code = -1;
    QByteArray data;
    bool ok() const { return code == 0; }
};

enum class Lookup { Cached, Fresh };

// One request on "TOVIK:STD5" with a reply buffer of capacity bytes.
Reply RequestOn(ConnHandle handle, const QByteArray& request, std::uint16_t capacity, Lookup lookup = Lookup::Cached);
// The same on a handle opened (mode 1) for the call.
Reply Request(ConnRef ref, const QByteArray& request, std::uint16_t capacity, Lookup lookup = Lookup::Cached);

// The OEM bytes of a request text. A text longer than maxBytes is refused
// with an Exception naming the limit: cutting it would name another file.
QByteArray RequestText(const QString& text, int maxBytes);

// A request of fixed length: opcode, then body, zero-padded to length.
QByteArray FixedRequest(std::uint8_t opcode, const QByteArray& body, int length);

void Put32(QByteArray& buffer, std::uint32_t value);
// The u32 at offset; the caller has checked that it lies within data.
std::uint32_t Get32(const QByteArray& data, qsizetype offset);
// The NUL-terminated OEM text at offset, ending at the end of data when it
// has no NUL; next is set after the NUL.
QString ZText(const QByteArray& data, qsizetype offset, qsizetype* next = nullptr);

// The two rights tests of the user on the reference's server, each on a
// handle opened for the call: console rights (console operator or server
// manager) and server-management rights.
bool HasConsoleRightsOn(ConnRef ref);
bool HasServerMgmtRightsOn(ConnRef ref);

} // namespace agent
