#pragma once
// The statistics roles of a simulated server: one record per group, filled
// from the group's table (platform/nwwire/StatsTables.h). Values move with
// time and with the traffic the simulator served; tests pin single fields.
#include "nwsim/SimState.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwsim::statsgroups {

// Whether the role is one of the statistics roles served here.
bool isStatisticsRole(nwwire::Role role);
// Serves one statistics role; args are what follows the handle.
std::int32_t serve(Server& server, nwwire::Role role, bool consoleRights, nwwire::Reader& args,
                   nwwire::Writer& out);
// The record of a group as the simulator fills it (number: board, stack or
// connection).
QByteArray record(const Server& server, nwwire::Role role, std::uint32_t number);
// Pins a field; false when the role has no such field.
bool pin(Server& server, nwwire::Role role, const QString& field, std::uint32_t value);

// The agent's global counters (opcode 130): names and moving values.
struct GlobalCounter {
    QString name;
    std::int64_t value = 0;
};
QList<GlobalCounter> globalCounters(const Server& server);

} // namespace nwsim::statsgroups
