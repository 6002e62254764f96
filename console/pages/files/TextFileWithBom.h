#pragma once
// Text files of a server or of the workstation with their byte-order mark:
// read whole, written back in the encoding they came in. A write goes to
// a temporary file beside the target and is renamed over it, so a failure
// half-way leaves the old file as it was; the target's attributes stay.
#include <QByteArray>
#include <QString>

// 0 ANSI (no mark), 1 UTF-8 with EF BB BF, 2 UTF-16 little-endian with FF FE.
enum class TTextEncoding { Ansi = 0, Utf8 = 1, Utf16 = 2 };
QString EncodingName(TTextEncoding encoding);

// Server paths in any form nwclient reads, or workstation paths. Throw
// Exception with the reason.
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytesSafely(const QString& path, const QByteArray& bytes);

QString LoadTextFileWithBOM(const QString& path, TTextEncoding& encoding);
QString DecodeWithBOM(const QByteArray& bytes, TTextEncoding& encoding);
QByteArray EncodeWithBOM(const QString& text, TTextEncoding encoding);
void SaveTextFileWithBOM(const QString& path, const QString& text, TTextEncoding encoding);
