#pragma once
// A chart definition: the series of one trend chart, its analysis and
// period settings, its look (the chart style's "name=value" items) and the
// text variables of its title and footer lines. Stored alone as a .ctm
// file ("TovikSoft Chart Definition" and the version text).
//
// Readers take the version from the header and skip what it lacks; the
// writer always writes version 1.06 with every field.
#include "reporter/model/ChartSerie.h"
#include "reporter/model/PeriodClock.h"
#include "reporter/model/PgvStream.h"
#include "reporter/model/TrendParam.h"
#include "foundation/TextProcessor.h"

#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

inline constexpr double kChartVersion = 1.06;

class ITrendDataConsumer;

class TChartDesc {
public:
    // clock: the present time of its period arithmetic, its owner's.
    explicit TChartDesc(TPeriodClock clock = {});
    virtual ~TChartDesc();
    TChartDesc(const TChartDesc&) = delete;
    TChartDesc& operator=(const TChartDesc&) = delete;

    double FileVersion = kChartVersion;
    QString FileName;
    // Left, top, right, bottom.
    qint32 Rect[4] = {0, 0, 0, 0};
    QStringList Description;
    QStringList Style;
    TTrendParam Params;
    TTextProcessor Processor;
    // Asks the owner for the reference date of relative periods; true with
    // a date, false to take the present time.
    std::function<bool(QDateTime&)> ReportDate;
    // Fired when a template's own field changes.
    std::function<void()> OnChange;

    virtual void Clear();
    virtual void ReadHeader(QIODevice& stream);
    virtual void ReadBody(QIODevice& stream);
    virtual void WriteHeader(QIODevice& stream) const;
    virtual void WriteBody(QIODevice& stream) const;
    virtual void LoadFromFile(const QString& fileName);
    virtual void SaveToFile(const QString& fileName);
    virtual void Assign(const TChartDesc& source);

    void Load(QIODevice& stream);
    void Save(QIODevice& stream) const;

    int SeriesCount() const { return int(series_.size()); }
    TTSerie* Series(int index) const { return series_.at(std::size_t(index)).get(); }
    TTSerie* AddSeries();
    void RemoveSeries(TTSerie* serie);
    void ClearSeries() { series_.clear(); }

    // The reference date of step 2 (ReportDate's, else the clock's
    // present), then Params.ComputePeriod with it.
    QDateTime ReferenceDate() const;
    // Stays with this chart definition: Assign copies no clock.
    const TPeriodClock& Clock() const { return clock_; }
    void ComputePeriod();

    // The trend analysis of every shown series in list order, or of the
    // given series when it is shown, in the calling thread, against the
    // reference date; a missing monitor is told once per call. A failure
    // reaches the caller.
    void AnalyzeAll(ITrendDataConsumer& consumer);
    void AnalyzeOne(TTSerie* serie, ITrendDataConsumer& consumer);

    // A style item's value; empty when it has none.
    QString StyleValue(const QString& name) const;
    // Replaces the item of that name (ignoring case) or adds it.
    void SetStyleItem(const QString& name, const QString& value);
    // Applies the "name=value" items of a style file's lines.
    void ApplyStyleLines(const QStringList& lines);

protected:
    // The version the last header gave, in hundredths.
    int Version() const { return pgvstream::VersionHundredths(FileVersion); }
    void ReadBaseBody(QIODevice& stream);
    void WriteBaseBody(QIODevice& stream) const;
    void CopyBase(const TChartDesc& source);

private:
    void RegisterVariables();
    TPeriodClock clock_;
    std::vector<std::unique_ptr<TTSerie>> series_;
};
