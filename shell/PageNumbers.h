#pragma once
// The page numbers of the console's navigator.
#include <cstdint>

namespace pageno {
enum : std::uint8_t {
    None = 0, // the no-connection form instead of a page
    Configuration = 1,
    Connections = 2,
    OpenedFiles = 3,
    NlmList = 4,
    DiskManager = 5,
    Performance = 6,
    LinuxProcesses = 7,
    LinuxOpenFiles = 8,
};
} // namespace pageno
