#pragma once
// The modules simulated servers run when the scenario does not list them:
// a table of NetWare modules with the server versions they belong to, and
// the suite's own modules (the agent KLAGENT, ZELM, TAVOR), which no server
// runs unless the scenario or a LOAD says so.
#include "nwsim/NlmTable.h"

#include <QList>
#include <QString>
#include <optional>

namespace nwsim {

// The modules a server of this major version runs at start, in load order;
// directory modules only on servers in a tree.
QList<SimNlm> standardModules(int major, bool hasTree);
// The module files in every server's SYS:SYSTEM that LOAD finds besides
// the volume's files: the standard modules of the version, so that an
// unloaded module can be loaded again, and on 5.x DOSFAT.NSS.
QList<SimNlm> standardModuleFiles(int major, bool hasTree);
// A module of the table or one of the suite's modules by file name ("DS",
// "ds.nlm"); nullopt when unknown.
std::optional<SimNlm> knownModule(const QString& name);

} // namespace nwsim
