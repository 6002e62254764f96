#pragma once
// Test controls of the simulated agent's file services: a server's mode
// (0 normal, 1 a malformed batch, 2 a search that never ends), the last
// parameter block a process kind was opened with, and how many folder
// listings the server's volumes made.
#include "platform/nwclient/NWClient.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwclient {

NWCCODE SimSetFileAgentMode(const QString& server, std::uint8_t mode);
NWCCODE SimReadFileAgentBlock(const QString& server, std::uint32_t kind, QByteArray& block);
NWCCODE SimReadFolderReads(const QString& server, std::uint32_t& reads);

} // namespace nwclient
