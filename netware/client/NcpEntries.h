#pragma once
// The client-library entry that looks an NCP extension up by name
// (CALWIN32), answered by the simulator from the services its server's
// loaded modules register and those its scenario lists.
#include "netware/client/NWClient.h"

#include <QString>
#include <cstdint>

namespace nwclient {

// The extension's id and version; 0x89FF when the server has none of that
// name (names compare case-sensitively).
NWCCODE GetNCPExtensionInfoByName(ConnHandle handle, const QString& name, std::uint32_t& id, std::uint8_t& major,
                                  std::uint8_t& minor, std::uint8_t& revision);

} // namespace nwclient
