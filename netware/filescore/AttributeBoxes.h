#pragma once
// The 13 attribute boxes of the copy and file-properties dialogs: their
// bits, and the attributes to set and to keep that their states give.
#include <array>
#include <cstdint>

struct TAttributeBox {
    const char* caption;
    std::uint32_t bit;
};

inline constexpr std::array<TAttributeBox, 13> AttributeBoxes = {{
    {"Read-only", 0x1},
    {"Hidden", 0x2},
    {"System", 0x4},
    {"Archive Needed", 0x20},
    {"Shareable", 0x80},
    {"Don't Suballocate", 0x800},
    {"Transactional", 0x1000},
    {"Purge Immediate", 0x10000},
    {"Rename Inhibit", 0x20000},
    {"Delete Inhibit", 0x40000},
    {"Don't Migrate", 0x800000},
    {"Immediate Compression", 0x2000000},
    {"Don't Compress", 0x8000000},
}};

// Every box's bit: all boxes grey keep everything.
inline constexpr std::uint32_t AllAttributeBits = 0x0A8718A7;

enum class TBoxState { Off, On, Grey };

// On sets the bit, grey keeps it, off clears it; "Read-only" on forces
// "Rename Inhibit" and "Delete Inhibit" on, "Don't Compress" on forces
// "Immediate Compression" off.
void AttributesFromBoxes(const std::array<TBoxState, 13>& states, std::uint32_t& attributes, std::uint32_t& keepMask);

// The new attributes of an entry: (current AND keep) OR (attributes AND NOT keep).
inline std::uint32_t ApplyAttributes(std::uint32_t current, std::uint32_t attributes, std::uint32_t keepMask)
{
    return (current & keepMask) | (attributes & ~keepMask);
}
