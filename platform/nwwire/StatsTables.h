#pragma once
// The statistics records of the server, one table per group. Every record
// starts with the server's time in ticks (u32 at byte 0); the fields follow
// in table order, each at the offset the table gives it (packed, except the
// few fields a table fixes at a known offset, such as the cache record's
// memory and hit counts). The
// simulator fills records from these tables and the console reads them
// through the same tables, so a field can never be read at a neighbour's
// offset. Counter names are the names the console shows.
#include "platform/nwwire/Roles.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace nwwire::stats {

enum class FieldKind : std::uint8_t {
    Number, // unsigned little-endian of the field's width
    Signed, // signed little-endian of the field's width
    Ticks,  // a time span in server ticks (u32)
    Raw,    // bytes the reader formats itself (addresses, versions, flags)
};

struct Field {
    std::string_view name;
    std::uint16_t offset = 0;
    std::uint8_t width = 0;
    FieldKind kind = FieldKind::Number;
};

struct Table {
    Role role;
    std::span<const Field> fields;
    int recordSize = 4; // the time field plus all fields
    // What follows the record on the wire: texts (CPU and bus names, a
    // board's logical name).
    int textCount = 0;
};

constexpr int TimeOffset = 0;

// The groups.
const Table& cacheTable();
const Table& cpuTable();          // texts: CPU name, coprocessor, bus
const Table& dirCacheTable();
const Table& fileServerTable();
const Table& garbageTable();
const Table& ipxSpxTable();
const Table& lanConfigTable();    // text: the driver's logical name
const Table& lanCommonTable();
const Table& lslTable();
const Table& packetBurstTable();
const Table& protocolStackTable(); // flag byte, TX and RX counts
const Table& connUsageTable();
// The table of a role, null for a role without one.
const Table* tableOf(Role role);
// Every table, for tests and the simulator.
std::span<const Table* const> allTables();

// The field of that name in the table, null when it has none.
const Field* findField(const Table& table, std::string_view name);

// Reading and writing one field of a record; the record must hold the
// table's size (callers check recordSize first).
std::uint64_t readUnsigned(const QByteArray& record, const Field& field);
std::int64_t readSigned(const QByteArray& record, const Field& field);
void writeUnsigned(QByteArray& record, const Field& field, std::uint64_t value);
std::uint32_t readTime(const QByteArray& record);

// CPU bus type bits and the custom-counter entries of a stack.
constexpr std::uint32_t MaxCustomCountersPerCall = 32;
constexpr int MaxCustomNameLength = 255;

} // namespace nwwire::stats
