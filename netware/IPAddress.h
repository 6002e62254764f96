#pragma once
// Dotted IPv4 text a.b.c.d as the 32-bit value a x 2^24 + b x 2^16 +
// c x 2^8 + d. Blanks and tabs around each part are allowed; exactly four
// parts of 0..255 make a valid text.
#include "foundation/Exception.h"

#include <QString>

#include <cstdint>

class EInvalidIPAddress : public Exception {
public:
    using Exception::Exception;
};

// Raises EInvalidIPAddress ("IP address cannot be empty" or "Invalid IP
// address format") when asked to; otherwise an invalid text gives 0.
std::uint32_t StrToIPAddress(const QString& text, bool raiseOnError);
// 0 when the text is not a dotted IPv4 address (0.0.0.0 also gives 0).
std::uint32_t TryStrToIPAddress(const QString& text);
// Whether the text is a valid dotted IPv4 address (0.0.0.0 included).
bool IsIPAddressText(const QString& text);
