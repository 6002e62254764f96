#pragma once
// The stream primitives of the reporter's files, little-endian, nothing
// aligned: bytes, int32, reals (IEEE double), date-times (a double of days
// since 1899-12-30), short strings (uint16 byte count and Windows-1252
// bytes) and string lists (int32 count and that many short strings).
//
// Every read is checked: a stream that ends early, a negative count or a
// count or length beyond the bytes left raises EPgvReportException "The
// file is truncated or damaged" before anything is allocated. Long strings
// and fonts are the int32 routines of trendcommon/StreamRecords.h.
#include "foundation/Exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

class EPgvReportException : public Exception {
public:
    using Exception::Exception;
};

namespace pgvstream {

inline constexpr int kMaxShortStringBytes = 65535;

// Raises EPgvReportException "The file is truncated or damaged".
[[noreturn]] void ThrowDamaged();
// Raises it unless 0 <= count and count * minBytesEach fits in what is
// left of the stream.
void CheckCount(const QIODevice& stream, qint64 count, qint64 minBytesEach);

void ReadExactly(QIODevice& stream, void* buffer, qint64 count);
void WriteExactly(QIODevice& stream, const void* buffer, qint64 count);

quint8 ReadByte(QIODevice& stream);
void WriteByte(QIODevice& stream, quint8 value);
qint32 ReadInt32(QIODevice& stream);
void WriteInt32(QIODevice& stream, qint32 value);
double ReadReal(QIODevice& stream);
void WriteReal(QIODevice& stream, double value);
// A value that is no date (NaN, out of range) counts as damage.
QDateTime ReadDateTime(QIODevice& stream);
void WriteDateTime(QIODevice& stream, const QDateTime& value);

// The short string. A text over 65535 bytes is refused with
// EPgvReportException "Text is too long to be saved (%d bytes, at most
// 65535)", never cut.
void WriteStreamString(QIODevice& stream, const QString& text);
QString ReadStreamString(QIODevice& stream);
// Reading clears the list and drops empty entries.
void WriteStreamStrings(QIODevice& stream, const QStringList& list);
void ReadStreamStrings(QIODevice& stream, QStringList& list);

// " 1.06": "." whatever the locale.
QString FormatVersionText(double version);
// Leading blanks allowed, 0 for an empty text; a text that is no number
// raises EPgvReportException.
double ParseVersionText(const QString& text);
// A version as hundredths (1.06 -> 106), for comparing versions exactly.
int VersionHundredths(double version);

} // namespace pgvstream
