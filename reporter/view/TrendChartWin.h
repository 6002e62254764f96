#pragma once
// The chart window of one chart of a report template or report: bound to
// a chart definition, fed by the analysis through ITrendDataConsumer (or
// drawn from the values a saved report stored), and offering the
// definition's series to the editor's panels through IChartManager.
#include "reporter/view/ChartViewer.h"
#include "reporter/model/TrendAnalyzer.h"

#include <map>

class TTrendChartWin : public TChartViewer, public IChartManager, public ITrendDataConsumer {
    Q_OBJECT
public:
    explicit TTrendChartWin(QWidget* parent = nullptr);
    ~TTrendChartWin() override;

    void SetChartDesc(TChartDesc* desc);
    TChartDesc* ChartDesc() const { return desc_; }
    bool Activated() const { return activated_; }
    // Tells the tool manager this chart is the current one.
    void Activate();

    // IStyleEditor
    void NotifyChanged() override;
    void ApplyChartStyle(TTrendChartStyle& style, int mode, const QString& file) override;
    void StoreChartStyle(TTrendChartStyle& style) override;
    void SetChartType(int type) override;
    int GetChartType() const override;
    void SetTitleLines(const QStringList& lines) override;
    QStringList GetTitleLines() const override;
    void SetFooterLines(const QStringList& lines) override;
    QStringList GetFooterLines() const override;
    void StoreSettings(bool toTemplate) override;
    QString GetBackgroundImage() const override;
    void SetBackgroundImage(const QString& name) override;

    // IChartManager
    TTSerie* FindSerie(const TChartSeries* series) const override;
    TChartDesc* GetChartDesc() const override { return desc_; }
    void AddSerie(std::unique_ptr<TTSerie> entry) override;
    void DeleteSerie(int index) override;
    void UpdateSerie(TTSerie* entry, bool recreate) override;
    void SelectSerie(int index) override;
    void ExchangeSeries(int a, int b) override;
    bool HasData() const override;
    int GetMultiBar() const override;
    void SetMultiBar(int value) override;
    void RefreshChart() override;

    // ITrendDataConsumer: the analyzer tells the series and the index.
    void AddPoint(TTrendAnalyzer& analyzer, double value, double x) override;
    void BeginSerie(TTrendAnalyzer& analyzer) override;
    void EndSerie(TTrendAnalyzer& analyzer) override;
    // The base path its analyses read the trend database at: its report
    // window's (empty: no monitor).
    QString GetTrendsBasePath() override { return trendsBasePath_; }
    void SetTrendsBasePath(const QString& path) { trendsBasePath_ = path; }
    // Who shows its analyses' messages: its report window's (until one is
    // handed, its own, which writes warnings).
    TTrendMessages& TrendMessages() override { return *messages_; }
    void SetTrendMessages(std::shared_ptr<TTrendMessages> messages);
    // The monitor connection its analyses read through: its report
    // window's (none handed: the process's).
    std::unique_ptr<TTrendSource> MakeTrendSource() override { return TTrendSource::Over(monitorClient_); }
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) { monitorClient_ = std::move(client); }

    // The same for one entry: index is the point, stored value or bucket.
    void AddValue(TTSerie& entry, int index, double value, const QDateTime& date);
    TChartSeries* StartSerie(TTSerie& entry);
    void FinishSerie(TTSerie& entry);

    void ClearSeries() override;
    // The chart series showing an entry (the summary series for kind 4).
    TChartSeries* SeriesOf(const TTSerie* entry) const;
    TChartSeries* SummarySeries() const { return summary_; }
    // Draws the values the entries hold, without an analysis.
    void ShowStoredValues();
    // Copies the series' values into the entries (an empty point as
    // NoValue) and fixes the definition's period.
    void StoreValues();
    // Where a stored value sits: where the trend query placed its point.
    static QDateTime StoredValueDate(const TChartDesc& desc, int index);
    // "server.counter.Avg".
    static QString SeriesTitle(const TTSerie& entry);

Q_SIGNALS:
    void ChartActivated(TTrendChartWin* window);
    void ChartChanged(TTrendChartWin* window, int code);
    void Refreshed(TTrendChartWin* window);

protected:
    QString SeriesHint(TChartSeries* series) const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void CreateSerie(TTSerie& entry);
    void ApplyEntryLook(TTSerie& entry, TChartSeries& series);
    void ApplyDefinition();
    void Changed(int code);
    void Unlink(TTSerie* entry);
    int AnalysisKind() const;

    TChartDesc* desc_ = nullptr;
    QString trendsBasePath_;
    std::shared_ptr<TTrendMessages> messages_ = std::make_shared<TTrendMessages>();
    std::shared_ptr<IRemoteClient> monitorClient_;
    std::map<const TTSerie*, TChartSeries*> links_;
    TChartSeries* summary_ = nullptr;
    bool activated_ = false;
    int marks_ = 0;
};
