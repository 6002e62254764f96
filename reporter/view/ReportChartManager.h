#pragma once
// A report or template shown as the sheets of paper it prints on: white
// sheets under each other in a scroll area, each with the report title
// (sheet 1), the page text, the footer strip and a grid of chart cells by
// the page layout, at a zoom or fitted to the scroll area. The plan and the
// geometry are SheetPlan.h's; this is the widget side.
#include "reporter/model/PgvReportEvents.h"
#include "reporter/model/PgvReportText.h"
#include "reporter/view/SheetPlan.h"
#include "reporter/view/TrendChartWin.h"
#include "ui/ChartLook.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class IRemoteClient;
class QScrollArea;
class TPgvCustomChart;
class TPgvCustomReport;
class TPgvReportChartManager;
class TPgvPagePanel;
class TTrendChartWin;

enum TFitMode : int { fmNone = 0, fmFitWidth = 1, fmFitPage = 2 };

// The font of a report text (title, page text) at a zoom, its size
// truncated to whole points.
QFont ReportTextFont(const TPgvReportText& text, double zoom = 1.0);

// A word-wrapping strip text, outlined in template mode.
class TPgvReportLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPgvReportLabel(QWidget* parent = nullptr);
    bool TemplateMode = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One chart cell: the chart window showing one chart of the report. A
// report's cell makes its window when its sheet comes into view (the
// report window shown) or when the window is asked for, so a long report
// opens without a window per chart; a template's cells make theirs at once.
class TPgvChartPanel : public QWidget {
    Q_OBJECT
public:
    TPgvChartPanel(TPgvPagePanel* sheet, TPgvCustomChart* chart);

    TPgvCustomChart* Chart() const { return chart_; }
    // The chart window, made on first use.
    TTrendChartWin* ChartWindow() const;
    // The chart window if it was made, else none.
    TTrendChartWin* MadeChartWindow() const { return window_; }
    void MakeChartWindow();
    TPgvPagePanel* Sheet() const { return sheet_; }
    void SetChartWindow(TTrendChartWin* window);
    // The chart's title lines and series titles as its window shows them,
    // or will show them once made.
    QStringList ShownTitleLines() const;
    QStringList ShownSeriesTitles() const;
    // The chart's values were kept without a window (the report's
    // generation).
    void SetValuesStored() { valuesStored_ = true; }
    // The chart's fonts at the zoom, from their sizes at zoom 1.
    void ScaleFonts(double zoom);
    void SetBackground(const QColor& color);
    // The chart window's look with its fonts at zoom 1 (printing).
    TChartLook UnzoomedLook() const;
    bool TemplateMode = false;
    static constexpr int kBorder = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPgvPagePanel* sheet_;
    TPgvCustomChart* chart_;
    QPointer<TTrendChartWin> window_;
    bool windowAsked_ = false;
    bool valuesStored_ = false;
    QColor background_ = Qt::white;
    // Title, footer, left labels, bottom labels, legend at zoom 1.
    int fontSizes_[5] = {0, 0, 0, 0, 0};
};

// One sheet. It takes its manager in its constructor, so it never stands
// outside one.
class TPgvPagePanel : public QWidget {
    Q_OBJECT
public:
    TPgvPagePanel(TPgvReportChartManager& manager, int number);

    TPgvReportChartManager& Manager() const { return manager_; }
    int Number() const { return number_; }
    void SetNumber(int number);
    int Layout() const { return layout_; }
    void SetLayout(int layout);
    bool Landscape() const { return orientation_ == 1; }
    void SetOrientation(int orientation);
    void SetChartHeight(int height);
    int ChartHeight() const { return chartHeight_; }
    void SetPageText(const TPgvReportText& text, bool visible);
    const TPgvReportText& PageText() const { return pageText_; }
    bool PageTextVisible() const { return pageTextShown_; }
    bool TemplateMode = false;

    TPgvChartPanel* AddChart(TPgvCustomChart* chart);
    // Frees the chart's cell; false when it has none.
    bool RemoveChart(TPgvCustomChart* chart);
    bool IsFull() const;
    const std::vector<TPgvChartPanel*>& Cells() const { return cells_; }

    TPgvReportLabel* TitleLabel() const { return title_; }
    TPgvReportLabel* PageTextLabel() const { return pageTextLabel_; }
    TPgvReportLabel* FooterLabel() const { return footer_; }
    bool TitleVisible() const { return number_ == 1; }
    // Strips and cells at the manager's zoom, cells in reading order.
    void Relayout();
    sheet::TSheetGeometry Geometry() const;
    // The sheet without the shadow.
    QSize SheetSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPgvReportChartManager& manager_;
    int number_;
    int layout_ = sheet::pl2x2;
    int orientation_ = 0;
    int chartHeight_ = 0;
    TPgvReportText pageText_;
    bool pageTextShown_ = false;
    TPgvReportLabel* pageTextLabel_;
    TPgvReportLabel* title_;
    TPgvReportLabel* footer_;
    std::vector<TPgvChartPanel*> cells_;
};

class TPgvReportChartManager : public QWidget, public IPgvReportEvents {
    Q_OBJECT
public:
    // Becomes the scroll area's widget.
    explicit TPgvReportChartManager(QScrollArea* scrollBox);
    ~TPgvReportChartManager() override;

    void SetReport(TPgvCustomReport* report);
    TPgvCustomReport* Report() const { return report_; }
    bool TemplateMode() const { return templateMode_; }
    void Rebuild();
    double Zoom() const { return zoom_; }
    // Clears the fit mode and relays every sheet.
    void SetZoom(double zoom);
    int FitMode() const { return fitMode_; }
    void SetFitMode(int mode);
    int SheetCount() const { return int(sheets_.size()); }
    TPgvPagePanel* Sheet(int index) const { return sheets_.at(std::size_t(index)); }
    // The sheet under the middle of the visible area (1 when none).
    int CurrentSheet() const;
    // Sheet n's top 8 pixels below the top of the visible area.
    void ScrollToSheet(int number);
    TPgvChartPanel* ChartPanelOf(const TPgvCustomChart* chart) const;
    TPgvChartPanel* SelectedChart() const { return selected_; }
    void SelectChart(TPgvChartPanel* cell);
    void RefreshTexts();
    // The base path the charts' analyses read the trend database at (empty:
    // no monitor); the windows already made take a new one too.
    const QString& TrendsBasePath() const { return trendsBasePath_; }
    void SetTrendsBasePath(const QString& path);
    // Who shows its charts' analysis messages; the windows already made,
    // and a generated report it shows, take a new one too.
    const std::shared_ptr<TTrendMessages>& TrendMessages() const { return messages_; }
    void SetTrendMessages(std::shared_ptr<TTrendMessages> messages);
    // The monitor connection its charts and generated report read through;
    // the windows already made and the report get it too (none: the
    // process's).
    const std::shared_ptr<IRemoteClient>& MonitorClient() const { return monitorClient_; }
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client);
    // Every chart analyses and keeps its values in the chart: through its
    // window where it has one, else without.
    void StoreChartData();
    // Makes the chart windows of the sheets in and next to the visible area
    // (none while the scroll area is not shown).
    void MakeWindowsInView();
    QScrollArea* ScrollBox() const { return scrollBox_; }
    QColor PageColor() const { return Qt::white; }

    // Answers to the shown report's changes.
    void ChartChanged(TPgvCustomReport* report, int kind, TPgvCustomChart* chart) override;
    void ReportChanged(TPgvCustomReport* report) override;
    void ChartMoved(TPgvCustomReport* report, int fromIndex, int toIndex) override;

    // Callbacks.
    std::function<TTrendChartWin*(TPgvPagePanel* sheet, TPgvCustomChart* chart)> CreateChartWindow;
    std::function<void(TPgvChartPanel* cell)> OnChartSelected;
    std::function<void(int fitMode)> OnZoomChanged;
    std::function<void()> OnBeforeRebuild;
    std::function<void()> OnAfterRebuild;
    // A cell made its chart window.
    std::function<void(TPgvChartPanel* cell)> OnChartWindowMade;
    // StoreChartData kept every chart's values.
    std::function<void()> OnChartDataStored;

    // Sheets in order of their numbers, stacked; the manager's size.
    void Arrange();
    void ApplyFit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TPgvPagePanel;
    TPgvPagePanel* NewSheet(const sheet::TPlannedSheet& planned);
    void TakePageSettings(TPgvPagePanel& panel, const sheet::TPlannedSheet& planned);
    void ClearSheets();
    void SetZoomValue(double zoom);
    int BoxWidth() const;
    int BoxHeight() const;
    bool Landscape() const;

    QScrollArea* scrollBox_;
    TPgvCustomReport* report_ = nullptr;
    bool templateMode_ = false;
    QString trendsBasePath_;
    std::shared_ptr<TTrendMessages> messages_ = std::make_shared<TTrendMessages>();
    std::shared_ptr<IRemoteClient> monitorClient_;
    double zoom_ = 1.0;
    int fitMode_ = fmNone;
    std::vector<TPgvPagePanel*> sheets_;
    TPgvChartPanel* selected_ = nullptr;
    bool destroying_ = false;
};
