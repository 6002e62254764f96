#pragma once
// The bindery login of the client library: the handle's connection logs in
// as a bindery object (type 256 a user); the server compares the password
// as it comes (callers upper-case both, as the bindery expects).
#include "netware/client/NWClient.h"

namespace nwclient {

NWCCODE LoginToFileServer(ConnHandle handle, const QString& objectName, std::uint16_t objectType,
                          const QString& password);

} // namespace nwclient
