#pragma once
// How an entry of the client library runs one role against the simulator:
// the library must be loaded, the reply's results are read by fill (which
// may return a completion code of its own), and a reply too short for what
// fill reads counts as a lost link rather than a crash; out arguments are
// only written by fill, so only on success. Shared by the entry files; not
// for callers.
#include "netware/client/ClientBinding.h"
#include "netware/client/WireTypes.h"
#include "netware/client/SimLink.h"

#include <type_traits>

namespace nwclient::detail {

template <class Fill>
std::int32_t request(ClientLibrary library, Role role, const wire::Writer& args, Fill fill)
{
    requireLibrary(library);
    SimReply reply = simCall(role, args);
    if (reply.code != 0)
        return reply.code;
    try {
        if constexpr (std::is_void_v<decltype(fill(reply.body))>) {
            fill(reply.body);
            return 0;
        } else {
            return fill(reply.body);
        }
    } catch (const wire::WireError&) {
        return codes::SERVER_CONNECTION_LOST;
    }
}

inline std::int32_t request(ClientLibrary library, Role role, const wire::Writer& args)
{
    return request(library, role, args, [](wire::Reader&) { return 0; });
}

} // namespace nwclient::detail
