/*
 * Writes strings and fonts to a QIODevice as bare fields one after another, and reads them back.
 * The fields carry no tags, so reading must follow the order of writing exactly, or everything
 * after the first difference is misread. Failed writes and short reads throw.
 */
#include "trendcommon/StreamRecords.h"

#include "platform/CodePages.h"

#include <QIODevice>
#include <QtEndian>

namespace {

void WriteAll(QIODevice& stream, const char* data, qint64 size)
{
    // An empty string has no bytes to write after its length; a partial write counts as a failure.
    if (size > 0 && stream.write(data, size) != size)
        throw EStreamRecordError(QStringLiteral("Cannot write the stream: %1").arg(stream.errorString()));
}

void WriteInt32(QIODevice& stream, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    WriteAll(stream, bytes, 4);
}

qint32 ReadInt32(QIODevice& stream)
{
    char bytes[4];
    if (stream.read(bytes, 4) != 4)
        throw EStreamRecordError(QStringLiteral("The stream ends inside a number"));
    return qFromLittleEndian<qint32>(bytes);
}

} // namespace

void WriteStreamString(QIODevice& stream, const QString& text)
{
    const QByteArray bytes = platform::codepages::toAnsi(text);
    // The length is taken after the conversion, because it counts bytes and not characters of the
    // QString.
    WriteInt32(stream, qint32(bytes.size()));
    WriteAll(stream, bytes.constData(), bytes.size());
}

QString ReadStreamString(QIODevice& stream)
{
    const qint32 length = ReadInt32(stream);
    const qint64 left = stream.bytesAvailable();
    // Checked before the read, so a damaged length never asks for a huge buffer.
    if (length < 0 || length > left)
        throw EStreamRecordError(
            QStringLiteral("A string of %1 bytes does not fit the %2 bytes left in the stream").arg(length).arg(left));
    const QByteArray bytes = stream.read(length);
    // The device can still deliver less than it announced.
    if (bytes.size() != length)
        throw EStreamRecordError(QStringLiteral("The stream ends inside a string"));
    return platform::codepages::fromAnsi(bytes);
}

void WriteStreamFont(QIODevice& stream, const TStreamFont& font)
{
    WriteStreamString(stream, font.name);
    WriteInt32(stream, font.size);
    WriteInt32(stream, font.color);
    WriteStreamString(stream, font.style);
}

TStreamFont ReadStreamFont(QIODevice& stream)
{
    TStreamFont font;
    font.name = ReadStreamString(stream);
    font.size = ReadInt32(stream);
    font.color = ReadInt32(stream);
    font.style = ReadStreamString(stream);
    return font;
}
