#pragma once
// How clients name a server: by name, or by an address it answers on.
#include <QByteArray>
#include <QString>

namespace nwsim {

struct Server;
class SimState;

// The server a client names by its name, or by one of its addresses: the
// IPv4 address of the scenario ("127.0.0.5", a port after ':' is ignored) or
// an address of its directory object's "Network Address" values (IP, TCP
// and UDP ones as above, IPX ones as "IPX:01020304:0000A1B2C3D4" or
// "01020304:0000A1B2C3D4", a socket after them ignored); null when none.
Server* findServerByNameOrAddress(SimState& state, const QString& text);

// The text of a scenario with each loopback address 127.0.x.y written as
// 127.<net>.x.y (net 0: unchanged).
QByteArray MoveToLoopbackNet(const QByteArray& text, int net);

} // namespace nwsim
