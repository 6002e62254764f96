/*
 * Packs each test control's arguments, server name first, into one simulator request and returns
 * its completion code.
 */
#include "platform/nwclient/FileAgentControl.h"

#include "platform/nwclient/Request.h"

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
    // Runs only after a zero completion code, so a refused request leaves the caller's block as it
    // was; the folder count below behaves alike.
    return request(ClientLibrary::CalWin32, Role::SimFileAgentBlock, w,
                   [&](wire::Reader& r) { block = r.bytes(); });
}

NWCCODE SimReadFolderReads(const QString& server, std::uint32_t& reads)
{
    wire::Writer w;
    w.name(server);
    return request(ClientLibrary::CalWin32, Role::SimFolderReads, w, [&](wire::Reader& r) { reads = r.u32(); });
}

} // namespace nwclient
