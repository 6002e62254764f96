#pragma once
// The silent exception: code that wants to leave an operation quietly raises
// EAbort. Thread runs, timer events and synchronized calls pass it over
// without a report.
#include "foundation/Exception.h"

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    explicit EAbort(QString message) : Exception(std::move(message)) {}
};

// Raises EAbort.
[[noreturn]] inline void Abort() { throw EAbort(); }
