#pragma once
// The Base64 decoder of compressed command output (RFC 4648 alphabet). It is
// lenient in one way only: a character outside 'A'-'Z', 'a'-'z', '0'-'9' and
// '+' decodes as 63, like '/'. A length that is not a multiple of four raises
// EBase64Error "Base64: Incorrect string format".
#include "foundation/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

class EBase64Error : public Exception {
public:
    using Exception::Exception;
};

QByteArray Base64Decode(QByteArrayView text);
// Characters above U+00FF decode as 63 too.
QByteArray Base64Decode(QStringView text);
