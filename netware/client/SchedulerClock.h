#pragma once
// The simulated scheduler module's clock, for tests: it is the server's
// clock; setting it or moving it on runs the events that came due.
#include "netware/client/NWClient.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace nwclient {

NWCCODE SimSetSchedulerClock(const QString& server, const QDateTime& localTime);
NWCCODE SimAdvanceSchedulerClock(const QString& server, std::int64_t seconds);

} // namespace nwclient
