/*
 * Samples two groups whose counter names come from the server, so neither has a fixed set of
 * names. NCP fetches the list of extension names and then asks for each one's version. Protocol
 * reads the totals of the stack given by the parameter, then pages through its custom counters
 * until an empty page, an error or the cap. An exception ends either sample quietly and keeps the
 * counters set so far.
 */
#include "counters/NWExtensionStats.h"

#include "netware/TickUtils.h"
#include "netware/NWStatistics.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/StatsTables.h"

#include <exception>

namespace stats = nwwire::stats;

TNCPStats::TNCPStats()
{
    SetName(QStringLiteral("NCP"));
}

void TNCPStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    QStringList names;
    try {
        std::int32_t code = NWGetNCPExtensionsList(handle, names);
        SetLastError(code);
        if (code != 0) {
            Clear();
            // A general failure reaches the owner only as an error; other codes also appear as a
            // counter.
            if (code != nwwire::codes::GENERAL_FAILURE)
                SetText(CodeText(QStringLiteral("NWGetNCPExtensionsList Failed"), code), QString());
            SetError(CodeText(QStringLiteral("NWGetNCPExtensionsList: "), code));
            return;
        }
        for (const QString& name : names) {
            std::uint8_t major = 0, minor = 0, revision = 0;
            code = NWGetNCPExtensionInfo(handle, name, major, minor, revision);
            if (code == 0) {
                // Version 1, 2, 3 reads "v1.2 rev  3", the revision padded to two places.
                SetText(name, QString::asprintf("v%d.%d rev %2d", major, minor, revision));
            } else {
                // One failing extension does not stop the rest. The code stays as last error even
                // when later extensions succeed.
                SetLastError(code);
                SetText(QStringLiteral("NWGetNCPExtensionsInfo Failed"), CodeText(QString(), code));
                SetError(CodeText(QStringLiteral("NWGetNCPExtensionsInfo Failed: "), code));
            }
        }
    } catch (const std::exception&) {
        return;
    }
}

TProtocolStats::TProtocolStats()
{
    SetName(QStringLiteral("Protocol"));
}

void TProtocolStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    auto stack = static_cast<std::uint32_t>(GetParam());
    try {
        QByteArray record;
        std::int32_t code = NWGetProtocolStackStatsInfo(handle, stack, record);
        SetLastError(code);
        if (code != 0) {
            // No return here: the custom counters are still tried when the totals fail.
            SetError(QStringLiteral("NWGetProtocolStackStatsInfo Error"));
        } else {
            const stats::Table& t = stats::protocolStackTable();
            // The record says which of its totals count: flags of 1 give TX alone, 3 gives both.
            auto flags = stats::readUnsigned(record, *stats::findField(t, "Flags"));
            if (flags & 1)
                SetValue(QStringLiteral("Total TX packets"),
                         qint64(stats::readUnsigned(record, *stats::findField(t, "Total TX packets"))));
            if (flags & 2)
                SetValue(QStringLiteral("Total RX packets"),
                         qint64(stats::readUnsigned(record, *stats::findField(t, "Total RX packets"))));
        }
        std::uint32_t start = 0;
        // The cap is tested before a page, not inside it, so the last page may pass it: with pages
        // of 100, the page at 4000 is still read and the loop ends at 4100.
        while (start < std::uint32_t(MaxCustomCounters)) {
            std::uint32_t serverTime = 0;
            QList<nwclient::CustomCounter> counters;
            code = NWGetProtocolStackCustomInfo(handle, stack, start, serverTime, counters);
            if (code != 0) {
                SetLastError(code);
                SetError(QStringLiteral("NWGetProtocolStackCustomInfo Error"));
                break;
            }
            SetSampleTick(static_cast<platform::ticks::Tick>(TicksToMs(serverTime)));
            // An empty page marks the end; going on would ask for the same start again, since it
            // advances by the page's size.
            if (counters.isEmpty())
                break;
            start += std::uint32_t(counters.size());
            for (const nwclient::CustomCounter& c : counters)
                SetValue(c.name, c.value);
        }
    } catch (const std::exception&) {
        return;
    }
}
