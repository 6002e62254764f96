#pragma once
// The entries of the NetWare client libraries that the suite calls, one C++
// function per role, answered by the simulator (SimLink.h).
//
// Each entry belongs to one of the four libraries; when the libraries are
// not loaded (ClientBinding.h) it fails through UnboundClientEntry. When
// they are, it returns the completion code as a server gives it (0 is
// success) and never throws: a role the simulator does not know gives
// codes::ERR_NCP_NOT_SUPPORTED, an unreachable simulator
// codes::NO_CONNECTION_TO_SERVER. Out arguments are only written on success.
// Names are QStrings here and travel in the OEM code page. The directory
// entries are in DirectoryClient.h.
#include "netware/client/ClientBinding.h"
#include "netware/client/WireTypes.h"

#include <QString>
#include <cstdint>

namespace nwclient {

using NWCCODE = std::int32_t;
using ConnRef = std::uint32_t;
using ConnHandle = std::uint32_t;

// Items of the connection information (the library's numbering).
namespace conninfo {
constexpr std::uint32_t AuthState = 1;
constexpr std::uint32_t BroadcastState = 2;
constexpr std::uint32_t ConnRef = 3;
constexpr std::uint32_t TreeName = 4; // 33 bytes, padded with '_'
constexpr std::uint32_t ConnNumber = 5;
constexpr std::uint32_t UserId = 6;
constexpr std::uint32_t ServerName = 7; // 49 bytes
constexpr std::uint32_t NdsVersion = 8;
constexpr std::uint32_t MaxPacketSize = 9;
constexpr std::uint32_t LicenseState = 10;
constexpr std::uint32_t Distance = 11;
constexpr std::uint32_t ServerVersion = 12; // major, minor, revision
} // namespace conninfo

// Bindery object types.
namespace bindery {
constexpr std::uint16_t User = 0x0100;
constexpr std::uint16_t Group = 0x0200;
constexpr std::uint16_t PrintQueue = 0x0300;
constexpr std::uint16_t FileServer = 0x0400;
} // namespace bindery

// --- CLXWIN32: connections -------------------------------------------------

// Next connection reference of the workstation's table; iterator starts at
// 0. Gives 0x8812 (scan complete) after the last one.
NWCCODE ScanConnRefs(std::uint32_t& iterator, ConnRef& ref);
// The same scan restricted to connections whose server name item equals
// serverName ignoring case, in the same order.
NWCCODE ScanConnRefsByName(std::uint32_t& iterator, const QString& serverName, ConnRef& ref);
// Opens a handle on a reference (open mode 1 or 2, reserved 0).
NWCCODE OpenConnByReference(ConnRef ref, std::uint32_t openMode, std::uint32_t reserved, ConnHandle& handle);
NWCCODE CloseConn(ConnHandle handle);
NWCCODE GetConnRef(ConnHandle handle, ConnRef& ref);
// 0 when the handle's connection is alive.
NWCCODE CheckConnection(ConnHandle handle);
// One item of the connection information into buffer (length bytes): text
// items NUL-terminated and cut to fit, number items need 4 bytes (12 for
// the version); too small a buffer gives 0x880E.
NWCCODE GetConnInfo(ConnHandle handle, std::uint32_t item, std::uint32_t length, void* buffer);
NWCCODE GetConnRefInfo(ConnRef ref, std::uint32_t item, std::uint32_t length, void* buffer);
// Several items of GetConnRefInfo in one request: each item's code and
// buffer end up as GetConnRefInfo gives them for that item alone. The
// result is 0 when the request was answered, else its code, which every
// item then carries too. At most 32 items.
struct ConnInfoItem {
    std::uint32_t item = 0;
    std::uint32_t length = 0;
    void* buffer = nullptr;
    NWCCODE code = 0;
};
NWCCODE GetConnRefInfoItems(ConnRef ref, ConnInfoItem* items, std::uint32_t count);
// Attaches to a server of the simulator and logs in as userName (empty: an
// attached connection with nobody logged in); the new reference joins the
// workstation's table, shared by all programs of the local user.
NWCCODE AttachToServer(const QString& serverName, const QString& userName, ConnRef& ref);
// Takes a licence for the handle's connection (the licence state item
// reads 1 afterwards).
NWCCODE LicenseConn(ConnHandle handle);
// Logs out and detaches: the reference leaves the table and the server
// frees the connection's number, files and locks.
NWCCODE DetachFromServer(ConnRef ref);

// --- CALWIN32 ---------------------------------------------------------------

// The network address of connection connNumber on the handle's server.
NWCCODE GetConnAddress(ConnHandle handle, std::uint32_t connNumber, ConnAddressRecord& address);
NWCCODE GetBinderyObjectID(ConnHandle handle, const QString& name, std::uint16_t type, std::uint32_t& id);
NWCCODE GetBinderyObjectName(ConnHandle handle, std::uint32_t id, QString& name, std::uint16_t& type);
// 0 when the user may use the console (the first rights check).
NWCCODE CheckConsolePrivileges(ConnHandle handle);
// 0 when the user may manage the server (the second rights check).
NWCCODE CheckServerMgmtRights(ConnHandle handle);

// --- Simulator control (tests) ---------------------------------------------

// From now on the role answers with code (when not 0) after delayMs; with
// dropLink the simulator closes the link instead of answering. times: how
// many requests it applies to (0: until cleared). The fault acts on this
// process's requests only (over any of its links); with a server name, on the requests that reach that
// server from every program of this user. after: how many requests of the
// role pass before it acts (a write that fails half-way). The simulator
// serves these only when started with --test-control.
NWCCODE SimSetFault(Role role, std::int32_t code, std::uint32_t delayMs, bool dropLink, std::uint32_t times = 0,
                    const QString& server = {}, std::uint32_t after = 0);
// Clears this process's faults and the faults set for servers.
NWCCODE SimClearFaults();

// Counts this process's requests of the role from now on (again from 0
// when it was counted already); SimRoleCount gives the count. Roles that
// were never marked answer codes::NO_SUCH_OBJECT.
NWCCODE SimMarkRole(Role role);
NWCCODE SimRoleCount(Role role, std::uint32_t& count);

// Sends a request of any role number (tests of unknown roles).
NWCCODE SimRawCall(std::uint16_t role);

} // namespace nwclient
