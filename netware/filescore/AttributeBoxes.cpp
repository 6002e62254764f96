/*
 * Turns the states of the attribute boxes into bits to set and bits to keep, then settles the
 * combinations that exclude each other.
 */
#include "netware/filescore/AttributeBoxes.h"

void AttributesFromBoxes(const std::array<TBoxState, 13>& states, std::uint32_t& attributes, std::uint32_t& keepMask)
{
    attributes = 0;
    keepMask = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == TBoxState::On)
            attributes |= AttributeBoxes[i].bit;
        else if (states[i] == TBoxState::Grey)
            keepMask |= AttributeBoxes[i].bit;
    }
    constexpr std::uint32_t readOnly = 0x1, inhibits = 0x20000 | 0x40000;
    constexpr std::uint32_t immediate = 0x2000000, dontCompress = 0x8000000;
    // Forced bits must also leave keepMask, because ApplyAttributes lets the entry's current value
    // win for kept bits.
    if (attributes & readOnly) {
        attributes |= inhibits;
        keepMask &= ~inhibits;
    }
    if (attributes & dontCompress) {
        attributes &= ~immediate;
        keepMask &= ~immediate;
    }
}
