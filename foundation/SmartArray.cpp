/*
 * Stores signed integers little-endian in one byte vector, all at the same width, and converts the
 * whole vector when a value needs more room. SetItem may call ChangeKind, which builds a second
 * array and takes over its storage. The length follows from the byte count, except for kind None,
 * which has only a counter. TDynSmartArray keeps a used count within the allocated length; the
 * base class reaches it through the virtual Count, SetLength and Clear, so conversion and loading
 * work for both classes. The bytes already have stream order, so saving writes them unchanged.
 */
#include "foundation/SmartArray.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

template <class T>
bool fits(qint64 value)
{
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

[[noreturn]] void throwInvalidLayout(int kind, qint64 count, qint64 size)
{
    throw EStreamError(QStringLiteral("Invalid smart array in stream (kind %1, count %2, size %3)")
                           .arg(kind)
                           .arg(count)
                           .arg(size));
}

qint32 readInt32(QIODevice& stream)
{
    qint32 value;
    ReadStreamExactly(stream, &value, sizeof value);
    return qFromLittleEndian(value);
}

void writeInt32(QIODevice& stream, qint32 value)
{
    const qint32 little = qToLittleEndian(value);
    WriteStreamExactly(stream, &little, sizeof little);
}

} // namespace

TSmartArray::TSmartArray(qint32 count, TElementKind kind)
{
    CheckKind(int(kind));
    kind_ = kind;
    // A virtual call in a constructor stays in this class, so TDynSmartArray::SetLength does not
    // run before its fields exist.
    SetLength(count);
}

TSmartArray::~TSmartArray() = default;

int TSmartArray::WidthOf(TElementKind kind)
{
    switch (kind) {
    case TElementKind::Int8:
        return 1;
    case TElementKind::Int16:
        return 2;
    case TElementKind::Int32:
        return 4;
    case TElementKind::Int64:
        return 8;
    default:
        return 0;
    }
}

void TSmartArray::CheckKind(int kind)
{
    if (kind < 0 || kind > int(TElementKind::Int64))
        throw ESmartArrayError(QStringLiteral("Invalid smart array element kind (%1)").arg(kind));
}

qint32 TSmartArray::Length() const
{
    return kind_ == TElementKind::None ? noneCount_ : qint32(storage_.size() / size_t(ElementWidth()));
}

// The bound is the allocated length, not the used count, so the unused room of a TDynSmartArray
// can be read and written too.
void TSmartArray::CheckIndex(qint32 index) const
{
    if (index < 0 || index >= Length())
        throw ESmartArrayError(QStringLiteral("Smart array index out of bounds (%1)").arg(index));
}

qint64 TSmartArray::GetItem(qint32 index) const
{
    CheckIndex(index);
    const std::uint8_t* p = storage_.data() + size_t(index) * size_t(ElementWidth());
    switch (kind_) {
    case TElementKind::Int8:
        return qint8(*p);
    case TElementKind::Int16:
        return qFromLittleEndian<qint16>(p);
    case TElementKind::Int32:
        return qFromLittleEndian<qint32>(p);
    case TElementKind::Int64:
        return qFromLittleEndian<qint64>(p);
    default:
        return -1;
    }
}

void TSmartArray::SetItem(qint32 index, qint64 value)
{
    CheckIndex(index);
    // The search starts at the present width, so a store never narrows the array: 200 turns Int8
    // into Int16, while 5 leaves an Int32 array alone. From kind None the first value stored picks
    // the width.
    if (autoWiden_) {
        const int current = int(kind_);
        TElementKind needed = TElementKind::Int64;
        if (current <= 1 && fits<qint8>(value))
            needed = TElementKind::Int8;
        else if (current <= 2 && fits<qint16>(value))
            needed = TElementKind::Int16;
        else if (current <= 3 && fits<qint32>(value))
            needed = TElementKind::Int32;
        if (int(needed) > current)
            ChangeKind(needed);
    }
    // Worked out after the widening, which replaces the storage and changes the element width.
    std::uint8_t* p = storage_.data() + size_t(index) * size_t(ElementWidth());
    switch (kind_) {
    case TElementKind::Int8:
        *p = std::uint8_t(value);
        break;
    case TElementKind::Int16:
        qToLittleEndian<qint16>(qint16(value), p);
        break;
    case TElementKind::Int32:
        qToLittleEndian<qint32>(qint32(value), p);
        break;
    case TElementKind::Int64:
        qToLittleEndian<qint64>(value, p);
        break;
    default:
        break;
    }
}

void TSmartArray::SetLength(qint32 n)
{
    if (n < 0 || n > MaxSmartArrayLength)
        throw ESmartArrayError(QStringLiteral("Invalid smart array length (%1)").arg(n));
    if (kind_ == TElementKind::None)
        noneCount_ = n;
    else
        storage_.resize(size_t(n) * size_t(ElementWidth()), 0);
}

void TSmartArray::ChangeKind(TElementKind kind)
{
    CheckKind(int(kind));
    if (kind == kind_)
        return;
    const qint32 length = Length();
    // For a TDynSmartArray Count() is the used count, so its unused room comes out of a conversion
    // as zeros.
    const qint32 copied = std::min(Count(), length);
    TSmartArray converted(0, kind);
    // With widening off, SetItem cuts values to the target width; otherwise a conversion to a
    // narrower kind could widen the new array again.
    converted.autoWiden_ = false;
    converted.SetLength(length);
    if (kind_ != TElementKind::None)
        for (qint32 i = 0; i < copied; ++i)
            converted.SetItem(i, GetItem(i));
    storage_ = std::move(converted.storage_);
    noneCount_ = kind == TElementKind::None ? length : 0;
    kind_ = kind;
}

// The caller must keep index + count below Length(), because that is the last element read and
// nothing is checked here. The two ranges overlap, hence memmove.
void TSmartArray::MoveDown(qint32 index, qint32 count)
{
    if (count <= 0 || kind_ == TElementKind::None)
        return;
    const size_t width = size_t(ElementWidth());
    std::uint8_t* p = storage_.data() + size_t(index) * width;
    std::memmove(p, p + width, size_t(count) * width);
}

void TSmartArray::AssignArray(const TSmartArray& source)
{
    storage_ = source.storage_;
    kind_ = source.kind_;
    autoWiden_ = source.autoWiden_;
    noneCount_ = source.noneCount_;
}

void TSmartArray::SaveArray(QIODevice& stream) const
{
    const quint8 kind = quint8(kind_);
    WriteStreamExactly(stream, &kind, 1);
    writeInt32(stream, Length());
    writeInt32(stream, qint32(storage_.size()));
    WriteStreamExactly(stream, storage_.data(), qint64(storage_.size()));
}

void TSmartArray::LoadArray(QIODevice& stream)
{
    quint8 kind;
    ReadStreamExactly(stream, &kind, 1);
    const qint32 count = readInt32(stream);
    const qint32 size = readInt32(stream);
    // Check the whole layout before allocating: a known kind, a sane count,
    // a byte size of exactly count x width, and (when the stream can tell)
    // that many bytes still there.
    if (kind > quint8(TElementKind::Int64) || count < 0 || count > MaxSmartArrayLength
        || qint64(size) != qint64(count) * WidthOf(TElementKind(kind)))
        throwInvalidLayout(kind, count, size);
    const qint64 left = StreamBytesLeft(stream);
    if (left >= 0 && size > left)
        throw EStreamError(QStringLiteral("Stream read error"));

    // Clearing first leaves ChangeKind no old elements to convert, and in a TDynSmartArray it also
    // resets the used count. From here on the old content is gone, even if the read below fails.
    Clear();
    ChangeKind(TElementKind(kind));
    SetLength(count);
    if (size > 0)
        ReadStreamExactly(stream, storage_.data(), size);
}

void TSmartArray::LoadFromStream(QIODevice& stream) { LoadArray(stream); }

void TSmartArray::SaveToStream(QIODevice& stream) const { SaveArray(stream); }

// ---- TDynSmartArray ----

TDynSmartArray::TDynSmartArray(qint32 count, TElementKind kind, qint32 growthStep)
    : TSmartArray(count, kind), growthStep_(growthStep)
{
}

void TDynSmartArray::SetLength(qint32 n)
{
    TSmartArray::SetLength(n);
    if (usedCount_ > n)
        usedCount_ = n;
}

void TDynSmartArray::Clear()
{
    TSmartArray::Clear();
    usedCount_ = 0;
}

void TDynSmartArray::SetUsedCount(qint32 count) { usedCount_ = std::clamp(count, 0, Length()); }

void TDynSmartArray::Add(qint64 value)
{
    // Room grows by a fixed step: with 4 of 4 used and a step of 16 the length becomes 20. A step
    // past MaxSmartArrayLength makes SetLength throw before anything changes.
    if (usedCount_ >= Length())
        SetLength(Length() + std::max(growthStep_, 1));
    // The count rises only after the store, so an exception leaves it right and a widening in
    // SetItem copies just the earlier values.
    SetItem(usedCount_, value);
    ++usedCount_;
}

void TDynSmartArray::DeleteAt(qint32 index)
{
    if (index < 0 || index >= usedCount_)
        throw ESmartArrayError(QStringLiteral("Smart array index out of bounds (%1)").arg(index));
    // Lowering the count first gives the number of elements behind the gap: with 5 used and index
    // 1 it becomes 4, and 4 - 1 = 3 elements move down. The slot that falls out of use keeps its
    // old value.
    --usedCount_;
    MoveDown(index, usedCount_ - index);
}

void TDynSmartArray::Assign(const TDynSmartArray& source)
{
    if (&source == this)
        return;
    TSmartArray::AssignArray(source);
    usedCount_ = source.usedCount_;
    growthStep_ = source.growthStep_;
}

// The growth step and the widening flag are not written, so a loaded array keeps its own.
void TDynSmartArray::SaveToStream(QIODevice& stream) const
{
    SaveArray(stream);
    writeInt32(stream, usedCount_);
}

void TDynSmartArray::LoadFromStream(QIODevice& stream)
{
    LoadArray(stream);
    const qint32 used = readInt32(stream);
    // LoadArray has already reset the used count, so a bad value here leaves the elements loaded
    // but none of them in use.
    if (used < 0 || used > Length())
        throw EStreamError(QStringLiteral("Invalid smart array in stream (used count %1 of %2)").arg(used).arg(Length()));
    usedCount_ = used;
}
