#pragma once
// How an entry of the client library runs one role against the simulator:
// the library must be loaded, the reply's results are read by fill, and a
// malformed reply counts as a lost link rather than a crash. Shared by the
// entry files (NWClient.cpp, DirectoryClient.cpp); not for callers.
#include "platform/nwclient/ClientBinding.h"
#include "platform/nwclient/SimLink.h"

namespace nwclient::detail {

template <class Fill>
std::int32_t request(ClientLibrary library, Role role, const wire::Writer& args, Fill fill)
{
    requireLibrary(library);
    SimReply reply = simCall(role, args);
    if (reply.code != 0)
        return reply.code;
    try {
        return fill(reply.body);
    } catch (const wire::WireError&) {
        return codes::ServerConnectionLost;
    }
}

inline std::int32_t request(ClientLibrary library, Role role, const wire::Writer& args)
{
    return request(library, role, args, [](wire::Reader&) { return 0; });
}

} // namespace nwclient::detail
