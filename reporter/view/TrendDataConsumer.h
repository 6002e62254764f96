#pragma once
// What a chart analysis hands its results to, value by value, and how the
// chart windows start an analysis of their definition.
#include <QDateTime>
#include <QString>

#include <functional>

class TChartDesc;
class TChartSeries;
class TTSerie;

class ITrendDataConsumer {
public:
    virtual ~ITrendDataConsumer();
    // index: the point, stored value or bucket being delivered.
    virtual void AddPoint(TTSerie& entry, int index, double value, const QDateTime& date) = 0;
    virtual TChartSeries* BeginSerie(TTSerie& entry) = 0;
    virtual void EndSerie(TTSerie& entry) = 0;
    virtual QString GetTrendsBasePath() const = 0;
};

// Runs the analysis of every shown series of a definition into the
// consumer, in the calling thread.
using TChartAnalysis = std::function<void(TChartDesc& desc, ITrendDataConsumer& consumer)>;
// The analysis chart windows use; none set: the charts stay empty.
const TChartAnalysis& ChartAnalysis();
void SetChartAnalysis(TChartAnalysis analysis);
