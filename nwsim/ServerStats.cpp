#include "nwsim/ServerStats.h"

#include "nwsim/SimState.h"
#include "platform/CodePages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace nwsim::serverstats {

namespace {

const QElapsedTimer& simulatorClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

void put32(QByteArray& buffer, int offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

int loadPercent(const LoadProfile& p)
{
    return loadPercentAt(p, QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

int loadPercentAt(const LoadProfile& p, double t)
{
    double period = std::max(1, p.periodSeconds);
    double v = p.base + p.swing * std::sin(2 * M_PI * t / period);
    return std::clamp(static_cast<int>(std::lround(v)), 0, 100);
}

std::uint32_t uptimeSeconds(const LoadProfile& p)
{
    return static_cast<std::uint32_t>(p.uptimeDays) * 86400u +
           static_cast<std::uint32_t>(simulatorClock().elapsed() / 1000);
}

QByteArray statisticsRecord(const Server& server, const LoadProfile& p)
{
    QByteArray r(RecordSize, '\0');
    std::uint32_t up = uptimeSeconds(p);
    int load = loadPercent(p);
    std::uint32_t openFiles = 0;
    for (const ConnActivity& a : server.system.activity)
        openFiles += a.openFiles;
    put32(r, 0, up);
    put32(r, 4, static_cast<std::uint32_t>(p.processors));
    put32(r, 8, static_cast<std::uint32_t>(load));
    put32(r, 12, up * 37u);
    put32(r, 16, up * 35u);
    put32(r, 20, static_cast<std::uint32_t>(server.connections.size()));
    put32(r, 24, 250);
    put32(r, 28, openFiles);
    put32(r, 32, 65536);
    put32(r, 36, 10 + up % 50);
    put32(r, 40, up * 120u);
    put32(r, IntervalTicksOffset, 1000);
    put32(r, BusyTicksOffset, static_cast<std::uint32_t>(load) * 10u);
    return r;
}

QByteArray agentServerInfo(const Server& server, const LoadProfile& p)
{
    QByteArray r(68, '\0');
    QByteArray name = platform::codepages::toOem(server.name).left(47);
    r.replace(0, name.size(), name);
    put32(r, 48, static_cast<std::uint32_t>(server.major));
    put32(r, 52, static_cast<std::uint32_t>(server.minor));
    put32(r, 56, static_cast<std::uint32_t>(server.revision));
    put32(r, 60, 250);
    put32(r, 64, static_cast<std::uint32_t>(server.connections.size()));
    (void)p;
    return r;
}

QByteArray agentConnStats(std::uint32_t connNumber, const LoadProfile& p)
{
    QByteArray r(24, '\0');
    std::uint32_t up = uptimeSeconds(p);
    put32(r, 0, connNumber);
    put32(r, 4, up * 512u * connNumber);
    put32(r, 8, up * 128u * connNumber);
    put32(r, 12, up * 3u * connNumber);
    put32(r, 16, std::min<std::uint32_t>(up, 3600u * connNumber));
    return r;
}

QByteArray agentProcessorStats(const LoadProfile& p, int size)
{
    QByteArray r(std::max(size, 0), '\0');
    QByteArray full(4 + 8 * p.processors, '\0');
    put32(full, 0, static_cast<std::uint32_t>(p.processors));
    std::uint32_t up = uptimeSeconds(p);
    int load = loadPercent(p);
    for (int i = 0; i < p.processors; ++i) {
        put32(full, 4 + 8 * i, static_cast<std::uint32_t>(std::clamp(load + i * 3, 0, 100)));
        put32(full, 8 + 8 * i, up / 100u * static_cast<std::uint32_t>(load + 1));
    }
    r.replace(0, std::min(r.size(), full.size()), full.left(r.size()));
    return r;
}

LoadProfile fromJson(const QJsonObject& o, int major)
{
    LoadProfile p;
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
