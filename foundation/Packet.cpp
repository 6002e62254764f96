#include "foundation/Packet.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

namespace {

// LoadFromStream grows its buffer by this much at a time.
constexpr qint64 kLoadChunk = 1024 * 1024;

} // namespace

TPacket::TPacket(qint32 size) { stream_.SetSize(size); }

IPacket TPacket::MakeView(const TPacket& source, qint32 count)
{
    auto view = std::make_shared<TPacket>();
    const qint64 length = std::clamp<qint64>(count, 0, source.Remaining());
    view->stream_.AttachView(source.stream_, source.GetPosition(), length);
    return view;
}

void TPacket::Clear() { stream_.Clear(); }

void TPacket::TakeOver(TPacket& other) { std::swap(stream_, other.stream_); }

void TPacket::Compress()
{
    TPacket packed;
    packed.WriteCompressed(Memory(), qint32(GetPosition()));
    TakeOver(packed);
}

void TPacket::Decompress()
{
    TPacket inflated;
    inflated.stream_.Assign(ReadCompressed());
    TakeOver(inflated);
}

qint64 TPacket::LoadFromStream(QIODevice& stream, qint32 count)
{
    if (count < 0 || count > MaxPacketDataSize)
        throw EPacketReadError(QStringLiteral("Error Reading Packet Data"));
    Clear();
    qint64 loaded = 0;
    while (loaded < count) {
        const qint64 chunk = qMin<qint64>(count - loaded, kLoadChunk);
        stream_.SetSize(loaded + chunk);
        const qint64 got = stream.read(stream_.WritableData() + loaded, chunk);
        if (got <= 0) {
            stream_.SetSize(loaded);
            stream_.Seek(0);
            return got;
        }
        loaded += got;
    }
    stream_.SetSize(loaded);
    stream_.Seek(0);
    return loaded;
}

qint64 TPacket::SaveToStream(QIODevice& stream, qint32 count) const
{
    if (count <= 0)
        return 0;
    return stream.write(Memory(), qMin<qint64>(count, GetSize()));
}

void TPacket::AttachTo(const TPacket& other)
{
    if (&other == this) {
        stream_.AttachView(other.stream_, 0, other.GetSize());
        return;
    }
    Clear();
    stream_.AttachView(other.stream_, 0, other.GetSize());
}

IPacket TPacket::ReadView(qint32 size)
{
    const qint64 count = TakeSubPacketSize(size);
    IPacket view = MakeView(*this, qint32(count));
    stream_.Seek(GetPosition() + count);
    return view;
}

IPacket NewPacket(qint32 size) { return std::make_shared<TPacket>(size); }

IPacket PacketFromBytes(QByteArrayView bytes)
{
    IPacket packet = NewPacket(0);
    packet->GetStream().Assign(bytes.toByteArray());
    return packet;
}
