/*
 * Sends the handle, object name, object type and password in that fixed order as one request and
 * hands back its completion code.
 */
#include "netware/client/BinderyLogin.h"

#include "netware/client/Request.h"
#include "platform/nwwire/BinderyRoles.h"

namespace nwclient {

NWCCODE LoginToFileServer(ConnHandle handle, const QString& objectName, std::uint16_t objectType,
                          const QString& password)
{
    wire::Writer w;
    w.u32(handle).name(objectName).u16(objectType).name(password);
    return detail::request(ClientLibrary::CalWin32, nwwire::BinderyLogin, w);
}

} // namespace nwclient
