#pragma once
// The byte encoding of the simulator's wire, shared by the client library
// and the simulator: little-endian integers, names as a 16-bit length and
// OEM (CP850) bytes, byte strings as a 32-bit length and the bytes.
//
// A frame is a 32-bit length followed by that many bytes of body. A request
// body starts with its 16-bit role; a reply body with its 32-bit completion
// code. See nwsim/README.md.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace nwwire {

// Frames above this size are refused by both sides.
constexpr std::uint32_t MaxFrameSize = 1u << 20;
// Sent in the hello; a simulator that speaks another version refuses.
constexpr std::uint16_t ProtocolVersion = 1;

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Writer {
public:
    Writer& u8(std::uint8_t v);
    Writer& u16(std::uint16_t v);
    Writer& u32(std::uint32_t v);
    Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    // Text in the OEM code page; longer than 65535 bytes is cut.
    Writer& name(const QString& text);
    Writer& bytes(const QByteArray& data);
    // Bytes already encoded by another Writer, without a count.
    Writer& raw(const QByteArray& encoded);
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

// Reads what Writer wrote; running past the end throws WireError, so a
// short or hostile body never reads out of bounds.
class Reader {
public:
    explicit Reader(QByteArray data) : data_(std::move(data)) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    QString name();
    QByteArray bytes();
    bool atEnd() const { return pos_ >= data_.size(); }
    // The bytes not read yet (byte-exact tests).
    QByteArray rest() const { return data_.mid(pos_); }

private:
    const char* take(qsizetype n);
    QByteArray data_;
    qsizetype pos_ = 0;
};

// The frame header for a body.
QByteArray frame(const QByteArray& body);

} // namespace nwwire
