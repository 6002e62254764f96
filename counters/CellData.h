#pragma once
// One cell of a table read from a portal page.
#include <QString>

#include <cstdint>

namespace CellKind {
constexpr std::uint8_t Text = 0;
constexpr std::uint8_t Link = 1;
constexpr std::uint8_t Input = 2;
constexpr std::uint8_t CheckBox = 3;
} // namespace CellKind

struct TCellData {
    QString Text; // the visible text, trimmed
    QString Markup; // the whole cell element written back
    QString Link; // link, click target or image source
    QString FontColor; // a COLOR attribute
    QString BgColor; // a BGCOLOR attribute
    std::uint8_t Kind = CellKind::Text;
};
