/*
 * Runs server switches and network queries as single CALWIN32 requests, nearly all over a
 * connection handle. The switches share withFlag, while the list calls build a local list and hand
 * it over only once the reply has been read. Longer lists are fetched in pieces from a start or
 * index the caller passes in, so the position between calls is the caller's to keep.
 */
#include "netware/client/ServerControlClient.h"

#include "netware/client/Request.h"

namespace nwclient {

namespace {

using detail::request;

std::uint32_t swapBytes(std::uint32_t v)
{
    // Reverses the byte order: 0x01020304 becomes 0x04030201.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// What the flag means depends on the role: for SetLoginStatus 1 enables and 0 disables, while for
// TtsControl 0 asks for the state, 1 enables and 2 disables.
NWCCODE withFlag(Role role, ConnHandle handle, std::uint8_t flag)
{
    wire::Writer w;
    w.u32(handle).u8(flag);
    return request(ClientLibrary::CalWin32, role, w);
}

// Replies longer than any server sends are broken ones.
constexpr std::uint32_t MaxEntries = 4096;

} // namespace

NWCCODE EnableFileServerLogin(ConnHandle handle) { return withFlag(Role::SetLoginStatus, handle, 1); }
NWCCODE DisableFileServerLogin(ConnHandle handle) { return withFlag(Role::SetLoginStatus, handle, 0); }

// The result is the server's answer and not a completion code, so 0 does not mean success here. It
// stands both for an answer of 0 and for a failed request, which a caller cannot tell apart.
NWCCODE TTSIsAvailable(ConnHandle handle)
{
    wire::Writer w;
    w.u32(handle).u8(0);
    std::uint16_t answer = 0;
    if (request(ClientLibrary::CalWin32, Role::TtsControl, w, [&](wire::Reader& r) { answer = r.u16(); }) != 0)
        return 0;
    return answer;
}

NWCCODE EnableTTS(ConnHandle handle) { return withFlag(Role::TtsControl, handle, 1); }
NWCCODE DisableTTS(ConnHandle handle) { return withFlag(Role::TtsControl, handle, 2); }

NWCCODE DownFileServer(ConnHandle handle, bool force) { return withFlag(Role::DownServer, handle, force ? 1 : 0); }

NWCCODE ScanKnownNetworks(ConnHandle handle, std::uint32_t index, QList<KnownNetworkEntry>& entries)
{
    wire::Writer w;
    w.u32(handle).u32(index);
    return request(ClientLibrary::CalWin32, Role::KnownNetworks, w, [&](wire::Reader& r) {
        const std::uint32_t count = r.u32();
        QList<KnownNetworkEntry> list;
        // The second bound limits what a nonsense count can make the loop collect. If the reply
        // ends before the count is reached, the read throws and entries keeps its old content.
        for (std::uint32_t i = 0; i < count && i < MaxEntries; ++i) {
            KnownNetworkEntry e;
            // Only the network number is swapped; hops, ticks and status are used as the reader
            // gives them.
            e.network = swapBytes(r.u32());
            e.hops = r.u16();
            e.ticks = r.u16();
            e.status = r.u32();
            list << e;
        }
        entries = list;
    });
}

NWCCODE ScanKnownServers(ConnHandle handle, std::uint32_t index, std::uint16_t type, std::uint32_t& count,
                         QByteArray& entries)
{
    wire::Writer w;
    w.u32(handle).u32(index).u16(type);
    return request(ClientLibrary::CalWin32, Role::KnownServers, w, [&](wire::Reader& r) {
        const std::uint32_t n = r.u32();
        // The entries stay packed and their length is not compared with the count, so code that
        // unpacks them must also stop at entries.size().
        entries = r.bytes();
        count = n;
    });
}

NWCCODE GetProtocolStackList(ConnHandle handle, std::uint32_t start, QList<ProtocolStackEntry>& stacks,
                             std::uint32_t& nextStart)
{
    wire::Writer w;
    w.u32(handle).u32(start);
    return request(ClientLibrary::CalWin32, Role::ProtocolStackList, w, [&](wire::Reader& r) {
        const std::uint32_t count = r.u32();
        const std::uint32_t next = r.u32();
        QList<ProtocolStackEntry> list;
        for (std::uint32_t i = 0; i < count && i < MaxEntries; ++i) {
            ProtocolStackEntry e;
            e.id = r.u32();
            e.name = r.name();
            list << e;
        }
        stacks = list;
        // The next start precedes the entries in the reply but is stored last, so a broken reply
        // leaves the caller at its old position and the same piece can be asked for again.
        nextStart = next;
    });
}

NWCCODE GetProtocolStackConfigInfo(ConnHandle handle, std::uint32_t stackId, QString& text)
{
    wire::Writer w;
    w.u32(handle).u32(stackId);
    return request(ClientLibrary::CalWin32, Role::ProtocolStackConfig, w,
                   [&](wire::Reader& r) { text = r.name(); });
}

NWCCODE GetActiveLANBoardList(ConnHandle handle, std::uint32_t start, QList<std::uint32_t>& boards)
{
    wire::Writer w;
    w.u32(handle).u32(start);
    return request(ClientLibrary::CalWin32, Role::ActiveLanBoards, w, [&](wire::Reader& r) {
        const std::uint32_t count = r.u32();
        QList<std::uint32_t> list;
        // Bounded by the size of one reply instead of MaxEntries, so a caller that wants more
        // boards has to ask again with another start.
        for (std::uint32_t i = 0; i < count && i < std::uint32_t(ActiveLanBoardsPerReply); ++i)
            list << r.u32();
        boards = list;
    });
}

NWCCODE SimSetLanBoards(const QString& server, std::uint32_t count, std::uint32_t first)
{
    wire::Writer w;
    w.name(server).u32(count).u32(first);
    return request(ClientLibrary::CalWin32, Role::SimSetLanBoards, w);
}

NWCCODE SimCutKnownServers(const QString& server, std::uint32_t bytes)
{
    wire::Writer w;
    w.name(server).u32(bytes);
    return request(ClientLibrary::CalWin32, Role::SimCutKnownServers, w);
}

} // namespace nwclient
