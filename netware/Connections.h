#pragma once
// The workstation's connections: the connection information record and its
// readers, server version tests, address texts and the process-wide
// switches of the access layer.
#include "netware/client/NWClient.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>

using ConnRef = nwclient::ConnRef;
using ConnHandle = nwclient::ConnHandle;

#pragma pack(push, 1)
// The client library's 140-byte connection information record.
struct ConnInfoRecord {
    std::uint32_t authenticationState; // 0 none, 2 through the directory
    std::uint32_t broadcastState;
    std::uint32_t connRef;
    char treeName[33]; // NUL-terminated, padded with '_'
    std::uint8_t pad1[3];
    std::uint32_t connNumber;
    std::uint32_t userId; // 0: nobody logged in
    char serverName[49];
    std::uint8_t pad2[3];
    std::uint32_t ndsVersion;
    std::uint32_t maxPacketSize;
    std::uint32_t licenseState;
    std::uint32_t distance;
    std::uint32_t versionMajor;
    std::uint32_t versionMinor;
    std::uint32_t versionRevision;
    std::uint32_t transportAddress; // never filled
};
#pragma pack(pop)
static_assert(sizeof(ConnInfoRecord) == 140);

// Composes the record from the per-item call, items 1 to 12; the first
// failing item's code is the result, except the user id (item 6), whose
// failure leaves the field as the caller set it. Levels 1 and 2 are alike.
std::int32_t ReadConnInfoRecord(ConnRef ref, int level, ConnInfoRecord& record);

// A handle opened on a reference (open mode 1) for the length of one call
// and closed in every case; not open for the reference 0 or when the
// library refuses the reference.
class ConnHandleScope {
public:
    explicit ConnHandleScope(ConnRef ref);
    ~ConnHandleScope();
    ConnHandleScope(const ConnHandleScope&) = delete;
    ConnHandleScope& operator=(const ConnHandleScope&) = delete;
    bool isOpen() const { return open_; }
    ConnHandle handle() const { return handle_; }

private:
    ConnHandle handle_ = 0;
    bool open_ = false;
};

// One connection of the list: a copy of its record.
struct TConnListObj {
    ConnInfoRecord info;
};

// Every connection whose record reads, authenticated ones only when asked.
void GetConnectionList(QList<TConnListObj>& list, bool authenticatedOnly);
// The first reference whose server name matches ignoring case; 0 if none.
ConnRef FindConnRefByServer(const QString& serverName, bool authenticatedOnly);
bool IsConnRefValid(ConnRef ref);
QString GetConnServerName(ConnRef ref);
// The tree name without its '_' padding; "" for 0 or on failure.
QString GetConnTreeName(ConnRef ref);
// Compares the numbers as the server reports them (4.11 is at least 4.2).
bool IsServerVersionAtLeast(ConnRef ref, std::uint16_t major, std::uint16_t minor);
// major * 100 + minor (411 for 4.11); 0 when unreadable.
int GetServerVersion(ConnRef ref);

// The address of connection connNumber on the handle's server as text.
QString GetConnAddressText(ConnHandle handle, int connNumber, bool withNumber, bool force);
QString FormatConnAddress(int connNumber, bool withNumber, const nwclient::ConnAddressRecord& address, bool force);

bool IsCancelled(const std::atomic<bool>* cancel);
bool IsCancelled(const bool* cancel);
// Two upper-case hex digits per byte.
QString BytesToHex(const std::uint8_t* data, std::uint8_t count);

// Process-wide switches, set by the main thread when options are applied
// and read by any thread.
namespace nwswitches {
inline std::atomic<bool> listUnauthenticatedConnections{false};
inline std::atomic<bool> listConnectionsWithoutUser{false};
inline std::atomic<bool> showNetworkAddresses{false};
inline std::atomic<bool> scanConnectionsThroughAgent{true};
inline std::atomic<bool> scanOpenFilesThroughAgent{true};
inline std::atomic<bool> longNames{false};
// The agent's file services, each allowed by its own option (all on by
// default): directory statistics, directory listings and file lists, file
// searches, purging erased files, deleting files, setting properties.
inline std::atomic<bool> RP_DirStats{true};
inline std::atomic<bool> RP_DirScan{true};
inline std::atomic<bool> RP_SearchFiles{true};
inline std::atomic<bool> RP_PurgeFiles{true};
inline std::atomic<bool> RP_DeleteFiles{true};
inline std::atomic<bool> RP_SetProperties{true};
} // namespace nwswitches
