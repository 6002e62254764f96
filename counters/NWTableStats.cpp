/*
 * Runs one client-library call per group and turns its record into counters. Retrieve is the fixed
 * frame: Call fetches, FailureText words an error, SetCounters fills in the values, and a group
 * overrides just the steps in which it differs. The role given to the constructor serves both the
 * default call and the default reading of the record, so a group that overrides one must keep it
 * in step with the other.
 */
#include "counters/NWTableStats.h"

#include "netware/NWStatistics.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/StatsTables.h"

#include <exception>

namespace stats = nwwire::stats;
using nwwire::Role;

TTableStats::TTableStats(const QString& group, Role role, const QString& callName, quint32 successCost,
                         quint32 failureCost)
    : role_(role), callName_(callName), successCost_(successCost), failureCost_(failureCost)
{
    SetName(group);
}

std::int32_t TTableStats::Call(ConnHandle handle, QByteArray& record)
{
    return nwclient::GetStatisticsRecord(handle, role_, static_cast<std::uint32_t>(GetParam()), record);
}

QString TTableStats::FailureText(std::int32_t code) const
{
    return CodeText(callName_ + QStringLiteral(" Failed: "), code);
}

void TTableStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    QByteArray record;
    std::int32_t code = 0;
    try {
        code = Call(handle, record);
    } catch (const std::exception&) {
        return; // an entry point that is not bound: no effect at all
    }
    SetLastError(code);
    if (code != 0) {
        Clear();
        SetError(FailureText(code));
        AddCost(failureCost_);
        return;
    }
    SetServerTime(record);
    AddCost(successCost_);
    // Reached only with code 0, so a SetCounters override may take the record as filled.
    SetCounters(record);
}

TCacheStats::TCacheStats() : TTableStats(QStringLiteral("Cache"), Role::CacheInfo, QStringLiteral("NWGetCacheInfo"), 240, 15)
{
}

QString TCacheStats::FailureText(std::int32_t code) const
{
    if (code == nwwire::codes::NO_CONSOLE_PRIVILEGES)
        return QStringLiteral("NWGetCacheInfo: No Console rights");
    return TTableStats::FailureText(code);
}

void TCacheStats::SetCounters(const QByteArray& record)
{
    SetFromRecord(record, role_);
    const stats::Table& t = stats::cacheTable();
    std::uint64_t checks = stats::readUnsigned(record, *stats::findField(t, "Num Cache Checks"));
    std::uint64_t hits = stats::readUnsigned(record, *stats::findField(t, "Num Cache Hits"));
    // With no checks there is no ratio, and -1 stands for that instead of 0 divided by 0. 950 hits
    // in 1000 checks give 95.
    double ratio = checks == 0 ? -1.0 : double(hits) / double(checks) * 100.0;
    SetValueFloat(QStringLiteral("Long Term Cache Hits"), ratio);
    // The same ratio goes out under both names, so a change has to reach both.
    SetValueFloat(QStringLiteral("% Long Term Cache Hits"), ratio);
}

TCPUStats::TCPUStats() : TTableStats(QStringLiteral("CPU"), Role::CpuInfo, QStringLiteral("NWGetCPUInfo")) {}

// Empties texts_ first so that a failing call cannot leave the names of an earlier sample. It
// passes a fixed 0, where the base call passes the list's instance.
std::int32_t TCPUStats::Call(ConnHandle handle, QByteArray& record)
{
    texts_.clear();
    return NWGetCPUInfo(handle, 0, record, texts_);
}

// Flag 5 has bits 0 and 2 and gives "micro channel,PCI". An unknown bit shows only when no known
// one is set: 0x20 gives "00000020", but 0x24 gives just "PCI".
QString TCPUStats::BusTypeText(std::uint32_t bus)
{
    static const char* const names[] = {"micro channel", "EISA", "PCI", "PCMCIA", "ISA"};
    QStringList parts;
    for (int bit = 0; bit < 5; ++bit)
        if (bus & (1u << bit))
            parts << QString::fromLatin1(names[bit]);
    if (parts.isEmpty())
        return QString::number(bus, 16).toUpper().rightJustified(8, u'0');
    return parts.join(u',');
}

QString TCPUStats::CpuTypeText(std::uint32_t type)
{
    static const char* const names[] = {"80386", "80486", "Pentium", "Pentium II", "Pentium III"};
    // Types 0 to 4 index the names, so 3 is "Pentium II"; a larger one is shown as its number, 7
    // as "7".
    return type < 5 ? QString::fromLatin1(names[type]) : QString::number(type);
}

// Does not call the base, so a field added to the table appears only once it is set here.
void TCPUStats::SetCounters(const QByteArray& record)
{
    const stats::Table& t = stats::cpuTable();
    auto field = [&](std::string_view name) {
        return static_cast<std::uint32_t>(stats::readUnsigned(record, *stats::findField(t, name)));
    };
    // value returns an empty string for a missing index, so fewer than three texts leave empty
    // counters.
    SetText(QStringLiteral("CPU Name"), texts_.value(0));
    SetText(QStringLiteral("Coprocessor"), texts_.value(1));
    SetText(QStringLiteral("Bus"), texts_.value(2));
    // The table's codes become texts under the same names.
    SetText(QStringLiteral("CPU Type"), CpuTypeText(field("CPU Type")));
    std::uint32_t coprocessor = field("Coprocessor installed");
    // A code above 1 sets nothing for this counter, whereas the two engine flags below show
    // "False" for anything but 1.
    if (coprocessor <= 1)
        SetText(QStringLiteral("Coprocessor installed"), coprocessor ? QStringLiteral("True") : QStringLiteral("False"));
    SetText(QStringLiteral("Bus Type Flag"), BusTypeText(field("Bus Type Flag")));
    SetText(QStringLiteral("IO Engine Flag"), field("IO Engine Flag") == 1 ? QStringLiteral("True") : QStringLiteral("False"));
    SetText(QStringLiteral("FS Engine Flag"), field("FS Engine Flag") == 1 ? QStringLiteral("True") : QStringLiteral("False"));
    SetValue(QStringLiteral("Number of processors"), field("Number of processors"));
    SetValue(QStringLiteral("Page Table Owner Flag"), field("Page Table Owner Flag"));
}

// This group and those after it add no step of their own: they name a role and a call and keep the
// default costs of 0.
TDirCacheStats::TDirCacheStats()
    : TTableStats(QStringLiteral("DirCache"), Role::DirCacheInfo, QStringLiteral("NWGetDirCacheInfo"))
{
}

TGarbageStats::TGarbageStats()
    : TTableStats(QStringLiteral("Garbage"), Role::GarbageCollectionInfo, QStringLiteral("NWGetGarbageCollection"))
{
}

TIPXStats::TIPXStats() : TTableStats(QStringLiteral("IPXSPX"), Role::IpxSpxInfo, QStringLiteral("NWGetIPXSPXInfo")) {}

TLSLStats::TLSLStats() : TTableStats(QStringLiteral("LSL"), Role::LslInfo, QStringLiteral("NWGetLSLInfo")) {}

TPacketBurstStats::TPacketBurstStats()
    : TTableStats(QStringLiteral("PacketBurst"), Role::PacketBurstInfo, QStringLiteral("NWGetPacketBurstStats"))
{
}
