#pragma once
// Role numbers of the simulator's wire. The high byte names the facility
// (one simulator module each), the low byte the role within it. New roles
// are appended; numbers are never reused. See nwsim/README.md.
#include <cstdint>

namespace nwclient {

enum class Role : std::uint16_t {
    // Session
    Hello = 0x0001,

    // Workstation connections (connection table, handles, records)
    ScanConnRefs = 0x0101,
    OpenConnByRef = 0x0102,
    CloseConn = 0x0103,
    ConnRefOfHandle = 0x0104,
    CheckConn = 0x0105,
    ConnInfoByHandle = 0x0106,
    ConnInfoByRef = 0x0107,
    ConnAddress = 0x0108,
    AttachToServer = 0x0109,

    // Bindery
    BinderyIdByName = 0x0201,
    BinderyNameById = 0x0202,

    // Server rights
    ConsoleRights = 0x0301,
    ServerMgmtRights = 0x0302,

    // Directory (eDirectory); numbers reserved, not served yet
    DirReadAttribute = 0x0401,
    DirObjectClass = 0x0402,
    DirIdToName = 0x0403,
    DirNameToId = 0x0404,
    DirServerName = 0x0405,

    // Server management, modules and the NCP-extension registry. The
    // NCP-extension cache looks services up with NcpExtensionLookup; agent
    // requests travel as NcpExtensionRequest.
    NcpExtensionLookup = 0x0701,
    NcpExtensionRequest = 0x0702,
    ExecuteNcfFile = 0x0703,
    LoadNlm = 0x0704,
    UnloadNlm = 0x0705,
    LoadedNlmList = 0x0706,
    NlmInfo = 0x0707,
    ServerStatistics = 0x0708,
    ScanBinderyObject = 0x0709,

    // The server console and server files as tests reach them (until the
    // volume module serves files)
    SimConsoleLog = 0x0801,
    SimLastAgentRequest = 0x0802,
    SimConsoleCommand = 0x0803,
    SimWriteServerFile = 0x0810,
    SimReadServerFile = 0x0811,
    SimDeleteServerFile = 0x0812,

    // Simulator control (tests)
    SetFault = 0xF001,
    ClearFaults = 0xF002,
};

// Completion codes the client library itself gives.
namespace codes {
constexpr std::int32_t Success = 0;
// The simulator cannot be reached.
constexpr std::int32_t NoConnectionToServer = 0x880F;
// The simulator closed the link during a request.
constexpr std::int32_t ServerConnectionLost = 0x8819;
// The simulator does not know the role (the server's "unknown request").
constexpr std::int32_t UnknownRequest = 0x89FB;
constexpr std::int32_t InvalidConnection = 0x8801;
constexpr std::int32_t BufferTooSmall = 0x880E;
constexpr std::int32_t NoSuchObject = 0x89FC;
constexpr std::int32_t NoRights = 0x89C6;
// Directory codes.
constexpr std::int32_t ErrNoSuchEntry = -601;
constexpr std::int32_t ErrNoSuchAttribute = -603;
} // namespace codes

} // namespace nwclient
