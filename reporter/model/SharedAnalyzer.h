#pragma once
// Chart analyses in a row on one thread (a report's generation analyses
// every chart) share one trend analyzer while a TSharedAnalyzerScope lives
// there, instead of starting and ending the analyzer's worker thread for
// every chart. Scopes nest; the outermost one frees the analyzer. An
// analysis begun while the shared analyzer is busy (from inside another
// one) gets an analyzer of its own, as it does outside any scope.
#include <QString>

#include <memory>

class ITrendDataConsumer;
class TTrendAnalyzer;

class TSharedAnalyzerScope {
public:
    TSharedAnalyzerScope();
    ~TSharedAnalyzerScope();
    TSharedAnalyzerScope(const TSharedAnalyzerScope&) = delete;
    TSharedAnalyzerScope& operator=(const TSharedAnalyzerScope&) = delete;
};

// The analyzer one analysis for a consumer runs on: the scope's shared one
// when it is free and reads the consumer's trends folder, else a new one
// on the consumer's folder and source, freed with the lease. The shared
// one keeps the source of the consumer it was made for.
class TAnalyzerLease {
public:
    explicit TAnalyzerLease(ITrendDataConsumer& consumer);
    ~TAnalyzerLease();
    TAnalyzerLease(const TAnalyzerLease&) = delete;
    TAnalyzerLease& operator=(const TAnalyzerLease&) = delete;

    TTrendAnalyzer* operator->() const { return analyzer_.get(); }

private:
    std::shared_ptr<TTrendAnalyzer> analyzer_;
    bool shared_ = false;
};
