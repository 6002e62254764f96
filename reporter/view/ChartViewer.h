#pragma once
// A small borderless window holding one chart in a rotated chart frame. On
// its own it shows preview series of random values (the chart wizard, the
// style popup); the trend chart window derives from it. The editing popups
// reach it through IStyleEditor.
#include "reporter/view/StyleEditor.h"
#include "ui/Chart.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <random>

class TRotatedChartFrame;

// The chart element a click selected.
enum TChartElement : int { ceNone = 0, ceTitle = 1, ceLeftAxis = 2, ceBottomAxis = 3 };

class TChartViewer : public QWidget, public virtual IStyleEditor {
    Q_OBJECT
public:
    explicit TChartViewer(QWidget* parent = nullptr);
    ~TChartViewer() override;

    // IStyleEditor
    TChart* GetChart() override;
    void NotifyChanged() override;
    TChartSeries* GetSelectedSeries() override { return selectedSeries_; }
    void ApplyChartStyle(TTrendChartStyle& style, int mode, const QString& file) override;
    void StoreChartStyle(TTrendChartStyle& style) override;
    void SetChartType(int type) override { chartType_ = type; }
    int GetChartType() const override { return chartType_; }
    QString GetTitle() const override;
    void SetTitleLines(const QStringList& lines) override;
    QStringList GetTitleLines() const override;
    void SetFooterLines(const QStringList& lines) override;
    QStringList GetFooterLines() const override;
    void StoreSettings(bool) override {}
    void SetToolManager(std::shared_ptr<IToolbox> manager) override { toolManager_ = std::move(manager); }
    QString GetBackgroundImage() const override { return QString(); }
    void SetBackgroundImage(const QString&) override {}

    TRotatedChartFrame* Frame() const { return frame_; }
    void SetRotated(bool rotated);
    bool Rotated() const;
    TChartElement SelectedElement() const { return selectedElement_; }
    int UpdateLevel() const { return updateLevel_; }
    void BeginUpdate();
    void EndUpdate();
    bool DisabledLook = false;
    // Expands text variables of title and footer lines before they show.
    std::function<void(QStringList&)> OnTitleText;

    // Removes every series (inside an update).
    virtual void ClearSeries();
    // A series of the viewer's chart type with random values 0-1000 over
    // the analysis' places (periodKind: 0 day .. 4 year for trends).
    TChartSeries* AddPreviewSeries(const QString& name, int color, int periodKind, int granularity, int analysisKind);
    // The preview's random values; tests seed it.
    std::mt19937& Random() { return random_; }

    // A point's label: by the analysis kind, the granularity (above 2 the
    // date alone, else time and date), the bucket index or the counter.
    static QString FormatPointLabel(int analysisKind, int granularity, const QString& counter, const QString& server,
                                    int index, const QDateTime& date);

    // Made by a chart of this window's type (the summary series too).
    TChartSeries* MakeSeries(int chartType, const QString& title, int color);
    // The series kind of a chart type.
    static TSeriesKind KindOfChartType(int chartType);

Q_SIGNALS:
    // Mouse presses on the chart (a trend window activates itself).
    void MousePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tells the tool manager (while no internal update runs).
    void ToolNotify(quint8 kind);
    void ToolBind();
    void ShowTitleLines(const QStringList& lines);
    void ShowFooterLines(const QStringList& lines);
    virtual QString SeriesHint(TChartSeries* series) const;
    static TChartElement ElementOfPart(TChart::TPart part);

    TRotatedChartFrame* frame_ = nullptr;
    TChartSeries* selectedSeries_ = nullptr;
    TChartElement selectedElement_ = ceNone;
    std::shared_ptr<IToolbox> toolManager_;
    int chartType_ = ctLine;
    int updateLevel_ = 0;
    std::mt19937 random_{std::random_device{}()};
};
