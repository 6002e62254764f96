// The chart definition's analysis calls: one analyzer per call (the shared
// one inside a TSharedAnalyzerScope), let go afterwards also on failure.
#include "reporter/model/ChartDesc.h"
#include "reporter/model/SharedAnalyzer.h"
#include "reporter/model/TrendAnalyzer.h"

namespace {

void Analyze(TChartDesc& chart, const QList<TTSerie*>& series, ITrendDataConsumer& consumer)
{
    const TTrendMessages::TOnce once(consumer.TrendMessages());
    const TAnalyzerLease analyzer(consumer);
    analyzer->SetReferenceDate(chart.ReferenceDate());
    for (TTSerie* serie : series)
        analyzer->Run(&chart.Params, &consumer, false, serie);
}

} // namespace

void TChartDesc::AnalyzeAll(ITrendDataConsumer& consumer)
{
    QList<TTSerie*> shown;
    for (int i = 0; i < SeriesCount(); ++i)
        if (Series(i)->Shown)
            shown.append(Series(i));
    Analyze(*this, shown, consumer);
}

void TChartDesc::AnalyzeOne(TTSerie* serie, ITrendDataConsumer& consumer)
{
    for (int i = 0; i < SeriesCount(); ++i)
        if (Series(i) == serie && serie->Shown)
            Analyze(*this, {serie}, consumer);
}
