/*
 * Turns a server's load profile and traffic counters into fixed-layout statistics records. The
 * load is computed from the wall clock at the moment of the call, while the up time runs on a
 * monotonic clock that starts with its first reading. Records start zero-filled, so a field that
 * is not written reads 0. The agent's server information copies its dirty-buffer figure out of the
 * statistics record, so the two agree on it.
 */
#include "nwsim/ServerStats.h"

#include "nwsim/SimState.h"
#include "platform/CodePages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace nwsim::serverstats {

namespace {

// Stores the low byte first: 1000 (0x3E8) becomes E8 03 00 00. The caller must have sized the
// buffer to at least offset + 4 bytes.
void put32(QByteArray& buffer, int offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Counters of the record are 32 bits wide and wrap as the server's do.
std::uint32_t low32(quint64 v)
{
    return static_cast<std::uint32_t>(v & 0xFFFFFFFFu);
}

} // namespace

std::int64_t simulatorMs()
{
    // The static is initialized once, by the first caller, so that first reading is about 0 and
    // later ones count from there.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

int loadPercent(const LoadProfile& p)
{
    return loadPercentAt(p, QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

int loadPercentAt(const LoadProfile& p, double t)
{
    // Keeps the division below defined for a profile that did not pass through fromJson and has a
    // period of 0.
    double period = std::max(1, p.periodSeconds);
    // With base 15, swing 10 and a period of 90, the load peaks at 25 when t is 22.5 and falls to
    // 5 at 67.5. A base of 95 with the same swing would reach 105, which the clamp cuts to 100.
    double v = p.base + p.swing * std::sin(2 * M_PI * t / period);
    return std::clamp(static_cast<int>(std::lround(v)), 0, 100);
}

std::uint32_t uptimeSeconds(const LoadProfile& p)
{
    return static_cast<std::uint32_t>(p.uptimeDays) * 86400u +
           static_cast<std::uint32_t>(simulatorMs() / 1000);
}

QByteArray statisticsRecord(const Server& server, const LoadProfile& p)
{
    QByteArray r(RecordSize, '\0');
    // A Linux server's NCP service runs no NetWare processes: its
    // statistics show no load of their own.
    const int load = server.oes ? 0 : loadPercent(p);
    const ServerTraffic& t = server.connSettings.traffic;
    // Dirty cache buffers: one per file open for writing, as if each had
    // unwritten data.
    std::uint32_t writers = 0;
    for (const ServerConnection& c : server.connections)
        for (const OpenFileEntry& f : c.details.openFiles)
            writers += (f.access & 0x02) ? 1 : 0;
    put32(r, 0, uptimeSeconds(p));
    put32(r, 4, static_cast<std::uint32_t>(p.processors));
    put32(r, 8, static_cast<std::uint32_t>(load));
    put32(r, 12, low32(t.packetsReceived));
    put32(r, 16, low32(t.packetsSent));
    put32(r, 20, static_cast<std::uint32_t>(server.connections.size()));
    put32(r, 24, server.connSettings.maxConnections);
    put32(r, 28, serverOpenFileCount(server));
    put32(r, 32, 65536);
    // Capped at the 65536 written just before, so the dirty buffers cannot outnumber that figure.
    put32(r, 36, std::min<std::uint32_t>(writers, 65536));
    put32(r, 40, low32(t.requests));
    put32(r, IntervalTicksOffset, 1000);
    // Busy ticks are a share of the 1000 interval ticks: a load of 15 gives 150, and 150 of 1000
    // is 15 percent again. Changing the interval means changing the factor 10 with it.
    put32(r, BusyTicksOffset, static_cast<std::uint32_t>(load) * 10u);
    return r;
}

QByteArray agentServerInfo(const Server& server, const LoadProfile& p)
{
    // The agent's layout: processor type and speed, memory in 4 KB pages
    // (12), cache buffers (16), directory cache buffers (20), packet receive
    // buffers (24), open files (28), dirty cache buffers (36), service
    // processes (40), disk requests waiting (48) and the up time in ticks
    // (52).
    QByteArray r(68, '\0');
    int load = loadPercent(p);
    const ServerFacts& f = server.system.facts;
    QByteArray stats = statisticsRecord(server, p);
    // Reads back what put32 wrote, high byte first. The cast to unsigned char keeps a byte of 0x80
    // or more from being sign-extended into the upper bits.
    auto get32 = [&](int offset) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(stats[offset + i]);
        return v;
    };
    put32(r, 0, f.processorType);
    put32(r, 4, f.processorSpeed);
    put32(r, 8, static_cast<std::uint32_t>(load));
    put32(r, 12, 65536);
    put32(r, 16, 40000 + 100u * static_cast<std::uint32_t>(load));
    put32(r, 20, 2000);
    put32(r, 24, 100 + static_cast<std::uint32_t>(server.connections.size()));
    put32(r, 28, serverOpenFileCount(server));
    put32(r, 36, get32(36));
    put32(r, 40, 20 + static_cast<std::uint32_t>(load) / 10);
    put32(r, 48, static_cast<std::uint32_t>(load) / 20);
    // Seconds to ticks at the server's 18.2 a second.
    put32(r, 52, static_cast<std::uint32_t>(std::uint64_t(uptimeSeconds(p)) * 182 / 10));
    return r;
}

QByteArray agentConnStats(const Server& server, const ServerConnection& c)
{
    QByteArray r(24, '\0');
    ConnStatistics s = statisticsOf(server, c);
    qint64 connected = c.details.loginTime.isValid() ? c.details.loginTime.secsTo(QDateTime::currentDateTime()) : 0;
    put32(r, 0, c.number);
    put32(r, 4, low32(s.bytesRead));
    put32(r, 8, low32(s.bytesWritten));
    put32(r, 12, s.requests);
    // A login time in the future gives a negative span, which is reported as 0.
    put32(r, 16, static_cast<std::uint32_t>(std::clamp<qint64>(connected, 0, 0xFFFFFFFFll)));
    return r;
}

QByteArray agentProcessorStats(const LoadProfile& p, int size)
{
    // One signed byte of utilization per processor, the rest zero.
    QByteArray r(std::max(size, 0), '\0');
    int load = loadPercent(p);
    // Each further processor shows 3 points more, up to 100: a load of 98 gives 98, 100, 100.
    // Processors beyond the requested size are left out.
    for (int i = 0; i < p.processors && i < r.size(); ++i)
        r[i] = static_cast<char>(std::clamp(load + i * 3, 0, 100));
    return r;
}

LoadProfile fromJson(const QJsonObject& o, int major)
{
    LoadProfile p;
    // Set before the lookup below, which falls back to it when the key is absent.
    p.processors = major >= 5 ? 2 : 1;
    p.base = std::clamp(o.value(QLatin1String("base")).toInt(p.base), 0, 100);
    p.swing = std::clamp(o.value(QLatin1String("swing")).toInt(p.swing), 0, 100);
    p.periodSeconds = std::clamp(o.value(QLatin1String("periodSeconds")).toInt(p.periodSeconds), 1, 86400);
    p.processors = std::clamp(o.value(QLatin1String("processors")).toInt(p.processors), 1, 32);
    p.uptimeDays = std::clamp(o.value(QLatin1String("uptimeDays")).toInt(p.uptimeDays), 0, 3650);
    return p;
}

QJsonObject toJson(const LoadProfile& p)
{
    return QJsonObject{{"base", p.base},
                       {"swing", p.swing},
                       {"periodSeconds", p.periodSeconds},
                       {"processors", p.processors},
                       {"uptimeDays", p.uptimeDays}};
}

} // namespace nwsim::serverstats
