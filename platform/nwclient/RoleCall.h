#pragma once
// Runs one role of the simulator for a client-library entry: checks that
// the library is there, sends the arguments and lets fill read the reply.
// A reply too short for what fill reads counts as a lost link, never a
// crash; out arguments are only written by fill, so only on success.
#include "platform/nwclient/ClientBinding.h"
#include "platform/nwclient/Roles.h"
#include "platform/nwclient/SimLink.h"

namespace nwclient::detail {

template <class Fill>
std::int32_t callRole(ClientLibrary library, Role role, const wire::Writer& args, Fill fill)
{
    requireLibrary(library);
    SimReply reply = simCall(role, args);
    if (reply.code != 0)
        return reply.code;
    try {
        fill(reply.body);
    } catch (const wire::WireError&) {
        return codes::ServerConnectionLost;
    }
    return 0;
}

inline std::int32_t callRole(ClientLibrary library, Role role, const wire::Writer& args)
{
    return callRole(library, role, args, [](wire::Reader&) {});
}

} // namespace nwclient::detail
