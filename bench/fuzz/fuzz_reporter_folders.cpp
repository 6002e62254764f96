// The reporter's folders for the fuzz build: no Styles folders and a
// Reports folder that does not exist, so reading never looks outside the
// fuzzer's input.
#include "reporter/ReporterState.h"

namespace reporter {
QString ReportsFolder() { return QStringLiteral("/nonexistent/Reports"); }
QString StylesFolder() { return QStringLiteral("/nonexistent/Styles"); }
QStringList StylesFolders() { return {}; }
} // namespace reporter
