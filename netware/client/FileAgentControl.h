#pragma once
// Test controls of the simulated agent's file services: a server's mode
// (0 normal, 1 a malformed batch, 2 a search that never ends, 3 slow
// replies), the last
// parameter block a process kind was opened with, and how many folder
// listings the server's volumes made; and a generated tree on a volume
// (files F0000001.DAT ... and folders D001 ... in every folder, depth levels
// down), entries the number of files and folders it made.
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwclient {

NWCCODE SimSetFileAgentMode(const QString& server, std::uint8_t mode);
NWCCODE SimReadFileAgentBlock(const QString& server, std::uint32_t kind, QByteArray& block);
NWCCODE SimReadFolderReads(const QString& server, std::uint32_t& reads);
NWCCODE SimGenerateTree(const QString& server, const QString& volume, const QString& folder, std::uint32_t files,
                        std::uint32_t folders, std::uint32_t depth, std::uint32_t bytes, std::uint32_t& entries);

} // namespace nwclient
