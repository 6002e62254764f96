#pragma once
// Statistics of a simulated server: the processor load follows a slow wave
// around a base value; the counters (packets, requests, open files,
// connections, bytes of each connection) are those of the traffic the
// simulator has served (TrafficCounter), so they move only when clients do.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwsim {

struct Server;
struct ServerConnection;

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

// Milliseconds on the simulator's monotonic clock (started with the first
// reading; the wire server reads it when it starts).
std::int64_t simulatorMs();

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
// The agent's 24-byte statistics of one connection of the server.
QByteArray agentConnStats(const Server& server, const ServerConnection& connection);
// The agent's processor statistics, size bytes.
QByteArray agentProcessorStats(const LoadProfile& profile, int size);

LoadProfile fromJson(const QJsonObject& o, int major);
QJsonObject toJson(const LoadProfile& profile);

} // namespace serverstats
} // namespace nwsim
