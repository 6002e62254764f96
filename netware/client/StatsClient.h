#pragma once
// The client-library entries for the server's statistics: one record per
// group, laid out as platform/nwwire/StatsTables.h says (server time in
// ticks first). Same rules as NWClient.h: the completion code is the
// result and out arguments are written only on success. A record shorter
// than its table is a broken reply (SERVER_CONNECTION_LOST), so readers
// never look past its end.
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwclient {

// The record of the group served by role (a role with a table); number is
// the board, stack or connection where the group has one. texts gets the
// table's texts (CPU, bus and coprocessor names; a board's logical name).
NWCCODE GetStatisticsRecord(ConnHandle handle, Role role, std::uint32_t number, QByteArray& record,
                            QStringList* texts = nullptr);

struct CustomCounter {
    QString name;
    std::uint32_t value = 0;
};
// The stack's custom counters from index start on; an empty list after the
// last.
NWCCODE GetProtocolStackCustomInfo(ConnHandle handle, std::uint32_t stack, std::uint32_t start,
                                   std::uint32_t& serverTime, QList<CustomCounter>& counters);
// The protocol numbers bound to a board, and a protocol's name.
NWCCODE GetProtocolNumbersOfBoard(ConnHandle handle, std::uint32_t board, QList<std::uint32_t>& numbers);
NWCCODE GetProtocolNameByNumber(ConnHandle handle, std::uint32_t number, QString& name);
// The names of the NCP extensions the server has registered.
NWCCODE GetNCPExtensionsList(ConnHandle handle, QStringList& names);

// --- Simulator control (tests) ----------------------------------------------

// Pins a field of a server's statistics record (the group's role and the
// field's name) to value; it no longer moves.
NWCCODE SimPinStatistic(const QString& server, Role role, const QString& field, std::uint32_t value);

} // namespace nwclient
