#pragma once
// The console's own chart for live counter values: titles, a legend, a
// plot with grid bands and lines, value labels on the left, x-axis labels
// below, one antialiased line per data series, point hints and a
// crosshair. It draws into an off-screen image from a data source (not
// owned) and a style (owned), and takes the named "G32Chart.*" styles.
//
// TCustomG32Chart lays out and draws what every plot kind shares;
// TG32LineChart adds the line plot. All rounding is halves to even.
#include "console/performance/ChartsDataSource.h"
#include "console/performance/ChartsStyle.h"
#include "ui/ChartStyleProviders.h"

#include <QImage>
#include <QWidget>

#include <functional>

class TCustomG32Chart : public QWidget, public IG32StyledChart {
    Q_OBJECT
public:
    explicit TCustomG32Chart(QWidget* parent = nullptr);
    ~TCustomG32Chart() override;

    void SetDataSource(TG32ChartsDataSource* source);
    TG32ChartsDataSource* DataSource() const { return source_; }
    TG32ChartsStyle& Style() { return style_; }
    TG32ChartsTitles& GetTitles() { return style_.titles; }
    TG32ChartsDataLabels& GetDataLabels() { return style_.dataLabels; }
    TG32ChartsDataValues& GetDataValues() { return style_.dataValues; }

    // IG32StyledChart
    void ApplyStyleParams(const TParamList* params) override;
    int DataLabelsKind() const override { return style_.dataLabels.Kind(); }
    void SetDataLabelsVisible(bool visible) override { style_.dataLabels.SetVisible(visible); }
    void SetShowLegend(bool show) override;
    bool ShowLegend() const { return showLegend_; }
    bool HintWithoutPause() const { return hintWithoutPause_; }
    void SetHintWithoutPause(bool on) { hintWithoutPause_ = on; }

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Lays out again (outside an update) and repaints.
    void Changed();
    // Called by the data source: the range is computed again.
    virtual void DataChanged();

    // The whole chart as drawn now, at the widget's size.
    const QImage& Render();

    QRect PlotRect() const { return plot_; }
    QRect LegendRect() const { return legend_; }
    qint64 Lowest() const { return lowest_; }
    qint64 Highest() const { return highest_; }
    int Divisions() const { return divisions_; }
    qint64 Step() const { return step_; }
    double Scale() const { return scale_; }
    int TextHeight() const { return h_; }
    int ValueY(qint64 value) const;
    qint64 DivisionValue(int i) const { return lowest_ + i * step_; }

    // The hint for a mouse position (as a move there would show it);
    // empty when no point is near.
    QString HintTextAt(QPoint position);

    std::function<void()> onDataChanged;
    std::function<void(int x, int y, QString& text, qint64 value, int point, int series)> onGetHint;

protected:
    virtual int CalcDivisions();
    virtual int CalcLabelBandHeight() { return 0; }
    virtual void CalcRange();
    virtual void LayoutPlot() {}
    virtual bool HitTest(QPoint position, int& point, int& series) = 0;
    virtual bool IsInPlot(QPoint position) const { return plot_.contains(position); }
    virtual void DrawGrid(QPainter& painter) = 0;
    virtual void DrawLabels(QPainter& painter) = 0;
    virtual void DrawValueLabels(QPainter& painter) = 0;
    virtual void DrawSeries(QPainter& painter) {}
    void Layout();
    void Paint(QPainter& painter);
    bool HasSeries() const { return source_ && source_->SeriesCount() > 0; }
    int LabelCount() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    TG32ChartsStyle style_;
    TG32ChartsDataSource* source_ = nullptr;
    QRect plot_;
    QRect legend_;
    qint64 lowest_ = 0;
    qint64 highest_ = 0;
    int divisions_ = 5;
    qint64 step_ = 0;
    double scale_ = 1.0;
    int h_ = 0;
    int captionHeight_ = 0;
    int xTitleHeight_ = 0;
    int labelBandHeight_ = 0;
    int yTitleWidth_ = 0;
    int valueLabelWidth_ = 0;
    int legendRows_ = 1;
    int legendHeight_ = 0;
    bool rangeDirty_ = true;

private:
    void CalcLegend(const QFontMetrics& fm);
    void DrawLegend(QPainter& painter);

    QImage buffer_;
    bool bufferDirty_ = true;
    bool showLegend_ = false;
    bool hintWithoutPause_ = false;
    bool hintShown_ = false;
    int updateCount_ = 0;
};

class TG32LineChart : public TCustomG32Chart {
    Q_OBJECT
public:
    explicit TG32LineChart(QWidget* parent = nullptr);

    bool AutoRange() const { return autoRange_; }
    void SetAutoRange(bool on);
    qint64 FixedMin() const { return fixedMin_; }
    qint64 FixedMax() const { return fixedMax_; }
    void SetFixedRange(qint64 min, qint64 max);
    bool ScrollingGrid() const { return scrollingGrid_; }
    void SetScrollingGrid(bool on);
    int GridOffset() const { return gridOffset_; }
    bool tracking = false;
    bool CrosshairOn() const { return crosshairOn_; }

    double XStep() const { return xStep_; }
    double LineWidth() const { return lineWidth_; }
    double HitRadius() const { return hitRadius_; }
    int LabelStep() const { return labelStep_; }
    int PointX(int index) const;
    // The x positions of the vertical grid lines of the last drawing.
    const QList<int>& GridLineXs() const { return gridLineXs_; }

    void DataChanged() override;

protected:
    int CalcDivisions() override;
    int CalcLabelBandHeight() override;
    void CalcRange() override;
    void LayoutPlot() override;
    bool HitTest(QPoint position, int& point, int& series) override;
    bool IsInPlot(QPoint position) const override;
    void DrawGrid(QPainter& painter) override;
    void DrawLabels(QPainter& painter) override;
    void DrawValueLabels(QPainter& painter) override;
    void DrawSeries(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawCrosshair(QPainter& painter);

    double xStep_ = 0;
    double lineWidth_ = 1.0;
    double hitRadius_ = 3.0;
    int labelWidth_ = 1;
    int labelStep_ = 1;
    bool autoRange_ = true;
    qint64 fixedMin_ = 0;
    qint64 fixedMax_ = 100;
    bool scrollingGrid_ = false;
    int gridOffset_ = 0;
    bool crosshairOn_ = false;
    QPoint crosshair_;
    QList<int> gridLineXs_;
};
