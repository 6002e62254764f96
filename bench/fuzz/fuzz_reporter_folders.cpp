// The reporter's folders for the fuzz build: no Styles folders and a
// Reports folder that does not exist, so reading never looks outside the
// fuzzer's input. Reading a report analyses nothing and asks the monitor
// for nothing, so the analyzer scope and the trend queries a generation
// lines up are empty here.
#include "reporter/ReporterState.h"
#include "reporter/model/SharedAnalyzer.h"
#include "reporter/model/TrendSource.h"
#include "trendcommon/TrendQuery.h"

namespace reporter {
QString ReportsFolder() { return QStringLiteral("/nonexistent/Reports"); }
QString StylesFolder() { return QStringLiteral("/nonexistent/Styles"); }
QStringList StylesFolders() { return {}; }
} // namespace reporter

TSharedAnalyzerScope::TSharedAnalyzerScope() = default;
TSharedAnalyzerScope::~TSharedAnalyzerScope() = default;

QString TrendQueryCounter(const QString& counterPath) { return counterPath; }
// Never made here: the line-up above asks for nothing.
TTrendQuery::~TTrendQuery() = default;
TTrendPrefetch::TTrendPrefetch(std::shared_ptr<IRemoteClient> client) : client_(std::move(client)) {}
TTrendPrefetch::~TTrendPrefetch() = default;
void TTrendPrefetch::Add(const QString&, const QString&, int, const QDateTime&, const QDateTime&, const QByteArray&,
                         const QString&)
{
}
TTrendPrefetch::TUse::TUse(TTrendPrefetch*) : previous_(nullptr) {}
TTrendPrefetch::TUse::~TUse() = default;
