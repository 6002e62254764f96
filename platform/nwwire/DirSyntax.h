#pragma once
// Attribute syntaxes and network-address types of the directory, and how a
// value of each syntax travels on the simulator's wire (nwsim/README.md).
// Shared by the client library and the simulator.
#include <cstdint>

namespace nwwire {

namespace syntax {
constexpr std::uint32_t DistinguishedName = 1;
constexpr std::uint32_t CaseExactString = 2;
constexpr std::uint32_t CaseIgnoreString = 3;
constexpr std::uint32_t PrintableString = 4;
constexpr std::uint32_t NumericString = 5;
constexpr std::uint32_t Boolean = 7;
constexpr std::uint32_t Integer = 8;
constexpr std::uint32_t OctetString = 9;
constexpr std::uint32_t TelephoneNumber = 10;
constexpr std::uint32_t NetAddress = 12;
constexpr std::uint32_t ClassName = 20;
constexpr std::uint32_t Counter = 22;
constexpr std::uint32_t Time = 24; // seconds since 1970-01-01 UTC
constexpr std::uint32_t Interval = 27; // seconds
} // namespace syntax

// Types of a network-address value.
namespace nettype {
constexpr std::uint32_t IPX = 0; // network (4), node (6), socket (2)
constexpr std::uint32_t IP = 1; // port (2, big-endian), IPv4 (4)
constexpr std::uint32_t UDP = 8; // as IP
constexpr std::uint32_t TCP = 9; // as IP
constexpr std::uint32_t UDP6 = 10; // port (2), IPv6 (16)
constexpr std::uint32_t TCP6 = 11; // as UDP6
constexpr std::uint32_t URL = 13; // UTF-16LE text, NUL-terminated
} // namespace nettype

// How one value is written on the wire.
enum class ValueEncoding {
    Text, // name: u16 count + OEM bytes
    Number, // u32
    Bytes, // bytes: u32 count + bytes
    NetAddress, // u32 type, then bytes
};

constexpr ValueEncoding valueEncoding(std::uint32_t syntaxId)
{
    switch (syntaxId) {
    case syntax::Boolean:
    case syntax::Integer:
    case syntax::Counter:
    case syntax::Time:
    case syntax::Interval: return ValueEncoding::Number;
    case syntax::OctetString: return ValueEncoding::Bytes;
    case syntax::NetAddress: return ValueEncoding::NetAddress;
    default: return ValueEncoding::Text;
    }
}

} // namespace nwwire
