#include "netware/client/SchedulerClock.h"

#include "netware/client/Request.h"

namespace nwclient {

using detail::request;

namespace {

constexpr std::uint8_t SetTo = 0;
constexpr std::uint8_t MoveBy = 1;

NWCCODE clockCall(const QString& server, std::uint8_t mode, std::int64_t value)
{
    wire::Writer w;
    w.name(server).u8(mode).u32(std::uint32_t(std::uint64_t(value) & 0xFFFFFFFFu)).u32(std::uint32_t(std::uint64_t(value) >> 32));
    return request(ClientLibrary::CalWin32, Role::SimSchedulerClock, w);
}

} // namespace

NWCCODE SimSetSchedulerClock(const QString& server, const QDateTime& localTime)
{
    // Local wall-clock time as seconds of a UTC clock: the simulator
    // reads it back the same way.
    return clockCall(server, SetTo, QDateTime(localTime.date(), localTime.time(), Qt::UTC).toSecsSinceEpoch());
}

NWCCODE SimAdvanceSchedulerClock(const QString& server, std::int64_t seconds)
{
    return clockCall(server, MoveBy, seconds);
}

} // namespace nwclient
