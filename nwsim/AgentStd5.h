#pragma once
// The server agent KLAGENT as the simulator plays it: its one-shot
// requests on the NCP-extension service "TOVIK:STD5". A request's first
// byte is the opcode; numbers are little-endian; texts are OEM bytes ended
// by a NUL. The layouts are listed in nwsim/README.md.
//
// Requests that change the server (3, 101, 102, 120-122, 201, 203) need a
// user with console-operator or server-management rights; others get
// completion code 0x89C6. Malformed requests get 0x8836, unknown opcodes
// 0x89FB.
#include "nwsim/ServerFiles.h"

#include <QByteArray>
#include <cstdint>

namespace nwsim {

struct Server;
class SimState;

namespace agent {

// Where opcode 2 copies a file of the DOS partition so that the
// workstation can read it.
constexpr const char* DosCopyFolder = "SYS:SYSTEM\\KLDOS";

// Whether a request of this opcode may change the server's state.
bool changesServer(std::uint8_t opcode);

// 0 with the reply, or a completion code. capacity is the size of the
// caller's reply buffer; no reply is longer.
std::int32_t handleStd5(SimState& state, Server& server, ServerFiles& files, bool mayOperate,
                        const QByteArray& request, std::uint16_t capacity, QByteArray& reply);

} // namespace agent
} // namespace nwsim
