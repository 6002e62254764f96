#include "platform/nwwire/FrameAssembler.h"

#include <algorithm>

namespace nwwire {

namespace {
constexpr qsizetype HeaderSize = 4;
}

void FrameAssembler::append(const QByteArray& bytes)
{
    if (invalid_)
        return;
    // Drop what earlier bodies took once it is the larger part, so the
    // move of the rest is paid for by the bytes already consumed.
    if (start_ > 0 && start_ >= data_.size() / 2) {
        data_.remove(0, start_);
        start_ = 0;
    }
    // Grow by doubling whatever the container's own policy: a frame that
    // arrives in many small pieces is then copied a bounded number of times.
    // Never beyond the end of the frame in progress, once its length is in.
    const qsizetype needed = data_.size() + bytes.size();
    if (needed > data_.capacity()) {
        qsizetype target = std::max(needed, 2 * data_.capacity());
        if (buffered() >= HeaderSize)
            target = std::max(needed, std::min(target, data_.size() + missing()));
        data_.reserve(target);
    }
    data_.append(bytes);
}

std::optional<std::uint32_t> FrameAssembler::frameLength()
{
    if (invalid_ || buffered() < HeaderSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(data_.constData() + start_);
    const std::uint32_t length = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                 std::uint32_t(p[3]) << 24;
    if (length < minBody_ || length > maxBody_) {
        invalid_ = true;
        data_.clear();
        start_ = 0;
        return std::nullopt;
    }
    return length;
}

std::optional<QByteArray> FrameAssembler::next()
{
    const auto length = frameLength();
    if (!length || buffered() < HeaderSize + qsizetype(*length))
        return std::nullopt;
    QByteArray body = data_.mid(start_ + HeaderSize, *length);
    start_ += HeaderSize + *length;
    if (start_ == data_.size()) {
        data_.clear();
        start_ = 0;
    }
    return body;
}

qsizetype FrameAssembler::missing() const
{
    if (invalid_)
        return 0;
    const qsizetype have = buffered();
    if (have < HeaderSize)
        return HeaderSize - have;
    const auto* p = reinterpret_cast<const unsigned char*>(data_.constData() + start_);
    const std::uint32_t length = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                 std::uint32_t(p[3]) << 24;
    const qsizetype whole = HeaderSize + qsizetype(length);
    return have < whole ? whole - have : 0;
}

} // namespace nwwire
