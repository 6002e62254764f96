#pragma once
// Strings and fonts in the reporter's streams, little-endian: a string is
// an int32 byte length and that many Windows-1252 bytes; a font its name,
// int32 size in points, int32 colour and its style as text
// ("[fsBold,fsItalic]").
//
// Reading trusts no length: one that is negative or larger than what the
// stream has left raises EStreamRecordError.
#include "foundation/Exception.h"

#include <QString>

class QIODevice;

class EStreamRecordError : public Exception {
public:
    using Exception::Exception;
};

struct TStreamFont {
    QString name;
    qint32 size = 0;
    qint32 color = 0;
    QString style;
    bool operator==(const TStreamFont&) const = default;
};

void WriteStreamString(QIODevice& stream, const QString& text);
QString ReadStreamString(QIODevice& stream);
void WriteStreamFont(QIODevice& stream, const TStreamFont& font);
TStreamFont ReadStreamFont(QIODevice& stream);
