#pragma once
// The agent's two scans as remote process kinds: 65539 lists the server's
// open files, 65540 its connections. Each takes its snapshot when opened,
// reports itself finished at the second status request, and hands its
// results out by index or in batches (nwsim/README.md gives the layouts).
#include "platform/nwwire/AgentOpcodes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwsim {

class RemoteProcessModule;

using nwwire::agent::cse6::ConnectionsScanKind;
using nwwire::agent::cse6::OpenFilesScanKind;

void registerScanProcessKinds(RemoteProcessModule& module);

// True when the path matches one of the masks of the list (',', ';' or
// spaces between them; blank items are skipped). A mask without ':' or '\'
// is matched against the file's name, any other against the whole path,
// by the agent's rule of nwwire::matchesWildcard ('?' stands for itself).
bool matchesMaskList(const QString& path, const QString& masks);

// The directory part of a server path, upper case, without a trailing '\'
// ("SYS:SYSTEM" of "SYS:SYSTEM\AUTOEXEC.NCF", "SYS:" of "SYS:A.TXT").
QString directoryPart(const QString& path);

} // namespace nwsim
