#pragma once
// Large trees made on a volume for tests and benchmarks: in the folder and
// in each folder below it, `files` files F0000001.DAT, F0000002.DAT, ...
// of `bytes` bytes, and `folders` folders D001, D002, ... down to `depth`
// levels. Names are 8.3, so the DOS and the long name space agree and no
// DOS names have to be made up.
#include <QString>
#include <cstdint>
#include <optional>

namespace nwsim {

class Volume;

struct TreeShape {
    std::uint32_t files = 0;
    std::uint32_t folders = 0;
    std::uint32_t depth = 0;
    std::uint32_t bytes = 0;
};

// The most entries one tree may have, and the largest generated file.
constexpr std::uint64_t MaxGeneratedEntries = 2000000;
constexpr std::uint32_t MaxGeneratedBytes = 1 << 20;

// How many files and folders the shape makes; nothing when it exceeds the
// limits above (or names more than 9,999,999 files or 999 folders).
std::optional<std::uint64_t> treeEntries(const TreeShape& shape);

// Makes the tree below folder ("DIR/SUB", '/' or '\', "" the root; missing
// folders are made). False with why set for a shape over the limits, a name
// that is not a plain name, or a file that cannot be written.
bool generateTree(Volume& volume, const QString& folder, const TreeShape& shape, QString& why);

} // namespace nwsim
