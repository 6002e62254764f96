#pragma once
// Reading the XML files NetWare servers publish on their volumes
// ("\\FS1\SYS\..."), through the workstation's server-file access. Servers
// write such files in place and pad them with zero bytes at the end, so
// the readers estimate where the content ends and cut the text after the
// first element's closing tag.
#include <QByteArray>
#include <QString>

// No server XML file is read beyond this: a larger (or hostile) file is
// refused instead of being read whole.
constexpr qint64 MaxServerXMLBytes = 16 * 1024 * 1024;

// The number of bytes worth reading: the size for files up to 256 bytes,
// else 2 x p + 1 for the first halving p of the size whose byte is not
// zero (or the first halving at or below 256). -1 when the file cannot be
// opened or read, or the estimate passes MaxServerXMLBytes.
int EstimateUsedLength(const QString& fileName);

// The first EstimateUsedLength bytes of the file, one character per byte
// (bytes from 128 on stay characters the cleaner drops); empty when the
// file cannot be read.
QString ReadServerXMLText(const QString& fileName);
// Up to byteCount bytes (-1: the whole file, within MaxServerXMLBytes);
// false when the file cannot be opened or read or is too large. read gets
// the number of bytes read.
bool ReadServerXMLBytes(const QString& fileName, qint64 byteCount, QString& text, qint64& read);

// The text up to and including the first closing tag of its first element
// (trimmed of blanks and control characters); unchanged when there is no
// such tag. With replace, every character outside letters, digits, CR, LF,
// blank and the marks /<>="?-_.,'~!#$%^&*()+\|[{]};:@` becomes a blank.
QString CleanXMLText(const QString& text, bool replace);
