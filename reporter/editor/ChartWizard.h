#pragma once
// "Add Chart": the wizard behind the template editor's New Chart. It
// yields one chart template: a predefined chart definition, one read from
// a file, or a new one built from data series, an analysis, descriptions
// and a style. A chart viewer previews the chart with random values.
#include "reporter/editor/CounterChoice.h"
#include "reporter/model/PeriodClock.h"
#include "trendcommon/ui/CommonWizardForm.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/StyleValues.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class TChartTemplate;
class TChartViewer;
class TColorPicker;
class TDateRangeFrame;
class TPgvTextWithFontFrame;
class TTimeGrid;

// The save-definition dialog: Templates/<category>/<name>.ctm of the
// user's folder; false when cancelled.
bool AskChartDefinitionFile(QWidget* parent, QString& fileName);

class TChartWizard : public TCommonWizardForm {
    Q_OBJECT
public:
    enum TPage {
        pgStart = 0, pgSeries, pgAnalysis, pgDescriptions, pgPredefined, pgFile, pgPlacement, pgStyle, pgLayout,
        pgCount
    };
    enum TWay { wyPredefined = 0, wyNew = 1, wyFile = 2 };

    // clock: the present time its periods are worked out against, that of
    // the template the chart goes to.
    explicit TChartWizard(QWidget* parent = nullptr, TPeriodClock clock = {});
    ~TChartWizard() override;

    bool Execute() { return exec() == QDialog::Accepted; }
    // The template of the chosen way with the placement, style and page
    // choices written into it; the caller takes it.
    std::unique_ptr<TChartTemplate> GetResultTemplate();

    // The counter selection (the counter dialog unless replaced): chosen
    // paths, their scale and function.
    using TCounterChoice = ::TCounterChoice;
    std::function<bool(QWidget* parent, TCounterChoice& choice)> SelectCounters;
    // The monitor connection the counter dialog lists through: that of the
    // window this works for (the process's one until set).
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) { monitorClient_ = std::move(client); }
    // Where "Save" writes the new definition (the save-definition dialog
    // unless replaced); false when cancelled.
    std::function<bool(QString& fileName)> AskDefinitionFile;
    std::function<void(const QString&)> showError;
    // Edits a description font (the reporter's font dialog unless
    // replaced); apply is called for each Apply. True on OK.
    std::function<bool(TChartFont& font, const std::function<void(const TChartFont&)>& apply)> EditFont;

    enum TText { txHeader = 0, txFooter = 1, txAxis = 2 };
    TChartFont DescriptionFont(TText text) const { return font_[text]; }
    QLabel* FontLabel(TText text) const { return fontLabel_[text]; }
    void ChangeFont(TText text);

    void SetWay(TWay way);
    TWay Way() const;
    void AddSeries();
    void DeleteSelectedSeries();
    void SaveDefinition();
    // The new template as the pages say (what entering the style page and
    // OK with "Create New" build).
    void BuildNewTemplate();
    TChartTemplate* NewTemplate() const { return newTemplate_.get(); }
    TChartTemplate* CurrentTemplate() const;

    QListWidget* SeriesList() const { return seriesList_; }
    QComboBox* Duration() const { return duration_; }
    QComboBox* AnalysisKind() const { return analysisKind_; }
    QComboBox* DateMode() const { return dateMode_; }
    TDateRangeFrame* RangeFrame() const { return frame_; }
    // The sub range: the half hours of each day (Sunday first) analysed.
    TTimeGrid* TimeGrid() const { return timeGrid_; }
    QPlainTextEdit* HeaderMemo() const { return header_; }
    QPlainTextEdit* FooterMemo() const { return footer_; }
    QComboBox* ChartType() const { return chartType_; }
    QComboBox* Categories() const { return categories_; }
    QComboBox* Definitions() const { return definitions_; }
    QRadioButton* DefaultStyle() const { return defaultStyle_; }
    QRadioButton* CustomStyle() const { return customStyle_; }
    QListWidget* StyleList() const { return styleList_; }
    TChartViewer* Preview() const { return preview_; }
    QPushButton* SaveButton() const { return save_; }
    TPgvTextWithFontFrame* PageTitleFrame() const { return pageTitle_; }

    bool PageEnabled(int index) const override;
    bool CanMoveNext(bool forward) override;
    void UpdateButtons() override;
    void accept() override;

protected:
    void PageChanged() override;

private:
    QWidget* BuildStartPage();
    QWidget* BuildSeriesPage();
    QWidget* BuildAnalysisPage();
    QWidget* BuildDescriptionsPage();
    QWidget* BuildPredefinedPage();
    QWidget* BuildFilePage();
    QWidget* BuildPlacementPage();
    QWidget* BuildStylePage();
    QWidget* BuildLayoutPage();
    QWidget* FontRow(TText text, QWidget* page);
    void ShowFont(TText text);
    void DurationChanged();
    void DateModeChanged();
    void FillCategories();
    void FillDefinitions();
    void LoadPredefined();
    std::unique_ptr<TChartTemplate> LoadTemplateFile(const QString& fileName);
    void ShowPreview(TChartTemplate* shown);
    void HostPreview(int page);
    void StyleChosen();

    TPeriodClock clock_;
    std::shared_ptr<IRemoteClient> monitorClient_;
    std::unique_ptr<TChartTemplate> newTemplate_;
    std::unique_ptr<TChartTemplate> predefinedTemplate_;
    std::unique_ptr<TChartTemplate> fileTemplate_;
    QString predefinedName_;
    QString fileName_;
    TTrendChartStyle previewStyle_;
    int seriesCount_ = 0;

    QButtonGroup* ways_ = nullptr;
    QRadioButton* fromFile_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QListWidget* seriesList_ = nullptr;
    TColorPicker* seriesColor_ = nullptr;
    QComboBox* duration_ = nullptr;
    QComboBox* analysisKind_ = nullptr;
    QComboBox* dateMode_ = nullptr;
    TDateRangeFrame* frame_ = nullptr;
    TTimeGrid* timeGrid_ = nullptr;
    QPlainTextEdit* header_ = nullptr;
    QPlainTextEdit* footer_ = nullptr;
    QLineEdit* axisDescription_ = nullptr;
    TChartFont font_[3];
    TColorPicker* color_[3] = {};
    QLabel* fontLabel_[3] = {};
    QComboBox* chartType_ = nullptr;
    QComboBox* categories_ = nullptr;
    QComboBox* definitions_ = nullptr;
    QLabel* definitionText_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QRadioButton* perServer_ = nullptr;
    QRadioButton* defaultStyle_ = nullptr;
    QRadioButton* customStyle_ = nullptr;
    QListWidget* styleList_ = nullptr;
    QCheckBox* separatePage_ = nullptr;
    QComboBox* layout_ = nullptr;
    QSpinBox* chartHeight_ = nullptr;
    TPgvTextWithFontFrame* pageTitle_ = nullptr;
    QPushButton* save_ = nullptr;
    TChartViewer* preview_ = nullptr;
    QVBoxLayout* previewHosts_[pgCount] = {};
};
