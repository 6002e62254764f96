#pragma once
// Statistics of a simulated server that move over time: the processor
// load follows a slow wave around a base value, counters grow with the
// time the server has been up. Values are computed from the clock when
// asked, so two readings a moment apart differ as a live server's do.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwsim {

struct Server;

struct LoadProfile {
    int base = 15; // percent
    int swing = 10; // percent either side of the base
    int periodSeconds = 90;
    int processors = 1;
    int uptimeDays = 12; // how long the server was up when the simulator started
};

namespace serverstats {

// Size of the statistics record of the library's server-statistics call.
constexpr int RecordSize = 128;
// Offsets of the two counters the load percent is computed from.
constexpr int IntervalTicksOffset = 116;
constexpr int BusyTicksOffset = 120;

// The processor load now, 0 to 100.
int loadPercent(const LoadProfile& profile);
// The load at a time (seconds since 1970).
int loadPercentAt(const LoadProfile& profile, double seconds);
// Seconds the server has been up.
std::uint32_t uptimeSeconds(const LoadProfile& profile);

// The library's statistics record (see nwsim/README.md).
QByteArray statisticsRecord(const Server& server, const LoadProfile& profile);
// The agent's 68-byte server information.
QByteArray agentServerInfo(const Server& server, const LoadProfile& profile);
// The agent's 24-byte statistics of one connection.
QByteArray agentConnStats(std::uint32_t connNumber, const LoadProfile& profile);
// The agent's processor statistics, size bytes.
QByteArray agentProcessorStats(const LoadProfile& profile, int size);

LoadProfile fromJson(const QJsonObject& o, int major);
QJsonObject toJson(const LoadProfile& profile);

} // namespace serverstats
} // namespace nwsim
