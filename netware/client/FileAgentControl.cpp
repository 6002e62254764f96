/*
 * Sends the test controls of a simulated server as single CALWIN32 requests, with the server's
 * name as the first argument of each. A result is assigned from the only field read from the
 * reply, so a failed call leaves the out argument alone.
 */
#include "netware/client/FileAgentControl.h"

#include "netware/client/Request.h"

namespace nwclient {

using detail::request;

NWCCODE SimSetFileAgentMode(const QString& server, std::uint8_t mode)
{
    wire::Writer w;
    w.name(server).u8(mode);
    return request(ClientLibrary::CalWin32, Role::SimFileAgentMode, w);
}

NWCCODE SimReadFileAgentBlock(const QString& server, std::uint32_t kind, QByteArray& block)
{
    wire::Writer w;
    w.name(server).u32(kind);
    return request(ClientLibrary::CalWin32, Role::SimFileAgentBlock, w,
                   [&](wire::Reader& r) { block = r.bytes(); });
}

NWCCODE SimReadFolderReads(const QString& server, std::uint32_t& reads)
{
    wire::Writer w;
    w.name(server);
    return request(ClientLibrary::CalWin32, Role::SimFolderReads, w, [&](wire::Reader& r) { reads = r.u32(); });
}

NWCCODE SimGenerateTree(const QString& server, const QString& volume, const QString& folder, std::uint32_t files,
                        std::uint32_t folders, std::uint32_t depth, std::uint32_t bytes, std::uint32_t& entries)
{
    wire::Writer w;
    // The four numbers travel as equal u32 fields, so swapping two of them would still give a
    // well-formed request, only for a different tree.
    w.name(server).name(volume).name(folder).u32(files).u32(folders).u32(depth).u32(bytes);
    return request(ClientLibrary::CalWin32, Role::SimGenerateTree, w, [&](wire::Reader& r) { entries = r.u32(); });
}

} // namespace nwclient
