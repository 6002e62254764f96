/*
 * Reads and writes the binary form of task files: little-endian numbers and ANSI texts with a
 * length in front. The reader walks a byte array with one position, and values must be read in the
 * order they were written, as nothing in the data names them. Data that ends exactly between two
 * values is accepted and leaves the caller's value as it was; data that ends inside one raises
 * TTaskFileError.
 */
#include "tasks/TaskStream.h"

#include "platform/CodePages.h"

#include <QtEndian>

#include <cstring>

QStringList SplitTaskLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one break, while a lone CR or LF is a break of its own: "a\r\n\nb" gives
        // "a", "" and "b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text that ends with a break adds no empty last line, so "a\r\n" gives just "a". This makes
    // the function undo JoinTaskLines, which ends each line with a break.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString JoinTaskLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

TTaskReader::TTaskReader(QByteArray data, QString fileName) : data_(std::move(data)), fileName_(std::move(fileName))
{
}

void TTaskReader::Damaged() const
{
    throw TTaskFileError(QStringLiteral("Invalid task file: %1").arg(fileName_));
}

bool TTaskReader::Take(qsizetype size, const char*& bytes)
{
    // False tells the caller to keep its default, which lets a shorter file load. With 0 bytes
    // left a 4-byte read changes nothing; with 2 left it throws.
    if (AtEnd())
        return false;
    if (data_.size() - position_ < size)
        Damaged();
    bytes = data_.constData() + position_;
    position_ += size;
    return true;
}

void TTaskReader::ReadByte(std::uint8_t& value)
{
    const char* bytes = nullptr;
    if (Take(1, bytes))
        value = std::uint8_t(bytes[0]);
}

void TTaskReader::ReadFlag(bool& value)
{
    // Starts from the present value, so a flag missing at the end of the data keeps its default.
    std::uint8_t byte = value ? 1 : 0;
    ReadByte(byte);
    value = byte != 0;
}

void TTaskReader::ReadInt32(std::int32_t& value)
{
    const char* bytes = nullptr;
    if (Take(4, bytes))
        value = qFromLittleEndian<std::int32_t>(bytes);
}

void TTaskReader::ReadUInt32(std::uint32_t& value)
{
    const char* bytes = nullptr;
    if (Take(4, bytes))
        value = qFromLittleEndian<std::uint32_t>(bytes);
}

void TTaskReader::ReadDouble(double& value)
{
    const char* bytes = nullptr;
    if (Take(8, bytes)) {
        const quint64 bits = qFromLittleEndian<quint64>(bytes);
        // The bits are copied, not converted, so the double comes back exactly as written.
        std::memcpy(&value, &bits, sizeof value);
    }
}

void TTaskReader::ReadString(QString& value)
{
    const char* bytes = nullptr;
    if (!Take(2, bytes))
        return;
    const qsizetype length = qFromLittleEndian<quint16>(bytes);
    // A stored empty text clears the value, unlike the end of the data, which leaves it alone.
    if (length == 0) {
        value.clear();
        return;
    }
    // The length counts ANSI bytes, not characters, and is checked before the bytes are touched.
    if (data_.size() - position_ < length)
        Damaged();
    value = platform::codepages::fromAnsi(QByteArrayView(data_.constData() + position_, length));
    position_ += length;
}

void TTaskReader::ReadLongString(QString& value)
{
    const char* bytes = nullptr;
    if (!Take(4, bytes))
        return;
    const qint32 length = qFromLittleEndian<qint32>(bytes);
    // The length is signed here, so a negative one has to be refused separately; it would pass the
    // size comparison.
    if (length < 0 || data_.size() - position_ < length)
        Damaged();
    value = platform::codepages::fromAnsi(QByteArrayView(data_.constData() + position_, length));
    position_ += length;
}

void TTaskReader::ReadStrings(QStringList& lines)
{
    if (AtEnd())
        return;
    QString text;
    ReadString(text);
    lines = SplitTaskLines(text);
}

void TTaskReader::ReadCount(std::int32_t& count, int minItemBytes)
{
    std::int32_t read = count;
    if (AtEnd())
        return;
    ReadInt32(read);
    // Limits the count to what the remaining data could hold: 1000 items of at least 4 bytes need
    // 4000 bytes. The product is taken in 64 bits so that a large count cannot overflow it, and
    // the caller's count changes only after the check.
    if (read < 0 || qint64(read) * minItemBytes > data_.size() - position_)
        Damaged();
    count = read;
}

QString TTaskReader::ReadRest()
{
    const QString text = platform::codepages::fromAnsi(QByteArrayView(data_).sliced(position_));
    // Moves to the end, so later reads find no data and keep their defaults.
    position_ = data_.size();
    return text;
}

void TTaskWriter::WriteByte(std::uint8_t value)
{
    data_.append(char(value));
}

void TTaskWriter::WriteInt32(std::int32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    data_.append(bytes, 4);
}

void TTaskWriter::WriteUInt32(std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    data_.append(bytes, 4);
}

void TTaskWriter::WriteDouble(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    data_.append(bytes, 8);
}

void TTaskWriter::WriteString(const QString& value)
{
    const QByteArray bytes = platform::codepages::toAnsi(value);
    // The length field has 16 bits, and a longer text would be stored with a wrapped length. The
    // limit applies to the converted bytes, so 65535 still fits.
    if (bytes.size() > 0xFFFF)
        throw TTaskFileError(QStringLiteral("Text too long for a task file (%1 bytes)").arg(bytes.size()));
    char length[2];
    qToLittleEndian(quint16(bytes.size()), length);
    data_.append(length, 2);
    data_.append(bytes);
}

void TTaskWriter::WriteStrings(const QStringList& lines)
{
    // The whole list is one string, so the limit covers all lines together plus two bytes of line
    // break for each.
    WriteString(JoinTaskLines(lines));
}

void TTaskWriter::WriteRaw(const QString& text)
{
    // No length is written, so ReadRest can recover this text only when it is the last item.
    data_.append(platform::codepages::toAnsi(text));
}

void TTaskWriter::WriteLongString(const QString& value)
{
    const QByteArray bytes = platform::codepages::toAnsi(value);
    // Four bytes of length instead of two, for texts beyond WriteString's limit; read back with
    // ReadLongString, not ReadString.
    WriteInt32(qint32(bytes.size()));
    data_.append(bytes);
}
