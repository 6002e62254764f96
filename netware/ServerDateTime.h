#pragma once
// The server's clock as the monitor's periodic check reads it: the
// server's information record and its date and time in one call.
#include "netware/Connections.h"

#include <QDateTime>

#include <cstdint>

// The completion code, 0 on success (0x8819 when the connection is lost).
// value1 and value2 are 0 unless the information record was read (then its
// version and connections in use); serverTime is left as it was unless the
// date and time were read. The handle opened for the call is always closed.
std::int32_t GetServerDateTime(ConnRef ref, std::uint32_t& value1, std::uint32_t& value2, QDateTime& serverTime);

// The server's seven-byte date and time (year since 1900, month, day,
// hour, minute, second, day of week) as a local date-time; invalid when
// the bytes name no real date.
QDateTime DecodeServerDateTime(const std::uint8_t (&bytes)[7]);
