#pragma once
// Connections to the simulator's servers for the tests (the simulator is
// started by the fixture in ConnectionsTests.cpp).
#include "netware/Connections.h"
#include "netware/client/NWClient.h"

#include <QString>

namespace simtest {

// The local user's connection to the server; attached as user when there
// is none yet.
inline nwclient::ConnRef connectionTo(const QString& server, const QString& user = QStringLiteral("admin.corp"))
{
    nwclient::ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, user, ref);
    return ref;
}

// A new connection of another user.
inline nwclient::ConnRef attachAs(const QString& server, const QString& user)
{
    nwclient::ConnRef ref = 0;
    nwclient::AttachToServer(server, user, ref);
    return ref;
}

// A handle on a reference, closed at the end.
class Handle {
public:
    explicit Handle(nwclient::ConnRef ref) { nwclient::OpenConnByReference(ref, 1, 0, handle_); }
    explicit Handle(const QString& server) : Handle(connectionTo(server)) {}
    ~Handle() { nwclient::CloseConn(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator nwclient::ConnHandle() const { return handle_; }

private:
    nwclient::ConnHandle handle_ = 0;
};

// Object ids of the demo scenario.
constexpr std::uint32_t AdminId = 0x01000010; // admin.corp
constexpr std::uint32_t JsmithId = 0x01000011; // jsmith.sales.corp
constexpr std::uint32_t FsGuestId = 2; // GUEST in FS1's bindery
constexpr std::uint32_t FsEveryoneId = 3; // EVERYONE in FS1's bindery
constexpr std::uint32_t FsBackupId = 0x0B000021; // BACKUP in FS1's bindery
constexpr std::uint32_t LegacyJsmithId = 0x0B000021; // JSMITH in LEGACY's bindery

} // namespace simtest
