#pragma once
// Typed reading and writing of the framework's packets. Every value has one
// byte-exact encoding, little-endian and unaligned:
//   byte, boolean (writers 0/1, readers non-zero = true), word (2 bytes),
//   integer (int32), cardinal (uint32), int64, double (binary64), date-time
//   (a double counting days since 1899-12-30);
//   string: int32 n, n ANSI bytes; wide string: int32 n, n UTF-16 units;
//   byte array: int32 n, n bytes; integer array: int32 n, n integers;
//   string list: int32 n, n strings;
//   compressed block: int32 L (inflated length), one zlib stream of L bytes;
//   nested packet: [int32 n,] n bytes; streamed object: int32 n, then a
//   compressed block of the object's n saved bytes;
//   variant: word type code, then the value (see TPacketVariant);
//   argument list: the elements' encodings in order (see TPacketArg).
//
// Reading never trusts a length from the packet: counts are checked against
// the bytes that remain and against MaxPacketDataSize before anything is
// allocated, and an inflated block must give exactly its declared length.
#include "foundation/Exception.h"
#include "foundation/PacketArgs.h"
#include "foundation/PacketVariant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <span>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;
class TStreamableObj;
class IStreamPersist;

class EPacketError : public Exception {
public:
    using Exception::Exception;
};

// "Error Reading Packet Data" (a read beyond the end, an impossible size) and
// the texts for corrupt compressed blocks and over-deep variant arrays.
class EPacketReadError : public EPacketError {
public:
    using EPacketError::EPacketError;
};

// "Can't write to read only packet stream", "Out of memory while expanding
// memory stream".
class EPacketStreamError : public EPacketError {
public:
    using EPacketError::EPacketError;
};

// "Unsupported argument passed (%x)", "Multi dimenesional arrays not
// supported".
class EPacketWriteError : public EPacketError {
public:
    using EPacketError::EPacketError;
};

// The most bytes a length read from a packet may announce (an inflated block,
// a streamed object, a stream load).
inline constexpr qint32 MaxPacketDataSize = 256 * 1024 * 1024;
// How deeply variant arrays may nest when read.
inline constexpr int MaxVariantArrayDepth = 64;

// The memory under a packet: size, position and a read-only flag. A view
// shares the memory of the packet it was taken from (Qt's implicit sharing
// keeps that memory alive; a later write to the source copies the source,
// never the view).
class TPacketMemoryStraem {
public:
    TPacketMemoryStraem() = default;

    qint64 Size() const { return size_; }
    qint64 Position() const { return position_; }
    // Clamped to 0..Size.
    void Seek(qint64 position);
    bool ReadOnly() const { return readOnly_; }
    qint64 Capacity() const { return readOnly_ ? size_ : buffer_.size(); }

    // New bytes are zero.
    void SetSize(qint64 size);
    // count more bytes at the end, their contents unspecified (they are
    // about to be overwritten: nothing is zero-filled); the position stays.
    // The first new byte.
    char* Grow(qint64 count);
    // Room for capacity bytes without changing the size.
    void Reserve(qint64 capacity);
    // Up to count bytes from the position; returns how many.
    qint64 Read(void* buffer, qint64 count);
    // At the position, extending the size.
    void Write(const void* buffer, qint64 count);
    // Empty and writable again (a view lets go of the shared memory).
    void Clear();

    const char* Data() const { return buffer_.constData() + offset_; }
    char* WritableData();
    // All Size bytes, without a copy where possible.
    QByteArray Bytes() const;

    // This stream becomes a read-only view of count bytes of source from
    // offset on, position 0.
    void AttachView(const TPacketMemoryStraem& source, qint64 offset, qint64 count);
    // This stream becomes the given bytes, writable, position 0.
    void Assign(QByteArray bytes);

private:
    void CheckWritable() const;

    QByteArray buffer_;
    qint64 offset_ = 0;
    qint64 size_ = 0;
    qint64 position_ = 0;
    bool readOnly_ = false;
};

class TDataStreamWriter {
public:
    TDataStreamWriter() = default;
    TDataStreamWriter(const TDataStreamWriter&) = delete;
    TDataStreamWriter& operator=(const TDataStreamWriter&) = delete;
    virtual ~TDataStreamWriter();

    bool Eof() const { return stream_.Position() >= stream_.Size(); }
    qint64 GetPosition() const { return stream_.Position(); }
    qint32 GetSize() const { return qint32(stream_.Size()); }
    // Bytes from the position to the end.
    qint64 Remaining() const { return stream_.Size() - stream_.Position(); }
    TPacketMemoryStraem& GetStream() { return stream_; }
    const TPacketMemoryStraem& GetStream() const { return stream_; }

    void WriteInteger(qint32 value);
    void WriteBoolean(bool value);
    void WriteString(QStringView text);          // converted to ANSI
    void WriteString(const char* utf8) { WriteString(QString::fromUtf8(utf8)); }
    void WriteAnsiString(QByteArrayView bytes);  // bytes that already are ANSI
    void WriteBytes(QByteArrayView bytes);
    // count -1: the bytes before the packet's position. A null packet writes
    // only the size 0 (withSize) or nothing.
    void WritePacket(const TPacket* packet, qint32 count = -1, bool withSize = true);
    void WritePacket(const IPacket& packet, qint32 count = -1, bool withSize = true)
    {
        WritePacket(packet.get(), count, withSize);
    }
    void WriteStrings(const QStringList* list); // nothing for null
    void WriteStrings(const QStringList& list) { WriteStrings(&list); }
    void WriteVariant(const TPacketVariant& value);
    void WriteArgs(std::span<const TPacketArg> args);
    void WriteArgs(std::initializer_list<TPacketArg> args) { WriteArgs(std::span(args.begin(), args.size())); }
    void WriteArgList(std::span<const TPacketArg> args) { WriteArgs(args); }
    void WriteArgList(std::initializer_list<TPacketArg> args) { WriteArgs(args); }
    void WriteWideString(QStringView text);
    void WriteIntegerArray(const QList<qint32>& values);
    void WriteDouble(double value);
    void WriteDateTime(const QDateTime& value);
    void WriteInt64(qint64 value);
    // A null object travels as an empty streamed object.
    void WriteObject(const TStreamableObj* object);
    void WriteStreamPersist(const IStreamPersist* object);
    void WriteByte(quint8 value);
    void WriteWord(quint16 value);
    void WriteCardinal(quint32 value);
    void WriteCompressed(const void* buffer, qint32 length); // nothing for null
    void WriteCompressed(QByteArrayView bytes) { WriteCompressed(bytes.data(), qint32(bytes.size())); }
    void WriteBuffer(const void* buffer, qint32 count); // nothing for null
    void WriteBuffer(QByteArrayView bytes) { WriteBuffer(bytes.data(), qint32(bytes.size())); }

    qint32 ReadInteger();
    // The next integer without moving the position, also when it fails.
    qint32 PeekInteger();
    // Counted texts and arrays with an impossible count read as empty and
    // consume only the count.
    QString ReadString();
    QByteArray ReadAnsiString();
    quint16 ReadWord();
    quint32 ReadCardinal();
    quint8 ReadByte();
    bool ReadBoolean();
    TPacketVariant ReadVariant();
    QString ReadWideString();
    QDateTime ReadDateTime();
    double ReadDouble();
    qint64 ReadInt64();
    QByteArray ReadBytes(); // an impossible count is an error
    QList<qint32> ReadIntegerArray();
    // size -1: an integer size comes first (0 there means an empty packet);
    // size 0: everything up to the end; larger than what remains: the rest.
    // A new writable packet with a copy of the bytes, position 0.
    IPacket ReadPacket(qint32 size = -1);
    void ReadStrings(QStringList* list); // appends; nothing for null
    // Inflates a compressed block into buffer (capacity bytes); returns its
    // length. A block longer than capacity is an error. Null: nothing read.
    qint32 ReadCompressedTo(void* buffer, qint32 capacity);
    QByteArray ReadCompressed();
    // A null object reads the streamed object and drops it.
    void ReadObject(TStreamableObj* object);
    void ReadStreamPersist(IStreamPersist* object);
    void ReadBuffer(void* buffer, qint32 count); // nothing for null

protected:
    // count bytes at the position, or "Error Reading Packet Data".
    void ReadExactly(void* buffer, qint64 count);
    // The bytes a ReadPacket/ReadView call covers, its size integer consumed.
    qint64 TakeSubPacketSize(qint32 size);

    TPacketMemoryStraem stream_;

private:
    TPacketVariant ReadVariantAt(int depth);
    // A compressed block: its length L, then a zlib stream that must inflate
    // to exactly L bytes into target(L).
    template <class Target>
    qint32 ReadBlock(Target&& target);
    void WriteStreamedBytes(const QByteArray& saved);
    QByteArray ReadStreamedBytes();
    template <class T>
    T ReadValue();
    template <class T>
    void WriteValue(T value);
};
