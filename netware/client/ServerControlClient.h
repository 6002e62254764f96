#pragma once
// The client-library entries for what an administrator does to a whole
// server and what the server knows of its network: logins on and off, the
// transaction tracking system, downing the server, known networks and
// servers, protocol stacks and active LAN boards. Same rules as
// NWClient.h: the completion code is the result, out arguments are written
// only on success.
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

// Need console rights (0x89C6 otherwise).
NWCCODE EnableFileServerLogin(ConnHandle handle);
NWCCODE DisableFileServerLogin(ConnHandle handle);

// The library's TTS answer: 0 when the server has no TTS (or cannot be
// asked), TtsAvailable (0x89FF) when it runs, another code when it is
// there but switched off.
constexpr NWCCODE TtsAvailable = 0x89FF;
NWCCODE TTSIsAvailable(ConnHandle handle);
NWCCODE EnableTTS(ConnHandle handle);
NWCCODE DisableTTS(ConnHandle handle);

// Downs the server; without force a server may refuse while files are open.
NWCCODE DownFileServer(ConnHandle handle, bool force);

// Known networks from index on; an empty list after the last. The network
// number comes in the library's byte order (the server's bytes swapped).
struct KnownNetworkEntry {
    std::uint32_t network = 0;
    std::uint16_t hops = 0;
    std::uint16_t ticks = 0;
    std::uint32_t status = 0;
};
NWCCODE ScanKnownNetworks(ConnHandle handle, std::uint32_t index, QList<KnownNetworkEntry>& entries);

// Known servers of a type (0xFFFF for all) from index on: the count the
// server claims and its packed entries as they came (4-byte network,
// 6-byte node, 2-byte socket, 16-bit hops, NUL-terminated name, one after
// another). The entries are not checked: a reader must bound them.
constexpr std::uint16_t AllServerTypes = 0xFFFF;
NWCCODE ScanKnownServers(ConnHandle handle, std::uint32_t index, std::uint16_t type, std::uint32_t& count,
                         QByteArray& entries);

struct ProtocolStackEntry {
    std::uint32_t id = 0;
    QString name;
};
// The protocol stacks from index start on, and the index a next call
// starts at.
NWCCODE GetProtocolStackList(ConnHandle handle, std::uint32_t start, QList<ProtocolStackEntry>& stacks,
                             std::uint32_t& nextStart);
NWCCODE GetProtocolStackConfigInfo(ConnHandle handle, std::uint32_t stackId, QString& text);

// The numbers of the active LAN boards from start on, at most 64 a call.
constexpr int ActiveLanBoardsPerReply = 64;
NWCCODE GetActiveLANBoardList(ConnHandle handle, std::uint32_t start, QList<std::uint32_t>& boards);

// --- Simulator control (tests) ----------------------------------------------

// The server gets count boards numbered from first on.
NWCCODE SimSetLanBoards(const QString& server, std::uint32_t count, std::uint32_t first);
// Each known-server reply of the server loses its last bytes (0 ends it).
NWCCODE SimCutKnownServers(const QString& server, std::uint32_t bytes);

} // namespace nwclient
