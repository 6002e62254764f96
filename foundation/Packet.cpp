/*
 * Fills, views, compresses and transfers the byte buffer held in stream_. Compression and
 * decompression build their result in a temporary packet and then swap streams, while views attach
 * to another packet's stream instead of copying it. Loading from a device is appending to a
 * cleared packet.
 */
#include "foundation/Packet.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

namespace {

// A stream load takes at most this much memory ahead of the bytes that
// arrived; after that it grows by what arrived so far (doubling).
constexpr qint64 kFirstLoadStep = 64 * 1024;

} // namespace

TPacket::TPacket(qint32 size) { stream_.SetSize(size); }

IPacket TPacket::MakeView(const TPacket& source, qint32 count)
{
    auto view = std::make_shared<TPacket>();
    // A negative count gives an empty view.
    const qint64 length = std::clamp<qint64>(count, 0, source.Remaining());
    view->stream_.AttachView(source.stream_, source.GetPosition(), length);
    return view;
}

void TPacket::Clear() { stream_.Clear(); }

// Only the stream is swapped; room_ stays with each packet.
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
    return AppendFromStream(stream, count);
}

qint64 TPacket::AppendFromStream(QIODevice& stream, qint32 count)
{
    // Subtracting the present size, rather than adding count to it, avoids overflow in the check.
    if (count < 0 || count > MaxPacketDataSize - GetSize())
        throw EPacketReadError(QStringLiteral("Error Reading Packet Data"));
    const qint64 position = GetPosition();
    const qint64 start = GetSize();
    qint64 loaded = 0;
    qint64 result = count;
    while (loaded < count) {
        // For 200 KiB the steps are 64, 64 and 72 KiB, each allowed only after the earlier bytes
        // arrived.
        const qint64 step = qMin<qint64>(count - loaded, qMax(kFirstLoadStep, loaded));
        char* room = stream_.Grow(step);
        qint64 filled = 0;
        while (filled < step) {
            const qint64 got = stream.read(room + filled, step - filled);
            if (got <= 0) {
                result = got;
                break;
            }
            filled += got;
        }
        loaded += filled;
        // The size is what came; the memory stays for the next step.
        stream_.SetSize(start + loaded);
        if (filled < step)
            break;
    }
    // Growing and resizing may move the position, so the one from before the call is restored.
    stream_.Seek(position);
    return loaded == count ? count : result;
}

qint64 TPacket::SaveToStream(QIODevice& stream, qint32 count) const
{
    if (count <= 0)
        return 0;
    return stream.write(Memory(), qMin<qint64>(count, GetSize()));
}

void TPacket::AttachTo(const TPacket& other)
{
    // Attaching to itself must skip Clear, which would discard the very bytes to be viewed.
    if (&other == this) {
        stream_.AttachView(other.stream_, 0, other.GetSize());
        return;
    }
    Clear();
    stream_.AttachView(other.stream_, 0, other.GetSize());
}

IPacket TPacket::ReadView(qint32 size)
{
    // The view is made before the seek because MakeView starts at the current position.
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
