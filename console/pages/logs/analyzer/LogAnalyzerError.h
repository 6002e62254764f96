#pragma once
// The failures of the log analysers: a record that does not fit its
// columns, an expression that does not compile, a registry used too early.
#include "foundation/Exception.h"

class ELogAnalyzer : public Exception {
public:
    using Exception::Exception;
};
