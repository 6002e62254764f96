/*
 * Builds and runs the page of monitored trends: charts and a grouped value table on two tabs, with
 * a details pane below for the selected counter. A shared timer drives RefreshPage while the page
 * is visible, and that pulls fresh data from the monitor into the charts, the table and, less
 * often, the details. Chart clicks and table rows both end in SelectCounter, which holds the one
 * selected path and brings the other views into line. Settings are restored at the first show and
 * saved in CloseQuery.
 */
#include "console/performance/PerformanceForm.h"

#include "console/performance/ChartForm.h"
#include "console/performance/LineChart.h"
#include "console/performance/TrendChartDS.h"
#include "counters/CounterPath.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/parts/TrendViewerLauncher.h"
#include "foundation/SmartArray.h"
#include "foundation/TimerEvents.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/GridView.h"
#include "ui/OfficeStyleColors.h"
#include "ui/SkinManager.h"
#include "ui/StyleRegistry.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The "#" target is only there to make the text a link: a click emits linkActivated, which
// BuildLayout connects to an action. The caption is escaped because it is placed inside rich text.
QLabel* LinkLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

// Puts one chart page into a tab sheet, which owns it as its Qt parent. The close button is hidden
// because the two detail charts are fixed parts of the page and are refilled, not removed, when
// the selection changes.
TChartPage* DetailChart(QWidget* sheet, TColor color)
{
    auto* box = new TChartPage(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    box->CloseButton()->hide();
    box->SetSerieColor(color);
    box->SetStyle(TChartPageStyle::idsDefault);
    box->SetDetailMode(true);
    return box;
}

QList<qint64> Values(const TDynSmartArray& history)
{
    QList<qint64> values;
    for (int i = 0; i < history.Count(); ++i)
        values << history.GetItem(i);
    return values;
}

} // namespace

TPerformanceForm::TPerformanceForm(QWidget* owner, std::shared_ptr<IKLShell> shell,
                                   std::shared_ptr<IKLConnection> connection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("PerformanceForm"));
    setProperty("helpContext", HelpContext);
    // The widgets must exist before the state component is set up: the stored property names below
    // begin with the object names given in BuildLayout, such as "BottomSplitter" and
    // "rbChartSize". Renaming a widget there means changing its entry here too.
    BuildLayout();
    formState_ = new TxOvcComponentState(this);
    // Saved settings are filed under this exact section name, so changing its spelling would leave
    // the existing ones unread.
    formState_->SetSection(QStringLiteral("Perfomance"));
    formState_->SetStorage(platform::RegRoot::CurrentUser,
                           Shell() ? Shell()->GetRegistryKey() : QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    formState_->SetStoredProperties({QStringLiteral("BottomSplitter.Tag"),
                                     QStringLiteral("BottomSplitter.PositionAfterOpen"),
                                     QStringLiteral("cmbChartStyle.Tag"), QStringLiteral("rbChartSize.ItemIndex")});
    // The component stays inactive except around the explicit restore in showEvent and the save in
    // CloseQuery.
    formState_->SetActive(false);
    // What gets saved are dynamic properties, not the live widgets, so the current state is copied
    // into them just before saving. For the splitter, Tag is 1 for an open details pane and 0 for
    // a closed one.
    connect(formState_, &TxOvcComponentState::beforeSaveState, this, [this] {
        bottomSplitter_->setProperty("Tag", paneOpen_ ? 1 : 0);
        bottomPanel_->setProperty("Tag", paneOpen_ ? bottomPanel_->height() : paneHeight_);
        rbChartSize_->setProperty("ItemIndex", sizeButtons_->checkedId());
    });
    UpdateActions();
}

TPerformanceForm::~TPerformanceForm()
{
    if (timer_)
        timer_->Remove();
    timer_.reset();
    // The grid lets go of the model while both still exist. They are destroyed later, as Qt
    // children of the page, when this destructor's body has already finished.
    if (grid_)
        grid_->SetSourceModel(nullptr);
}

void TPerformanceForm::BuildLayout()
{
    auto* header = new QLabel(QStringLiteral(" Monitored Trends"), this);
    header->setObjectName(QStringLiteral("PageHeader"));
    header->hide();
    pageHeader_ = header;

    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, pageHeader_);
    navPanel_->setObjectName(QStringLiteral("navPanel"));
    navPanel_->setMinimumHeight(200);
    navPanel_->hide();
    auto* nav = new QVBoxLayout(navPanel_);
    rbChartSize_ = new QGroupBox(QStringLiteral(" Chart Size "), navPanel_);
    rbChartSize_->setObjectName(QStringLiteral("rbChartSize"));
    sizeButtons_ = new QButtonGroup(rbChartSize_);
    auto* sizes = new QVBoxLayout(rbChartSize_);
    const char* const sizeNames[] = {"Small", "Medium", "Large"};
    // The button ids 0 to 2 are also the size numbers: checkedId goes straight to SetChartSize and
    // is stored as ItemIndex. Reordering the names would change the meaning of saved settings.
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(QLatin1String(sizeNames[i]), rbChartSize_);
        sizeButtons_->addButton(rb, i);
        sizes->addWidget(rb);
    }
    // The first button is checked before the signal is connected, because ChartSizeChanged uses
    // chartForm_, which is created further down. The style box below follows the same order for
    // the same reason.
    sizeButtons_->button(0)->setChecked(true);
    rbChartSize_->setProperty("ItemIndex", 0);
    // A change of size toggles two buttons, the old one off and the new one on. Testing for on
    // gives one call per change.
    connect(sizeButtons_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            ChartSizeChanged();
    });
    nav->addWidget(rbChartSize_);
    nav->addWidget(new QLabel(QStringLiteral("Chart Style:"), navPanel_));
    cmbChartStyle_ = new QComboBox(navPanel_);
    cmbChartStyle_->setObjectName(QStringLiteral("cmbChartStyle"));
    cmbChartStyle_->addItems({QStringLiteral("Default"), QStringLiteral("Dark"), QStringLiteral("Light")});
    cmbChartStyle_->setCurrentIndex(0);
    cmbChartStyle_->setProperty("Tag", 0);
    connect(cmbChartStyle_, &QComboBox::currentIndexChanged, this, [this] { ChartStyleChanged(); });
    nav->addWidget(cmbChartStyle_);
    QLabel* addChart = LinkLabel(QStringLiteral("lblAddChart"), QStringLiteral("Add New Trend..."), navPanel_);
    QLabel* showTrends = LinkLabel(QStringLiteral("lblShowTrends"), QStringLiteral("Show Trendbook..."), navPanel_);
    QLabel* addDefault = LinkLabel(QStringLiteral("lblAddDefault"), QStringLiteral("Add Default Counters"), navPanel_);
    nav->addWidget(addChart);
    nav->addWidget(showTrends);
    nav->addWidget(addDefault);
    nav->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bottomSplitter_ = new QSplitter(Qt::Vertical, this);
    bottomSplitter_->setObjectName(QStringLiteral("BottomSplitter"));
    bottomSplitter_->setProperty("PositionAfterOpen", 150);
    bottomSplitter_->setProperty("Tag", 1);
    layout->addWidget(bottomSplitter_);

    mainPages_ = new QTabWidget(bottomSplitter_);
    mainPages_->setObjectName(QStringLiteral("MainPages"));
    pnlCharts_ = new QWidget;
    pnlCharts_->setObjectName(QStringLiteral("pnlCharts"));
    auto* chartsLayout = new QVBoxLayout(pnlCharts_);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartForm_ = new TChartForm(*this, pnlCharts_);
    chartsLayout->addWidget(chartForm_);
    mainPages_->addTab(pnlCharts_, QStringLiteral("Charts"));
    grid_ = new TGridView;
    grid_->setObjectName(QStringLiteral("ValueGrid"));
    values_ = new TTrendChartDS(this);
    grid_->SetSourceModel(values_);
    grid_->SetGroupColumns({TTrendChartDS::CntObject});
    // The record number's column stays, narrow and empty: the tree draws
    // its branch marks there and the object rows their captions.
    for (int column : {int(TTrendChartDS::CntObject), int(TTrendChartDS::CounterPath)})
        grid_->SetColumnVisible(column, false);
    grid_->setColumnWidth(TTrendChartDS::RecNo, 20);
    grid_->setColumnWidth(TTrendChartDS::Status, 31);
    grid_->setColumnWidth(TTrendChartDS::Counter, 309);
    grid_->setColumnWidth(TTrendChartDS::Value, 109);
    grid_->setColumnWidth(TTrendChartDS::Peak, 103);
    grid_->setColumnWidth(TTrendChartDS::Average, 118);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->header()->setSectionsMovable(false);
    mainPages_->addTab(grid_, QStringLiteral("Values"));
    // Connected only after both tabs are in place. Adding the first tab to an empty QTabWidget
    // already emits currentChanged, and this handler uses the two view actions, which are created
    // near the end of this method. The flag it sets tells SelectCounter which view to bring into
    // line.
    connect(mainPages_, &QTabWidget::currentChanged, this, [this] {
        chartForm_->chartsViewShown = mainPages_->currentWidget() == pnlCharts_;
        acnViewCharts_->setChecked(chartForm_->chartsViewShown);
        acnViewValues_->setChecked(!chartForm_->chartsViewShown);
    });
    // A Qt view creates a new selection model each time its model is set, so this connection has
    // to come after SetSourceModel.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { GridRowFocused(); });

    bottomPanel_ = new QWidget(bottomSplitter_);
    bottomPanel_->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QVBoxLayout(bottomPanel_);
    bottom->setContentsMargins(0, 0, 0, 0);
    lbSelected_ = new QLabel(bottomPanel_);
    lbSelected_->setObjectName(QStringLiteral("lbSelected"));
    bottom->addWidget(lbSelected_);
    pages_ = new QTabWidget(bottomPanel_);
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* last15 = new QWidget;
    last15->setObjectName(QStringLiteral("Last15MinSheet"));
    auto* lastHour = new QWidget;
    lastHour->setObjectName(QStringLiteral("LastHourSheet"));
    pages_->addTab(last15, QStringLiteral("Last 15 minutes"));
    pages_->addTab(lastHour, QStringLiteral("Last Hour"));
    last15_ = DetailChart(last15, ChartColor());
    lastHour_ = DetailChart(lastHour, ChartColor());
    bottom->addWidget(pages_, 1);
    // The order of these two calls fixes the splitter indexes used elsewhere: 0 is the tabs, 1 is
    // the details pane. Only the pane can be collapsed by dragging.
    bottomSplitter_->addWidget(mainPages_);
    bottomSplitter_->addWidget(bottomPanel_);
    bottomSplitter_->setCollapsible(0, false);
    bottomSplitter_->setSizes({400, paneHeight_});
    connect(bottomSplitter_, &QSplitter::splitterMoved, this, [this] {
        // A pane dragged below 35 pixels counts as closed: sizes of 470 and 30 close it, 465 and
        // 35 leave it open. Only the flag and the menu check mark follow the drag; setChecked does
        // not emit triggered, so SetDetailsPaneOpen is not called back in the middle of it.
        const bool open = bottomSplitter_->sizes().value(1) >= 35;
        if (open != paneOpen_) {
            paneOpen_ = open;
            acnDetailsPane_->setChecked(open);
        }
    });

    // A null box means that no chart is selected and becomes the empty path, which SelectCounter
    // treats as no selection.
    chartForm_->onSelectionChanged = [this](TChartPage* box) { SelectCounter(box ? box->Counter() : QString()); };
    // With the table in front, a new chart's counter is fetched into it at once instead of at the
    // next timed refresh.
    chartForm_->onChartAdded = [this](TChartPage&) {
        if (!chartForm_->chartsViewShown)
            RefreshSummaries();
    };

    acnAddNewTrend_ = new QAction(QStringLiteral("Add New Trend Counter"), this);
    acnShowTrendbook_ = new QAction(QStringLiteral("Show Trendbook"), this);
    acnDeleteTrend_ = new QAction(QStringLiteral("Remove Trend Counter"), this);
    connect(acnAddNewTrend_, &QAction::triggered, chartForm_, &TChartForm::AddCounterDialog);
    connect(acnShowTrendbook_, &QAction::triggered, this, &TPerformanceForm::ShowTrendbook);
    connect(acnDeleteTrend_, &QAction::triggered, this, &TPerformanceForm::RemoveSelectedTrend);
    connect(addChart, &QLabel::linkActivated, chartForm_, &TChartForm::AddCounterDialog);
    connect(showTrends, &QLabel::linkActivated, this, &TPerformanceForm::ShowTrendbook);
    connect(addDefault, &QLabel::linkActivated, this, &TPerformanceForm::AddDefaultCounters);

    auto* view = new QMenu(QStringLiteral("&View"), this);
    QMenu* viewAs = view->addMenu(QStringLiteral("View As"));
    // An action group is exclusive by default, so checking one of the two views unchecks the
    // other.
    auto* viewGroup = new QActionGroup(this);
    acnViewValues_ = viewAs->addAction(QStringLiteral("Values"), this, [this] { SetViewCharts(false); });
    acnViewCharts_ = viewAs->addAction(QStringLiteral("Charts"), this, [this] { SetViewCharts(true); });
    for (QAction* a : {acnViewValues_, acnViewCharts_}) {
        a->setCheckable(true);
        viewGroup->addAction(a);
    }
    acnViewCharts_->setChecked(true);
    acnDetailsPane_ = view->addAction(QStringLiteral("Details Pane"));
    acnDetailsPane_->setCheckable(true);
    acnDetailsPane_->setChecked(true);
    acnDetailsPane_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(acnDetailsPane_, &QAction::triggered, this, [this](bool on) { SetDetailsPaneOpen(on); });
    auto* actions = new QMenu(QStringLiteral("&Actions"), this);
    actions->addAction(acnAddNewTrend_);
    actions->addAction(acnDeleteTrend_);
    actions->addSeparator();
    actions->addAction(acnShowTrendbook_);
    QToolBar* bar = PageBar(kBarName);
    bar->addAction(view->menuAction());
    bar->addAction(actions->menuAction());
    QToolBar* merge = PageBar(kMergeBarName);
    merge->addAction(acnAddNewTrend_);
    merge->addAction(acnDeleteTrend_);
}

// Null without a shell or its extension interface. Callers ask again for each operation and test
// the result, so the page keeps no monitor pointer of its own.
IKlMonitorPtr TPerformanceForm::Monitor()
{
    IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr;
    return ext ? ext->GetMonitor() : nullptr;
}

qint32 TPerformanceForm::ConnRef()
{
    // With a shell, its current connection is used even if it is null; the page's own connection
    // counts only when there is no shell. Without either the reference is 0. ServerName chooses in
    // the same way.
    std::shared_ptr<IKLConnection> c = Shell() ? Shell()->GetConnection() : GetConnection();
    return c ? c->GetConnRef() : 0;
}

QString TPerformanceForm::ServerName()
{
    std::shared_ptr<IKLConnection> c = Shell() ? Shell()->GetConnection() : GetConnection();
    return c ? c->GetServerName() : QString();
}

bool TPerformanceForm::IsLinuxServer()
{
    IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr;
    return ext && ext->IsLinuxServer();
}

TColor TPerformanceForm::ChartColor()
{
    return Options().Values().chartColor;
}

// The leading :: selects the free function of the same name. Without it this method would call
// itself without end.
void TPerformanceForm::LaunchTrendViewer(const QString& node, const QString& counter)
{
    ::LaunchTrendViewer(node, counter);
}

void TPerformanceForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    // The timer event is added at the first show and kept for later ones. If there is no global
    // timer yet, the next show tries again.
    if (!timer_) {
        if (const auto timer = GlobalTimer()) {
            // The callback holds a QPointer, which turns null when the page is destroyed, so a
            // late call does nothing.
            QPointer<TPerformanceForm> self(this);
            timer_ = timer->AddEvent(1000, QStringLiteral("Perfromance Page Refresh"), true, [self](TxTimer&) {
                if (self)
                    self->RefreshPage();
            });
        }
    }
    // Reverses the disabling done by CloseQuery. Since CloseQuery saves only while the page is
    // enabled, this also makes the next close save again.
    setEnabled(true);
    // Runs once in the page's life. First the component loads the stored values into the
    // properties, then RestoreState applies those properties to the widgets; the other order would
    // apply the defaults. Later shows keep what the user has set since.
    if (!stateRestored_) {
        formState_->SetActive(true);
        formState_->RestoreState();
        formState_->SetActive(false);
        RestoreState();
        stateRestored_ = true;
    }
    if (Shell())
        Shell()->MergeBar(QString::fromLatin1(kMergeBarName), this);
    {
        BusyCursor busy;
        // RefreshPage returns at once while the timer is disabled, so it has to be enabled before
        // this first, immediate refresh.
        if (timer_)
            timer_->SetEnabled(true);
        RefreshPage();
    }
    if (timer_) {
        timer_->SetEnabled(false);
        timer_->Start();
    }
}

void TPerformanceForm::hideEvent(QHideEvent* event)
{
    TBasePage::hideEvent(event);
    // The timer event is switched off, not removed, so the next show can use it again.
    if (timer_)
        timer_->SetEnabled(false);
    if (Shell())
        Shell()->UnmergeBar(QString::fromLatin1(kMergeBarName), this);
    chartForm_->ClearCharts();
}

void TPerformanceForm::CloseQuery()
{
    // The timer stops first so that no refresh runs while the page closes. Disabling the page at
    // the end makes a second call, without a show in between, skip the save.
    if (timer_)
        timer_->SetEnabled(false);
    if (isEnabled() && formState_) {
        formState_->SetActive(true);
        formState_->SaveState();
        formState_->SetActive(false);
    }
    setEnabled(false);
}

void TPerformanceForm::RestoreState()
{
    const QVariant open = bottomSplitter_->property("Tag");
    // Only a stored 0 closes the pane; a missing value counts as open.
    if (open.isValid() && open.toInt() == 0) {
        SetDetailsPaneOpen(false);
    } else {
        const int height = bottomPanel_->property("Tag").toInt();
        if (height > 0)
            paneHeight_ = height;
        SetDetailsPaneOpen(true);
    }
    const QVariant style = cmbChartStyle_->property("Tag");
    // A stored index outside the list, such as 3 with three entries, is ignored and the current
    // style stays.
    if (style.isValid() && style.toInt() >= 0 && style.toInt() < cmbChartStyle_->count())
        cmbChartStyle_->setCurrentIndex(style.toInt());
    // Called directly because setCurrentIndex emits nothing when the index stays the same. With a
    // stored 0, which is also the initial index, the chart form would otherwise never be given its
    // style. ChartSizeChanged below is called for the same reason.
    ChartStyleChanged();
    const QVariant size = rbChartSize_->property("ItemIndex");
    // An id without a button gives null, so an unknown stored size leaves the current choice
    // alone.
    if (size.isValid() && sizeButtons_->button(size.toInt()))
        sizeButtons_->button(size.toInt())->setChecked(true);
    ChartSizeChanged();
}

void TPerformanceForm::ChartSizeChanged()
{
    chartForm_->SetChartSize(sizeButtons_->checkedId());
}

void TPerformanceForm::ChartStyleChanged()
{
    const int index = cmbChartStyle_->currentIndex();
    // The enum value is the list index plus one: "Default" at 0 gives 1 and "Light" at 2 gives 3,
    // so the entries must stay in the enum's order. An index of -1, nothing chosen, is mapped to
    // idsDefault.
    chartForm_->SetChartStyle(index < 0 ? TChartPageStyle::idsDefault : TChartPageStyle(index + 1));
    cmbChartStyle_->setProperty("Tag", index);
}

void TPerformanceForm::SetViewCharts(bool charts)
{
    // Only the tab is switched here; the currentChanged handler then updates the flag and the menu
    // check marks, just as for a click on a tab.
    mainPages_->setCurrentWidget(charts ? pnlCharts_ : static_cast<QWidget*>(grid_));
}

void TPerformanceForm::SetDetailsPaneOpen(bool open)
{
    paneOpen_ = open;
    if (open) {
        // Leaves at least 100 for the upper part, even before the splitter has its real height.
        // With a pane of 150, a height of 600 gives 450 and 150, while a height of 0 gives 100 and
        // 150.
        const int total = std::max(bottomSplitter_->height(), paneHeight_ + 100);
        bottomSplitter_->setSizes({total - paneHeight_, paneHeight_});
    } else {
        // The height is remembered before the splitter is collapsed, so that reopening can bring
        // it back. A height below 35 is not kept: closing a pane already dragged down to 20 leaves
        // the earlier value in place.
        if (bottomPanel_->height() > 0)
            paneHeight_ = bottomPanel_->height() >= 35 ? bottomPanel_->height() : paneHeight_;
        bottomSplitter_->setSizes({bottomSplitter_->height(), 0});
    }
    bottomPanel_->setVisible(open);
    acnDetailsPane_->setChecked(open);
}

bool TPerformanceForm::DetailsPaneOpen() const
{
    return paneOpen_;
}

void TPerformanceForm::RefreshSummaries()
{
    IKlMonitorPtr monitor = Monitor();
    if (!monitor)
        return;
    QStringList lines;
    monitor->GetCounterSummaries(lines);
    const int before = values_->rowCount();
    values_->SetLines(lines);
    // Spans and expansion are redone only when the number of rows changes. Doing it on every
    // refresh would open again the groups a user has collapsed.
    if (values_->rowCount() != before)
        ShowGroups();
}

void TPerformanceForm::ShowGroups()
{
    // The object rows span the table (their caption is in the hidden first
    // column) and show their counters.
    QAbstractItemModel* model = grid_->model();
    for (int row = 0; row < model->rowCount(); ++row)
        grid_->setFirstColumnSpanned(row, QModelIndex(), true);
    grid_->expandAll();
}

void TPerformanceForm::RefreshPage()
{
    // Calls can also come from showEvent and RemoveSelectedTrend, so visibility and the timer
    // state are checked here and not in the timer callback.
    if (!isVisible() || !timer_ || !timer_->GetEnabled())
        return;
    chartForm_->RefreshValues();
    RefreshSummaries();
    const QTime now = QTime::currentTime();
    const int second = now.hour() * 3600 + now.minute() * 60 + now.second();
    // The details need longer histories, so they are loaded only in seconds 0, 15, 30 and 45 of a
    // minute. For example, 10:00:30 is second 36030, which 15 divides; 10:00:31 is not, and the
    // details stay as they are.
    if (second % 15 == 0)
        RefreshDetails();
    UpdateActions();
}

void TPerformanceForm::RefreshDetails()
{
    // Both charts are emptied first, so no points of an earlier counter remain when nothing is
    // selected, the monitor is missing or a query fails.
    last15_->ResetPoints();
    lastHour_->ResetPoints();
    IKlMonitorPtr monitor = Monitor();
    if (selected_.isEmpty() || !monitor)
        return;
    // One time is taken for both charts so that their histories end at the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<TDynSmartArray> history;
    if (monitor->GetCounterHistory(selected_, 1, history) && history)
        last15_->LoadHistory(Values(*history), 15, now);
    // The first history is dropped before the second query, so the test below can't accept the old
    // one. Kind 1 fills the 15-minute chart, kind 2 the 60-minute chart.
    history.reset();
    if (monitor->GetCounterHistory(selected_, 2, history) && history)
        lastHour_->LoadHistory(Values(*history), 60, now);
}

void TPerformanceForm::SelectCounter(const QString& path)
{
    // Ends the loop between the views. A chart click comes here and moves the grid's current row,
    // which calls GridRowFocused and then this method again with the same path. That is why
    // selected_ is set before any view is touched.
    if (path == selected_)
        return;
    selected_ = path;
    lbSelected_->setText(FormatCounterPath(path, true));
    // The view in front is where the choice was made, so the other one is brought into line: the
    // table row while charts are shown, the chart while the table is shown. An empty path takes
    // the second branch in either case and is passed to the chart form.
    if (chartForm_->chartsViewShown && !path.isEmpty()) {
        for (int row = 0; row < values_->rowCount(); ++row) {
            if (values_->CellValue(row, TTrendChartDS::CounterPath).toString() == path) {
                // The table is grouped, so row numbers of the source model don't match those of
                // the view and the index has to be translated.
                const QModelIndex view = grid_->ViewIndexOf(values_->index(row, TTrendChartDS::Counter));
                if (view.isValid())
                    grid_->setCurrentIndex(view);
                break;
            }
        }
    } else {
        chartForm_->SelectChart(path);
    }
    last15_->SetCounter(path);
    lastHour_->SetCounter(path);
    RefreshDetails();
    UpdateActions();
}

void TPerformanceForm::GridRowFocused()
{
    const QModelIndex current = grid_->currentIndex();
    // No current row clears the selection, whereas a group row, which has no source index, leaves
    // it unchanged.
    if (!current.isValid()) {
        SelectCounter(QString());
        return;
    }
    const QModelIndex source = grid_->SourceIndexOf(current);
    if (!source.isValid())
        return; // a group row
    SelectCounter(values_->CellValue(source.row(), TTrendChartDS::CounterPath).toString());
}

void TPerformanceForm::RemoveSelectedTrend()
{
    IKlMonitorPtr monitor = Monitor();
    if (selected_.isEmpty() || !monitor)
        return;
    // The path is used before the chart is removed, because removing it can report a new selection
    // and so change selected_. Without a monitor the chart stays too.
    monitor->RemoveMonitoredCounter(selected_);
    chartForm_->RemoveSelectedChart();
    RefreshPage();
}

void TPerformanceForm::AddDefaultCounters()
{
    // No refresh is started here; the table shows the result at the next timed one.
    if (IKlMonitorPtr monitor = Monitor())
        monitor->ResetDefaultCounters();
}

void TPerformanceForm::ShowTrendbook()
{
    if (!selected_.isEmpty())
        LaunchTrendViewer(ServerName(), selected_);
}

void TPerformanceForm::UpdateActions()
{
    const bool any = !selected_.isEmpty();
    acnShowTrendbook_->setEnabled(any);
    acnDeleteTrend_->setEnabled(any);
}

void TPerformanceForm::ApplyStyles()
{
    // The palette is copied, one colour changed and the copy set again, which keeps the other
    // roles. The blocks below do the same for the detail charts and the chart area.
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(SkinWindowColor));
    setPalette(p);
    ::ApplyStyle(QStringLiteral("Pages"), pages_);
    ::ApplyStyle(QStringLiteral("InfoHeader"), pageHeader_);
    ::ApplyStyle(QStringLiteral("BottomPanel"), bottomPanel_);
    ::ApplyStyle(QStringLiteral("DefStyleSheet"), grid_);
    const TColor face = LightenColor(clBtnFace, 55);
    for (TChartPage* box : {last15_, lastHour_}) {
        QPalette bp = box->palette();
        bp.setColor(QPalette::Window, ColorToQColor(face));
        box->setPalette(bp);
    }
    for (QWidget* w : {pnlCharts_, static_cast<QWidget*>(chartForm_)}) {
        QPalette cp = w->palette();
        cp.setColor(QPalette::Window, ColorToQColor(OfficeBackColor1()));
        w->setPalette(cp);
        // A plain child widget doesn't paint its own window colour by default, so without this the
        // new colour would not show.
        w->setAutoFillBackground(true);
    }
}

void RegisterPerformancePage(TPageDescriptors& pages)
{
    TPageDescriptor d;
    d.pageNo = pageno::Performance;
    d.caption = QStringLiteral("Performance");
    d.serverKinds = kAnyServer;
    d.navigation.position = 7;
    d.navigation.groupName = QStringLiteral("dxNavBarPerformance");
    d.navigation.actionName = QStringLiteral("actPerformance");
    d.navigation.actionCaption = QStringLiteral("Performance");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_6);
    // The factory gets the connection before the shell, but the constructor takes the shell first,
    // so the two are swapped here.
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new TPerformanceForm(owner, std::move(shell), std::move(connection));
    };
    pages.Register(std::move(d));
}
