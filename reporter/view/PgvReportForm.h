#pragma once
// The report window: a generated or saved report shown as its printed
// sheets, with a page list beside them, zoom and page navigation, and
// printing through the report engine's preview. One tab of the main
// window; it shows only its bottom tool bar and leaves "MainToolBar" for
// the main window to merge. The tool bars are made when first needed (the
// window shown, the bar merged or asked for), so a report generated and
// saved without being shown never builds them.
#include "reporter/ReportForm.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>

class QAction;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QScrollArea;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class TPgvChartPanel;
class TPgvReport;
class TPgvReportChartManager;
class TReportPreview;
class TTrendChartWin;
struct TZoomActions;

class TPgvReportForm : public QWidget, public IReportForm {
    Q_OBJECT
public:
    explicit TPgvReportForm(QWidget* parent = nullptr);
    ~TPgvReportForm() override;

    // IReportForm
    bool GetModified() const override;
    QWidget* GetForm() override { return this; }
    QWidget* GetLeftPane() override;
    QWidget* GetRightPane() override { return nullptr; }
    QString GetToolbarName() const override;
    QString GetFileName() const override { return fileName_; }
    void LoadFromFile(const QString& fileName) override;
    bool Save() override;
    TPgvCustomReport* GetReport() override;
    void SetReport(TPgvCustomReport* report) override;
    void UpdateColors() override {}
    void SetTrendsBasePath(const QString& path) override;
    void SetTrendMessages(std::shared_ptr<TTrendMessages> messages) override;
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) override;
    bool CanPrint() const override { return true; }
    void Print() override;

    bool SaveAs(const QString& fileName);
    std::function<void()> OnChange;
    // Message boxes; tests replace them.
    std::function<void(const QString&)> showError;
    std::function<void(const QString&)> showInformation;
    // Shows the engine's preview; tests replace it.
    std::function<void(TReportPreview*)> onPreview;

    TPgvReportChartManager* ChartManager() const { return manager_; }
    QScrollArea* ScrollBox() const { return scrollBox_; }
    QComboBox* ZoomBox();
    QLineEdit* PageBox();
    QTreeView* PageTree() const { return pageTree_; }
    QStandardItemModel* PageModel() const { return pageModel_; }
    QToolBar* MainToolBar();
    QToolBar* BottomToolBar();
    QAction* Action(const QString& name) const;

    // What typing into the boxes does.
    void ApplyZoomText(const QString& text);
    void ApplyPageText(const QString& text);
    void GoToSheet(int number);
    void UpdateNavigation();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildToolBars();
    void ShowReport(std::unique_ptr<TPgvReport> report);
    void FillPageTree();
    void ShowChartNode(QStandardItem& node, const TPgvChartPanel& cell);
    void WatchChartWindow(TPgvChartPanel* cell);
    void ChartNodeChanged(TPgvChartPanel* cell);
    void UpdateZoomBox();
    TZoomActions ZoomActions() const;
    void ChartSelected(TPgvChartPanel* cell);
    void PageNodeFocused(const QModelIndex& index);
    void ZoomTo();
    void GoToPage();
    void Changed();

    std::unique_ptr<TPgvReport> report_;
    QString fileName_;
    QScrollArea* scrollBox_ = nullptr;
    TPgvReportChartManager* manager_ = nullptr;
    QWidget* pnlLeft_ = nullptr;
    QTreeView* pageTree_ = nullptr;
    QStandardItemModel* pageModel_ = nullptr;
    // Each chart's node in the page list (FillPageTree makes them anew).
    std::unordered_map<TPgvChartPanel*, QStandardItem*> chartNodes_;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* bottomToolBar_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    bool updatingZoom_ = false;
    bool updatingPage_ = false;
    bool selectingNode_ = false;
};
