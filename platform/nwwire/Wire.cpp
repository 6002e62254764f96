/*
 * Turns values into wire bytes and back. Writer appends to one buffer and builds wider integers
 * from narrower ones, low half first, so the layout is little-endian on any host. Reader decodes
 * in the order of writing; its reads go through take, which checks the bounds and advances the
 * position.
 */
#include "platform/nwwire/Wire.h"

#include "platform/CodePages.h"

namespace nwwire {

Writer& Writer::u8(std::uint8_t v)
{
    data_.append(static_cast<char>(v));
    return *this;
}

Writer& Writer::u16(std::uint16_t v)
{
    u8(v & 0xFF);
    return u8(v >> 8);
}

Writer& Writer::u32(std::uint32_t v)
{
    u16(v & 0xFFFF);
    return u16(v >> 16);
}

Writer& Writer::name(const QString& text)
{
    // Cut after the conversion, because the count is in OEM bytes and not in QString characters;
    // the cast to 16 bits below then cannot wrap.
    QByteArray oem = platform::codepages::toOem(text).left(0xFFFF);
    u16(static_cast<std::uint16_t>(oem.size()));
    data_.append(oem);
    return *this;
}

Writer& Writer::bytes(const QByteArray& data)
{
    u32(static_cast<std::uint32_t>(data.size()));
    data_.append(data);
    return *this;
}

Writer& Writer::raw(const QByteArray& encoded)
{
    data_.append(encoded);
    return *this;
}

const char* Reader::take(qsizetype n)
{
    // Compared with what is left instead of adding n to pos_, so a large n cannot overflow. A
    // refused read leaves pos_ unchanged.
    if (n < 0 || n > data_.size() - pos_)
        throw WireError("truncated message");
    const char* p = data_.constData() + pos_;
    pos_ += n;
    return p;
}

std::uint8_t Reader::u8()
{
    return static_cast<std::uint8_t>(*take(1));
}

std::uint16_t Reader::u16()
{
    const auto* p = reinterpret_cast<const unsigned char*>(take(2));
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Reader::u32()
{
    const auto* p = reinterpret_cast<const unsigned char*>(take(4));
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

QString Reader::name()
{
    std::uint16_t n = u16();
    return platform::codepages::fromOem(QByteArrayView(take(n), n));
}

QByteArray Reader::bytes()
{
    std::uint32_t n = u32();
    if (n > MaxFrameSize)
        throw WireError("byte string too long");
    return QByteArray(take(static_cast<qsizetype>(n)), static_cast<qsizetype>(n));
}

QByteArray frame(const QByteArray& body)
{
    Writer w;
    w.u32(static_cast<std::uint32_t>(body.size()));
    return w.data() + body;
}

} // namespace nwwire
