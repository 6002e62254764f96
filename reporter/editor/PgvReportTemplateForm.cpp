/*
 * Edits a report template: chart sheets in a scroll area, a chart list with template properties on
 * the left, and tool panels for the selected chart on the right. The form owns the template, while
 * the chart manager, the chart windows and the panels work on pointers into it, so they are
 * unbound or replaced before a template or chart goes away. A selection made in the list goes
 * through SelectChart to the manager, whose callback ChartSelected then updates the list row, the
 * panels and the actions. The updating_ flag breaks the loops between these controls, and Changed
 * tells the owner of edits. Dialogs and the server lookup are held in replaceable function
 * members.
 */
#include "reporter/editor/PgvReportTemplateForm.h"

#include "reporter/dialogs/ChartEditPopup.h"
#include "reporter/dialogs/ReportPropertiesDialog.h"
#include "reporter/dialogs/StylePopup.h"
#include "reporter/editor/ChartDescriptionsPopup.h"
#include "reporter/editor/ChartListDelegate.h"
#include "reporter/editor/LiveServers.h"
#include "reporter/editor/ChartWizard.h"
#include "reporter/editor/PagePopup.h"
#include "reporter/editor/ReportToolManager.h"
#include "reporter/editor/SelectionPopup.h"
#include "reporter/editor/SeriesPopup.h"
#include "reporter/model/AtlasCounterSource.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/StyleFiles.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/ZoomActions.h"
#include "reporter/view/ZoomDialogs.h"
#include "reporter/view/ZoomSteps.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "reporter/view/ChartViewer.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One row per action: name is the object name under which Action finds it, caption and hint are
// passed through tr, and tag is stored as a dynamic property.
struct TActionText {
    const char* name;
    const char* caption;
    const char* hint;
    int tag;
};
const TActionText kActions[] = {
    {"acnNewChart", "New Chart", "New Chart", 301},
    {"acnDeleteChart", "Delete Chart", "Delete Chart", 302},
    {"acnChartProperties", "Chart Properties", "Chart Properties", 303},
    {"acnReportProperties", "Report Template Properties", "Report Template Properties", 401},
    {"acnGenerateReport", "Generate Report", "Generate Report", 502},
    {"acnSaveChartTemplate", "Save as Chart Definition", "Save as Chart Definition", 0},
    {"acnFitPage", "Fit &Page", "Fit Page", 102},
    {"acnFitWidth", "Fit &Width", "Fit Width", 103},
    {"acnZoomIn", "Zoom &In", "Zoom in", 112},
    {"acnZoomOut", "Zoom &Out", "Zoom out", 110},
    {"acnZoomTo", "Zoom To...", "Zoom to...", 101},
};

// The chart's title lines with their variables expanded, trimmed, empty
// ones left out, joined with ", "; one line per series below it.
QString ChartListText(TPgvCustomChart& chart)
{
    // The title lines are copied before the variables are expanded, so the template keeps its
    // unexpanded text. Title lines " CPU ", "" and "Load" give "CPU, Load".
    TChartTemplate& t = chart.Template();
    QStringList lines = t.Params.Title;
    t.Processor.ProcessLines(lines);
    QStringList title;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            title << trimmed;
    }
    QString text = title.join(QStringLiteral(", "));
    // Only the part before the first comma of a series description is shown, so "A,1,B" adds a
    // line "A"; a description without a comma is shown whole.
    for (const QString& d : t.SeriesDescriptions)
        text += QLatin1Char('\n') + d.section(QLatin1Char(','), 0, 0);
    return text;
}

} // namespace

// The order of the steps matters. The manager's callbacks are set before it gets a report, the
// actions exist before the panes whose links look them up, and the first template is taken only
// when the list and the title field are there to be filled.
TPgvReportTemplateForm::TPgvReportTemplateForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PgvReportTemplateForm"));
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    ask = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    askName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, tr("Save Template"), tr("Name:"), QLineEdit::Normal, name, &ok);
        return ok;
    };
    // The wizard works out its periods against the edited template's clock and lists counters
    // through the manager's current client. Both are read at each call, so a client set later is
    // used as well. A null result means the wizard was cancelled.
    runChartWizard = [this](QWidget* parent) -> std::unique_ptr<TChartTemplate> {
        TChartWizard wizard(parent, template_ ? template_->Clock() : TPeriodClock());
        wizard.SetMonitorClient(manager_->MonitorClient());
        return wizard.Execute() ? wizard.GetResultTemplate() : nullptr;
    };
    editChartProperties = [this](IStyleEditor* editor) {
        TChartEditPopup dialog(this);
        return dialog.Execute(editor);
    };
    runReportProperties = [](TPgvReportProperties& dialog) { return dialog.Execute(); };
    liveServers = [this](const TChartTemplate& chart) { return RecordingServers(chart, manager_->MonitorClient()); };
    askDefinitionFile = [this](QString& fileName) { return AskChartDefinitionFile(this, fileName); };
    chooseDefaultStyle = [this](QString& style) {
        // The dialog previews on a viewer of its own; only the chosen name
        // is taken.
        TChartViewer scratch;
        TStylePopup dialog(this);
        dialog.Bind(&scratch);
        dialog.SelectByName(style);
        // The caller's style is overwritten only on OK with a name selected; otherwise it keeps
        // its value and the result is false.
        const bool ok = dialog.exec() == QDialog::Accepted && !dialog.GetSelectedName().isEmpty();
        if (ok)
            style = dialog.GetSelectedName();
        dialog.Bind(nullptr);
        return ok;
    };
    toolManager_ = std::make_shared<TReportToolManager>();
    // The cast gives null for an editor that is not a chart window, which ApplyDefaultStyleTo
    // accepts and ignores.
    toolManager_->OnApplyDefaultStyle = [this](IStyleEditor* editor) {
        ApplyDefaultStyleTo(dynamic_cast<TTrendChartWin*>(editor));
    };

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setBackgroundRole(QPalette::Dark);
    scrollBox_->viewport()->installEventFilter(this);
    manager_ = new TPgvReportChartManager(scrollBox_);
    // Called by the manager for each chart window it needs. The live series are built before the
    // window is given the chart, and the event filter on the window is what turns a double click
    // into the chart properties dialog.
    manager_->CreateChartWindow = [this](TPgvPagePanel*, TPgvCustomChart* chart) {
        BuildLiveSeries(chart->Template());
        auto* window = new TTrendChartWin;
        window->SetChartDesc(&chart->Template());
        window->SetToolManager(toolManager_);
        window->installEventFilter(this);
        return window;
    };
    manager_->OnChartSelected = [this](TPgvChartPanel* cell) { ChartSelected(cell); };
    manager_->OnZoomChanged = [this](int) { UpdateZoomBox(); };
    // A template change that lays the sheets out anew keeps the chart
    // that was selected (its window is a new one).
    manager_->OnBeforeRebuild = [this] {
        TPgvChartPanel* cell = manager_->SelectedChart();
        // The chart is remembered rather than its panel, because the panel is replaced by the
        // rebuild while the chart belongs to the template.
        reselect_ = cell ? cell->Chart() : nullptr;
        // The bound editor is a window of the old sheets, so the panels have to let go of it
        // before the rebuild.
        toolManager_->Unbind(toolManager_->GetEditor());
    };
    manager_->OnAfterRebuild = [this] {
        // A chart that is no longer in the template yields a negative index. The selection is then
        // left alone and only the actions are updated, provided the panes have been built: this
        // callback is already set before BuildPanes runs.
        const int index = template_ && reselect_ ? template_->IndexOfChart(reselect_) : -1;
        reselect_ = nullptr;
        if (index >= 0)
            SelectChart(index);
        else if (chartList_)
            UpdateEnabling();
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox_);

    BuildActions();
    BuildPanes();
    // The form starts with an empty template, so that the methods called later can use template_
    // without checking it.
    TakeTemplate(std::make_unique<TPgvReportTemplate>());
    mainToolBar_->hide();
    UpdateZoomBox();

    // The form keeps no control state of its own; the section is there
    // for the main window's store.
    state_ = new TxOvcComponentState(this);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\PgViewer"));
    state_->SetSection(QStringLiteral("TPgvReportForm"));
    state_->SetActive(true);
}

// The template is a member and is destroyed after this body, so the windows and panels deleted
// here can still reach it. The tool manager is made to forget each panel before the panel is
// deleted. Deleting a panel also takes it out of its group box, so rightPane_ does not delete it a
// second time.
TPgvReportTemplateForm::~TPgvReportTemplateForm()
{
    // The panels go first (page layout, analysis, series, chart texts),
    // then the sheets whose chart windows point into the template.
    for (QWidget* panel : std::initializer_list<QWidget*>{page_, analysis_, series_, descriptions_}) {
        toolManager_->RemoveTool(panel);
        delete panel;
    }
    delete scrollBox_;
    delete leftPane_;
    delete rightPane_;
}

void TPgvReportTemplateForm::SetTrendsBasePath(const QString& path)
{
    manager_->SetTrendsBasePath(path);
}

void TPgvReportTemplateForm::SetTrendMessages(std::shared_ptr<TTrendMessages> messages)
{
    manager_->SetTrendMessages(std::move(messages));
}

void TPgvReportTemplateForm::SetMonitorClient(std::shared_ptr<IRemoteClient> client)
{
    // The series panel gets a copy first; the manager's call moves the pointer away and must stay
    // last.
    series_->SetMonitorClient(client);
    manager_->SetMonitorClient(std::move(client));
}

// Finds the action by the object name given in BuildActions. An unknown name yields null, and the
// callers here use the result unchecked, so their names have to match kActions exactly.
QAction* TPgvReportTemplateForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Creates the actions from kActions, connects them, and builds the zoom toolbar and the chart menu
// from them. The objects are shared, so enabling or disabling an action in UpdateEnabling shows in
// each place it appears.
void TPgvReportTemplateForm::BuildActions()
{
    for (const TActionText& a : kActions) {
        auto* action = new QAction(tr(a.caption), this);
        action->setObjectName(QLatin1String(a.name));
        action->setToolTip(tr(a.hint));
        action->setProperty("tag", a.tag);
        addAction(action);
    }
    connect(Action(QStringLiteral("acnNewChart")), &QAction::triggered, this, &TPgvReportTemplateForm::NewChart);
    connect(Action(QStringLiteral("acnDeleteChart")), &QAction::triggered, this, &TPgvReportTemplateForm::DeleteChart);
    connect(Action(QStringLiteral("acnGenerateReport")), &QAction::triggered, this,
            &TPgvReportTemplateForm::GenerateReport);
    connect(Action(QStringLiteral("acnChartProperties")), &QAction::triggered, this,
            &TPgvReportTemplateForm::ChartProperties);
    connect(Action(QStringLiteral("acnReportProperties")), &QAction::triggered, this,
            &TPgvReportTemplateForm::ReportProperties);
    connect(Action(QStringLiteral("acnSaveChartTemplate")), &QAction::triggered, this,
            &TPgvReportTemplateForm::SaveChartDefinition);
    ConnectZoomActions([this] { return manager_; }, ZoomActions(), [this] { UpdateZoomBox(); });
    connect(Action(QStringLiteral("acnZoomTo")), &QAction::triggered, this, [this] {
        TPgvZoomToForm dialog(this);
        // The dialog opens with the zoom now shown in the toolbar box, and its text is applied by
        // the same path as text typed into that box.
        dialog.ZoomBox()->setCurrentText(zoomBox_->currentText());
        if (dialog.Execute())
            ApplyZoomText(dialog.ZoomBox()->currentText());
    });

    mainToolBar_ = new QToolBar(QStringLiteral("MainToolBar"), this);
    mainToolBar_->setObjectName(QStringLiteral("MainToolBar"));
    for (const char* name : {"acnFitPage", "acnFitWidth", "acnZoomOut"})
        mainToolBar_->addAction(Action(QLatin1String(name)));
    zoomBox_ = new QComboBox(mainToolBar_);
    zoomBox_->setEditable(true);
    zoomBox_->addItems(ZoomEntries());
    zoomBox_->setProperty("tag", 111);
    mainToolBar_->addWidget(zoomBox_);
    for (const char* name : {"acnZoomIn", "acnNewChart", "acnDeleteChart", "acnGenerateReport"})
        mainToolBar_->addAction(Action(QLatin1String(name)));
    // Activated is sent for a choice made by the user and not for an index set from code, so
    // showing the current zoom does not come back here as a command.
    connect(zoomBox_, &QComboBox::activated, this, [this] { ApplyZoomText(zoomBox_->currentText()); });
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ApplyZoomText(zoomBox_->currentText()); });

    chartPopup_ = new QMenu(this);
    chartPopup_->addAction(Action(QStringLiteral("acnNewChart")));
    chartPopup_->addAction(Action(QStringLiteral("acnDeleteChart")));
    styleMenu_ = chartPopup_->addMenu(tr("Style"));
    chartPopup_->addAction(Action(QStringLiteral("acnSaveChartTemplate")));
    chartPopup_->addAction(Action(QStringLiteral("acnChartProperties")));
    chartPopup_->addSeparator();
    chartPopup_->addAction(Action(QStringLiteral("acnReportProperties")));
    RebuildStyleMenu();
}

void TPgvReportTemplateForm::RebuildStyleMenu()
{
    // Clearing the menu also deletes the actions it created itself, so the list can be rebuilt at
    // any time without doubling entries.
    styleMenu_->clear();
    QStringList names;
    ListStyleFiles(names);
    for (const QString& name : names)
        styleMenu_->addAction(name, this, [this, name] { ApplyStyleItem(name); });
    styleMenu_->addSeparator();
    // An empty name stands for the template's default style; ApplyStyleItem tests for it.
    styleMenu_->addAction(tr("<Default Style>"), this, [this] { ApplyStyleItem(QString()); });
}

// Builds the two side panes without a parent, so that they can be placed outside the form; the
// destructor deletes them. The left pane holds the chart list, task links and template properties,
// the right one the four tool panels.
void TPgvReportTemplateForm::BuildPanes()
{
    leftPane_ = new QWidget;
    leftPane_->setObjectName(QStringLiteral("LeftNavBar"));
    auto* left = new QVBoxLayout(leftPane_);
    auto* charts = new QGroupBox(tr("Charts"), leftPane_);
    auto* chartsLayout = new QVBoxLayout(charts);
    chartModel_ = new QStandardItemModel(this);
    chartModel_->setHorizontalHeaderLabels({tr("Chart List")});
    chartList_ = new QTreeView(charts);
    chartList_->setModel(chartModel_);
    chartList_->setRootIsDecorated(false);
    chartList_->setItemDelegate(new TChartListDelegate(chartList_));
    chartList_->setDragDropMode(QAbstractItemView::InternalMove);
    chartList_->viewport()->setAcceptDrops(true);
    // The filter on the viewport handles drags and drops, while the one on the list itself handles
    // the keys.
    chartList_->viewport()->installEventFilter(this);
    chartList_->installEventFilter(this);
    noChart_ = new QLabel(tr("Report template contains no chart"), charts);
    noChart_->setAlignment(Qt::AlignCenter);
    chartsLayout->addWidget(chartList_);
    chartsLayout->addWidget(noChart_);
    left->addWidget(charts, 1);
    // Rows also change while the list is refilled or set from ChartSelected. Those changes run
    // under updating_ and must not select a chart again.
    connect(chartList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!updating_ && current.isValid())
                    SelectChart(current.row());
            });

    auto* tasks = new QGroupBox(tr("Tasks"), leftPane_);
    auto* tasksLayout = new QVBoxLayout(tasks);
    for (const auto& [caption, action] : {std::pair{"Add Chart...", "acnNewChart"}, {"Delete Chart", "acnDeleteChart"}}) {
        auto* link = new QToolButton(tasks);
        link->setText(tr(caption));
        link->setAutoRaise(true);
        // The link triggers the action instead of calling the method. A disabled action ignores
        // the trigger, so the links need no enabling of their own.
        connect(link, &QToolButton::clicked, Action(QLatin1String(action)), &QAction::trigger);
        tasksLayout->addWidget(link);
    }
    left->addWidget(tasks);

    auto* properties = new QGroupBox(tr("Template Properties"), leftPane_);
    auto* propertiesLayout = new QVBoxLayout(properties);
    propertiesLayout->addWidget(new QLabel(tr("Report Title:"), properties));
    reportTitle_ = new QPlainTextEdit(properties);
    reportTitle_->setMaximumHeight(60);
    propertiesLayout->addWidget(reportTitle_);
    propertiesLayout->addWidget(new QLabel(tr("Default Style:"), properties));
    defaultStyle_ = new QLineEdit(properties);
    defaultStyle_->setReadOnly(true);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(defaultStyle_, 1);
    auto* chooseStyle = new QToolButton(properties);
    chooseStyle->setObjectName(QStringLiteral("btnDefaultStyle"));
    chooseStyle->setText(QStringLiteral("..."));
    styleRow->addWidget(chooseStyle);
    propertiesLayout->addLayout(styleRow);
    connect(chooseStyle, &QToolButton::clicked, this, &TPgvReportTemplateForm::ChooseDefaultStyle);
    auto* reset = new QToolButton(properties);
    reset->setText(tr("Reset Page layout"));
    reset->setToolTip(tr("Reset page layout to default value"));
    reset->setAutoRaise(true);
    propertiesLayout->addWidget(reset);
    left->addWidget(properties);
    connect(reportTitle_, &QPlainTextEdit::textChanged, this, [this] {
        // Without this test, showing a template's title would mark the template as modified.
        if (updating_)
            return;
        template_->Title().Text = reportTitle_->toPlainText();
        // The text is written straight into the title object, so the template is marked as
        // modified here and the sheets are told to show the new text.
        template_->SetModified(true);
        manager_->RefreshTexts();
        Changed();
    });
    connect(reset, &QToolButton::clicked, this, [this] { template_->SetLayout(4); });

    rightPane_ = new QWidget;
    rightPane_->setObjectName(QStringLiteral("RightNavBar"));
    auto* right = new QVBoxLayout(rightPane_);
    descriptions_ = new TChartDescriptionsPopup;
    descriptions_->SetToolManager(toolManager_);
    series_ = new TSeriesPopup;
    connect(series_, &TSeriesPopup::DescriptionsStored, this, &TPgvReportTemplateForm::SeriesEdited);
    analysis_ = new TSelectionPopup;
    page_ = new TPgvReportPagePopup;
    const std::pair<const char*, QWidget*> groups[] = {
        {"Chart Properties", descriptions_}, {"Data Series", series_}, {"Data Analysis", analysis_}, {"Page Layout", page_}};
    for (const auto& [caption, panel] : groups) {
        auto* group = new QGroupBox(tr(caption), rightPane_);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        // Adding the panel to the layout makes the group box its parent, and registering it with
        // the tool manager lets it follow the bound chart window.
        groupLayout->addWidget(panel);
        right->addWidget(group);
        toolManager_->AddTool(panel);
    }
    right->addStretch();
}

bool TPgvReportTemplateForm::GetModified() const
{
    return template_ && template_->Modified();
}

// The pointer is lent: the form keeps the template and deletes it when another one is taken.
TPgvCustomReport* TPgvReportTemplateForm::GetReport()
{
    return template_.get();
}

// Takes ownership of a report template. The one already held is ignored, since wrapping it in a
// second owner would delete it while it is still in use. Null or a report of another type changes
// nothing and stays with the caller.
void TPgvReportTemplateForm::SetReport(TPgvCustomReport* report)
{
    if (auto* edited = dynamic_cast<TPgvReportTemplate*>(report); edited && edited != template_.get())
        TakeTemplate(std::unique_ptr<TPgvReportTemplate>(edited));
}

// Replaces the edited template. The panels are unbound and the manager is given the new report
// before the assignment to template_ destroys the old template, because the old chart windows
// point into it.
void TPgvReportTemplateForm::TakeTemplate(std::unique_ptr<TPgvReportTemplate> edited)
{
    updating_ = true;
    toolManager_->BeginUpdate();
    toolManager_->Unbind(toolManager_->GetEditor());
    manager_->SetReport(edited.get());
    template_ = std::move(edited);
    // The style is compared with the template's own and so never counts as changed here; force
    // makes it reach the charts that have no style of their own.
    SetDefaultStyle(template_->DefaultStyle(), true);
    FillChartList();
    reportTitle_->setPlainText(template_->Title().Text);
    updating_ = false;
    // The first chart is selected after updating_ is cleared, because ChartSelected sets the list
    // row only then.
    if (template_->ChartCount() > 0)
        SelectChart(0);
    toolManager_->EndUpdate();
    toolManager_->Reload();
    UpdateEnabling();
}

// Rebuilds all rows from the template, in chart order, so that a row number equals the chart
// index. The current row is lost, so callers select a chart afterwards. With no charts, a label
// takes the place of the list.
void TPgvReportTemplateForm::FillChartList()
{
    // The previous flag is restored rather than cleared, because TakeTemplate calls this inside an
    // update of its own.
    const bool wasUpdating = updating_;
    updating_ = true;
    chartModel_->removeRows(0, chartModel_->rowCount());
    for (int i = 0; i < template_->ChartCount(); ++i) {
        auto* item = new QStandardItem(ChartListText(*template_->Charts(i)));
        item->setEditable(false);
        // Rows do not accept drops onto themselves; the form's event filter works out the target
        // row of a drop.
        item->setDropEnabled(false);
        chartModel_->appendRow(item);
    }
    noChart_->setVisible(template_->ChartCount() == 0);
    chartList_->setVisible(template_->ChartCount() > 0);
    updating_ = wasUpdating;
}

TTrendChartWin* TPgvReportTemplateForm::SelectedWindow() const
{
    TPgvChartPanel* cell = manager_->SelectedChart();
    return cell ? cell->ChartWindow() : nullptr;
}

// Asks the manager to select the chart at this index. An index out of range, or a chart without a
// panel, is ignored. The list row and the actions follow through the ChartSelected callback.
void TPgvReportTemplateForm::SelectChart(int index)
{
    if (index < 0 || index >= template_->ChartCount())
        return;
    if (TPgvChartPanel* cell = manager_->ChartPanelOf(template_->Charts(index)))
        manager_->SelectChart(cell);
}

// Runs when the manager's selection changes, whether the change came from the sheets or from the
// list. A null cell means that no chart is selected; a cell without a window is treated the same
// for the panels, which are then unbound.
void TPgvReportTemplateForm::ChartSelected(TPgvChartPanel* cell)
{
    TTrendChartWin* window = cell ? cell->ChartWindow() : nullptr;
    if (window)
        window->Activate();
    else
        toolManager_->Unbind(toolManager_->GetEditor());
    const int index = cell ? template_->IndexOfChart(cell->Chart()) : -1;
    if (index >= 0 && !updating_) {
        // Setting the row sends currentRowChanged, which would call SelectChart for the chart
        // being selected right now.
        updating_ = true;
        chartList_->setCurrentIndex(chartModel_->index(index, 0));
        updating_ = false;
    }
    UpdateEnabling();
}

void TPgvReportTemplateForm::UpdateEnabling()
{
    // The check is for a chart window, not just a panel, since deleting aside, the properties and
    // the saving of a definition work on the window.
    const bool selected = SelectedWindow() != nullptr;
    for (const char* name : {"acnDeleteChart", "acnChartProperties", "acnSaveChartTemplate"})
        Action(QLatin1String(name))->setEnabled(selected);
    styleMenu_->setEnabled(selected);
}

void TPgvReportTemplateForm::MoveChart(int from, int to)
{
    const int count = template_->ChartCount();
    // The range check also serves the callers: Ctrl+Up on the first row asks for -1, and a list
    // without a current row passes -1 as from.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    template_->MoveChart(from, to);
    FillChartList();
    SelectChart(to);
    Changed();
}

void TPgvReportTemplateForm::NewChart()
{
    if (!runChartWizard)
        return;
    std::unique_ptr<TChartTemplate> made = runChartWizard(this);
    if (!made)
        return;
    TPgvCustomChart* chart = template_->AddChart(*made);
    // The list is refilled before the chart is selected, because ChartSelected looks for the new
    // chart's row.
    FillChartList();
    if (!chart)
        return;
    SelectChart(template_->IndexOfChart(chart));
    // A chart that brings a style of its own from the wizard keeps it; only one without a style
    // source gets the template's default.
    if (chart->Template().StyleSource() == ssNone)
        ApplyDefaultStyleTo(SelectedWindow());
    chartList_->setFocus();
    Changed();
}

void TPgvReportTemplateForm::DeleteChart()
{
    TPgvChartPanel* cell = manager_->SelectedChart();
    if (!cell || !ask(tr("Do you want to delete selected chart?")))
        return;
    // The chart is read from the cell first. Then the panels and the selection let go of it, and
    // only after that is it removed from the template.
    TPgvCustomChart* chart = cell->Chart();
    toolManager_->Unbind(toolManager_->GetEditor());
    manager_->SelectChart(nullptr);
    template_->RemoveChart(chart);
    FillChartList();
    if (template_->ChartCount() > 0)
        SelectChart(0);
    // Needed when the last chart is gone: no selection follows then that would disable the chart
    // actions.
    UpdateEnabling();
    Changed();
}

void TPgvReportTemplateForm::GenerateReport()
{
    // An id of 0 marks a template that has not been saved yet. Declining the question or failing
    // to save stops the generation.
    if (template_->Id() == 0) {
        if (!ask(tr("You have to save report template before generation report.\rDo you want to save it now?")))
            return;
        if (!Save())
            return;
    }
    if (OnGenerateReport)
        OnGenerateReport();
}

void TPgvReportTemplateForm::LoadFromFile(const QString& fileName)
{
    // The file already being edited is not read again, so unsaved edits survive a second request
    // to open it.
    if (fileName == fileName_)
        return;
    try {
        BusyCursor busy;
        auto loaded = std::make_unique<TPgvReportTemplate>();
        loaded->LoadFromFile(fileName);
        // The form changes over only after the whole file has been read. If reading throws, the
        // old template and file name stay, and the same file can be tried again.
        TakeTemplate(std::move(loaded));
        fileName_ = fileName;
    } catch (const std::exception& e) {
        showError(tr("Can't load file \"%1\". %2").arg(fileName, QString::fromUtf8(e.what())));
    }
    Changed();
}

// Writes the template to the file name it works out itself and returns whether that succeeded. A
// new template without a name asks for one first. On success the name is kept in fileName_, which
// LoadFromFile compares against.
bool TPgvReportTemplateForm::Save()
{
    if (template_->Id() == 0 && template_->Name().isEmpty()) {
        QString name;
        if (askName(name))
            template_->SetName(name);
    }
    QString file;
    // The live series are the editing machine's, not the template's: they
    // are left out of the file and built again afterwards.
    for (int i = 0; i < template_->ChartCount(); ++i)
        template_->Charts(i)->Template().ClearSeries();
    // The result is kept in a flag instead of returning from the handler, because the live series
    // cleared above have to be rebuilt after a failed save too.
    bool saved = true;
    try {
        BusyCursor busy;
        file = template_->GetFileName();
        template_->SaveToFile(file);
    } catch (const std::exception& e) {
        showError(tr("Can't save file \"%1\". %2").arg(file, QString::fromUtf8(e.what())));
        saved = false;
    }
    for (int i = 0; i < template_->ChartCount(); ++i) {
        TPgvCustomChart* chart = template_->Charts(i);
        BuildLiveSeries(chart->Template());
        // A chart may have no panel or no window; its series are still rebuilt, and only the
        // redraw is left out.
        if (TPgvChartPanel* cell = manager_->ChartPanelOf(chart); cell && cell->ChartWindow())
            cell->ChartWindow()->RefreshChart();
    }
    if (!saved)
        return false;
    fileName_ = file;
    Changed();
    return true;
}

// Applies the template's default style to one chart window. A null window is accepted, so callers
// can pass the selected window without a check. A style file that exists but cannot be read is
// reported, and the window is left unchanged.
void TPgvReportTemplateForm::ApplyDefaultStyleTo(TTrendChartWin* window)
{
    // A default style whose file does not exist is skipped silently.
    const QString file = StyleFileName(template_->DefaultStyle());
    if (!window || file.isEmpty() || !QFileInfo::exists(file))
        return;
    TTrendChartStyle style;
    try {
        style.LoadFromFile(file);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    // The bracket groups the changes the style makes to the window into one update.
    window->BeginUpdate();
    window->ApplyChartStyle(style, 0, QString());
    window->EndUpdate();
}

void TPgvReportTemplateForm::SetDefaultStyle(const QString& style, bool force)
{
    // The comparison must come before the new name is stored, and it ignores case: going from
    // "Blue" to "blue" stores the new spelling but restyles nothing unless forced.
    const bool changed = style.compare(template_->DefaultStyle(), Qt::CaseInsensitive) != 0;
    template_->SetDefaultStyle(style);
    defaultStyle_->setText(style);
    if (!changed && !force)
        return;
    for (int i = 0; i < template_->ChartCount(); ++i) {
        TPgvCustomChart* chart = template_->Charts(i);
        // A chart with a style source of its own does not follow the default style.
        if (chart->Template().StyleSource() != ssNone)
            continue;
        if (TPgvChartPanel* cell = manager_->ChartPanelOf(chart))
            ApplyDefaultStyleTo(cell->ChartWindow());
    }
}

// Handles an entry of the Style menu for the selected chart. The name comes without its extension,
// so "Blue" is recorded in the template as "Blue.sty". The file is loaded completely before the
// window is touched, so an unreadable style changes nothing.
void TPgvReportTemplateForm::ApplyStyleItem(const QString& styleName)
{
    TTrendChartWin* window = SelectedWindow();
    if (!window)
        return;
    if (styleName.isEmpty()) {
        ApplyDefaultStyleTo(window);
        return;
    }
    const QString file = StyleFileName(styleName);
    TTrendChartStyle style;
    try {
        style.LoadFromFile(file);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    window->ApplyChartStyle(style, ssStyleFile, styleName + QStringLiteral(".sty"));
    if (auto* t = dynamic_cast<TChartTemplate*>(window->ChartDesc())) {
        t->SetStyleSource(ssStyleFile);
        t->SetStyleFile(styleName + QStringLiteral(".sty"));
    }
    // The style has changed values that the tool panels show, so they read them from the chart
    // again.
    toolManager_->Reload();
    Changed();
}

// Builds the chart's series for the servers that liveServers returns, reading counters through the
// manager's client. If the function has been emptied, the server list is empty. The counter source
// lives only for this call.
void TPgvReportTemplateForm::BuildLiveSeries(TChartTemplate& chart)
{
    TAtlasCounterSource counters(manager_->MonitorClient());
    chart.BuildSeries(liveServers ? liveServers(chart) : QList<TServerEntry>(), &counters);
}

void TPgvReportTemplateForm::SeriesEdited(TChartTemplate* chart)
{
    auto* window = dynamic_cast<TTrendChartWin*>(toolManager_->GetEditor());
    // Only an edit of the chart in the bound window is handled; a null chart or one shown
    // elsewhere has no window here to refresh.
    if (!chart || !window || window->ChartDesc() != chart)
        return;
    BuildLiveSeries(*chart);
    // The series panel keeps its focused row; the others follow the chart.
    TPanelUpdate update(*series_);
    window->RefreshChart();
}

void TPgvReportTemplateForm::ChartProperties()
{
    if (IStyleEditor* editor = toolManager_->GetEditor(); editor && editChartProperties) {
        // The dialog's result is not looked at: the panels are reloaded after a cancel as well, so
        // they match the editor either way.
        editChartProperties(editor);
        toolManager_->Reload();
    }
}

// Fills the properties dialog from the template and, when it is accepted, writes the values back.
// The setters run between BeginUpdate and EndUpdate, so that they count as one change of the
// template.
void TPgvReportTemplateForm::ReportProperties()
{
    TPgvReportProperties dialog(this);
    dialog.SetName(template_->Name());
    dialog.SetOrientation(template_->Orientation());
    dialog.SetLayout(template_->Layout());
    dialog.SetDefaultStyle(template_->DefaultStyle() + QStringLiteral(".sty"));
    dialog.LoadTitle(template_->Title());
    dialog.SetDescription(template_->Description());
    if (!runReportProperties || !runReportProperties(dialog))
        return;
    template_->BeginUpdate();
    template_->SetName(dialog.Name());
    template_->SetLayout(quint8(dialog.Layout()));
    template_->SetOrientation(quint8(dialog.Orientation()));
    template_->SetDescription(dialog.Description());
    dialog.StoreTitle(template_->Title());
    template_->SetModified(true);
    template_->EndUpdate();
    // The title field is refreshed under updating_, otherwise its textChanged handler would treat
    // the new text as typing.
    updating_ = true;
    reportTitle_->setPlainText(template_->Title().Text);
    updating_ = false;
    SetDefaultStyle(dialog.DefaultStyle());
    manager_->RefreshTexts();
    Changed();
}

void TPgvReportTemplateForm::SaveChartDefinition()
{
    TTrendChartWin* window = SelectedWindow();
    auto* chartTemplate = window ? dynamic_cast<TChartTemplate*>(window->ChartDesc()) : nullptr;
    QString fileName;
    // The tests run from left to right, so the file dialog appears only when there is a chart to
    // save. The template's own file name and modified state are not touched.
    if (!chartTemplate || !askDefinitionFile || !askDefinitionFile(fileName))
        return;
    try {
        chartTemplate->SaveToFile(fileName);
    } catch (const std::exception& e) {
        showError(tr("Can't save template to file \"%1\".\r%2").arg(fileName, QString::fromUtf8(e.what())));
    }
}

void TPgvReportTemplateForm::ChooseDefaultStyle()
{
    QString style = template_->DefaultStyle();
    if (!chooseDefaultStyle || !chooseDefaultStyle(style))
        return;
    // The current name was passed in as the starting choice; SetDefaultStyle stores the new one
    // and restyles the charts without a style of their own.
    SetDefaultStyle(style);
    template_->SetModified(true);
    Changed();
}

TZoomActions TPgvReportTemplateForm::ZoomActions() const
{
    return {Action(QStringLiteral("acnFitPage")), Action(QStringLiteral("acnFitWidth")),
            Action(QStringLiteral("acnZoomIn")), Action(QStringLiteral("acnZoomOut"))};
}

void TPgvReportTemplateForm::ApplyZoomText(const QString& text)
{
    // Text set by UpdateZoomBox itself is not a request to zoom.
    if (updatingZoom_)
        return;
    ::ApplyZoomText(*manager_, ZoomActions(), text, showError);
    // The box is refreshed whatever the text led to, so it ends up showing the manager's zoom
    // instead of the typed text.
    UpdateZoomBox();
}

void TPgvReportTemplateForm::UpdateZoomBox()
{
    updatingZoom_ = true;
    ShowZoom(*manager_, ZoomActions(), zoomBox_);
    updatingZoom_ = false;
}

// Handles events for the chart windows, the scroll area's viewport, the chart list and the list's
// viewport. Returning true ends the event here, so the widget's own handling does not run as well;
// everything else goes to the base class.
bool TPgvReportTemplateForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events come while the panes are still being built.
    if (!chartList_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<TTrendChartWin*>(watched)
        && SelectedWindow()) {
        ChartProperties();
        return true;
    }
    if (watched == scrollBox_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = scrollBox_->verticalScrollBar();
        // Qt reports 120 units for one wheel notch, positive when turned away from the user. With
        // a single step of 20, a delta of -240 gives -2 steps, so the value grows by 40 and the
        // sheets move up.
        bar->setValue(bar->value() - wheel->angleDelta().y() / 120 * bar->singleStep());
        return true;
    }
    if (watched == chartList_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so combinations such as Ctrl+Shift+Up keep the
        // list's normal behaviour.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const int row = chartList_->currentIndex().row();
            MoveChart(row, row + (key->key() == Qt::Key_Up ? -1 : 1));
            chartList_->setFocus();
            return true;
        }
    }
    if (watched == chartList_->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Only the list's own rows are dragged here.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (watched == chartList_->viewport() && event->type() == QEvent::Drop) {
        // A drop moves the dragged chart to the target's place, or to the
        // end on empty space; the list is filled again from the template.
        auto* drop = static_cast<QDropEvent*>(event);
        const int from = chartList_->currentIndex().row();
        const QModelIndex target = chartList_->indexAt(drop->position().toPoint());
        // With three charts, dropping the first one on empty space calls MoveChart(0, 2). Dropping
        // a row on itself gives equal indexes, which MoveChart ignores.
        MoveChart(from, target.isValid() ? target.row() : template_->ChartCount() - 1);
        // A drop reported as a move would make the view remove the dragged row itself, although
        // the list has just been refilled in its new order.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Tells the owner, if it has set a callback, that the template or its file has changed.
void TPgvReportTemplateForm::Changed()
{
    if (OnChange)
        OnChange();
}
