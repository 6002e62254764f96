/*
 * Takes one sample of the whole server from three sources. NWGetFileServerInfo must succeed, or
 * the counters are cleared and an error is set. The agent's record and the cache record may each
 * fail; what depends on them is then -1 or, for the memory figures, comes from the other source.
 */
#include "counters/NWServerStats.h"

#include "netware/AgentTransport.h"
#include "netware/NWStatistics.h"
#include "netware/ServerOperations.h"
#include "platform/nwwire/StatsTables.h"

#include <cmath>
#include <exception>

namespace stats = nwwire::stats;

TServerStats::TServerStats()
{
    SetName(QStringLiteral("Server"));
}

void TServerStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    QByteArray info;
    std::int32_t code = 0;
    try {
        code = NWGetFileServerInfo(handle, info);
    } catch (const std::exception&) {
        return;
    }
    SetLastError(code);
    if (code != 0) {
        Clear();
        SetError(CodeText(QStringLiteral("NWGetFileServerInfo Failed: "), code));
        AddCost(15);
        return;
    }
    AddCost(150);
    SetServerTime(info);
    const stats::Table& t = stats::fileServerTable();
    // The result of findField is dereferenced at once, so each name asked for must be in the
    // table.
    auto field = [&](std::string_view name) { return stats::readUnsigned(info, *stats::findField(t, name)); };
    SetValue(QStringLiteral("Connections"), qint64(field("NCPStationsInUseCount")));
    if (healthProblems_ != HealthNotSet)
        SetValue(QStringLiteral("Health Problems"), healthProblems_);

    QByteArray agentInfo;
    // The size is checked before use: the reads below take offsets 12 to 48 of this record.
    bool agentOk = AgentGetServerInfo(GetConnRef(handle), agentInfo) == 0 && agentInfo.size() >= 68;
    if (agentOk) {
        SetValue(QStringLiteral("Service processes"), static_cast<std::int32_t>(agent::Get32(agentInfo, 40)));
        SetValue(QStringLiteral("Disk request"), static_cast<std::int32_t>(agent::Get32(agentInfo, 48)));
        AddCost(218);
    } else {
        AddCost(15);
        SetValue(QStringLiteral("Service processes"), -1);
        SetValue(QStringLiteral("Disk request"), -1);
        // Overwrites the count taken from the file-server record above.
        SetValue(QStringLiteral("Connections"), -1);
    }

    std::uint64_t total = 0, current = 0;
    bool haveTotal = false;
    QByteArray cache;
    if (NWGetCacheInfo(handle, cache) == 0) {
        const stats::Table& c = stats::cacheTable();
        total = stats::readUnsigned(cache, *stats::findField(c, "Original Num Of Cache Buffers"));
        current = stats::readUnsigned(cache, *stats::findField(c, "Current Num Of Cache Buffers"));
        haveTotal = true;
        AddCost(260);
    } else {
        AddCost(15);
        // The agent's record stands in for the cache call when that fails.
        if (agentOk) {
            total = agent::Get32(agentInfo, 12);
            current = agent::Get32(agentInfo, 16);
            haveTotal = true;
        }
    }
    if (haveTotal && total != 0) {
        // Used is derived from the rounded figure, so the two add up to 100. With 625 of 1000
        // buffers, 62.5 rounds to the even 62 in the default rounding mode and used is 38. A total
        // of 0 takes the other branch and is never divided by.
        auto available = static_cast<qint64>(std::nearbyint(double(current) / double(total) * 100.0));
        SetValue(QStringLiteral("% Memory available"), available);
        SetValue(QStringLiteral("% Memory used"), 100 - available);
    } else {
        SetValue(QStringLiteral("% Memory available"), -1);
        SetValue(QStringLiteral("% Memory used"), -1);
    }

    for (const stats::Field& f : t.fields) {
        // This field appears under another name; the rest keep the table's names.
        if (f.name == "ServerUtilization") {
            SetValue(QStringLiteral("% Utilization"), qint64(stats::readUnsigned(info, f)));
            continue;
        }
        SetValue(QString::fromLatin1(f.name.data(), qsizetype(f.name.size())), qint64(stats::readUnsigned(info, f)));
    }
}
