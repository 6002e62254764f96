#include "platform/nwwire/FrameReader.h"

namespace nwwire {

namespace {
constexpr qsizetype HeaderSize = 4;
} // namespace

void FrameReader::append(QByteArrayView data)
{
    // Drop what was read once it is at least half of the buffer, so every
    // byte is moved a bounded number of times.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    buffer_.append(data);
}

std::optional<QByteArray> FrameReader::next()
{
    if (buffered() < HeaderSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.constData() + start_);
    std::uint32_t length = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                           (std::uint32_t(p[3]) << 24);
    if (length < minBody_ || length > maxBody_)
        throw WireError("frame length out of range");
    if (buffered() < HeaderSize + qsizetype(length))
        return std::nullopt;
    QByteArray body = buffer_.mid(start_ + HeaderSize, length);
    start_ += HeaderSize + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return body;
}

} // namespace nwwire
