/*
 * Writes and reads the values of a packet as little-endian bytes in a growable memory stream. The
 * stream class keeps a buffer, the used size and a position, and can also be a read-only view into
 * another stream's buffer; the writer class puts typed values, nested packets, compressed blocks
 * and variants on top of it. Apart from variants, values carry no type marks, so a reader must ask
 * for them in the order and types they were written. Most announced counts are compared with the
 * bytes remaining before memory is taken. zlib states are kept per thread and reset between
 * blocks.
 */
#include "foundation/DataStreamWriter.h"

#include "foundation/Packet.h"
#include "foundation/StreamableObj.h"
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"

#include <QBuffer>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

const char* const kReadError = "Error Reading Packet Data";
const char* const kReadOnlyError = "Can't write to read only packet stream";
const char* const kOutOfMemoryError = "Out of memory while expanding memory stream";

// Deflate cannot shrink data by more than 1032 to 1, so a block that claims
// more than that many bytes per compressed byte is impossible.
constexpr qint64 kMaxDeflateRatio = 1032;

[[noreturn]] void throwReadError() { throw EPacketReadError(QString::fromLatin1(kReadError)); }

// Streams grow in steps of 32 bytes, and at least doubling so that a packet
// written value by value is not copied once per value.
qint64 grownCapacity(qint64 current, qint64 needed)
{
    // With 32 bytes in use as capacity, a need of 40 gives 64 and a need of 100 gives 128. Near
    // the top the rounding can step past the int32 maximum, so Reserve caps the result.
    qint64 capacity = qMax(needed, qMin<qint64>(current * 2, std::numeric_limits<qint32>::max()));
    return (capacity + 31) & ~qint64(31);
}

} // namespace

// ---- TPacketMemoryStraem ----

void TPacketMemoryStraem::Seek(qint64 position) { position_ = qBound<qint64>(0, position, size_); }

void TPacketMemoryStraem::CheckWritable() const
{
    if (readOnly_)
        throw EPacketStreamError(QString::fromLatin1(kReadOnlyError));
}

// The buffer's own size serves as the capacity, while size_ counts the bytes in use. Reserve
// changes neither size_ nor the position, and does not shrink the buffer.
void TPacketMemoryStraem::Reserve(qint64 capacity)
{
    CheckWritable();
    if (capacity <= buffer_.size())
        return;
    if (capacity > std::numeric_limits<qint32>::max())
        throw EPacketStreamError(QString::fromLatin1(kOutOfMemoryError));
    try {
        buffer_.resize(qsizetype(qMin<qint64>(grownCapacity(buffer_.size(), capacity),
                                              std::numeric_limits<qint32>::max())));
    } catch (const std::bad_alloc&) {
        throw EPacketStreamError(QString::fromLatin1(kOutOfMemoryError));
    }
}

void TPacketMemoryStraem::SetSize(qint64 size)
{
    CheckWritable();
    if (size < 0)
        size = 0;
    if (size > size_) {
        Reserve(size);
        // Needed because the buffer may still hold old bytes there from before the stream was
        // shortened.
        std::memset(buffer_.data() + size_, 0, size_t(size - size_));
    }
    size_ = size;
    if (position_ > size_)
        position_ = size_;
}

// Appends room at the end and returns its address. Unlike SetSize it does not clear the new bytes,
// so the caller must fill them or cut them off again; the position stays put. The address holds
// until the buffer next changes.
char* TPacketMemoryStraem::Grow(qint64 count)
{
    CheckWritable();
    const qint64 start = size_;
    if (count > 0) {
        Reserve(start + count);
        size_ = start + count;
    }
    return buffer_.data() + start;
}

qint64 TPacketMemoryStraem::Read(void* buffer, qint64 count)
{
    // Near the end fewer bytes than asked are copied, and a negative count gives 0. Callers that
    // need all of them go through ReadExactly.
    const qint64 available = qBound<qint64>(0, qMin(count, size_ - position_), size_);
    if (available > 0) {
        std::memcpy(buffer, Data() + position_, size_t(available));
        position_ += available;
    }
    return available;
}

// Overwrites from the position and extends the size only when the end passes it. As the position
// does not exceed the size, no gap can arise.
void TPacketMemoryStraem::Write(const void* buffer, qint64 count)
{
    CheckWritable();
    if (count <= 0)
        return;
    const qint64 end = position_ + count;
    Reserve(end);
    std::memcpy(buffer_.data() + position_, buffer, size_t(count));
    position_ = end;
    if (end > size_)
        size_ = end;
}

void TPacketMemoryStraem::Clear()
{
    // Lets go of the buffer instead of emptying it, so views that share it keep their bytes. The
    // stream becomes writable again, even if it was a view.
    buffer_ = QByteArray();
    offset_ = size_ = position_ = 0;
    readOnly_ = false;
}

char* TPacketMemoryStraem::WritableData()
{
    CheckWritable();
    return buffer_.data(); // detaches from any view first
}

// Shares the buffer when it is exactly the content; with spare capacity or a view offset it copies
// just the used bytes.
QByteArray TPacketMemoryStraem::Bytes() const
{
    if (offset_ == 0 && size_ == buffer_.size())
        return buffer_;
    return QByteArray(Data(), qsizetype(size_));
}

// Shares the source's buffer without copying, and the shared reference keeps the bytes alive. The
// caller must keep offset and count within the source, as they are not checked here.
void TPacketMemoryStraem::AttachView(const TPacketMemoryStraem& source, qint64 offset, qint64 count)
{
    const QByteArray shared = source.buffer_; // copy first: source may be *this
    // The offset counts from the source's own start: offset 10 in a view that begins at 100 gives
    // 110.
    const qint64 start = source.offset_ + offset;
    buffer_ = shared;
    offset_ = start;
    size_ = count;
    position_ = 0;
    readOnly_ = true;
}

void TPacketMemoryStraem::Assign(QByteArray bytes)
{
    buffer_ = std::move(bytes);
    offset_ = 0;
    size_ = buffer_.size();
    position_ = 0;
    readOnly_ = false;
}

// ---- TDataStreamWriter: writing ----

TDataStreamWriter::~TDataStreamWriter() = default;

template <class T>
void TDataStreamWriter::WriteValue(T value)
{
    // Fixes the byte order whatever the machine: the 32-bit value 0x01020304 is stored as 04 03 02
    // 01.
    const T little = qToLittleEndian(value);
    stream_.Write(&little, sizeof little);
}

template <class T>
T TDataStreamWriter::ReadValue()
{
    T value;
    ReadExactly(&value, sizeof value);
    return qFromLittleEndian(value);
}

void TDataStreamWriter::WriteInteger(qint32 value) { WriteValue(value); }
void TDataStreamWriter::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
void TDataStreamWriter::WriteByte(quint8 value) { stream_.Write(&value, 1); }
void TDataStreamWriter::WriteWord(quint16 value) { WriteValue(value); }
void TDataStreamWriter::WriteCardinal(quint32 value) { WriteValue(value); }
void TDataStreamWriter::WriteInt64(qint64 value) { WriteValue(value); }

void TDataStreamWriter::WriteDouble(double value)
{
    quint64 bits;
    // Copying the bits into an integer lets the double take the same byte-order path as the
    // integers.
    std::memcpy(&bits, &value, sizeof bits);
    WriteValue(bits);
}

void TDataStreamWriter::WriteDateTime(const QDateTime& value) { WriteDouble(platform::toDelphiDateTime(value)); }

void TDataStreamWriter::WriteString(QStringView text) { WriteAnsiString(platform::codepages::toAnsi(text)); }

// The count is in bytes after conversion to the code page, which can differ from the number of
// characters.
void TDataStreamWriter::WriteAnsiString(QByteArrayView bytes)
{
    WriteInteger(qint32(bytes.size()));
    stream_.Write(bytes.data(), bytes.size());
}

// Same layout as an ANSI string; the difference lies in reading, where ReadBytes raises on a bad
// count and ReadAnsiString returns empty.
void TDataStreamWriter::WriteBytes(QByteArrayView bytes) { WriteAnsiString(bytes); }

void TDataStreamWriter::WriteWideString(QStringView text)
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    WriteInteger(qint32(text.size()));
    for (QChar c : text)
        WriteWord(c.unicode());
}

void TDataStreamWriter::WriteIntegerArray(const QList<qint32>& values)
{
    WriteInteger(qint32(values.size()));
    for (qint32 v : values)
        WriteInteger(v);
}

void TDataStreamWriter::WriteStrings(const QStringList* list)
{
    // Not even a count is written for a null list; ReadStrings likewise reads nothing for one.
    if (!list)
        return;
    WriteInteger(qint32(list->size()));
    for (const QString& s : *list)
        WriteString(s);
}

// Copies count bytes from the packet's start, not from its position; -1 stands for everything up
// to the position. Without withSize the reader has to know the length by other means.
void TDataStreamWriter::WritePacket(const TPacket* packet, qint32 count, bool withSize)
{
    if (!packet) {
        if (withSize)
            WriteInteger(0);
        return;
    }
    if (count == -1)
        count = qint32(packet->GetPosition());
    if (count < -1 || count > packet->GetSize())
        throw EPacketWriteError(QStringLiteral("Packet has fewer bytes than asked (%1)").arg(count));
    if (withSize)
        WriteInteger(count);
    if (count > 0)
        stream_.Write(packet->Memory(), count);
}

void TDataStreamWriter::WriteBuffer(const void* buffer, qint32 count)
{
    if (buffer && count > 0)
        stream_.Write(buffer, count);
}

namespace {

// compress2 sets up (and frees) a quarter megabyte of deflate state per
// call, which dominates small replies; each thread keeps one stream and
// resets it instead. The bytes are the same as compress2's.
class ThreadDeflater {
public:
    ThreadDeflater()
    {
        // deflateInit allocates the state once; a failure is remembered and makes each Compress
        // return false.
        ready_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~ThreadDeflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    // On entry targetLength is the room in target, on success the bytes used.
    bool Compress(const Bytef* source, uLong sourceLength, Bytef* target, uLongf& targetLength)
    {
        if (!ready_ || deflateReset(&stream_) != Z_OK)
            return false;
        stream_.next_in = const_cast<Bytef*>(source);
        stream_.avail_in = uInt(sourceLength);
        stream_.next_out = target;
        stream_.avail_out = uInt(targetLength);
        // Z_FINISH asks for the whole block in one call, so any result but the stream's end means
        // that target was too small or zlib failed.
        const int result = deflate(&stream_, Z_FINISH);
        if (result != Z_STREAM_END)
            return false;
        targetLength = stream_.total_out;
        return true;
    }

private:
    // Zeroed, which makes zlib use its default allocation functions.
    z_stream stream_{};
    bool ready_ = false;
};

// The same for inflating: inflateInit sets up its state and, for a block
// inflated into its buffer, a 32 KB window at each call.
class ThreadInflater {
public:
    ThreadInflater() { ready_ = inflateInit(&stream_) == Z_OK; }
    ~ThreadInflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    // The stream as new; null when zlib had no memory for it.
    z_stream* Reset() { return ready_ && inflateReset(&stream_) == Z_OK ? &stream_ : nullptr; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

bool CompressWithThreadStream(const Bytef* source, uLong sourceLength, Bytef* target, uLongf& targetLength)
{
    // Blocks above 4 GiB do not fit one deflate call's counters.
    if (sourceLength > 0xFFFFFFFFul || targetLength > 0xFFFFFFFFul)
        return compress2(target, &targetLength, source, sourceLength, Z_DEFAULT_COMPRESSION) == Z_OK;
    thread_local ThreadDeflater deflater;
    return deflater.Compress(source, sourceLength, target, targetLength);
}

} // namespace

// Writes the uncompressed length and then the zlib stream. A null buffer writes nothing at all,
// whereas a length of 0 with a buffer still writes a complete, empty block.
void TDataStreamWriter::WriteCompressed(const void* buffer, qint32 length)
{
    if (!buffer)
        return;
    if (length < 0)
        throw EPacketWriteError(QStringLiteral("Invalid length of a block to compress (%1)").arg(length));
    // The worst-case size, so that incompressible input also fits in the single deflate call.
    uLongf packedLength = compressBound(uLong(length));
    QByteArray packed(qsizetype(packedLength), Qt::Uninitialized);
    if (!CompressWithThreadStream(static_cast<const Bytef*>(buffer), uLong(length),
                                  reinterpret_cast<Bytef*>(packed.data()), packedLength))
        throw EPacketStreamError(QString::fromLatin1(kOutOfMemoryError));
    // Written after compressing has succeeded, so a failure leaves the stream as it was.
    WriteInteger(length);
    stream_.Write(packed.constData(), qint64(packedLength));
}

// The length goes out twice, here and inside the compressed block: 100 bytes give 100, 100 and the
// zlib stream. ReadStreamedBytes checks that the two agree. Empty data still writes its block, as
// constData of an empty QByteArray is not null.
void TDataStreamWriter::WriteStreamedBytes(const QByteArray& saved)
{
    WriteInteger(qint32(saved.size()));
    WriteCompressed(saved.constData(), qint32(saved.size()));
}

void TDataStreamWriter::WriteStreamPersist(const IStreamPersist* object)
{
    // Stays empty for a null object, which therefore travels as a block of length 0 and keeps the
    // reader in step.
    QByteArray saved;
    if (object) {
        QBuffer scratch(&saved);
        scratch.open(QIODevice::WriteOnly);
        object->SaveToStream(scratch);
    }
    WriteStreamedBytes(saved);
}

void TDataStreamWriter::WriteObject(const TStreamableObj* object) { WriteStreamPersist(object); }

// Writes a type code followed by the value in that type's layout; ReadVariantAt has to know the
// same layouts, so a type added to one needs its counterpart in the other.
void TDataStreamWriter::WriteVariant(const TPacketVariant& value)
{
    const quint16 type = value.Type();
    // Checked before the type code is written, so this call adds nothing to the stream when it
    // refuses.
    if (type == TPacketVariant::varVariantArray && value.Dimensions().size() > 1)
        throw EPacketWriteError(QStringLiteral("Multi dimenesional arrays not supported"));
    WriteWord(type);
    switch (type) {
    case TPacketVariant::varSmallint:
    case TPacketVariant::varWord:
        // Signed and unsigned share the 16 bits: -2 goes out as 0xFFFE and the type code tells the
        // reader how to take it.
        WriteWord(quint16(value.ToInt64()));
        break;
    case TPacketVariant::varInteger:
        WriteInteger(qint32(value.ToInt64()));
        break;
    case TPacketVariant::varSingle:
        // A single takes the eight bytes of a double on the wire.
        WriteDouble(double(value.ToSingle()));
        break;
    case TPacketVariant::varDouble:
    case TPacketVariant::varDate:
        WriteDouble(value.ToDouble());
        break;
    case TPacketVariant::varCurrency:
        // Currency is held as an integer of ten-thousandths: 125000 is written as 12.5.
        WriteDouble(double(value.CurrencyValue()) / 10000.0);
        break;
    case TPacketVariant::varOleStr:
        WriteWideString(value.ToString());
        break;
    case TPacketVariant::varBoolean:
        WriteBoolean(value.ToBool());
        break;
    case TPacketVariant::varUnknown:
        // Without a packet the interface still travels as an empty nested
        // packet, so that the reader, which always expects one, stays in step.
        WritePacket(value.ToPacket(), -1, true);
        break;
    case TPacketVariant::varShortInt:
    case TPacketVariant::varByte:
        WriteByte(quint8(value.ToInt64()));
        break;
    case TPacketVariant::varLongWord:
        WriteCardinal(quint32(value.ToInt64()));
        break;
    case TPacketVariant::varInt64:
        WriteInt64(value.ToInt64());
        break;
    case TPacketVariant::varString:
        WriteString(value.ToString());
        break;
    case TPacketVariant::varVariantArray:
        WriteInteger(qint32(value.Elements().size()));
        // Each element brings its own type code, so arrays can mix types and nest.
        for (const TPacketVariant& element : value.Elements())
            WriteVariant(element);
        break;
    default:
        break; // the type code alone
    }
}

// Writes the arguments one after another without kinds or a count, so both sides must agree on the
// list beforehand. An unsupported kind raises after the arguments before it have been written.
void TDataStreamWriter::WriteArgs(std::span<const TPacketArg> args)
{
    for (const TPacketArg& arg : args) {
        switch (arg.Kind()) {
        case TArgKind::Integer:
            WriteInteger(qint32(arg.Integer()));
            break;
        case TArgKind::Boolean:
            WriteBoolean(arg.Integer() != 0);
            break;
        case TArgKind::Char:
            WriteByte(quint8(arg.Integer()));
            break;
        case TArgKind::ShortString:
            // Cut after conversion, so the limit is 255 bytes rather than characters.
            WriteAnsiString(platform::codepages::toAnsi(arg.Text()).left(255));
            break;
        case TArgKind::AnsiString: {
            // The text ends at its first zero character, as a C string would; anything after it is
            // not sent.
            const qsizetype zero = arg.Text().indexOf(QChar(0));
            WriteString(zero < 0 ? QStringView(arg.Text()) : QStringView(arg.Text()).left(zero));
            break;
        }
        case TArgKind::Object:
            // A string list takes precedence over a streamable object; an object that is neither
            // adds no bytes.
            if (arg.Strings())
                WriteStrings(arg.Strings());
            else if (arg.Streamable())
                WriteObject(arg.Streamable());
            break;
        case TArgKind::Interface:
            if (arg.Persist())
                WriteStreamPersist(arg.Persist());
            break;
        case TArgKind::Int64:
            WriteInt64(arg.Integer());
            break;
        default:
            throw EPacketWriteError(QStringLiteral("Unsupported argument passed (%1)")
                                        .arg(QString::number(int(arg.Kind()), 16).toUpper()));
        }
    }
}

// ---- TDataStreamWriter: reading ----

void TDataStreamWriter::ReadExactly(void* buffer, qint64 count)
{
    // Checked before reading, so a failed read copies nothing and leaves the position alone.
    if (count < 0 || count > Remaining())
        throwReadError();
    stream_.Read(buffer, count);
}

qint32 TDataStreamWriter::ReadInteger() { return ReadValue<qint32>(); }

qint32 TDataStreamWriter::PeekInteger()
{
    const qint64 start = GetPosition();
    const qint32 value = ReadInteger(); // a failed read does not move
    stream_.Seek(start);
    return value;
}

quint16 TDataStreamWriter::ReadWord() { return ReadValue<quint16>(); }
quint32 TDataStreamWriter::ReadCardinal() { return ReadValue<quint32>(); }
qint64 TDataStreamWriter::ReadInt64() { return ReadValue<qint64>(); }

quint8 TDataStreamWriter::ReadByte()
{
    quint8 value;
    ReadExactly(&value, 1);
    return value;
}

bool TDataStreamWriter::ReadBoolean() { return ReadByte() != 0; }

double TDataStreamWriter::ReadDouble()
{
    const quint64 bits = ReadValue<quint64>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QDateTime TDataStreamWriter::ReadDateTime() { return platform::fromDelphiDateTime(ReadDouble()); }

// A zero, negative or too large count gives an empty array without raising; the position then
// stands just after the count.
QByteArray TDataStreamWriter::ReadAnsiString()
{
    const qint32 count = ReadInteger();
    if (count <= 0 || count > Remaining())
        return QByteArray();
    QByteArray bytes(count, Qt::Uninitialized);
    stream_.Read(bytes.data(), count);
    return bytes;
}

QString TDataStreamWriter::ReadString() { return platform::codepages::fromAnsi(ReadAnsiString()); }

QString TDataStreamWriter::ReadWideString()
{
    const qint32 count = ReadInteger();
    // The product is taken in 64 bits, because doubling a large count would overflow an int32.
    if (count <= 0 || qint64(count) * 2 > Remaining())
        return QString();
    QString text(count, Qt::Uninitialized);
    for (qint32 i = 0; i < count; ++i)
        text[i] = QChar(ReadWord());
    return text;
}

QByteArray TDataStreamWriter::ReadBytes()
{
    const qint32 count = ReadInteger();
    // Unlike the string readers, this raises on a count that cannot be right; 0 is valid and gives
    // an empty array.
    if (count < 0 || count > Remaining())
        throwReadError();
    QByteArray bytes(count, Qt::Uninitialized);
    stream_.Read(bytes.data(), count);
    return bytes;
}

QList<qint32> TDataStreamWriter::ReadIntegerArray()
{
    const qint32 count = ReadInteger();
    QList<qint32> values;
    // A count that does not fit gives an empty list, and the position stays just after the count.
    if (count <= 0 || qint64(count) * 4 > Remaining())
        return values;
    values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        values.append(ReadInteger());
    return values;
}

void TDataStreamWriter::ReadStrings(QStringList* list)
{
    if (!list)
        return;
    const qint32 count = ReadInteger();
    // With 20 bytes left at most 5 strings are possible. A negative count passes and adds nothing.
    if (count > Remaining() / 4) // every string takes at least its count
        throwReadError();
    // Appends, so strings already in the list stay.
    for (qint32 i = 0; i < count; ++i)
        list->append(ReadString());
}

void TDataStreamWriter::ReadBuffer(void* buffer, qint32 count)
{
    // With a null buffer the position does not move; the bytes are not skipped.
    if (buffer)
        ReadExactly(buffer, count);
}

// Turns a requested size into a byte count: -1 reads the size from the stream, 0 takes all that
// remains and a positive size is used as it is. Sizes beyond the end are cut to what remains, so
// asking for 50 with 30 left gives 30.
qint64 TDataStreamWriter::TakeSubPacketSize(qint32 size)
{
    if (size < -1)
        throwReadError();
    if (size == -1) {
        // A size from the packet: 0 is an empty nested packet, not the rest.
        const qint32 announced = ReadInteger();
        if (announced < 0)
            throwReadError();
        return qMin<qint64>(announced, Remaining());
    }
    if (size == 0)
        return Remaining();
    return qMin<qint64>(size, Remaining());
}

IPacket TDataStreamWriter::ReadPacket(qint32 size)
{
    const qint64 count = TakeSubPacketSize(size);
    IPacket packet = NewPacket(0);
    // The bytes are copied, so the nested packet is writable and independent of this stream.
    packet->GetStream().Assign(QByteArray(stream_.Data() + GetPosition(), qsizetype(count)));
    stream_.Seek(GetPosition() + count);
    return packet;
}

// Inflates one length-prefixed block into memory supplied by target, which is called with the
// length and must return room for that many bytes or raise. The block must inflate to exactly the
// announced length. If anything fails after the length was read, the position stays just behind
// it.
template <class Target>
qint32 TDataStreamWriter::ReadBlock(Target&& target)
{
    const qint32 length = ReadInteger();
    // Checked before target allocates: with 10 bytes remaining, a length above 10320 is refused.
    if (length < 0 || length > MaxPacketDataSize || qint64(length) > Remaining() * kMaxDeflateRatio)
        throwReadError();
    char* out = target(length);

    thread_local ThreadInflater inflater;
    z_stream* const zs = inflater.Reset();
    if (!zs)
        throw EPacketStreamError(QString::fromLatin1(kOutOfMemoryError));
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream_.Data() + GetPosition()));
    // The compressed size is not stored, so all remaining bytes are offered; inflate stops at its
    // own end mark and total_in tells how many belonged to the block.
    zs->avail_in = uInt(Remaining());
    zs->next_out = reinterpret_cast<Bytef*>(out);
    zs->avail_out = uInt(length);
    Bytef spare = 0; // room to notice a stream longer than announced
    const char* failure = nullptr;
    for (;;) {
        // With the output full, inflate still needs to reach the end mark and checksum. For a
        // length of 100 it gets one spare byte: a correct stream ends without using it, while a
        // 101st byte shows that it is too long. A length of 0 starts here directly.
        if (zs->avail_out == 0) {
            if (zs->total_out > uLong(length)) {
                failure = "Compressed packet data is longer than announced";
                break;
            }
            zs->next_out = &spare;
            zs->avail_out = 1;
        }
        const int result = inflate(zs, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_OK)
            continue;
        // No progress with the input used up means that the block is cut off; other results mean
        // damaged data.
        failure = result == Z_BUF_ERROR && zs->avail_in == 0 ? kReadError : "Invalid compressed packet data";
        break;
    }
    const uLong produced = zs->total_out;
    const uLong consumed = zs->total_in;
    // The spare byte can be filled in the same call that reaches the end, so the loop's own test
    // may not have seen it.
    if (!failure && produced > uLong(length))
        failure = "Compressed packet data is longer than announced";
    if (!failure && produced < uLong(length))
        failure = "Compressed packet data is shorter than announced";
    if (failure)
        throw EPacketReadError(QString::fromLatin1(failure));
    // Moves just past the block, so that the value behind it can be read next.
    stream_.Seek(GetPosition() + qint64(consumed));
    return length;
}

qint32 TDataStreamWriter::ReadCompressedTo(void* buffer, qint32 capacity)
{
    if (!buffer)
        return 0;
    return ReadBlock([&](qint32 length) {
        // Raised before inflating, so a buffer that is too small is not touched.
        if (length > capacity)
            throw EPacketReadError(QStringLiteral("Compressed packet data does not fit its buffer (%1 bytes)").arg(length));
        return static_cast<char*>(buffer);
    });
}

QByteArray TDataStreamWriter::ReadCompressed()
{
    QByteArray bytes;
    ReadBlock([&](qint32 length) {
        bytes.resize(length);
        return bytes.data();
    });
    return bytes;
}

QByteArray TDataStreamWriter::ReadStreamedBytes()
{
    const qint32 size = ReadInteger();
    if (size < 0 || size > MaxPacketDataSize)
        throwReadError();
    QByteArray bytes = ReadCompressed();
    // Compares the outer length with the one inside the block.
    if (bytes.size() != size)
        throw EPacketReadError(QStringLiteral("Streamed object does not match its length"));
    return bytes;
}

void TDataStreamWriter::ReadStreamPersist(IStreamPersist* object)
{
    // Read even when object is null, so that the position moves past the saved bytes.
    QByteArray saved = ReadStreamedBytes();
    if (!object)
        return;
    QBuffer scratch(&saved);
    scratch.open(QIODevice::ReadOnly);
    object->LoadFromStream(scratch);
}

void TDataStreamWriter::ReadObject(TStreamableObj* object) { ReadStreamPersist(object); }

TPacketVariant TDataStreamWriter::ReadVariant() { return ReadVariantAt(0); }

// Reads one value by its type code; depth counts the arrays around it and starts at 0.
TPacketVariant TDataStreamWriter::ReadVariantAt(int depth)
{
    const quint16 type = ReadWord();
    switch (type) {
    case TPacketVariant::varSmallint:
        return TPacketVariant(qint16(ReadWord()));
    case TPacketVariant::varInteger:
        return TPacketVariant(ReadInteger());
    case TPacketVariant::varSingle: {
        const double wide = ReadDouble();
        // A finite double beyond the float range becomes an infinity of the same sign, because
        // converting it directly is undefined in C++. Infinities and NaN take the normal
        // conversion.
        if (std::isfinite(wide) && std::fabs(wide) > double(std::numeric_limits<float>::max()))
            return TPacketVariant(wide > 0 ? std::numeric_limits<float>::infinity()
                                           : -std::numeric_limits<float>::infinity());
        return TPacketVariant(float(wide));
    }
    case TPacketVariant::varDouble:
        return TPacketVariant(ReadDouble());
    case TPacketVariant::varCurrency: {
        const double scaled = ReadDouble() * 10000.0;
        // The limit lies just under the qint64 maximum of about 9.22e18, so the rounding cannot
        // overflow.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
            throwReadError();
        // Rounding absorbs the inexactness of the double: 12.3456 comes back as 123456 even if the
        // product is slightly off.
        return TPacketVariant::Currency(qint64(std::llround(scaled)));
    }
    case TPacketVariant::varDate:
        return TPacketVariant::Date(ReadDouble());
    case TPacketVariant::varOleStr:
        return TPacketVariant::OleString(ReadWideString());
    case TPacketVariant::varBoolean:
        return TPacketVariant(ReadByte() != 0);
    case TPacketVariant::varUnknown:
        return TPacketVariant(ReadPacket(-1));
    case TPacketVariant::varShortInt:
        return TPacketVariant(qint8(ReadByte()));
    case TPacketVariant::varByte:
        return TPacketVariant(quint8(ReadByte()));
    case TPacketVariant::varWord:
        return TPacketVariant(quint16(ReadWord()));
    case TPacketVariant::varLongWord:
        return TPacketVariant(ReadCardinal());
    case TPacketVariant::varInt64:
        return TPacketVariant(static_cast<long long>(ReadInt64()));
    case TPacketVariant::varString:
        return TPacketVariant(ReadString());
    case TPacketVariant::varVariantArray: {
        // Each nested array is a recursive call, so the limit bounds the stack that a packet can
        // use up.
        if (depth >= MaxVariantArrayDepth)
            throw EPacketReadError(QStringLiteral("Variant arrays nested too deeply"));
        const qint32 count = ReadInteger();
        // With 20 bytes left, at most 10 elements are accepted.
        if (count < 0 || count > Remaining() / 2) // every element takes at least its type code
            throwReadError();
        std::vector<TPacketVariant> elements;
        for (qint32 i = 0; i < count; ++i)
            elements.push_back(ReadVariantAt(depth + 1));
        return TPacketVariant::Array(std::move(elements));
    }
    default:
        // No bytes are taken beyond the type code, matching WriteVariant, which writes the code
        // alone for types it has no layout for.
        return TPacketVariant::Null();
    }
}
