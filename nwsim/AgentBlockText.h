#pragma once
// Texts in the agent's parameter and reply blocks: OEM bytes in a fixed
// NUL-terminated field, or behind a 16-bit count.
#include "platform/CodePages.h"
#include "platform/nwwire/Wire.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwsim {

// The text cut to fit a field of size bytes, NUL-terminated and padded.
inline QByteArray fixedText(const QString& text, int size)
{
    QByteArray b = platform::codepages::toOem(text).left(size - 1);
    return b + QByteArray(size - b.size(), '\0');
}

// A text read as a 16-bit count and that many OEM bytes.
inline QString counted(nwwire::Reader& r)
{
    std::uint16_t n = r.u16();
    QByteArray bytes;
    for (std::uint16_t i = 0; i < n; ++i)
        bytes.append(char(r.u8()));
    return platform::codepages::fromOem(bytes);
}

} // namespace nwsim
