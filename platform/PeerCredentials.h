#pragma once
// Who is at the other end of an accepted loopback TCP connection. The peer
// socket lives in this kernel, so its owner can be asked for: first through
// the socket-diagnostics netlink interface, else from /proc/net/tcp.
#include <sys/types.h>

#include <optional>

namespace platform {

// The user id owning the peer's socket of an accepted IPv4 connection;
// nullopt when the peer is not a socket of this machine or cannot be found.
std::optional<uid_t> LoopbackPeerUid(int acceptedSocket);

} // namespace platform
