#pragma once
// The compiled-in completion-code name tables, generated at build time from
// platform/nwwire/data/nwerror-names-16.txt and -32.txt. Both are sorted by code.
#include <cstddef>
#include <cstdint>

namespace netware::detail {

struct ErrorNameRow {
    std::uint32_t code;
    const char* name;
};

// Keyed by the low 16 bits; serves codes whose high 16 bits are 0 or 0xFFFF.
extern const ErrorNameRow errorNames16[];
extern const std::size_t errorNames16Count;
// Keyed by the whole code; serves every other code.
extern const ErrorNameRow errorNames32[];
extern const std::size_t errorNames32Count;

} // namespace netware::detail
