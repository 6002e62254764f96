#pragma once
// NetWare and eDirectory completion codes: their names, readable texts and
// the two exceptions that carry them.
//
// Codes are 32-bit signed. NetWare client and NCP codes are 16-bit values
// that arrive zero- or sign-extended (0x00008801, 0xFFFF8801) and share one
// name; eDirectory codes are negative (-601 = 0xFFFFFDA7, named by its low
// 16 bits); print-services and licensing codes use all 32 bits.
#include "foundation/Exception.h"

#include <QString>
#include <atomic>
#include <cstdint>

// A NetWare failure: the message users see and the code behind it.
class TNWException : public Exception {
public:
    TNWException(const QString& message, std::int32_t errorCode) : Exception(message), ErrorCode(errorCode) {}
    std::int32_t ErrorCode;
};

// An eDirectory failure; deliberately not a TNWException, so callers can
// catch directory failures apart from other NetWare ones.
class TNDSException : public Exception {
public:
    TNDSException(const QString& message, std::int32_t errorCode) : Exception(message), ErrorCode(errorCode) {}
    std::int32_t ErrorCode;
};

// The SDK name of the code ("INVALID_CONNECTION", several names joined by
// " / "), or "" when there is none.
QString NWErrorName(std::int32_t code);

// The readable text, always ending in " (<hex code>)"; "" for 0.
QString NWErrorText(std::int32_t code);

// Throws TNWException("<message>\r<text>", code) for a non-zero code and
// records it in LastNWError.
void CheckNWError(const QString& message, std::int32_t code);

// Throws TNDSException("NDS: <callName> - <text>", code) for a non-zero
// code; LastNWError is left alone.
void CheckNDSError(const QString& callName, std::int32_t code);

// The code of the most recent TNWException raised by CheckNWError, by any
// thread; 0 at start, never reset.
std::int32_t LastNWError();
