/*
 * Runs a chart's analysis without a chart window and leaves the resulting numbers in the chart's
 * own series entries. StoreAnalyzedValues reads the styles, hands a collector to AnalyzeAll as the
 * consumer of the points, and copies the points into the entries once the run is over.
 * HasStoredValues and StoredSeriesTitles then answer from the description alone. The summary
 * analysis is treated apart: its points go into one shared list, from which each entry takes at
 * most one, while the other kinds keep a list per entry.
 */
#include "reporter/view/ChartValues.h"

#include "reporter/model/ChartDesc.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/TrendAnalyzer.h"
#include "reporter/model/TrendParam.h"
#include "reporter/view/TrendChartWin.h"
#include "ui/StyleValues.h"

#include <map>
#include <set>
#include <vector>

namespace {

// The AnalysisKind whose result is one series for the whole chart rather than one per entry.
constexpr int kSummary = 4;

// Takes the analysis as a chart window's series would and reads it back as
// the window's StoreValues does, multiplier included, so the stored
// numbers are the same to the last bit.
class TValueCollector : public ITrendDataConsumer {
public:
    // The messages are held by reference and must outlive the collector.
    TValueCollector(bool summary, const QString& trendsBasePath, TTrendMessages& messages,
                    std::shared_ptr<IRemoteClient> client)
        : summary_(summary), trendsBasePath_(trendsBasePath), messages_(messages), client_(std::move(client))
    {
    }

    void BeginSerie(TTrendAnalyzer& analyzer) override
    {
        // An analyzer can come without an entry; there is then nowhere to store its points.
        if (analyzer.Series())
            started_.insert(analyzer.Series());
    }
    void AddPoint(TTrendAnalyzer& analyzer, double value, double) override
    {
        TTSerie* entry = analyzer.Series();
        if (!entry)
            return;
        // Marked here too, so StoreInto does not depend on BeginSerie having been called for the
        // entry.
        started_.insert(entry);
        (summary_ ? shared_ : values_[entry]).push_back(Kept(*entry, value));
    }
    void EndSerie(TTrendAnalyzer&) override {}
    QString GetTrendsBasePath() override { return trendsBasePath_; }
    TTrendMessages& TrendMessages() override { return messages_; }
    std::unique_ptr<TTrendSource> MakeTrendSource() override { return TTrendSource::Over(client_); }

    // Old values are cleared from every entry first, so one the analysis did not reach ends up
    // empty instead of keeping numbers from an earlier run.
    void StoreInto(TChartDesc& desc) const
    {
        for (int i = 0; i < desc.SeriesCount(); ++i) {
            TTSerie& entry = *desc.Series(i);
            entry.Values.clear();
            if (!started_.count(&entry))
                continue;
            if (summary_) {
                // Summary points are taken by position: entry 0 gets the first, entry 1 the
                // second. With two points and three started entries the third stays empty.
                if (i < int(shared_.size()))
                    entry.Values.append(shared_[std::size_t(i)]);
            } else if (const auto it = values_.find(&entry); it != values_.end()) {
                for (double v : it->second)
                    entry.Values.append(v);
            }
        }
    }

private:
    // Multiplying and dividing back can change the last bits of a double, which is why the value
    // is not simply passed through.
    static double Kept(const TTSerie& entry, double value)
    {
        // The marker for a missing value must not be scaled, or later comparisons with NoValue
        // would no longer match it.
        if (value == double(NoValue))
            return double(NoValue);
        // With multiplier 0.5 a value of 7 becomes 3.5 and then 7 again. With multiplier 0 it
        // becomes 0 and stays 0, as the division is left out.
        const double m = entry.Multiplier;
        const double shown = m != 1.0 ? value * m : value;
        return m != 1.0 && m != 0 ? shown / m : shown;
    }

    bool summary_;
    QString trendsBasePath_;
    TTrendMessages& messages_;
    std::shared_ptr<IRemoteClient> client_;
    std::set<const TTSerie*> started_;
    std::map<const TTSerie*, std::vector<double>> values_;
    std::vector<double> shared_;
};

const TEnumNames& BarStyleNames()
{
    static const TEnumNames names{"bsRectangle", "bsPyramid", "bsInvPyramid", "bsCilinder",
                                  "bsEllipse",   "bsArrow",   "bsRectGradient"};
    return names;
}


} // namespace

const TEnumNames& LineStyleNames()
{
    static const TEnumNames names{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                  "psInsideFrame"};
    return names;
}

// The keys look like "Series[0].SeriesColor", counted from 0. A missing or unreadable setting
// leaves the entry's present one as it is.
void ReadSeriesStyles(TChartDesc& desc)
{
    for (int i = 0; i < desc.SeriesCount(); ++i) {
        TTSerie& entry = *desc.Series(i);
        const QString prefix = QStringLiteral("Series[%1]").arg(i);
        TColor color = 0;
        if (ParseStyleColor(desc.StyleValue(prefix + QLatin1String(".SeriesColor")), color))
            entry.Color = color;
        int value = 0;
        const QString bar = desc.StyleValue(prefix + QLatin1String(".BarStyle"));
        if (!bar.isEmpty() && BarStyleNames().Parse(bar, value))
            entry.BarStyle = quint8(value);
        const QString line = desc.StyleValue(prefix + QLatin1String(".LineStyle"));
        if (!line.isEmpty() && LineStyleNames().Parse(line, value))
            entry.PenStyle = quint8(value);
        const QString width = desc.StyleValue(prefix + QLatin1String(".LineWidth"));
        // The width is kept in one byte, so a value outside 0 to 255 is ignored; 256 would
        // otherwise wrap to 0.
        if (!width.isEmpty() && ParseStyleInt(width, value) && value >= 0 && value < 256)
            entry.PenWidth = quint8(value);
    }
}

// The list is taken by value, so the caller's lines keep their variables and can be expanded again
// later.
QStringList ExpandedLines(TChartDesc& desc, QStringList lines)
{
    desc.Processor.ProcessLines(lines);
    return lines;
}

void StoreAnalyzedValues(TChartDesc& desc, const QString& trendsBasePath, TTrendMessages& messages,
                         std::shared_ptr<IRemoteClient> client)
{
    ReadSeriesStyles(desc);
    TValueCollector collector(desc.Params.AnalysisKind == kSummary, trendsBasePath, messages, std::move(client));
    desc.AnalyzeAll(collector);
    // Changed only after AnalyzeAll, so the analysis still runs with the period mode the chart was
    // defined with.
    desc.Params.PeriodMode = pmFixed;
    collector.StoreInto(desc);
}

bool HasStoredValues(const TChartDesc& desc)
{
    for (int i = 0; i < desc.SeriesCount(); ++i)
        if (!desc.Series(i)->Values.isEmpty())
            return true;
    return false;
}

QStringList StoredSeriesTitles(const TChartDesc& desc)
{
    if (desc.SeriesCount() == 0)
        return {};
    // One title however many entries the chart has, since they all feed the same summary series.
    if (desc.Params.AnalysisKind == kSummary)
        return {QStringLiteral("Summary")};
    QStringList titles;
    for (int i = 0; i < desc.SeriesCount(); ++i)
        titles << TTrendChartWin::SeriesTitle(*desc.Series(i));
    return titles;
}
