#pragma once
// The encodings of task files: little-endian bytes, int32s and doubles,
// strings as a 16-bit length and Windows-1252 bytes, text lists as one
// string of CR LF terminated lines.
//
// The reader never reads past the end. A byte, int32, double or string
// whose field starts at or beyond the end keeps the value it had (older
// layouts lack trailing fields); a field cut in two, a string or count
// running past the end, or a negative count is a damaged file and raises
// TTaskFileError "Invalid task file: <name>".
#include "foundation/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class TTaskFileError : public Exception {
public:
    using Exception::Exception;
};

// Lines of a text split at CR LF, lone CR or lone LF; text after the last
// break is a line only when it is not empty.
QStringList SplitTaskLines(const QString& text);
// Every line followed by CR LF.
QString JoinTaskLines(const QStringList& lines);

class TTaskReader {
public:
    TTaskReader(QByteArray data, QString fileName);

    void ReadByte(std::uint8_t& value);
    void ReadFlag(bool& value);
    void ReadInt32(std::int32_t& value);
    void ReadUInt32(std::uint32_t& value);
    void ReadDouble(double& value);
    void ReadString(QString& value);
    void ReadStrings(QStringList& lines);
    // A text with an int32 length; a negative or cut length is damage.
    void ReadLongString(QString& value);
    // A count of items that each take at least minItemBytes more bytes;
    // keeps its value when absent.
    void ReadCount(std::int32_t& count, int minItemBytes);
    // Everything left, as text.
    QString ReadRest();

    bool AtEnd() const { return position_ >= data_.size(); }
    [[noreturn]] void Damaged() const;

private:
    // False when the field starts at the end; raises when it is cut.
    bool Take(qsizetype size, const char*& bytes);

    QByteArray data_;
    QString fileName_;
    qsizetype position_ = 0;
};

class TTaskWriter {
public:
    void WriteByte(std::uint8_t value);
    void WriteFlag(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteDouble(double value);
    // Raises TTaskFileError for a text of more than 65535 bytes.
    void WriteString(const QString& value);
    void WriteStrings(const QStringList& lines);
    void WriteRaw(const QString& text);
    void WriteLongString(const QString& value);

    const QByteArray& Data() const { return data_; }

private:
    QByteArray data_;
};
