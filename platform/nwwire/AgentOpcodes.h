#pragma once
// The requests of the server agent KLAGENT on its two NCP-extension
// services, as the console side sends them and the simulated agent answers
// them: the first byte of every request is its opcode.
#include <cstdint>

namespace nwwire::agent {

// The one-shot requests.
constexpr const char* Std5Service = "TOVIK:STD5";
// The agent's remote processes (open, call, close).
constexpr const char* Cse6Service = "TOVIK:CSE6";

namespace std5 {
enum Opcode : std::uint8_t {
    Alive = 1,
    DosName = 2,
    SaveFile = 3,
    ProcessorStats = 50,
    SearchPath = 100,
    DeleteSearchPath = 101,
    AddSearchPath = 102,
    QueryValue = 105,
    LoadNlm = 120,
    ExecuteNcf = 121,
    UnloadNlm = 122,
    ServerInfo = 123,
    NlmInfo = 124,
    ConnStats = 125,
    SetCategories = 127,
    SetParamInfo = 128,
    DropConnection = 201,
    InactiveTime = 202,
    ClearInactive = 203,
    Status = 212,
    GlobalCounters = 130,
    NlmInfoByName = 247,
    NlmInfoByNameAlt = 253,
    ModuleNames = 248,
    NlmList = 249,
};
} // namespace std5

namespace cse6 {
enum Opcode : std::uint8_t {
    OpenProcess = 220,
    CloseProcess = 221,
    CallProcess = 222,
};

// Process kinds and the commands a process of each kind answers.
constexpr std::uint32_t OpenFilesScanKind = 65539;
constexpr std::uint32_t ConnectionsScanKind = 65540;
namespace command {
constexpr std::uint32_t Status = 0; // both kinds: done flag and counts
// Open-files scan: by index.
constexpr std::uint32_t OpenFilePath = 1;
constexpr std::uint32_t OpenFileLine = 2;
// Connections scan: batches from a start index (2 is a user by index).
constexpr std::uint32_t UserByIndex = 2;
constexpr std::uint32_t ConnectionRecords = 5;
constexpr std::uint32_t ConnectionEntries = 6;
constexpr std::uint32_t ObjectIds = 7;
} // namespace command

// The file services: statistics of a directory tree, search and listing,
// purge of erased files.
constexpr std::uint32_t DirStatsKind = 65537;
constexpr std::uint32_t PurgeKind = 65544;
// The changes: deletion (fed by a linked search) and file properties.
constexpr std::uint32_t DeleteKind = 65542;
constexpr std::uint32_t SetFilePropKind = 65543;
constexpr std::uint32_t FileSearchKind = 65569;
namespace filecmd {
constexpr std::uint32_t Progress = 0; // every file-service kind
constexpr std::uint32_t OwnerByIndex = 1; // statistics
constexpr std::uint32_t SubdirByIndex = 2; // statistics
constexpr std::uint32_t DirNameByIndex = 1; // search
constexpr std::uint32_t FoundBatch = 4; // search
constexpr std::uint32_t CurrentPath = 10; // search
constexpr std::uint32_t Answer = 16; // search
} // namespace filecmd
} // namespace cse6

} // namespace nwwire::agent
