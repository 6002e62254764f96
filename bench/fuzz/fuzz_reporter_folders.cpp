// The reporter's folders for the fuzz build: no Styles folders and a
// Reports folder that does not exist, so reading never looks outside the
// fuzzer's input. Reading a report analyses nothing, so the analyzer scope
// a generation opens is empty here.
#include "reporter/ReporterState.h"
#include "reporter/model/SharedAnalyzer.h"

namespace reporter {
QString ReportsFolder() { return QStringLiteral("/nonexistent/Reports"); }
QString StylesFolder() { return QStringLiteral("/nonexistent/Styles"); }
QStringList StylesFolders() { return {}; }
} // namespace reporter

TSharedAnalyzerScope::TSharedAnalyzerScope() = default;
TSharedAnalyzerScope::~TSharedAnalyzerScope() = default;
