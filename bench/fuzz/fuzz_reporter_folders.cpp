// The reporter's folders for the fuzz build: an empty Styles folder list,
// so reading a template never looks outside the fuzzer's input.
#include "reporter/ReporterState.h"

namespace reporter {
QString StylesFolder() { return QStringLiteral("/nonexistent/Styles"); }
QStringList StylesFolders() { return {}; }
} // namespace reporter
