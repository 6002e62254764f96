#pragma once
// The colours series and points take when none is given, by index. Header
// only and free of Qt, so that headless code (chart definitions) colours
// series as the chart layer does.
#include <array>
#include <cstddef>
#include <cstdint>

// $00BBGGRR: red, green, blue, fuchsia, teal, navy, maroon, olive, purple,
// gray, lime, aqua, orange, silver, yellow.
inline constexpr std::array<std::int32_t, 15> kChartPalette = {
    0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x808000, 0x800000, 0x000080, 0x008080,
    0x800080, 0x808080, 0x00FF00, 0xFFFF00, 0x0080FF, 0xC0C0C0, 0x00FFFF};

inline constexpr int ChartPaletteLength() { return int(kChartPalette.size()); }

// Indexes wrap around; a negative index gives the first colour.
inline constexpr std::int32_t ChartPaletteColor(int index)
{
    return kChartPalette[std::size_t(index < 0 ? 0 : index) % kChartPalette.size()];
}
