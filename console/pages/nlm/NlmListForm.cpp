#include "console/pages/nlm/NlmListForm.h"

#include "console/pages/nlm/AddObjChartDlg.h"
#include "console/pages/nlm/GradientBar.h"
#include "console/pages/nlm/NlmFormats.h"
#include "console/pages/nlm/NlmGridModel.h"
#include "console/pages/nlm/PrnNlmDlg.h"
#include "console/performance/counters/NlmProfiler.h"
#include "console/performance/counters/PortalNlmPageReader.h"
#include "console/shell/KLConnection.h"
#include "console/shell/PageDescriptors.h"
#include "console/shell/PageNumbers.h"
#include "foundation/JobServer.h"
#include "netware/DiskSizes.h"
#include "netware/NCPExtensionCache.h"
#include "netware/ServerOperations.h"
#include "platform/nwclient/ServerInfoClient.h"
#include "platform/nwclient/ServerMgmtClient.h"
#include "ui/Chart.h"
#include "ui/ChartSeries.h"
#include "ui/GridExport.h"
#include "ui/GridView.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Bar cells: the value's text right-aligned over a gradient bar.
class TNlmBarDelegate : public QStyledItemDelegate {
public:
    TNlmBarDelegate(std::function<double()> maximum, QColor color, QObject* parent)
        : QStyledItemDelegate(parent), maximum_(std::move(maximum)), color_(color)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant raw = index.data(Qt::EditRole);
        const double max = maximum_();
        if (!raw.isValid() || max < 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QColor background = selected ? option.palette.highlight().color() : option.palette.base().color();
        painter->fillRect(option.rect, background);
        const QRect bar = option.rect.adjusted(4, 2, -4, -2);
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

std::uint32_t Get32(const QByteArray& b, int offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

} // namespace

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
    bool fresh = false;
    bool profileOk = false;
    platform::ticks::Tick loadTick = 0;
};

TNlmListForm::TNlmListForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("NlmListForm"));
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Running NLM List"), QString(question).replace(u'\r', u'\n')) ==
               QMessageBox::Yes;
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, QStringLiteral("Running NLM List"), QString(message).replace(u'\r', u'\n'));
    };
    profiler_ = std::make_unique<TNlmProfiler>(MakePageReader ? MakePageReader()
                                                              : std::make_unique<TPortalNlmPageReader>());
    jobs_ = TJobSrv::Create<TJobSrv>(QStringLiteral("NLM Page"));
    jobs_->SetMaxWorkThreads(1);

    header_ = new QLabel(QStringLiteral(" Loaded NLM's"), this);
    header_->setObjectName(QStringLiteral("NLMPageHeader"));
    header_->hide();

    navPanel_ = new QWidget(this);
    navPanel_->setObjectName(QStringLiteral("navPanel"));
    navPanel_->hide();
    auto* navLayout = new QVBoxLayout(navPanel_);
    auto* chartLink = new QLabel(QStringLiteral("<a href=\"#\">Create chart for selected NLM...</a>"), navPanel_);
    chartLink->setObjectName(QStringLiteral("cxLabel2"));
    connect(chartLink, &QLabel::linkActivated, this, &TNlmListForm::CreateChart);
    profile_ = new QCheckBox(QStringLiteral("NLM Utilization"), navPanel_);
    profile_->setObjectName(QStringLiteral("cbProfile"));
    profile_->setToolTip(QStringLiteral("Enable profiling of NLM utilization"));
    connect(profile_, &QCheckBox::clicked, this, &TNlmListForm::ProfileClicked);
    auto* groupBox = new QGroupBox(QStringLiteral(" Group By "), navPanel_);
    groupBox->setObjectName(QStringLiteral("rbGroupBy"));
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupNone_ = new QRadioButton(QStringLiteral("None"), groupBox);
    groupType_ = new QRadioButton(QStringLiteral("Type"), groupBox);
    groupNone_->setChecked(true);
    groupLayout->addWidget(groupNone_);
    groupLayout->addWidget(groupType_);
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
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Code"))->SetColor(0x0000C0);
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Static Data"))->SetColor(0x00C000);
    chart_->AddSeries(TSeriesKind::skBar, QStringLiteral("Dynamic Data"))->SetColor(0xC00000);
    auto* values = new QFormLayout;
    for (auto [caption, name] : {std::pair{"Total:", "lbl_TotalMem"}, std::pair{"Code:", "lbl_NlmCode"},
                                 std::pair{"Static Data:", "lbl_NlmData"}, std::pair{"Dynamic Data:", "lbl_NlmDynamic"}}) {
        auto* l = new QLabel(memSheet);
        l->setObjectName(QLatin1String(name));
        labels_.insert(QLatin1String(name), l);
        values->addRow(QLatin1String(caption), l);
    }
    memLayout->addWidget(chart_, 1);
    memLayout->addLayout(values);
    tags_ = new QTreeWidget(pages_);
    tags_->setObjectName(QStringLiteral("TagList"));
    tags_->setToolTip(QStringLiteral("Resources allocated by NLM"));
    tags_->setRootIsDecorated(false);
    tags_->setHeaderLabels({QStringLiteral("Resource identifier"), QStringLiteral("Count")});
    pages_->addTab(memSheet, QStringLiteral("Memory Info"));
    pages_->addTab(tags_, QStringLiteral("Resource Tags"));
    infoLayout->addWidget(headerBack);
    infoLayout->addWidget(pages_);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("BottomSplitter"));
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

    QToolBar* bar = PageBar(kMergeBarName);
    bar->addAction(QStringLiteral("Load"), this, &TNlmListForm::Load);
    bar->addAction(QStringLiteral("Unload"), this, &TNlmListForm::Unload);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Create Chart"), this, &TNlmListForm::CreateChart);
    UpdateColumns();
}

TNlmListForm::~TNlmListForm()
{
    Stop();
    job_.reset();
    jobs_.reset();
}

int TNlmListForm::ConnRefNow()
{
    std::shared_ptr<IKLConnection> c = GetConnection();
    return c ? c->GetConnRef() : 0;
}

QWidget* TNlmListForm::GetPageControl(std::uint8_t kind)
{
    return kind == 0 ? navPanel_ : kind == 1 ? static_cast<QWidget*>(header_) : nullptr;
}

void TNlmListForm::ApplyStyles() {}

QLabel* TNlmListForm::Details(const QString& name) const
{
    return labels_.value(name);
}

bool TNlmListForm::Profiling() const
{
    return profile_->isChecked() && profile_->isEnabled();
}

bool TNlmListForm::JobBusy() const
{
    return job_ && jobs_ && (jobs_->IsQueued(*job_) || jobs_->IsRunning(*job_) || job_->GetProcessing());
}

void TNlmListForm::ReloadData()
{
    if (!shownOnce_)
        return;
    profile_->setEnabled(GetServerVersion(static_cast<ConnRef>(ConnRefNow())) > 499);
    StartLoad(true);
}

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
    state->list = list_;
    state->ticket = Ticket();
    if (IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr)
        ext->GetLogonTexts(state->user, state->password);
    if (showLoading)
        header_->setText(QStringLiteral("         Loading..."));
    job_ = TJob::Create<TJob>(QStringLiteral("NLM List Job"));
    job_->SetParams(showLoading ? QStringLiteral("1") : QString());
    job_->SetOnExecute([this, state](TJob&) { JobExecute(state); });
    QPointer<TNlmListForm> self(this);
    job_->SetOnTerminated([self, state](TJob& job) {
        if (self && !job.BreakRequested())
            self->JobTerminated(state);
    });
    ++jobsStarted_;
    job_->Start(jobs_);
}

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
            QPointer<TNlmListForm> self(this);
            state->ticket.Post([self, shown] {
                if (self)
                    self->ShowList(shown, true);
            });
            state->fresh = false;
        }
    }
    state->profileOk = false;
    if (state->profile) {
        state->list.SetProfiler(profiler_.get());
        state->list.SetPortalLogin(state->user, state->password);
        state->profileOk = state->list.UpdateUtilization();
        state->list.SetProfiler(nullptr);
    }
}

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

void TNlmListForm::ShowList(const TNlmList& list, bool freshLoad)
{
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
    grid_->viewport()->update();
    if (freshLoad)
        ShowDetails();
    Q_EMIT listShown();
}

QString TNlmListForm::FooterText() const
{
    return footer_->isVisible() || !footer_->isHidden() ? footer_->text() : QString();
}

void TNlmListForm::UpdateColumns()
{
    const bool fromAgent = list_.SourceKind() == TNlmList::FromAgent;
    grid_->SetColumnVisible(TNlmGridModel::Utilization, Profiling());
    pages_->setTabEnabled(0, fromAgent);
    for (int c : {TNlmGridModel::Code, TNlmGridModel::Data, TNlmGridModel::AllocMem, TNlmGridModel::TotalMem})
        grid_->SetColumnVisible(c, fromAgent);
    footer_->setHidden(!fromAgent);
}

const TNlmObject* TNlmListForm::Selected() const
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return nullptr;
    const QModelIndex source = grid_->SourceIndexOf(current);
    return source.isValid() ? model_->Module(source.row()) : nullptr;
}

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
    std::uint32_t index = 0;
    for (;;) {
        QByteArray reply;
        if (nwclient::GetNLMResourceTagList(scope.handle(), std::uint32_t(m.NlmNum), index, reply) != 0 ||
            reply.size() < 20)
            break;
        const std::uint32_t total = Get32(reply, 12), count = Get32(reply, 16);
        int at = 20;
        std::uint32_t read = 0;
        for (; read < count && at + 12 < reply.size(); ++read) {
            const std::uint32_t uses = Get32(reply, at + 8);
            const char* name = reply.constData() + at + 12;
            const int length = int(qstrnlen(name, uint(reply.size() - at - 12)));
            auto* row = new QTreeWidgetItem(tags_);
            row->setText(0, QString::fromLatin1(name, length));
            row->setText(1, FormatMemoryValue(uses));
            at += 12 + length + 1;
        }
        index += read;
        // A reply that reads nothing more would ask the same again.
        if (read == 0 || index >= total)
            break;
    }
    tags_->setUpdatesEnabled(true);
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
        if (LoadNLM(ref, name) == 0 && IsNLMLoaded(ref, name)) {
            ReloadData();
        } else {
            ShowError(QStringLiteral("Unable to load module\r%1").arg(name));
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

void TNlmListForm::SetGroupByType(bool byType)
{
    grid_->SetGroupColumns(byType ? QList<int>{TNlmGridModel::Extension} : QList<int>{});
    if (byType != groupType_->isChecked())
        (byType ? groupType_ : groupNone_)->setChecked(true);
}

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
    const QString footer =
        QStringLiteral("Exported from %1 at %2")
            .arg(GetConnServerName(static_cast<ConnRef>(ConnRefNow())),
                 QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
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

void TNlmListForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    setEnabled(true);
    if (Shell())
        Shell()->MergeBar(QString::fromLatin1(kMergeBarName), this);
    if (!shownOnce_) {
        shownOnce_ = true;
        UpdateColumns();
        Refresh(false);
    }
}

void TNlmListForm::hideEvent(QHideEvent* event)
{
    TBasePage::hideEvent(event);
    if (Shell())
        Shell()->UnmergeBar(QString::fromLatin1(kMergeBarName), this);
}

void RegisterNlmListPage()
{
    TPageDescriptor d;
    d.pageNo = pageno::NlmList;
    d.caption = QStringLiteral("Running NLM List");
    d.serverKinds = ServerKinds(ServerKind::NetWare);
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new TNlmListForm(owner, std::move(shell), std::move(connection));
    };
    TPageDescriptors::Register(std::move(d));
}
