#pragma once
// The client library's link to the simulator: where it is, and requests
// over a small pool of TCP connections per process, one call on each at a
// time. The simulator joins all of them to one session of the process, so
// a connection handle opened over one is valid over every other.
//
// The simulator is found from the environment variable KALMORA_NWSIM, else
// from the registry value HKCU "Software\Tovik\Kalmora\7.0\NetWare"
// "Simulator"; each holds "host:port" or a port (host 127.0.0.1). The place
// is read once per process, at the first call: with neither set, the client
// libraries count as not loaded for the whole run.
#include "netware/client/WireTypes.h"

#include <QString>
#include <optional>

namespace nwclient {

struct SimEndpoint {
    QString host;
    quint16 port = 0;
};

// Parses "host:port" or "port"; nullopt when malformed.
std::optional<SimEndpoint> parseEndpoint(const QString& text);

// The endpoint read at the first call (nullopt: not configured).
const std::optional<SimEndpoint>& configuredEndpoint();

struct SimReply {
    std::int32_t code = 0;
    wire::Reader body{QByteArray()};
};

// The number this process's links greet with beside its pid; a link that
// greets with both joins the process's session (tests play a second link
// of the process so).
std::uint32_t processInstance();

// Sends one request and waits for its reply. Never throws: a simulator
// that cannot be reached gives codes::NO_CONNECTION_TO_SERVER, a link lost
// mid-request codes::SERVER_CONNECTION_LOST (the next call reconnects). Safe
// from any thread; calls of different threads travel at once.
SimReply simCall(Role role, const wire::Writer& args = {});

} // namespace nwclient
