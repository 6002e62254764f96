#include "reporter/model/ChartSerie.h"

#include "reporter/model/PgvStream.h"

#include <array>

using namespace pgvstream;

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
    for (int i = 0; i < int(kValueKindNames.size()); ++i)
        if (name.compare(QLatin1String(kValueKindNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void TTSerie::Read(QIODevice& stream, int version)
{
    Counter = ReadStreamString(stream);
    Server = ReadStreamString(stream);
    ServerId = ReadInt32(stream);
    const qint32 count = ReadInt32(stream);
    CheckCount(stream, count, 8);
    Values.clear();
    Values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        Values.append(ReadReal(stream));
    Color = ReadInt32(stream);
    Shown = ReadByte(stream) != 0;
    Multiplier = ReadReal(stream);
    BarStyle = ReadByte(stream);
    PenWidth = ReadByte(stream);
    PenStyle = ReadByte(stream);
    ValueKind = ReadByte(stream);
    if (version >= 102) {
        QByteArray mask(kDayTimeMaskSize, Qt::Uninitialized);
        ReadExactly(stream, mask.data(), mask.size());
        Mask = mask;
        Text = ReadStreamString(stream);
    }
    if (version >= 103)
        Flag = ReadByte(stream);
}

void TTSerie::Write(QIODevice& stream) const
{
    WriteStreamString(stream, Counter);
    WriteStreamString(stream, Server);
    WriteInt32(stream, ServerId);
    WriteInt32(stream, qint32(Values.size()));
    for (double value : Values)
        WriteReal(stream, value);
    WriteInt32(stream, Color);
    WriteByte(stream, Shown ? 1 : 0);
    WriteReal(stream, Multiplier);
    WriteByte(stream, BarStyle);
    WriteByte(stream, PenWidth);
    WriteByte(stream, PenStyle);
    WriteByte(stream, ValueKind);
    QByteArray mask = Mask.left(kDayTimeMaskSize);
    mask.resize(kDayTimeMaskSize, '\0');
    WriteExactly(stream, mask.constData(), mask.size());
    WriteStreamString(stream, Text);
    WriteByte(stream, Flag);
}
