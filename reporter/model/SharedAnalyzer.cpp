/*
 * Lets the analyses of one thread reuse a single trend analyzer. Scopes count how long it may
 * live, and a lease marks it busy for the length of one analysis.
 */
#include "reporter/model/SharedAnalyzer.h"

#include "reporter/model/TrendAnalyzer.h"

namespace {

struct TSharedAnalyzer {
    int scopes = 0;
    bool busy = false;
    QString basePath;
    std::shared_ptr<TTrendAnalyzer> analyzer;
};

// One copy per thread, so the counter and the busy flag need no lock.
thread_local TSharedAnalyzer shared;

} // namespace

TSharedAnalyzerScope::TSharedAnalyzerScope()
{
    ++shared.scopes;
}

TSharedAnalyzerScope::~TSharedAnalyzerScope()
{
    if (--shared.scopes > 0)
        return;
    // Ending the worker thread may run queued main-thread calls: the
    // analyzer leaves the shared state first.
    std::shared_ptr<TTrendAnalyzer> last = std::move(shared.analyzer);
    shared.basePath.clear();
    last.reset();
}

TAnalyzerLease::TAnalyzerLease(ITrendDataConsumer& consumer)
{
    const QString trendsBasePath = consumer.GetTrendsBasePath();
    if (shared.scopes == 0 || shared.busy) {
        analyzer_ = TTrendAnalyzer::Make(trendsBasePath, consumer.MakeTrendSource());
        return;
    }
    if (!shared.analyzer || shared.basePath != trendsBasePath) {
        // The old analyzer loses the shared state's reference before its replacement is made.
        std::shared_ptr<TTrendAnalyzer> old = std::move(shared.analyzer);
        old.reset();
        shared.analyzer = TTrendAnalyzer::Make(trendsBasePath, consumer.MakeTrendSource());
        shared.basePath = trendsBasePath;
    }
    analyzer_ = shared.analyzer;
    // Set only after Make has succeeded, so an exception there leaves the shared analyzer free.
    shared.busy = true;
    shared_ = true;
}

TAnalyzerLease::~TAnalyzerLease()
{
    if (shared_)
        shared.busy = false;
}
