/*
 * Stores one chart series as a fixed run of fields and turns value kinds into names and back.
 * Nothing in the stream names a field, so Read and Write have to keep the same fields in the same
 * order. Read takes only the fields its version argument covers, while Write puts out all of them.
 */
#include "reporter/model/ChartSerie.h"

#include "reporter/model/PgvStream.h"

#include <array>

// Day d starts at byte d * 13. Twelve full bytes cover its 96 quarter hours and the thirteenth
// holds bit 96 alone, so Monday takes bytes 13 to 25.
QByteArray DefaultDayTimeMask()
{
    QByteArray mask(kDayTimeMaskSize, '\0');
    for (int day = 0; day < 7; ++day) {
        for (int i = 0; i < 12; ++i)
            mask[day * 13 + i] = char(0xFF);
        mask[day * 13 + 12] = 0x01;
    }
    return mask;
}

namespace {
constexpr std::array<const char*, 4> kValueKindNames = {"Average", "Minimum", "Maximum", "Availability"};
}

QString ValueKindName(int kind)
{
    if (kind < 0 || kind >= int(kValueKindNames.size()))
        return {};
    return QString::fromLatin1(kValueKindNames[kind]);
}

int ValueKindOf(const QString& name)
{
    // An unknown name gives the same 0 as "Average", so a caller cannot tell the two apart.
    for (int i = 0; i < int(kValueKindNames.size()); ++i)
        if (name.compare(QLatin1String(kValueKindNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void TTSerie::Read(QIODevice& stream, int version)
{
    Counter = pgvstream::ReadStreamString(stream);
    Server = pgvstream::ReadStreamString(stream);
    ServerId = pgvstream::ReadInt32(stream);
    const qint32 count = pgvstream::ReadInt32(stream);
    // The count comes from the stream, so it is checked before it sizes the list and drives the
    // loop.
    pgvstream::CheckCount(stream, count, 8);
    Values.clear();
    Values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        Values.append(pgvstream::ReadReal(stream));
    Color = pgvstream::ReadInt32(stream);
    Shown = pgvstream::ReadByte(stream) != 0;
    Multiplier = pgvstream::ReadReal(stream);
    BarStyle = pgvstream::ReadByte(stream);
    PenWidth = pgvstream::ReadByte(stream);
    PenStyle = pgvstream::ReadByte(stream);
    ValueKind = pgvstream::ReadByte(stream);
    // Fields an older layout lacks keep what they held: the defaults in a new series, the former
    // values in one that is read again.
    if (version >= 102) {
        QByteArray mask(kDayTimeMaskSize, Qt::Uninitialized);
        pgvstream::ReadExactly(stream, mask.data(), mask.size());
        Mask = mask;
        Text = pgvstream::ReadStreamString(stream);
    }
    if (version >= 103)
        Flag = pgvstream::ReadByte(stream);
}

void TTSerie::Write(QIODevice& stream) const
{
    pgvstream::WriteStreamString(stream, Counter);
    pgvstream::WriteStreamString(stream, Server);
    pgvstream::WriteInt32(stream, ServerId);
    pgvstream::WriteInt32(stream, qint32(Values.size()));
    for (double value : Values)
        pgvstream::WriteReal(stream, value);
    pgvstream::WriteInt32(stream, Color);
    pgvstream::WriteByte(stream, Shown ? 1 : 0);
    pgvstream::WriteReal(stream, Multiplier);
    pgvstream::WriteByte(stream, BarStyle);
    pgvstream::WriteByte(stream, PenWidth);
    pgvstream::WriteByte(stream, PenStyle);
    pgvstream::WriteByte(stream, ValueKind);
    // Read takes exactly 91 bytes, so a longer mask is cut and a shorter one filled with zeros.
    QByteArray mask = Mask.left(kDayTimeMaskSize);
    mask.resize(kDayTimeMaskSize, '\0');
    pgvstream::WriteExactly(stream, mask.constData(), mask.size());
    pgvstream::WriteStreamString(stream, Text);
    pgvstream::WriteByte(stream, Flag);
}
