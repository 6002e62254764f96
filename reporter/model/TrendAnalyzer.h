#pragma once
// The trend analysis of one chart series: the plain trend over the
// analysis period, a distribution of the samples over the hours of the
// day, the days of the week or of the month, or one summary value. Values
// come from the monitor's trend query or, for a saved report, from the
// values stored in the series; every result goes to a consumer.
#include "foundation/RestartableThread.h"
#include "reporter/model/TrendSource.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

class TTrendAnalyzer;
class TTrendParam;
class TTSerie;

class ITrendDataConsumer {
public:
    virtual ~ITrendDataConsumer() = default;
    // x: a point's start, or a bucket's number / 1440, as days since
    // 1899-12-30. A value of kMissingValue: no data there.
    virtual void AddPoint(TTrendAnalyzer& analyzer, double value, double x) = 0;
    virtual void BeginSerie(TTrendAnalyzer& analyzer) = 0;
    virtual void EndSerie(TTrendAnalyzer& analyzer) = 0;
    // The trend database's base path for new analyzers.
    virtual QString GetTrendsBasePath() = 0;
    // Who shows its analyses' messages (no monitor).
    virtual TTrendMessages& TrendMessages() = 0;
    // The source a new analyzer for this consumer reads through: by
    // default the monitor's trend query.
    virtual std::unique_ptr<TTrendSource> MakeTrendSource() { return std::make_unique<TTrendSource>(); }
};

// +1 after a Summary Comparison, -1 after any other analysis; the chart
// window reads it.
std::atomic<int>& TrendComparisonFlag();

class TTrendAnalyzer : public TRestartableThread {
public:
    // The thread waits until a background Run asks for it. Without a
    // source it reads the monitor's trend query.
    static std::shared_ptr<TTrendAnalyzer> Make(const QString& trendsBasePath,
                                                std::unique_ptr<TTrendSource> source = {});
    TTrendAnalyzer(const QString& trendsBasePath, std::unique_ptr<TTrendSource> source);
    ~TTrendAnalyzer() override;

    // Frees the previous source; the new one (the monitor's when none is
    // given) gets the base path.
    void SetSource(std::unique_ptr<TTrendSource> source);
    TTrendSource& Source() { return *source_; }
    // Relative periods are worked out against it (the present when unset).
    void SetReferenceDate(const QDateTime& date) { reference_ = date; }

    // One series: in the calling thread, or with inBackground on this
    // thread (WaitActive to wait for it). A failure of the query or of the
    // consumer reaches the caller, after EndSerie and the source's Reset.
    void Run(TTrendParam* params, ITrendDataConsumer* consumer, bool inBackground, TTSerie* series);

    // The value being delivered: point, stored value or bucket.
    int CurrentIndex() const { return currentIndex_; }
    TTSerie* Series() const { return series_; }
    TTrendParam* Params() const { return params_; }

protected:
    void Run() override;

private:
    void Body();
    void Analyze();
    void Replay();
    void Trends();
    void Distribution(int buckets);
    double ValueOfCurrent() const;

    std::unique_ptr<TTrendSource> source_;
    QString trendsBasePath_;
    QDateTime reference_;
    TTrendParam* params_ = nullptr;
    ITrendDataConsumer* consumer_ = nullptr;
    TTSerie* series_ = nullptr;
    int currentIndex_ = -1;
};
