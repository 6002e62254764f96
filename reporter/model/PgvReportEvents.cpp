/*
 * Answers a page layout's name and charts per sheet from one table.
 */
#include "reporter/model/PgvReportEvents.h"

#include <array>

namespace {
struct LayoutInfo {
    const char* name;
    int charts;
};
// The row number is the layout number that report files store, so rows must keep their order.
constexpr std::array<LayoutInfo, kPgvLayoutCount> kLayouts{{
    {"Single chart on page", 1},
    {"Single chart rotated", 1},
    {"1 x 2", 2},
    {"2 x 1", 2},
    {"2 x 2", 4},
    {"2 x 3", 6},
}};
bool Valid(int layout) { return layout >= 0 && layout < kPgvLayoutCount; }
} // namespace

QString PgvLayoutName(int layout)
{
    return Valid(layout) ? QString::fromLatin1(kLayouts[std::size_t(layout)].name) : QString();
}

int ChartsPerSheet(int layout) { return Valid(layout) ? kLayouts[std::size_t(layout)].charts : 0; }
