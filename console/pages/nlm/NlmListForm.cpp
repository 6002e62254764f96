/*
 * Shows the modules running on one server in a grid with a details pane, and lets the user unload,
 * reload, group, chart, profile and export them. StartLoad copies the page's state into a
 * JobState, JobExecute fills it on a worker thread, and JobTerminated passes the result to
 * ShowList, which replaces the shown list and the model's rows. Selection changes lead through
 * ShowDetails to LoadModuleDetails, which asks the server for resource tags. Nothing is read until
 * the first showEvent, which restores the settings before it loads. Pane, tab and grouping state
 * travels in dynamic widget properties that the settings code stores by object name.
 */
#include "console/pages/nlm/NlmListForm.h"

#include "console/pages/nlm/GradientBar.h"
#include "console/pages/nlm/NlmFormats.h"
#include "console/pages/nlm/NlmGridModel.h"
#include "console/pages/nlm/PrnNlmDlg.h"
#include "counters/NlmProfiler.h"
#include "counters/PortalNlmPageReader.h"
#include "shell/KLConnection.h"
#include "shell/KLShell.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "console/widgets/AddObjChartDlg.h"
#include "foundation/JobServer.h"
#include "netware/DiskSizes.h"
#include "netware/NCPExtensionCache.h"
#include "netware/NWErrors.h"
#include "netware/ServerOperations.h"
#include "netware/client/ServerInfoClient.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/Registry.h"
#include "ui/Chart.h"
#include "ui/ChartSeries.h"
#include "ui/ColorCells.h"
#include "ui/ColorStandardDlg.h"
#include "ui/ColorUtils.h"
#include "ui/ComponentState.h"
#include "ui/ExportListView.h"
#include "ui/GridExport.h"
#include "ui/GridLayouts.h"
#include "ui/GridView.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Bar cells: the value's text right-aligned over a gradient bar.
class TNlmBarDelegate : public QStyledItemDelegate {
public:
    // The maximum is a callback because it can change with each new list. It is asked again for
    // every cell painted, so the delegate never has to be rebuilt or told about a reload.
    TNlmBarDelegate(std::function<double()> maximum, QColor color, QObject* parent)
        : QStyledItemDelegate(parent), maximum_(std::move(maximum)), color_(color)
    {
    }

    // Paints the background, the bar and then the text, in that order, so that the figure stays
    // readable over the bar. The bar's length comes from the edit role's raw number, the text from
    // the display role's formatted one.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant raw = index.data(Qt::EditRole);
        const double max = maximum_();
        // With no value, or a maximum below 1 as on an empty list, there is no scale to draw
        // against, so the cell falls back to the plain painting.
        if (!raw.isValid() || max < 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QColor background = selected ? option.palette.highlight().color() : option.palette.base().color();
        painter->fillRect(option.rect, background);
        const QRect bar = option.rect.adjusted(4, 2, -4, -2);
        // The bar runs from a colour near the cell's background to a softened form of the
        // delegate's own colour. Because the start is mixed from the background, the bar also
        // blends into a selected row.
        const QColor end = TintColor(LightenColor(color_, 25), QColor(128, 128, 128), 10);
        const QColor start = TintColor(background, end, 25);
        DrawGradientBar(*painter, bar, start, end, max, raw.toDouble(), 0, 1);
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }

private:
    std::function<double()> maximum_;
    QColor color_;
};

// Text for the details header. A type that is not listed here gives an empty label, not an error.
QString TypeLabel(int nlmType)
{
    switch (nlmType) {
    case nkNlm: return QStringLiteral("NLM");
    case nkLanDriver: return QStringLiteral("LAN DRIVER");
    case nkPatch: return QStringLiteral("Patch");
    case nkDiskDriver: return QStringLiteral("DISK DRIVER");
    case nkNameSpace: return QStringLiteral("NAME SPACE");
    default: return QString();
    }
}

const char* const kConsoleKey = "Software\\Tovik\\Kalmora\\7.0";
const char* const kStateSection = "NLM List";
// The details pane's height when it opens without a stored one.
constexpr int kPaneHeight = 150;

// The chart's own colours before toning (code, static data, dynamic data).
const QColor kSeriesColors[3] = {QColor(0xC0, 0, 0), QColor(0, 0xC0, 0), QColor(0, 0, 0xC0)};

// Reads a little-endian 32-bit number, starting from the highest byte: 34 12 00 00 gives 0x1234.
// The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended. The caller
// must make sure that four bytes exist at the offset.
std::uint32_t Get32(const QByteArray& b, int offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

} // namespace

// Everything one job needs and everything it returns. The page fills it before the job starts, the
// worker then has it to itself, and the page reads it again in JobTerminated. The job's closures
// share ownership, so it outlives the call that made it.
struct TNlmListForm::JobState {
    ConnRef ref = 0;
    bool forceReload = false;
    bool profile = false;
    bool loadedOnce = false;
    platform::ticks::Tick lastLoad = 0;
    QString user, password;
    TNlmList list; // the shown list for a profiling pass, then the result
    TPageTicket ticket;
    // Results.
    bool reloaded = false;
    // Tells the page to fetch the details again as well. It differs from reloaded, which stays
    // true for the load's bookkeeping even when the new list was already shown before profiling.
    bool fresh = false;
    bool profileOk = false;
    platform::ticks::Tick loadTick = 0;
};

TNlmListForm::TNlmListForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("NlmListForm"));
    // Questions and errors go through these two callables, so the message boxes can be replaced.
    // Message texts in this page separate lines with a carriage return, which is turned into a
    // line feed for Qt here.
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Running NLM List"), QString(question).replace(u'\r', u'\n')) ==
               QMessageBox::Yes;
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, QStringLiteral("Running NLM List"), QString(message).replace(u'\r', u'\n'));
    };
    // A page reader factory, when one is set, must be in place before the page is constructed,
    // since the profiler takes its reader here and keeps it.
    profiler_ = std::make_unique<TNlmProfiler>(MakePageReader ? MakePageReader()
                                                              : std::make_unique<TPortalNlmPageReader>());
    jobs_ = TJobSrv::Create<TJobSrv>(QStringLiteral("NLM Page"));
    // One worker thread means that two jobs of this page never use the profiler at the same time.
    jobs_->SetMaxWorkThreads(1);

    header_ = new QLabel(QStringLiteral(" Loaded NLM's"), this);
    header_->setObjectName(QStringLiteral("NLMPageHeader"));
    header_->hide();

    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, header_);
    navPanel_->setObjectName(QStringLiteral("navPanel"));
    navPanel_->hide();
    auto* navLayout = new QVBoxLayout(navPanel_);
    auto* chartLink = new QLabel(QStringLiteral("<a href=\"#\">Create chart for selected NLM...</a>"), navPanel_);
    chartLink->setObjectName(QStringLiteral("cxLabel2"));
    connect(chartLink, &QLabel::linkActivated, this, &TNlmListForm::CreateChart);
    profile_ = new QCheckBox(QStringLiteral("NLM Utilization"), navPanel_);
    profile_->setObjectName(QStringLiteral("cbProfile"));
    profile_->setToolTip(QStringLiteral("Enable profiling of NLM utilization"));
    // The clicked signal is used, not toggled, because it is not sent when code sets the box.
    // Restoring the stored check mark or clearing it after a refusal therefore does not ask about
    // PORTAL.NLM again.
    connect(profile_, &QCheckBox::clicked, this, &TNlmListForm::ProfileClicked);
    auto* groupBox = groupBox_ = new QGroupBox(QStringLiteral(" Group By "), navPanel_);
    groupBox->setObjectName(QStringLiteral("rbGroupBy"));
    groupBox->setProperty("ItemIndex", 0);
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupNone_ = new QRadioButton(QStringLiteral("None"), groupBox);
    groupType_ = new QRadioButton(QStringLiteral("Type"), groupBox);
    groupNone_->setChecked(true);
    groupLayout->addWidget(groupNone_);
    groupLayout->addWidget(groupType_);
    // Unlike clicked, toggled also fires when code changes the button, so SetGroupByType can be
    // entered again from its own setChecked call. It is written to stop after that one nested
    // call.
    connect(groupType_, &QRadioButton::toggled, this, &TNlmListForm::SetGroupByType);
    navLayout->addWidget(chartLink);
    navLayout->addWidget(profile_);
    navLayout->addWidget(groupBox);
    navLayout->addStretch();

    model_ = new TNlmGridModel(this);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("cxNLMGrid"));
    grid_->SetSourceModel(model_);
    grid_->setAlternatingRowColors(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int hidden : {TNlmGridModel::RecNo, TNlmGridModel::Utilization, TNlmGridModel::IsNovell,
                       TNlmGridModel::Extension})
        grid_->SetColumnVisible(hidden, false);
    grid_->setItemDelegateForColumn(TNlmGridModel::TotalMem,
                                    new TNlmBarDelegate([this] { return double(list_.LargestMemory()); },
                                                        TintColor(Qt::red, Qt::yellow, 50), grid_));
    // Utilization bars use a fixed scale of 1000, so their lengths can be compared between passes.
    // The memory bars above are scaled to the largest module in the current list instead.
    grid_->setItemDelegateForColumn(TNlmGridModel::Utilization,
                                    new TNlmBarDelegate([] { return 1000.0; }, Qt::blue, grid_));
    grid_->SortBy(TNlmGridModel::Name);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowDetails(); });

    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("Footer"));
    QFont bold = footer_->font();
    bold.setBold(true);
    footer_->setFont(bold);
    footer_->setAlignment(Qt::AlignRight);

    infoPanel_ = new QWidget(this);
    infoPanel_->setObjectName(QStringLiteral("NlmInfoPanel"));
    auto* infoLayout = new QVBoxLayout(infoPanel_);
    auto* headerBack = new QWidget(infoPanel_);
    headerBack->setObjectName(QStringLiteral("HeaderBack"));
    auto* headerLayout = new QHBoxLayout(headerBack);
    for (const char* name : {"lblNlmType", "lblNlmName", "lblNlmCopyright"}) {
        auto* l = new QLabel(headerBack);
        l->setObjectName(QLatin1String(name));
        labels_.insert(QLatin1String(name), l);
        headerLayout->addWidget(l);
    }
    headerLayout->addStretch();
    pages_ = new QTabWidget(infoPanel_);
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* memSheet = new QWidget(pages_);
    memSheet->setObjectName(QStringLiteral("MemSheet"));
    auto* memLayout = new QHBoxLayout(memSheet);
    chart_ = new TChart(memSheet);
    chart_->setObjectName(QStringLiteral("MemChart"));
    chart_->setMinimumSize(200, 100);
    chart_->UpdateLook([](TChartLook& look) { look.MultiBar = TMultiBar::mbStacked; });
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Code"));
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Static Data"));
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Dynamic Data"));
    auto* values = new QFormLayout;
    // The names run parallel to the four rows below. The first is null because the total has no
    // bar in the chart and so no colour to choose.
    const char* const swatchNames[] = {nullptr, "SH_Code", "SH_Data", "SH_Dynamic"};
    int row = 0;
    for (auto [caption, name] : {std::pair{"Total:", "lbl_TotalMem"}, std::pair{"Code:", "lbl_NlmCode"},
                                 std::pair{"Static Data:", "lbl_NlmData"}, std::pair{"Dynamic Data:", "lbl_NlmDynamic"}}) {
        auto* l = new QLabel(memSheet);
        l->setObjectName(QLatin1String(name));
        labels_.insert(QLatin1String(name), l);
        auto* line = new QHBoxLayout;
        if (const char* swatchName = swatchNames[row]) {
            auto* swatch = new QWidget(memSheet);
            swatch->setObjectName(QLatin1String(swatchName));
            swatch->setToolTip(QStringLiteral("Click to change color"));
            swatch->setFixedSize(14, 14);
            swatch->setAutoFillBackground(true);
            swatch->installEventFilter(this);
            // Row 0 is the total, so the swatch index is one less than the row: SH_Code in row 1
            // becomes swatch 0, which is also the index of the chart's Code series.
            swatches_[row - 1] = swatch;
            line->addWidget(swatch);
        } else {
            // The same width as a swatch, so the total's figure lines up with the figures below
            // it.
            line->addSpacing(14);
        }
        line->addWidget(l, 1);
        values->addRow(QLatin1String(caption), line);
        ++row;
    }
    const QColor face = palette().color(QPalette::Button);
    // Must come after the swatches and the chart's three series exist, because SetSwatchColor
    // changes the widget's palette and then recolours the series. Each base colour is toned with
    // the button face to suit the current palette.
    for (int i = 0; i < 3; ++i)
        SetSwatchColor(i, TintColor(kSeriesColors[i], face, 70));
    memLayout->addWidget(chart_, 1);
    memLayout->addLayout(values);
    tags_ = new QTreeWidget(pages_);
    tags_->setObjectName(QStringLiteral("TagList"));
    tags_->setToolTip(QStringLiteral("Resources allocated by NLM"));
    tags_->setRootIsDecorated(false);
    tags_->setHeaderLabels({QStringLiteral("Resource identifier"), QStringLiteral("Count")});
    pages_->addTab(memSheet, QStringLiteral("Memory Info"));
    pages_->addTab(tags_, QStringLiteral("Resource Tags"));
    pages_->setProperty("Tag", 0);
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { pages_->setProperty("Tag", index); });
    tagExport_ = new TExportListView(this);
    tagExport_->OptionsKey = ExportOptionsKey(Shell().get());
    tagExport_->ExportFormat = efHTML;
    tagExport_->HTMLOptions.CSSFile = QStringLiteral("html.css");
    tagExport_->ListView = tags_;
    infoLayout->addWidget(headerBack);
    infoLayout->addWidget(pages_);

    auto* split = splitter_ = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("BottomSplitter"));
    split->setProperty("Tag", 1);
    split->setProperty("PositionAfterOpen", kPaneHeight);
    infoPanel_->setProperty("Tag", kPaneHeight);
    auto* top = new QWidget(split);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(grid_);
    topLayout->addWidget(footer_);
    split->addWidget(top);
    split->addWidget(infoPanel_);
    split->setSizes({400, 150});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    BuildActions();
    formState_ = new TxOvcComponentState(this);
    formState_->SetSection(QLatin1String(kStateSection));
    formState_->SetStorage(platform::RegRoot::CurrentUser, QLatin1String(kConsoleKey));
    // Each entry is an object name and a property, so renaming a widget or a property here loses
    // what users have stored. Tag, ItemIndex and PositionAfterOpen are dynamic properties that
    // hold plain numbers; RestoreSettings turns them back into widget state.
    formState_->SetStoredProperties({QStringLiteral("BottomSplitter.Tag"), QStringLiteral("BottomSplitter.PositionAfterOpen"),
                                     QStringLiteral("NlmInfoPanel.Tag"), QStringLiteral("cbProfile.Checked"),
                                     QStringLiteral("rbGroupBy.ItemIndex"), QStringLiteral("Pages.Tag")});
    // The grid's columns as the user left them.
    try {
        const platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, LayoutKey());
        bool usedFallback = false;
        LoadGridLayout(grid_, &store, QLatin1String(kStateSection), QString(), usedFallback);
    } catch (const platform::RegistryError&) {
        // An unreadable layout leaves the columns as built.
    }
    // Runs after the stored layout is applied, so the list's source and the profiling box decide
    // about their columns, whatever visibility the layout held. With nothing loaded yet, the
    // memory columns and the footer start hidden.
    UpdateColumns();
}

// The running job is cancelled first, while the widgets and the profiler still exist. The job is
// then released before the server that runs it.
TNlmListForm::~TNlmListForm()
{
    Stop();
    SaveSettings();
    job_.reset();
    jobs_.reset();
}

// The connection is asked each time and not cached, since the page can be moved to another server.
// Without a connection the result is 0.
int TNlmListForm::ConnRefNow()
{
    std::shared_ptr<IKLConnection> c = GetConnection();
    return c ? c->GetConnRef() : 0;
}

void TNlmListForm::ApplyStyles() {}

QLabel* TNlmListForm::Details(const QString& name) const
{
    return labels_.value(name);
}

// The box must be checked and enabled. On a server that is too old the box keeps its check mark
// but is disabled, so the user's choice survives a visit to such a server without starting a
// profiling pass.
bool TNlmListForm::Profiling() const
{
    return profile_->isChecked() && profile_->isEnabled();
}

bool TNlmListForm::JobBusy() const
{
    return job_ && jobs_ && (jobs_->IsQueued(*job_) || jobs_->IsRunning(*job_) || job_->GetProcessing());
}

// Does nothing before the first show, because showEvent does the first load itself. The profiling
// box is enabled from version 500 up, so 500 passes and 411 does not; this must happen before
// StartLoad, which copies Profiling() into the job.
void TNlmListForm::ReloadData()
{
    if (!shownOnce_)
        return;
    profile_->setEnabled(GetServerVersion(static_cast<ConnRef>(ConnRefNow())) > 499);
    StartLoad(true);
}

// A manual refresh reads the list again. A periodic one only continues profiling that worked last
// time, so after a failed pass the timer's calls stop asking the portal until a manual refresh
// succeeds.
void TNlmListForm::Refresh(bool periodic)
{
    if (!isEnabled())
        return;
    ClearNCPCache();
    if (!periodic)
        ReloadData();
    else if (lastProfileOk_ && Profiling())
        StartLoad(false);
}

// A request made while a job is queued or running is dropped, not kept for later. With showLoading
// the list is always read again; without it the job may just profile the list already shown.
void TNlmListForm::StartLoad(bool showLoading)
{
    if (JobBusy())
        return;
    auto state = std::make_shared<JobState>();
    state->ref = static_cast<ConnRef>(ConnRefNow());
    state->forceReload = showLoading;
    state->profile = Profiling();
    state->loadedOnce = loadedOnce_;
    state->lastLoad = lastLoad_;
    // The worker gets its own copy of the shown list. QList shares its data until one side writes,
    // so the copy is cheap and the worker's changes never reach the rows on screen.
    state->list = list_;
    // Taken when the job starts, so that a result for a server the page has since left can be
    // recognised and dropped.
    state->ticket = Ticket();
    if (IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr)
        ext->GetLogonTexts(state->user, state->password);
    if (showLoading)
        header_->setText(QStringLiteral("         Loading..."));
    job_ = TJob::Create<TJob>(QStringLiteral("NLM List Job"));
    job_->SetParams(showLoading ? QStringLiteral("1") : QString());
    job_->SetOnExecute([this, state](TJob&) { JobExecute(state); });
    // The page may be destroyed before the handler runs. The guarded pointer then reads as null
    // and the result is thrown away with the state.
    QPointer<TNlmListForm> self(this);
    job_->SetOnTerminated([self, state](TJob& job) {
        if (self && !job.BreakRequested())
            self->JobTerminated(state);
    });
    ++jobsStarted_;
    job_->Start(jobs_);
}

// Reads the list when forced, when none was loaded before, or when the last one is older than
// ReloadInterval. Otherwise it keeps the copy in the state and only updates its utilization.
// Results are left in the state for JobTerminated.
void TNlmListForm::JobExecute(const std::shared_ptr<JobState>& state)
{
    // A worker thread: only the state and the profiler are touched here.
    const bool reload = state->forceReload || !state->loadedOnce ||
                        platform::ticks::elapsedSince(state->lastLoad) > ReloadInterval;
    if (reload) {
        TNlmList fresh;
        fresh.SetServer(state->ref);
        fresh.Load();
        state->list = fresh;
        state->reloaded = true;
        state->fresh = true;
        state->loadTick = platform::ticks::now();
        if (!state->loadedOnce && state->profile) {
            // Show the list before the slower profiling.
            TNlmList shown = state->list;
            // The closure carries its own copy of the list, because the worker goes on to change
            // the state's list while the main thread shows this one.
            QPointer<TNlmListForm> self(this);
            state->ticket.Post([self, shown] {
                if (self)
                    self->ShowList(shown, true);
            });
            // The early display has already fetched the details. Clearing the flag lets the final
            // display add the utilization without asking the server for the same tags again.
            state->fresh = false;
        }
    }
    state->profileOk = false;
    if (state->profile) {
        state->list.SetProfiler(profiler_.get());
        state->list.SetPortalLogin(state->user, state->password);
        state->profileOk = state->list.UpdateUtilization();
        // The profiler belongs to the page and is lent to the list for this one call. The list is
        // copied into the page afterwards, and the copies should not carry the pointer along.
        state->list.SetProfiler(nullptr);
    }
}

// Takes the results over into the page. The load time moves only when the list was really read, so
// a series of profiling passes cannot keep an old list from reaching ReloadInterval.
void TNlmListForm::JobTerminated(const std::shared_ptr<JobState>& state)
{
    if (!state->ticket.IsCurrent())
        return; // the page moved to another server meanwhile
    if (state->reloaded) {
        lastLoad_ = state->loadTick;
        loadedOnce_ = true;
        ++listLoads_;
    }
    lastProfileOk_ = state->profileOk;
    ShowList(state->list, state->fresh);
}

// Replaces the list and the rows while keeping the user's place. A profiling pass sends freshLoad
// as false, which avoids the server requests behind ShowDetails on each periodic refresh.
void TNlmListForm::ShowList(const TNlmList& list, bool freshLoad)
{
    // The name is copied before the rows change, since the pointer from Selected() refers to a row
    // of the model. If the module is gone from the new list, SelectModule finds nothing and
    // returns false.
    const QString focused = Selected() ? Selected()->Name : QString();
    list_ = list;
    UpdateColumns();
    header_->setText(list_.Count() == 0 ? QStringLiteral(" Loaded Modules - Information not available")
                                        : QStringLiteral(" List of %1 loaded modules").arg(list_.Count()));
    model_->SetRows(list_.Objects());
    if (!focused.isEmpty())
        SelectModule(focused);
    qint64 dynamic = 0;
    for (const TNlmObject& o : list_.Objects())
        dynamic += o.AllocMem;
    footer_->setText(QStringLiteral("Dynamic Data: %1    Total memory: %2")
                         .arg(FormatDiskSize64(dsuAuto, dynamic), FormatDiskSize64(dsuAuto, list_.TotalMemory())));
    // A new largest module changes the scale of all memory bars, even in rows whose own values are
    // the same, so the whole viewport is painted again.
    grid_->viewport()->update();
    if (freshLoad)
        ShowDetails();
    Q_EMIT listShown();
}

QString TNlmListForm::FooterText() const
{
    // Asks whether the footer was hidden on purpose, not whether it is on screen. While the page
    // itself is not shown, isVisible() is false but isHidden() is still false too, and the text is
    // returned.
    return footer_->isVisible() || !footer_->isHidden() ? footer_->text() : QString();
}

// Memory figures are shown only for a list read through the agent. For other sources the memory
// tab is disabled and the four memory columns and the footer are hidden, so that no empty figures
// appear.
void TNlmListForm::UpdateColumns()
{
    const bool fromAgent = list_.SourceKind() == TNlmList::FromAgent;
    grid_->SetColumnVisible(TNlmGridModel::Utilization, Profiling());
    pages_->setTabEnabled(0, fromAgent);
    for (int c : {TNlmGridModel::Code, TNlmGridModel::Data, TNlmGridModel::AllocMem, TNlmGridModel::TotalMem})
        grid_->SetColumnVisible(c, fromAgent);
    footer_->setHidden(!fromAgent);
}

// Maps the grid's sorted and grouped position back to the model's row, and returns null when there
// is no current row or it has no source row. The pointer must not be kept across SetRows or a
// dialog, because a finishing job can replace the rows meanwhile.
const TNlmObject* TNlmListForm::Selected() const
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return nullptr;
    const QModelIndex source = grid_->SourceIndexOf(current);
    return source.isValid() ? model_->Module(source.row()) : nullptr;
}

// Looks the name up in the model and then in the view. False means that the module is not listed
// or has no row in the grid at present; the current row is left alone in both cases.
bool TNlmListForm::SelectModule(const QString& name)
{
    const int row = model_->RowOf(name);
    if (row < 0)
        return false;
    const QModelIndex view = grid_->ViewIndexOf(model_->index(row, TNlmGridModel::Name));
    if (!view.isValid())
        return false;
    grid_->setCurrentIndex(view);
    return true;
}

// Empties the tag list before anything is fetched, so a failed request leaves it blank instead of
// showing the previous module's tags.
void TNlmListForm::ShowDetails()
{
    const bool fromAgent = list_.SourceKind() == TNlmList::FromAgent;
    chart_->setVisible(fromAgent);
    tags_->clear();
    const TNlmObject* m = Selected();
    labels_.value(QStringLiteral("lblNlmName"))->setText(m ? m->Name : QString());
    labels_.value(QStringLiteral("lblNlmCopyright"))->setText(m ? m->Copyright : QString());
    labels_.value(QStringLiteral("lblNlmType"))->setText(m ? TypeLabel(m->NlmType) : QString());
    if (m)
        LoadModuleDetails(*m);
}

// Uses the server the list was read from, because a module number has a meaning only there. A
// negative number means none was assigned. The module information request serves as a check: if it
// fails, neither tags nor memory figures are filled in.
void TNlmListForm::LoadModuleDetails(const TNlmObject& m)
{
    ConnHandleScope scope(static_cast<ConnRef>(list_.Server()));
    if (!scope.isOpen() || m.NlmNum < 0)
        return;
    QString fileName, description, copyright;
    nwclient::NlmInfoRecord info{};
    if (nwclient::GetNLMInfo(scope.handle(), std::uint32_t(m.NlmNum), fileName, description, copyright, info) != 0)
        return;
    tags_->setUpdatesEnabled(false);
    // Tags arrive in portions, and index counts those read so far. With 30 tags and 20 in the
    // first reply, the second request starts at 20, reads 10, and the loop ends as 30 reaches the
    // total.
    std::uint32_t index = 0;
    for (;;) {
        QByteArray reply;
        if (nwclient::GetNLMResourceTagList(scope.handle(), std::uint32_t(m.NlmNum), index, reply) != 0 ||
            reply.size() < 20)
            break;
        const std::uint32_t total = Get32(reply, 12), count = Get32(reply, 16);
        int at = 20;
        std::uint32_t read = 0;
        // Each record has 12 bytes before its zero-terminated name, with the use count at byte 8.
        // In a reply of 40 bytes, a first record at 20 with a name of 5 letters moves at to 38; 38
        // + 12 is past the end, so reading stops whatever count says.
        for (; read < count && at + 12 < reply.size(); ++read) {
            const std::uint32_t uses = Get32(reply, at + 8);
            const char* name = reply.constData() + at + 12;
            // The search for the terminator is limited to the bytes left in the reply, so a name
            // cut off at the end is taken as far as it goes.
            const int length = int(qstrnlen(name, uint(reply.size() - at - 12)));
            auto* row = new QTreeWidgetItem(tags_);
            row->setText(0, QString::fromLatin1(name, length));
            row->setText(1, FormatMemoryValue(uses));
            at += 12 + length + 1;
        }
        // Advances by the records really read, not by the count in the reply, so tags that did not
        // fit are requested next.
        index += read;
        // A reply that reads nothing more would ask the same again.
        if (read == 0 || index >= total)
            break;
    }
    tags_->setUpdatesEnabled(true);
    // The chart also counts as not visible when the other tab is in front. For an agent list the
    // figures are filled in anyway, so changing tabs needs no new request.
    if (!chart_->isVisibleTo(this) && list_.SourceKind() != TNlmList::FromAgent)
        return;
    labels_.value(QStringLiteral("lbl_NlmCode"))->setText(FormatMemoryValue(m.Code));
    labels_.value(QStringLiteral("lbl_NlmData"))->setText(FormatMemoryValue(m.Data));
    labels_.value(QStringLiteral("lbl_NlmDynamic"))->setText(FormatMemoryValue(m.AllocMem));
    labels_.value(QStringLiteral("lbl_TotalMem"))->setText(FormatMemoryValue(m.TotalMem()));
    const double values[] = {double(m.Code), double(m.AllocMem), double(m.Data)};
    for (int i = 0; i < 3; ++i) {
        TChartSeries* s = chart_->Series(i);
        s->Clear();
        s->Add(values[i]);
    }
}

// Success needs both a zero result and the module's absence from the server afterwards, as either
// alone could mislead. The name is copied before the question is asked, because a job may replace
// the rows while the dialog is open.
void TNlmListForm::Unload()
{
    const TNlmObject* m = Selected();
    if (!m)
        return;
    // The full name: "E1000.LAN" is not "E1000.NLM".
    const QString name = m->Name;
    if (!Confirm(QStringLiteral("Do you want to unload module: %1?").arg(name)))
        return;
    const ConnRef ref = static_cast<ConnRef>(ConnRefNow());
    if (UnloadNLM(ref, name) == 0 && !IsNLMLoaded(ref, name))
        ReloadData();
    else
        ShowError(QStringLiteral("Unable to unload module\r%1").arg(name));
}

// Unloads and then loads the same module, each step checked by its result and by asking the
// server. If the unload fails, the load is not tried and the list stays as it is.
void TNlmListForm::Reload()
{
    const TNlmObject* m = Selected();
    if (!m)
        return;
    const QString name = m->Name;
    if (!Confirm(QStringLiteral("Do you want to reload module: %1?").arg(name)))
        return;
    const ConnRef ref = static_cast<ConnRef>(ConnRefNow());
    if (UnloadNLM(ref, name) == 0 && !IsNLMLoaded(ref, name)) {
        if (const std::int32_t code = LoadNLM(ref, name); code == 0 && IsNLMLoaded(ref, name)) {
            ReloadData();
        } else {
            // The error text is added only for a nonzero code. A load that reports 0 but leaves
            // the module missing gets the plain message.
            ShowError(QStringLiteral("Unable to load module\r%1").arg(name) +
                      (code != 0 ? QStringLiteral("\r") + NWErrorText(code) : QString()));
            // The unload has already taken effect, so the list is read again even though the load
            // failed; otherwise it would still show the module as running.
            ReloadData();
        }
    } else {
        ShowError(QStringLiteral("Unable to unload module\r%1").arg(name));
    }
}

void TNlmListForm::Load()
{
    if (Shell())
        Shell()->ShowLoadDialog();
}

void TNlmListForm::CreateChart()
{
    const TNlmObject* m = Selected();
    if (!m)
        return;
    AddObjectCharts(this, Shell().get(), QStringLiteral("Add monitor charts for %1").arg(m->Name),
                    QStringLiteral("Module"), m->Name);
}

// Keeps the grid, the radio buttons, the stored property and the menu in step, whichever of them
// started the change. From the menu, setChecked fires toggled and enters this method once more; by
// then the button agrees with byType, so it goes no deeper. Checking the action sends no triggered
// signal.
void TNlmListForm::SetGroupByType(bool byType)
{
    grid_->SetGroupColumns(byType ? QList<int>{TNlmGridModel::Extension} : QList<int>{});
    if (byType != groupType_->isChecked())
        (byType ? groupType_ : groupNone_)->setChecked(true);
    groupBox_->setProperty("ItemIndex", byType ? 1 : 0);
    if (QAction* a = Action(byType ? "mnuGroupByType" : "mnuGroupByNone"))
        a->setChecked(true);
}

// Needs the grid and the tag list, whose context menus are connected here. The actions are made
// first because the menus and the bar look them up by name through Action().
void TNlmListForm::BuildActions()
{
    auto add = [this](const char* name, const QString& caption, auto slot, const QKeySequence& keys = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // The shortcut works only while the focus is inside this page, which keeps it from
            // clashing with other pages. Qt needs the action to be added to the widget for this,
            // so addAction follows.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("aLoad", QStringLiteral("Load"), [this] { Load(); });
    add("aUnload", QStringLiteral("Unload"), [this] { Unload(); });
    add("aReload", QStringLiteral("Reload"), [this] { Reload(); });
    add("aRefresh", QStringLiteral("Refresh"), [this] { Refresh(false); });
    add("acnCreateChart", QStringLiteral("Create Chart"), [this] { CreateChart(); });
    add("pm_SendTo", QStringLiteral("Send To..."), [this] { Export(this, true); });
    add("pm_Export", QStringLiteral("Export"), [this] { Export(this, false); });
    add("pm_TagExport", QStringLiteral("Export"), [this] { ExportTags(); });
    add("mnuFieldChooser", QStringLiteral("Field Chooser..."), [this] { grid_->ShowColumnChooser(); });
    QAction* details = add("mnuDetailsPane", QStringLiteral("Details Pane"), [this](bool on) { ShowDetailsPane(on); },
                           QKeySequence(Qt::CTRL | Qt::Key_F3));
    details->setCheckable(true);
    details->setChecked(true);
    auto* grouping = new QActionGroup(this);
    QAction* none = add("mnuGroupByNone", QStringLiteral("None"), [this] { SetGroupByType(false); });
    QAction* byType = add("mnuGroupByType", QStringLiteral("Module Type"), [this] { SetGroupByType(true); });
    for (QAction* a : {none, byType}) {
        a->setCheckable(true);
        grouping->addAction(a);
    }
    none->setChecked(true);

    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("mnuView"));
    QMenu* groupBy = view->addMenu(QStringLiteral("Group By"));
    groupBy->addActions({none, byType});
    view->addAction(details);
    view->addAction(Action("mnuFieldChooser"));
    auto* actions = new QMenu(QStringLiteral("&Actions"), this);
    actions->setObjectName(QStringLiteral("mnuActions"));
    actions->addActions({Action("aLoad"), Action("aUnload")});

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("NLMMenu"));
    for (const char* name : {"aLoad", "aReload", "aUnload", "aRefresh", "pm_SendTo", "pm_Export"})
        popup->addAction(Action(name));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(grid_->viewport()->mapToGlobal(at)); });
    auto* tagPopup = new QMenu(this);
    tagPopup->setObjectName(QStringLiteral("TagPopup"));
    tagPopup->addAction(Action("pm_TagExport"));
    tags_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tags_, &QWidget::customContextMenuRequested, this,
            [this, tagPopup](const QPoint& at) { tagPopup->popup(tags_->viewport()->mapToGlobal(at)); });

    QToolBar* bar = PageBar(kMergeBarName);
    bar->addAction(Action("aLoad"));
    bar->addAction(Action("aUnload"));
    bar->addSeparator();
    bar->addAction(Action("acnCreateChart"));
}

// Finds an action by its object name among the page's direct children, which is why BuildActions
// makes the page their parent. An unknown name gives null.
QAction* TNlmListForm::Action(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

QMenu* TNlmListForm::Menu(const char* name) const
{
    return findChild<QMenu*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// The pane's height is noted before it is hidden, since it cannot be measured afterwards. The
// action's check mark is set at the end, so calls from RestoreSettings show in the menu too.
void TNlmListForm::ShowDetailsPane(bool on)
{
    if (!on && infoPanel_->isVisible() && infoPanel_->height() > 0)
        splitter_->setProperty("PositionAfterOpen", infoPanel_->height());
    infoPanel_->setVisible(on);
    splitter_->setProperty("Tag", on ? 1 : 0);
    if (on) {
        // A stored height below 35 is raised to it, so the pane cannot open as an invisible strip.
        // With a splitter of 500 and a stored 150 the sizes are 350 and 150. The grid is asked for
        // at least 100; when the sum does not fit, QSplitter shares out the space in proportion.
        const int height = std::max(35, splitter_->property("PositionAfterOpen").toInt());
        splitter_->setSizes({std::max(100, splitter_->height() - height), height});
    }
    Action("mnuDetailsPane")->setChecked(on);
}

// --- colour swatches ----------------------------------------------------------

QWidget* TNlmListForm::SwatchControl(int swatch) const
{
    return swatch >= 0 && swatch < 3 ? swatches_[swatch] : nullptr;
}

QColor TNlmListForm::SwatchColor(int swatch) const
{
    return swatch >= 0 && swatch < 3 ? swatchColors_[swatch] : QColor();
}

// Ignores an index outside 0 to 2 and an invalid colour, leaving the old one. The Window role is
// what the swatch paints with, because its background is filled automatically.
void TNlmListForm::SetSwatchColor(int swatch, const QColor& color)
{
    if (swatch < 0 || swatch >= 3 || !color.isValid())
        return;
    swatchColors_[swatch] = color;
    QPalette p = swatches_[swatch]->palette();
    p.setColor(QPalette::Window, color);
    swatches_[swatch]->setPalette(p);
    ApplySwatchColors();
}

void TNlmListForm::ApplySwatchColors()
{
    for (int i = 0; i < 3; ++i)
        if (TChartSeries* series = chart_->Series(i))
            series->SetColor(QColorToColor(swatchColors_[i]));
}

TColorStandardDlg* TNlmListForm::ColorDialog() const
{
    return colorDialog_;
}

// At most one colour dialog is open for the page: an earlier one is closed first, and each deletes
// itself on closing.
void TNlmListForm::EditSwatch(int swatch, const QPoint& globalAt)
{
    if (swatch < 0 || swatch >= 3)
        return;
    if (colorDialog_)
        colorDialog_->close();
    auto* drop = new TColorStandardDlg(this);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    colorDialog_ = drop;
    drop->SetColor(QColorToColor(swatchColors_[swatch]));
    drop->adjustSize();
    drop->move(globalAt);
    // Each colour picked is applied at once, without waiting for the dialog to close. The captured
    // pointer is valid here because the dialog is the sender of the signal.
    connect(drop, &TColorStandardDlg::colorChanged, this,
            [this, drop, swatch] { SetSwatchColor(swatch, RgbValueColor(drop->Color())); });
    drop->show();
}

// The swatches are plain widgets with no click signal, so their mouse presses are caught here. The
// event type is checked before the cast, which is valid only for mouse events. A handled press is
// consumed; other events go on to the base page.
bool TNlmListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 3; ++i)
            if (watched == swatches_[i] && mouse->button() == Qt::LeftButton) {
                EditSwatch(i, mouse->globalPosition().toPoint());
                return true;
            }
    }
    return TBasePage::eventFilter(watched, event);
}

// --- tag export and settings -----------------------------------------------

QString TNlmListForm::ExportFooter()
{
    // Both values are passed in one arg call, so a percent sign followed by a digit in the
    // server's name is not taken for a placeholder.
    return QStringLiteral("Exported from %1 at %2")
        .arg(GetConnServerName(static_cast<ConnRef>(ConnRefNow())),
             QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// Fills the export's texts just before it runs, because the selected module and the time change
// between exports. Without a selection the table header is empty. An export failure is shown to
// the user and goes no further.
void TNlmListForm::ExportTags(const QString& fileName)
{
    const TNlmObject* m = Selected();
    tagExport_->HTMLOptions.Header = QStringLiteral("Resource Tag List");
    tagExport_->HTMLOptions.TableHeader = m ? m->Name : QString();
    tagExport_->HTMLOptions.Footer = ExportFooter();
    tagExport_->FileName = fileName;
    try {
        tagExport_->Execute();
    } catch (const EExportError& e) {
        ShowError(e.message());
    }
}

// Only the grid layout uses this key. The form state set up in the constructor always stays under
// kConsoleKey, so the two can lie in different places when the shell supplies its own key.
QString TNlmListForm::LayoutKey() const
{
    const QString base = Shell() ? Shell()->GetRegistryKey() : QString();
    return base.isEmpty() ? QLatin1String(kConsoleKey) : base;
}

// Runs once. RestoreState brings back the stored property values, and the calls after it apply
// them to the widgets. The pane's height must be copied before ShowDetailsPane, which reads
// PositionAfterOpen to size the pane.
void TNlmListForm::RestoreSettings()
{
    if (restored_)
        return;
    formState_->RestoreState();
    restored_ = true;
    ApplySwatchColors();
    SetGroupByType(groupBox_->property("ItemIndex").toInt() == 1);
    const int height = infoPanel_->property("Tag").toInt();
    if (height > 0)
        splitter_->setProperty("PositionAfterOpen", height);
    ShowDetailsPane(splitter_->property("Tag").toInt() != 0);
    // A stored tab number outside the existing tabs is brought into range: with two tabs, 5
    // becomes 1 and -1 becomes 0.
    pages_->setCurrentIndex(std::clamp(pages_->property("Tag").toInt(), 0, pages_->count() - 1));
}

// Does nothing until the settings were restored, so a page that was created but never shown cannot
// overwrite the user's stored values with the built defaults.
void TNlmListForm::SaveSettings()
{
    if (!restored_)
        return;
    // A visible pane gives its real height. Otherwise the height noted for the next opening is
    // stored, so a closed pane does not lose its size.
    if (infoPanel_->isVisible() && infoPanel_->height() > 0)
        infoPanel_->setProperty("Tag", infoPanel_->height());
    else
        infoPanel_->setProperty("Tag", splitter_->property("PositionAfterOpen"));
    // isHidden() is used because it tells whether the pane itself was closed. isVisible() would
    // also be false while the whole page is being hidden, and the pane would then come back
    // closed.
    splitter_->setProperty("Tag", infoPanel_->isHidden() ? 0 : 1);
    formState_->SaveState();
    try {
        platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, LayoutKey());
        SaveGridLayout(grid_, &store, QLatin1String(kStateSection));
    } catch (const platform::RegistryError&) {
        // Not kept: the next page starts with the built columns.
    }
}

// Offers to load PORTAL.NLM when the box is checked and the module is missing. A refusal or a
// failed load clears the box again, so Profiling() is false below, no refresh starts and the
// column stays hidden. If the module is there, a full refresh brings the first figures.
void TNlmListForm::ProfileClicked(bool checked)
{
    const ConnRef ref = static_cast<ConnRef>(ConnRefNow());
    if (checked && ref != 0 && profile_->isEnabled() && !IsNLMLoaded(ref, QStringLiteral("PORTAL.NLM"))) {
        if (Confirm(QStringLiteral("In order to profile NLM execution Novell PORTAL.NLM must bee loaded.\r"
                                   "Do you want to load PORTAL.NLM?"))) {
            // The load is checked: profiling without the portal reads nothing.
            if (LoadNLM(ref, QStringLiteral("PORTAL.NLM")) != 0 || !IsNLMLoaded(ref, QStringLiteral("PORTAL.NLM"))) {
                profile_->setChecked(false);
                ShowError(QStringLiteral("Unable to load module\r%1").arg(QStringLiteral("PORTAL.NLM")));
            }
        } else {
            profile_->setChecked(false);
        }
    }
    if (Profiling())
        Refresh(false);
    grid_->SetColumnVisible(TNlmGridModel::Utilization, Profiling());
}

void TNlmListForm::Print(QObject*)
{
    TPrnNlmDlg dialog(this);
    dialog.exec();
}

void TNlmListForm::Export(QObject*, bool sendTo)
{
    const QString footer = ExportFooter();
    if (sendTo)
        SendGridByMail(grid_, QStringLiteral("Kalmora"), header_->text(), footer);
    else
        ExportGridToFile(grid_, header_->text(), footer);
}

void TNlmListForm::Stop()
{
    if (job_)
        job_->Cancel(true);
}

// The bar is merged on each show, the rest happens once. The page is enabled first because Refresh
// ignores a disabled page, shownOnce_ is set because ReloadData returns without it, and the
// settings come before the refresh so that a stored profiling choice applies to the first load.
void TNlmListForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    setEnabled(true);
    if (Shell())
        Shell()->MergeBar(QString::fromLatin1(kMergeBarName), this);
    if (!shownOnce_) {
        shownOnce_ = true;
        RestoreSettings();
        UpdateColumns();
        Refresh(false);
    }
}

// Saves on each hide, not just on destruction, and takes the bar out again to balance the merge in
// showEvent.
void TNlmListForm::hideEvent(QHideEvent* event)
{
    TBasePage::hideEvent(event);
    SaveSettings();
    if (Shell())
        Shell()->UnmergeBar(QString::fromLatin1(kMergeBarName), this);
}

// Describes the page to the shell: NetWare servers only, with its place in the navigation, and
// console rights needed. The page itself is built later by the factory.
void RegisterNlmListPage(TPageDescriptors& pages)
{
    TPageDescriptor d;
    d.pageNo = pageno::NlmList;
    d.caption = QStringLiteral("Running NLM List");
    d.serverKinds = ServerKinds(ServerKind::NetWare);
    d.navigation.position = 5;
    d.navigation.groupName = QStringLiteral("dxNavBarGroupNLM");
    d.navigation.actionName = QStringLiteral("actNLMList");
    d.navigation.actionCaption = QStringLiteral("Loaded NLMs");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_4);
    d.navigation.expandable = false;
    d.navigation.needsConsoleRights = true;
    // The factory receives the connection before the shell, while the constructor takes the shell
    // first, so the two are swapped when they are passed on.
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new TNlmListForm(owner, std::move(shell), std::move(connection));
    };
    pages.Register(std::move(d));
}
