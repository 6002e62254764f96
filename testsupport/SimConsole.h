#pragma once
// The commands a simulated server's console has run, for tests that check
// what reached it: the count so far, and the commands from an entry on.
#include "netware/client/ServerMgmtClient.h"

#include <QStringList>

namespace testsupport {

inline std::uint32_t SimConsoleSize(const QString& server)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    nwclient::SimReadConsole(server, 0, entries, total);
    return total;
}

// Empty when the console cannot be read.
inline QStringList SimConsoleCommands(const QString& server, std::uint32_t from)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    if (nwclient::SimReadConsole(server, from, entries, total) != 0)
        return {QStringLiteral("<console of %1 not read>").arg(server)};
    QStringList commands;
    for (const auto& e : entries)
        commands << e.command;
    return commands;
}

} // namespace testsupport
