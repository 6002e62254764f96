/*
 * Samples one network board, whose number is the list's parameter, from two records: its
 * configuration and its common counters. Both are fetched before their fields are set, and a
 * failure of either clears the group and reports the error. The protocol names are an extra whose
 * failure is not reported. The common counters are then set by their table, and the configuration
 * partly as formatted text and partly as plain numbers.
 */
#include "counters/NWLANStats.h"

#include "netware/NWStatistics.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/StatsTables.h"

#include <exception>

namespace stats = nwwire::stats;

namespace {

constexpr std::int32_t FrameNotLoaded = nwwire::codes::ERR_NO_ITEMS_FOUND; // 0x8979

// Two digits per byte in record order: the bytes 00 1B give "001B".
QString hexBytes(const QByteArray& record, const stats::Field& f)
{
    return record.mid(f.offset, f.width).toHex().toUpper();
}

std::uint8_t byteAt(const QByteArray& record, const stats::Field& f, int i)
{
    // Unsigned, so that a byte of FF prints as 255 and not as -1.
    return static_cast<std::uint8_t>(record[f.offset + i]);
}

} // namespace

TLANStats::TLANStats()
{
    SetName(QStringLiteral("LAN"));
}

void TLANStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    auto board = static_cast<std::uint32_t>(GetParam());
    QByteArray config, common;
    QString logicalName;
    QList<std::uint32_t> protocols;
    std::int32_t code = 0, protocolCode = 0;
    try {
        code = NWGetLANConfigInfo(handle, board, config, logicalName);
        SetLastError(code);
        if (code != 0) {
            Clear();
            SetError(code == FrameNotLoaded ? QStringLiteral("NWGetLANConfigInfo: Frame not Loaded")
                                            : CodeText(QStringLiteral("NWGetLANConfigInfo: "), code));
            return;
        }
        // The sample tick comes from the configuration record, the first of the two to be read.
        SetServerTime(config);
        code = NWGetLANCommonCountersInfo(handle, board, 0, common);
        SetLastError(code);
        if (code != 0) {
            // The configuration alone is not kept: without the common counters the group stays
            // empty.
            Clear();
            SetError(code == FrameNotLoaded ? QStringLiteral("Frame type not Loaded")
                                            : CodeText(QStringLiteral("NWGetLANCommonCountersInfo Error:"), code));
            return;
        }
        // The code is kept out of the last error; on failure the PROTOCOLS counter is simply not
        // set.
        protocolCode = NWGetProtocolNumbersOfBoard(handle, board, protocols);
        if (protocolCode == 0) {
            QStringList names;
            for (std::uint32_t number : protocols) {
                QString name;
                // A protocol without a name appears by number, in at least four hexadecimal
                // digits: 1A becomes "001A".
                if (NWGetProtocolNameByNumber(handle, number, name) == 0)
                    names << name;
                else
                    names << QString::number(number, 16).toUpper().rightJustified(4, u'0');
            }
            SetText(QStringLiteral("PROTOCOLS"), names.join(u','));
        }
    } catch (const std::exception&) {
        // The counters below are set only once the calls are through, so an exception leaves at
        // most the sample tick behind.
        return;
    }

    SetFromRecord(common, nwwire::Role::LanCommonCounters);
    const stats::Table& t = stats::lanConfigTable();
    // A name given here must exist in the table, because the lookup's result is dereferenced
    // directly.
    auto f = [&](std::string_view name) -> const stats::Field& { return *stats::findField(t, name); };
    auto u = [&](std::string_view name) { return stats::readUnsigned(config, f(name)); };
    SetText(QStringLiteral("DriverLogicalName"), logicalName);
    SetText(QStringLiteral("DriverNodeAddress"), hexBytes(config, f("DriverNodeAddress")));
    // Shown as an inclusive range: port 300 with length 20, both hexadecimal, gives "300-31F". A
    // length of 0 repeats the port, since subtracting 1 would give an end below the start.
    std::uint64_t port = u("DriverIOPort0"), length = u("DriverIOLength0");
    SetText(QStringLiteral("DriverIOPortsAndLengths"),
            QString::number(port, 16).toUpper() + u'-' +
                QString::number(length ? port + length - 1 : port, 16).toUpper());
    // Formats the first two bytes of a field. The version format pads the second to two digits, so
    // 1 and 5 read "1.05".
    auto pair = [&](std::string_view name, const char* format) {
        const stats::Field& field = f(name);
        return QString::asprintf(format, int(byteAt(config, field, 0)), int(byteAt(config, field, 1)));
    };
    SetText(QStringLiteral("DriverInterrupt"), pair("DriverInterrupt", "%d, %d"));
    SetText(QStringLiteral("DriverDMAUsage"), pair("DriverDMAUsage", "%d, %d"));
    SetText(QStringLiteral("DriverVersion"), pair("DriverVersion", "%d.%.2d"));
    SetText(QStringLiteral("DriverCFGVersion"), pair("DriverCFGVersion", "%d.%.2d"));
    SetText(QStringLiteral("DriverModeFlags"), hexBytes(config, f("DriverModeFlags")));
    SetText(QStringLiteral("DriverSharingFlags"), hexBytes(config, f("DriverSharingFlags")));
    SetText(QStringLiteral("DriverLinearMem"),
            QString::asprintf("%d,%d", int(std::uint32_t(u("DriverLinearMem0"))), int(std::uint32_t(u("DriverLinearMem1")))));
    // What remains becomes plain numbers under the table's own names. A number field added to the
    // table appears here by itself, unless its name starts with one of the two prefixes, which are
    // left to the text forms above.
    for (const stats::Field& field : t.fields) {
        if (field.kind == stats::FieldKind::Raw || field.name.starts_with("DriverIO") ||
            field.name.starts_with("DriverLinearMem"))
            continue;
        SetValue(QString::fromLatin1(field.name.data(), qsizetype(field.name.size())),
                 qint64(stats::readUnsigned(config, field)));
    }
}
