#pragma once
// The packet of the framework: a growable byte buffer with a position, read
// and written through the typed operations of TDataStreamWriter. Every
// message body, argument list and reply is one. Packets are shared through
// IPacket (a std::shared_ptr) and belong to one thread at a time.
//
// A packet used for writing holds exactly the bytes before its position;
// frames send those bytes and announce a reply's room by its size.
#include "foundation/DataStreamWriter.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QIODevice;

class TPacket : public TDataStreamWriter {
public:
    // size bytes (zero), position 0.
    explicit TPacket(qint32 size = 0);

    // A read-only view of count bytes of source from its position on (count
    // is cut to what remains). No bytes are copied; the view stays valid
    // after the source is gone.
    static IPacket MakeView(const TPacket& source, qint32 count);

    // Position and size 0.
    void Clear();
    void Rewind() { stream_.Seek(0); }
    void SetPosition(qint64 position) { stream_.Seek(position); }
    // Cut or extend (with zero bytes); the position stays within the size.
    void SetSize(qint32 size) { stream_.SetSize(size); }
    bool IsReadOnly() const { return stream_.ReadOnly(); }

    // The bytes before the position become their compressed block; the
    // position ends at the new size.
    void Compress();
    // The compressed block at the position becomes the whole content;
    // position 0.
    void Decompress();

    // Size count, position 0, then count bytes from the stream straight into
    // the memory (growing as they arrive, so a peer's claimed length costs
    // nothing it does not send). Returns count when all arrived, otherwise
    // the stream's last result (0 at its end, -1 on failure); the size is
    // then what arrived. A count outside 0..MaxPacketDataSize is an error.
    qint64 LoadFromStream(QIODevice& stream, qint32 count);
    // The same, appending to the bytes already there (the position stays).
    qint64 AppendFromStream(QIODevice& stream, qint32 count);
    // count more bytes at the end, not zero-filled: the caller is about to
    // write them (a receive straight into the packet). The first new byte.
    char* Grow(qint32 count) { return stream_.Grow(count); }
    // Memory for capacity bytes; the size stays.
    void Reserve(qint32 capacity) { stream_.Reserve(capacity); }

    // The most bytes the reader of this packet takes in: a server's reply
    // packet starts empty and carries the room its client offered, which
    // handlers that fill a reply up to what fits look at. Without a room
    // set, the size (a client's reply packet offers its size).
    qint32 Room() const { return room_ >= 0 ? room_ : GetSize(); }
    void SetRoom(qint32 room) { room_ = room; }
    // Writes the first count bytes when count > 0; returns what the stream
    // took (0 when nothing was asked).
    qint64 SaveToStream(QIODevice& stream, qint32 count) const;

    // Position + n does not pass the size.
    bool HasBytes(qint64 n) const { return n >= 0 && GetPosition() + n <= GetSize(); }

    // Clear, then become a read-only view of all of other's bytes, position 0.
    void AttachTo(const TPacket& other);
    // A read-only view of the next size bytes (size rules as ReadPacket); the
    // position moves past them.
    IPacket ReadView(qint32 size = -1);

    // The first byte. Valid until the packet is next changed.
    const char* Memory() const { return stream_.Data(); }
    // The first byte, writable (for enciphering a body in place); a
    // read-only view raises "Can't write to read only packet stream".
    char* WritableMemory() { return stream_.WritableData(); }
    // All size bytes.
    QByteArray ToByteArray() const { return stream_.Bytes(); }

private:
    void TakeOver(TPacket& other);

    qint32 room_ = -1;
};

// A new packet of size bytes, position 0.
IPacket NewPacket(qint32 size = 0);
// A new writable packet holding bytes, position 0.
IPacket PacketFromBytes(QByteArrayView bytes);
