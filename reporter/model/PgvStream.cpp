/*
 * Turns single values into little-endian bytes and back, one reader and one writer per kind of
 * value. The numeric readers and short strings go through ReadExactly, which turns a stream error
 * into EPgvReportException; the writers let the stream's own errors pass. Strings and lists also
 * test their stored count with CheckCount before using it, so a damaged count cannot cause a huge
 * allocation or a long loop.
 */
#include "reporter/model/PgvStream.h"

#include "foundation/StreamableObj.h"
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace pgvstream {

void ThrowDamaged() { throw EPgvReportException(QStringLiteral("The file is truncated or damaged")); }

// Dividing what is left, rather than multiplying the count, cannot overflow. With 10 bytes left
// and 4 bytes each, 10 / 4 gives 2, so a count of 3 is refused. A negative result from
// StreamBytesLeft skips this test, and a short stream then shows up in ReadExactly.
void CheckCount(const QIODevice& stream, qint64 count, qint64 minBytesEach)
{
    if (count < 0)
        ThrowDamaged();
    const qint64 left = StreamBytesLeft(stream);
    if (left >= 0 && minBytesEach > 0 && count > left / minBytesEach)
        ThrowDamaged();
}

void ReadExactly(QIODevice& stream, void* buffer, qint64 count)
{
    try {
        ReadStreamExactly(stream, buffer, count);
    } catch (const EStreamError&) {
        ThrowDamaged();
    }
}

void WriteExactly(QIODevice& stream, const void* buffer, qint64 count) { WriteStreamExactly(stream, buffer, count); }

quint8 ReadByte(QIODevice& stream)
{
    quint8 value = 0;
    ReadExactly(stream, &value, 1);
    return value;
}

void WriteByte(QIODevice& stream, quint8 value) { WriteExactly(stream, &value, 1); }

qint32 ReadInt32(QIODevice& stream)
{
    uchar bytes[4];
    ReadExactly(stream, bytes, 4);
    return qFromLittleEndian<qint32>(bytes);
}

void WriteInt32(QIODevice& stream, qint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    WriteExactly(stream, bytes, 4);
}

double ReadReal(QIODevice& stream)
{
    uchar bytes[8];
    ReadExactly(stream, bytes, 8);
    return qFromLittleEndian<double>(bytes);
}

void WriteReal(QIODevice& stream, double value)
{
    uchar bytes[8];
    qToLittleEndian(value, bytes);
    WriteExactly(stream, bytes, 8);
}

QDateTime ReadDateTime(QIODevice& stream)
{
    const QDateTime value = platform::fromDelphiDateTime(ReadReal(stream));
    if (!value.isValid())
        ThrowDamaged();
    return value;
}

void WriteDateTime(QIODevice& stream, const QDateTime& value)
{
    // An invalid date still fills its eight bytes, as 0.0, so the fields after it keep their
    // place.
    WriteReal(stream, value.isValid() ? platform::toDelphiDateTime(value) : 0.0);
}

void WriteStreamString(QIODevice& stream, const QString& text)
{
    const QByteArray bytes = platform::codepages::toAnsi(text);
    // The limit is what the uint16 count can hold, measured in encoded bytes and not characters.
    // It is tested before anything of this string is written.
    if (bytes.size() > kMaxShortStringBytes)
        throw EPgvReportException(QStringLiteral("Text is too long to be saved (%1 bytes, at most %2)")
                                      .arg(bytes.size())
                                      .arg(kMaxShortStringBytes));
    uchar count[2];
    qToLittleEndian(quint16(bytes.size()), count);
    WriteExactly(stream, count, 2);
    WriteExactly(stream, bytes.constData(), bytes.size());
}

QString ReadStreamString(QIODevice& stream)
{
    uchar count[2];
    ReadExactly(stream, count, 2);
    const quint16 length = qFromLittleEndian<quint16>(count);
    CheckCount(stream, length, 1);
    QByteArray bytes(length, Qt::Uninitialized);
    ReadExactly(stream, bytes.data(), length);
    return platform::codepages::fromAnsi(bytes);
}

void WriteStreamStrings(QIODevice& stream, const QStringList& list)
{
    WriteInt32(stream, qint32(list.size()));
    for (const QString& item : list)
        WriteStreamString(stream, item);
}

void ReadStreamStrings(QIODevice& stream, QStringList& list)
{
    list.clear();
    const qint32 count = ReadInt32(stream);
    // Even an empty string takes the 2 bytes of its count, so 20 bytes left allow at most 10
    // entries.
    CheckCount(stream, count, 2);
    for (qint32 i = 0; i < count; ++i) {
        QString item = ReadStreamString(stream);
        // The entry's bytes are consumed either way, but the list may end up shorter than the
        // stored count.
        if (!item.isEmpty())
            list.append(std::move(item));
    }
}

QString FormatVersionText(double version) { return u' ' + QString::number(version, 'f', 2); }

double ParseVersionText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok); // QString::toDouble always reads "."
    if (!ok || !std::isfinite(value))
        throw EPgvReportException(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

int VersionHundredths(double version)
{
    // Written as a negated range so that NaN, which fails every comparison, lands here too and
    // gives -100000. It also keeps lround's result within an int.
    if (!(version > -1000 && version < 1000)) // a damaged header, not a version
        return version > 0 ? 100000 : -100000;
    // Rounding matters because 1.15 * 100 comes out just below 115 in a double; a plain cast would
    // give 114.
    return int(std::lround(version * 100));
}

} // namespace pgvstream
