#pragma once
// Reassembles frames (as frame() in Wire.h writes them) from the bytes of a stream as they arrive, in time
// linear in the bytes (consumed bytes are dropped in bulk, not one frame at
// a time). A length outside [minBody, maxBody] throws WireError: the peer
// is broken or hostile and the link should close.
#include "platform/nwwire/Wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace nwwire {

class FrameReader {
public:
    explicit FrameReader(std::uint32_t minBody = 0, std::uint32_t maxBody = MaxFrameSize)
        : minBody_(minBody), maxBody_(maxBody)
    {
    }

    void append(QByteArrayView data);
    // The next whole body; nullopt while more bytes are needed.
    std::optional<QByteArray> next();
    // Bytes held that no body returned yet took.
    qsizetype buffered() const { return buffer_.size() - start_; }

private:
    std::uint32_t minBody_;
    std::uint32_t maxBody_;
    QByteArray buffer_;
    qsizetype start_ = 0; // where the unread bytes begin
};

} // namespace nwwire
