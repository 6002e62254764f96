/*
 * Looks an NCP extension up by name in one request; the id and three version bytes are all read
 * before any is stored, so a short reply changes no out argument.
 */
#include "netware/client/NcpEntries.h"

#include "netware/client/Request.h"

namespace nwclient {

NWCCODE GetNCPExtensionInfoByName(ConnHandle handle, const QString& name, std::uint32_t& id, std::uint8_t& major,
                                  std::uint8_t& minor, std::uint8_t& revision)
{
    wire::Writer w;
    w.u32(handle).name(name);
    return detail::request(ClientLibrary::CalWin32, Role::NcpExtensionLookup, w, [&](wire::Reader& r) {
        std::uint32_t i = r.u32();
        std::uint8_t a = r.u8(), b = r.u8(), c = r.u8();
        id = i;
        major = a;
        minor = b;
        revision = c;
    });
}

} // namespace nwclient
