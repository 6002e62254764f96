#pragma once
// Cuts the byte stream of one link into frame bodies (u32 length, then the
// body, as frame() in Wire.h writes them); both ends of the wire use it.
// Bytes are appended as they arrive and every byte is copied a bounded
// number of times, so a frame that comes in small pieces costs time in
// proportion to its size.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace nwwire {

class FrameAssembler {
public:
    // maxBody: the largest body accepted; minBody: the smallest (a role).
    FrameAssembler(std::uint32_t minBody, std::uint32_t maxBody) : minBody_(minBody), maxBody_(maxBody) {}

    void append(const QByteArray& bytes);
    // The next complete body, else nullopt (more bytes are needed, or the
    // stream is invalid).
    std::optional<QByteArray> next();
    // A frame length outside the accepted sizes was seen: the link must go.
    bool invalid() const { return invalid_; }
    // Bytes held that no body has taken yet.
    qsizetype buffered() const { return data_.size() - start_; }
    // Bytes that complete the header or the body in progress.
    qsizetype missing() const;

private:
    // The length of the frame at start_, checking it once the header is in.
    std::optional<std::uint32_t> frameLength();

    std::uint32_t minBody_;
    std::uint32_t maxBody_;
    QByteArray data_;
    qsizetype start_ = 0;
    bool invalid_ = false;
};

} // namespace nwwire
