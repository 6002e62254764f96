#pragma once
// The template editor: a report template's charts shown on their sheets
// at a chosen zoom, the chart list with its tasks and the template's
// properties on the left, the four chart panels on the right. One tab of
// the main window; "MainToolBar" is left for the main window to merge.
#include "reporter/ReportForm.h"

#include <QPair>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class IStyleEditor;
class TChartDescriptionsPopup;
class TChartTemplate;
class TPgvChartPanel;
class TPgvCustomChart;
class TPgvReportChartManager;
class TPgvReportPagePopup;
class TPgvReportProperties;
class TPgvReportTemplate;
class TReportToolManager;
class TSelectionPopup;
class TSeriesPopup;
class TTrendChartWin;
class TxOvcComponentState;
struct TZoomActions;

class TPgvReportTemplateForm : public QWidget, public IReportForm {
    Q_OBJECT
public:
    explicit TPgvReportTemplateForm(QWidget* parent = nullptr);
    ~TPgvReportTemplateForm() override;

    // IReportForm
    bool GetModified() const override;
    QWidget* GetForm() override { return this; }
    QWidget* GetLeftPane() override { return leftPane_; }
    QWidget* GetRightPane() override { return rightPane_; }
    QString GetToolbarName() const override { return QStringLiteral("MainToolBar"); }
    QString GetFileName() const override { return fileName_; }
    void LoadFromFile(const QString& fileName) override;
    bool Save() override;
    TPgvCustomReport* GetReport() override;
    void SetReport(TPgvCustomReport* report) override;
    void UpdateColors() override {}
    void SetTrendsBasePath(const QString& path) override;
    void SetTrendMessages(std::shared_ptr<TTrendMessages> messages) override;
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) override;
    bool CanPrint() const override { return false; }
    void Print() override {}

    std::function<void()> OnChange;
    std::function<void()> OnGenerateReport;
    // Message boxes and questions; tests replace them.
    std::function<void(const QString&)> showError;
    std::function<bool(const QString&)> ask;
    // "Save Template" / "Name:"; false when cancelled.
    std::function<bool(QString& name)> askName;
    // The chart wizard: the new chart, or none when cancelled.
    std::function<std::unique_ptr<TChartTemplate>(QWidget* parent)> runChartWizard;
    // The chart properties dialog on a chart window; true on OK.
    std::function<bool(IStyleEditor* editor)> editChartProperties;
    // Shows the filled report properties dialog; true on OK.
    std::function<bool(TPgvReportProperties& dialog)> runReportProperties;
    // Where "Save as Chart Definition" writes; false when cancelled.
    std::function<bool(QString& fileName)> askDefinitionFile;
    // The servers a chart is analysed for while it is edited (the trend
    // database's sets that record its counters unless replaced).
    std::function<QList<QPair<QString, qint32>>(const TChartTemplate& chart)> liveServers;
    // The style dialog for the template's default style (a style name);
    // false when cancelled.
    std::function<bool(QString& style)> chooseDefaultStyle;

    TPgvReportTemplate* Template() const { return template_.get(); }
    TPgvReportChartManager* ChartManager() const { return manager_; }
    std::shared_ptr<TReportToolManager> ToolManager() const { return toolManager_; }
    QAction* Action(const QString& name) const;
    QComboBox* ZoomBox() const { return zoomBox_; }
    QTreeView* ChartList() const { return chartList_; }
    QStandardItemModel* ChartModel() const { return chartModel_; }
    QLabel* NoChartPanel() const { return noChart_; }
    QPlainTextEdit* ReportTitle() const { return reportTitle_; }
    QLineEdit* DefaultStyleBox() const { return defaultStyle_; }
    QMenu* StyleMenu() const { return styleMenu_; }
    QToolBar* MainToolBar() const { return mainToolBar_; }
    TChartDescriptionsPopup* DescriptionsPanel() const { return descriptions_; }
    TSeriesPopup* SeriesPanel() const { return series_; }
    TSelectionPopup* AnalysisPanel() const { return analysis_; }
    TPgvReportPagePopup* PagePanel() const { return page_; }

    void ApplyZoomText(const QString& text);
    // The chart window of the selected chart, if any.
    TTrendChartWin* SelectedWindow() const;
    void SelectChart(int index);
    // Moves a chart of the list and the template (drag and drop, Ctrl+Up
    // and Ctrl+Down).
    void MoveChart(int from, int to);
    void NewChart();
    void DeleteChart();
    void GenerateReport();
    // A "Style" menu entry: the style name, or empty for "<Default Style>".
    void ApplyStyleItem(const QString& styleName);
    // The template's default style; applied to the charts without a style
    // of their own when it changed or when forced.
    void SetDefaultStyle(const QString& style, bool force = false);
    // "Chart Properties" on the active chart window.
    void ChartProperties();
    // "Report Template Properties".
    void ReportProperties();
    // "Save as Chart Definition": the selected chart's template to a file.
    void SaveChartDefinition();
    // The ellipsis of "Default Style:".
    void ChooseDefaultStyle();
    TxOvcComponentState* ComponentState() const { return state_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildPanes();
    void TakeTemplate(std::unique_ptr<TPgvReportTemplate> edited);
    void FillChartList();
    void ChartSelected(TPgvChartPanel* cell);
    void UpdateZoomBox();
    TZoomActions ZoomActions() const;
    void UpdateEnabling();
    void ApplyDefaultStyleTo(TTrendChartWin* window);
    void BuildLiveSeries(TChartTemplate& chart);
    // Live series built anew from the series panel's edited descriptions.
    void SeriesEdited(TChartTemplate* chart);
    void RebuildStyleMenu();
    void Changed();

    std::unique_ptr<TPgvReportTemplate> template_;
    QString fileName_;
    QScrollArea* scrollBox_ = nullptr;
    TPgvReportChartManager* manager_ = nullptr;
    std::shared_ptr<TReportToolManager> toolManager_;
    QWidget* leftPane_ = nullptr;
    QWidget* rightPane_ = nullptr;
    QTreeView* chartList_ = nullptr;
    QStandardItemModel* chartModel_ = nullptr;
    QLabel* noChart_ = nullptr;
    QPlainTextEdit* reportTitle_ = nullptr;
    QLineEdit* defaultStyle_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QMenu* chartPopup_ = nullptr;
    QMenu* styleMenu_ = nullptr;
    TChartDescriptionsPopup* descriptions_ = nullptr;
    TSeriesPopup* series_ = nullptr;
    TSelectionPopup* analysis_ = nullptr;
    TPgvReportPagePopup* page_ = nullptr;
    TxOvcComponentState* state_ = nullptr;
    // The chart selected before the sheets were laid out anew.
    TPgvCustomChart* reselect_ = nullptr;
    bool updating_ = false;
    bool updatingZoom_ = false;
};
