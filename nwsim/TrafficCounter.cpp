/*
 * Books the traffic of one answered request on the server it went to and, where found, on that
 * server's entry for the connection.
 */
#include "nwsim/TrafficCounter.h"

#include <utility>

namespace nwsim {

TrafficCounter::TrafficCounter(SimState& state) : state_(state)
{
    serverstats::simulatorMs();
}

void TrafficCounter::count(Session& session)
{
    // Taking the record also clears it, so that nothing of this request is counted again with the
    // next, even when a return below drops it.
    RequestTraffic t = std::exchange(session.traffic, RequestTraffic{});
    if (t.ref == 0)
        return;
    // The connection may be gone with the request (detached, cleared).
    WorkstationConnection* conn = state_.findConnection(session.localUser, t.ref);
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return;
    ServerTraffic& server = srv->connSettings.traffic;
    ++server.requests;
    ++server.packetsReceived;
    ++server.packetsSent;
    server.bytesRead += t.bytesRead;
    server.bytesWritten += t.bytesWritten;
    // The server's totals stand even when it has no entry for this connection number.
    if (ServerConnection* c = findServerConnection(*srv, conn->connNumber)) {
        ConnectionDetails& d = c->details;
        ++d.requests;
        d.bytesRead += t.bytesRead;
        d.bytesWritten += t.bytesWritten;
        d.lastRequestMs = serverstats::simulatorMs();
    }
}

} // namespace nwsim
