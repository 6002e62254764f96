/*
 * Fetches statistics, stack, protocol and extension data from a server by role. Each entry packs
 * its arguments into a writer in a fixed order and hands it to request, whose callback decodes the
 * reply in the order the server wrote it. Callbacks check sizes and counts before trusting them
 * and fill locals first, so a broken reply leaves the caller's variables alone.
 */
#include "netware/client/StatsClient.h"

#include "netware/client/Request.h"
#include "platform/nwwire/StatsTables.h"

namespace nwclient {

using detail::request;

NWCCODE GetStatisticsRecord(ConnHandle handle, Role role, std::uint32_t number, QByteArray& record,
                            QStringList* texts)
{
    // A role without a table is turned down here, before anything is sent, because the table gives
    // the sizes needed to decode the reply.
    const nwwire::stats::Table* table = nwwire::stats::tableOf(role);
    if (!table)
        return codes::INVALID_PARAMETER;
    wire::Writer w;
    w.u32(handle).u32(number);
    return request(ClientLibrary::CalWin32, role, w, [&](wire::Reader& r) -> std::int32_t {
        QByteArray data = r.bytes();
        // Only a record that is too short is refused; a longer one is cut to recordSize below, so
        // callers get exactly the table's length.
        if (data.size() < table->recordSize)
            return codes::SERVER_CONNECTION_LOST;
        // The texts follow the record on the wire and are read even when the caller passes no
        // list.
        QStringList names;
        for (int i = 0; i < table->textCount; ++i)
            names << r.name();
        record = data.left(table->recordSize);
        if (texts)
            *texts = names;
        return 0;
    });
}

// To read all counters, call again with start raised by the number received, until the list comes
// back empty.
NWCCODE GetProtocolStackCustomInfo(ConnHandle handle, std::uint32_t stack, std::uint32_t start,
                                   std::uint32_t& serverTime, QList<CustomCounter>& counters)
{
    wire::Writer w;
    w.u32(handle).u32(stack).u32(start);
    return request(ClientLibrary::CalWin32, Role::ProtocolStackCustom, w, [&](wire::Reader& r) -> std::int32_t {
        std::uint32_t time = r.u32();
        std::uint32_t count = r.u32();
        // Each entry takes at least six bytes; a count the body cannot hold
        // is a broken reply.
        if (count > nwwire::stats::MaxCustomCountersPerCall)
            return codes::SERVER_CONNECTION_LOST;
        QList<CustomCounter> list;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The value precedes the name on the wire. Braced initializers run left to right, so
            // reading both inside the braces would take the name first.
            std::uint32_t value = r.u32();
            list << CustomCounter{r.name(), value};
        }
        serverTime = time;
        counters = list;
        return 0;
    });
}

NWCCODE GetProtocolNumbersOfBoard(ConnHandle handle, std::uint32_t board, QList<std::uint32_t>& numbers)
{
    wire::Writer w;
    w.u32(handle).u32(board);
    return request(ClientLibrary::CalWin32, Role::ProtocolsOfBoard, w, [&](wire::Reader& r) -> std::int32_t {
        std::uint32_t count = r.u32();
        // The bound is checked before the loop: 64 numbers pass, 65 make the reply broken.
        if (count > 64)
            return codes::SERVER_CONNECTION_LOST;
        QList<std::uint32_t> list;
        for (std::uint32_t i = 0; i < count; ++i)
            list << r.u32();
        numbers = list;
        return 0;
    });
}

NWCCODE GetProtocolNameByNumber(ConnHandle handle, std::uint32_t number, QString& name)
{
    wire::Writer w;
    w.u32(handle).u32(number);
    return request(ClientLibrary::CalWin32, Role::ProtocolName, w, [&](wire::Reader& r) { name = r.name(); });
}

NWCCODE GetNCPExtensionsList(ConnHandle handle, QStringList& names)
{
    wire::Writer w;
    w.u32(handle);
    return request(ClientLibrary::CalWin32, Role::NcpExtensionList, w, [&](wire::Reader& r) -> std::int32_t {
        std::uint32_t count = r.u32();
        if (count > 4096)
            return codes::SERVER_CONNECTION_LOST;
        QStringList list;
        for (std::uint32_t i = 0; i < count; ++i)
            list << r.name();
        names = list;
        return 0;
    });
}

NWCCODE SimPinStatistic(const QString& server, Role role, const QString& field, std::uint32_t value)
{
    wire::Writer w;
    // Simulator control names the server instead of using a connection handle, and the role
    // travels as 16 bits.
    w.name(server).u16(static_cast<std::uint16_t>(role)).name(field).u32(value);
    return request(ClientLibrary::CalWin32, Role::SimPinStatistic, w);
}

} // namespace nwclient
