/*
 * Shows a server's connections in a grid, with a pane below for the details of one of them, and
 * carries out the commands on both. Rescan starts the grid scans. A row change or a refresh calls
 * ShowDetails, whose job reads the connection and posts the result to ApplyDetails, which then
 * starts the read for the open tab. Both jobs share one queue with one worker. RestoreSettings
 * must run first, on the first show: until restored_ is set no scan starts. selectedConn_ is the
 * connection wanted, details_ the one last read.
 */
#include "console/pages/connections/ConnsPage.h"

#include "console/pages/connections/ConnDialogs.h"
#include "console/pages/connections/DiskLimitsDlg.h"
#include "console/pages/connections/NWConnView.h"
#include "console/widgets/RadioGroup.h"
#include "console/widgets/AddObjChartDlg.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/SendMsgBox.h"
#include "foundation/FatalError.h"
#include "foundation/JobServer.h"
#include "console/pages/connections/ConnAgent.h"
#include "netware/ConnectionActions.h"
#include "netware/FileLocks.h"
#include "netware/NDSObjects.h"
#include "netware/OpenFiles.h"
#include "netware/Volumes.h"
#include "shell/parts/ListViewLines.h"
#include "ui/BusyCursor.h"
#include "ui/TovikComboBox.h"
#include "ui/Chart.h"
#include "ui/ChartSeries.h"
#include "ui/ColorUtils.h"
#include "ui/ComponentState.h"
#include "ui/GridExport.h"
#include "ui/GridLayouts.h"
#include "ui/GridView.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/WidgetActions.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the tab positions in connPages_ and also index tabViews_ and the job names in
// StartTabJob, so an order changed here must change in all of them.
enum Tab { DetailsTab, OpenedFilesTab, DiskUsageTab, PhysicalLocksTab, LogicalLocksTab, SemaphoresTab };
// These and the Stats values are the button positions in the two radio groups, which are also what
// the settings store.
enum GroupBy { GroupNone, GroupAddress, GroupUser };
enum Stats { StatsActivity, StatsSummary };

QString Grouped(quint64 value)
{
    // Always the English form, whatever the system locale: 1234567 becomes "1,234,567".
    return QLocale(QLocale::English).toString(value);
}

std::uint32_t MonotonicMs()
{
    // Started by the first call, so the values only make sense as differences.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // 32 bits of milliseconds wrap to 0 after about 49.7 days; TActivitySampler copes with a time
    // that goes back.
    return static_cast<std::uint32_t>(clock.elapsed());
}

void InformationBox(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("Information"), MessageBoxKind::Information);
}

QStringList TaggedTexts(const TaggedStringList& list)
{
    QStringList texts;
    for (qsizetype i = 0; i < list.size(); ++i)
        texts << list.text(i);
    return texts;
}

// What a tab job reads (worker thread).
QStringList ReadTabLines(int tab, ConnRef ref, const TConnDetails& details)
{
    const auto number = static_cast<std::uint16_t>(details.connNo);
    TaggedStringList list;
    switch (tab) {
    case OpenedFilesTab: {
        ConnHandleScope scope(ref);
        if (scope.isOpen()) {
            // Set before the list is filled. If the connection cannot be opened, the tab simply
            // gets no lines.
            list.setSorted(true);
            ListConnOpenFilesDelimited(scope.handle(), list, number, QStringLiteral("*"), QStringLiteral("|"));
        }
        return TaggedTexts(list);
    }
    case DiskUsageTab: {
        ConnHandleScope scope(ref);
        QStringList lines;
        if (scope.isOpen())
            ListUserDiskLimits(scope.handle(), details.objectId, lines, false);
        return lines;
    }
    case PhysicalLocksTab: {
        TaggedStringList files;
        files.setSorted(true);
        {
            // The handle is needed only to list the files and is released at the end of this
            // block; the lock reads below take the ref.
            ConnHandleScope scope(ref);
            if (scope.isOpen())
                ListConnOpenFiles(scope.handle(), files, number, QStringLiteral("*"));
        }
        QStringList lines;
        // One request per open file, so the time this takes grows with the number of files.
        for (qsizetype i = 0; i < files.size(); ++i) {
            TaggedStringList locks;
            // A file whose locks cannot be read is left out, and the loop goes on with the next.
            if (ListConnPhysicalLocks(ref, number, files.text(i), locks))
                lines << TaggedTexts(locks);
        }
        return lines;
    }
    case LogicalLocksTab:
        ListLogicalLocks(ref, number, list);
        return TaggedTexts(list);
    case SemaphoresTab:
        ListConnSemaphores(ref, number, list);
        return TaggedTexts(list);
    default:
        return {};
    }
}

QTreeWidget* MakeList(QWidget* parent, const QStringList& columns)
{
    auto* view = new QTreeWidget(parent);
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    return view;
}

} // namespace

TConnsForm::TConnsForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("ConnsForm"));
    Confirm = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), text) == QMessageBox::Yes;
    };
    Clock = MonotonicMs;
    jobs_ = TJobSrv::Create(QStringLiteral("Connections Page"));
    // With one worker the details read and the tab read run one after the other, never side by
    // side.
    jobs_->SetMaxWorkThreads(1);
    BuildControls();
    BuildActions();
    formState_ = new TxOvcComponentState(this);
    formState_->SetSection(QStringLiteral("Active"));
    formState_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // Each entry is an object name and a property, so renaming a control loses its stored setting.
    // The Tag properties carry values that are not the control's own, such as the height of the
    // pane.
    formState_->SetStoredProperties({QStringLiteral("hdr_ActiveConnections.Tag"), QStringLiteral("ConnectionPanel.Tag"),
                                     QStringLiteral("BottomSplitter.Tag"), QStringLiteral("rgGroupBy.ItemIndex"),
                                     QStringLiteral("rgStatsType.ItemIndex"), QStringLiteral("cbLicensedOnly.Checked")});
    connView_->SetViewType(TConnViewType::All);
    connView_->SetRegistryPath(QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Active"));
    connect(connView_, &TNWConnView::changed, this, [this] {
        // When no row is selected, selectedConn_ keeps its value, and later refreshes go on
        // reading that connection.
        if (const TNWConnObject* row = connView_->Selected()) {
            selectedConn_ = row->ConnNo;
            ShowDetails(selectedConn_);
        } else {
            UpdateActions();
        }
    });
    connect(connView_, &TNWConnView::complete, this, &TConnsForm::OnScanComplete);
    ResetCharts();
}

TConnsForm::~TConnsForm()
{
    // The jobs hold a plain pointer to this page, so they must end before its members are
    // destroyed.
    Stop();
}

void TConnsForm::BuildControls()
{
    header_ = new QLabel(QStringLiteral(" Connection activity"), this);
    header_->setObjectName(QStringLiteral("hdr_ActiveConnections"));
    // The Tag mirrors the statistics type for the stored settings: 0 for activity, 3 for summary.
    header_->setProperty("Tag", 0);

    groupBy_ = new TRadioGroup(QStringLiteral(" Group By "), {QStringLiteral("None"), QStringLiteral("Address"),
                                                             QStringLiteral("User")}, this);
    groupBy_->setObjectName(QStringLiteral("rgGroupBy"));
    statsType_ = new TRadioGroup(QStringLiteral(" Statistics "),
                                 {QStringLiteral("Current Activity"), QStringLiteral("Summary")}, this);
    statsType_->setObjectName(QStringLiteral("rgStatsType"));
    licensedOnly_ = new QCheckBox(QStringLiteral("Licensed Only"), this);
    licensedOnly_->setObjectName(QStringLiteral("cbLicensedOnly"));
    licensedOnly_->setToolTip(QStringLiteral("View only licensed  connections"));
    // Set before the toggled signal is connected, so the default triggers no refresh.
    licensedOnly_->setChecked(true);
    auto* options = new QHBoxLayout;
    options->addWidget(groupBy_);
    options->addWidget(statsType_);
    options->addWidget(licensedOnly_);
    options->addStretch(1);

    connView_ = new TNWConnView(this);
    connView_->setObjectName(QStringLiteral("ConnView"));

    detailsPanel_ = new QWidget(this);
    detailsPanel_->setObjectName(QStringLiteral("ConnectionPanel"));
    auto* detailsHeader = new QHBoxLayout;
    // DetailLabel finds these labels by name, and ApplyDetails uses the same strings.
    for (const auto& [name, hint] : {std::pair{"CnNumber", "Connection number"}, std::pair{"cnUser", "Logged in user name"},
                                     std::pair{"cnType", "Connection type"}, std::pair{"cnLogged", "Logged in"}}) {
        auto* label = new QLabel(detailsPanel_);
        label->setObjectName(QLatin1String(name));
        label->setToolTip(QLatin1String(hint));
        detailsHeader->addWidget(label, 1);
    }
    connPages_ = new QTabWidget(detailsPanel_);
    connPages_->setObjectName(QStringLiteral("ConnPages"));
    auto* detailsTab = new QWidget(connPages_);
    auto* counters = new QFormLayout;
    // These names come back in the counter list of ApplyDetails and must match it.
    for (const auto& [name, caption] :
         {std::pair{"lblOpenFiles", "Opened files:"}, std::pair{"lblLockedRecords", "Locked records:"},
          std::pair{"lblBytesRead", "Bytes read:"}, std::pair{"lblBytesWritten", "Bytes written:"},
          std::pair{"lblRequests", "Requests sent:"}}) {
        auto* value = new QLabel(detailsTab);
        value->setObjectName(QLatin1String(name));
        counters->addRow(QLatin1String(caption), value);
    }
    activityChart_ = new TChart(detailsTab);
    activityChart_->setObjectName(QStringLiteral("ActivityChart"));
    activityChart_->SetTitleLines({QStringLiteral("Activity")});
    activityChart_->AddSeries(TSeriesKind::skArea, QStringLiteral("Activity"));
    requestsChart_ = new TChart(detailsTab);
    requestsChart_->setObjectName(QStringLiteral("RequestsChart"));
    requestsChart_->SetTitleLines({QStringLiteral("Requests")});
    requestsChart_->AddSeries(TSeriesKind::skArea, QStringLiteral("Requests"));
    activityValue_ = new QLabel(detailsTab);
    activityValue_->setObjectName(QStringLiteral("lblActivity"));
    requestsValue_ = new QLabel(detailsTab);
    requestsValue_->setObjectName(QStringLiteral("lblRequestsValue"));
    auto* charts = new QGridLayout;
    charts->addWidget(activityChart_, 0, 0);
    charts->addWidget(requestsChart_, 0, 1);
    charts->addWidget(activityValue_, 1, 0);
    charts->addWidget(requestsValue_, 1, 1);
    auto* detailsLayout = new QHBoxLayout(detailsTab);
    detailsLayout->addLayout(counters);
    detailsLayout->addLayout(charts, 1);
    connPages_->addTab(detailsTab, QStringLiteral("Details"));
    const QList<QPair<QString, QStringList>> lists{
        {QStringLiteral("Opened Files"), {QStringLiteral("File Path"), QStringLiteral("Access"), QStringLiteral("Lock Type")}},
        {QStringLiteral("Disk Usage"),
         {QStringLiteral("Volume"), QStringLiteral("Limit"), QStringLiteral("Space in use"), QStringLiteral("Space available")}},
        {QStringLiteral("Physical Locks"),
         {QStringLiteral("File"), QStringLiteral("Lock type"), QStringLiteral("Task"), QStringLiteral("Record start"),
          QStringLiteral("Record end")}},
        {QStringLiteral("Logical Locks"), {QStringLiteral("Logical name"), QStringLiteral("Task"), QStringLiteral("Status")}},
        {QStringLiteral("Semaphores"),
         {QStringLiteral("Semaphore name"), QStringLiteral("Task"), QStringLiteral("Value"), QStringLiteral("Open count")}}};
    for (int i = 0; i < lists.size(); ++i) {
        // Details is tab 0 and has no list, hence the shift by one: lists[0], the opened files,
        // becomes tabViews_[1].
        tabViews_[i + 1] = MakeList(connPages_, lists[i].second);
        connPages_->addTab(tabViews_[i + 1], lists[i].first);
    }
    // Only the tab in view is read, so switching to another tab has to start its read.
    connect(connPages_, &QTabWidget::currentChanged, this, [this] { StartTabJob(); });
    auto* detailsBox = new QVBoxLayout(detailsPanel_);
    detailsBox->setContentsMargins(2, 2, 2, 2);
    detailsBox->addLayout(detailsHeader);
    detailsBox->addWidget(connPages_, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("BottomSplitter"));
    splitter_->addWidget(connView_);
    splitter_->addWidget(detailsPanel_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    // The defaults for a user with nothing stored: Tag 1 means the pane is open, and the panel's
    // own Tag of 220 is its height.
    splitter_->setProperty("Tag", 1);
    detailsPanel_->setProperty("Tag", 220);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(options);
    layout->addWidget(splitter_, 1);

    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, header_);
    navPanel_->setObjectName(QStringLiteral("navPanel"));
    navPanel_->hide();
    countersGroup_ = new QGroupBox(QStringLiteral(" Connections "), navPanel_);
    auto* counterForm = new QFormLayout(countersGroup_);
    // The order must match the array filled by ReadAgentConnCounts.
    const char* const captions[4] = {"Licensed:", "Inactive:", "Not Logged In:", "Total:"};
    for (int i = 0; i < 4; ++i) {
        counterLabels_[i] = new QLabel(countersGroup_);
        counterForm->addRow(QLatin1String(captions[i]), counterLabels_[i]);
    }
    auto* navLayout = new QVBoxLayout(navPanel_);
    navLayout->addWidget(countersGroup_);
    navLayout->addStretch(1);
    // Stays hidden until UpdateCounters has numbers to show.
    countersGroup_->hide();

    connect(groupBy_, &TRadioGroup::itemIndexChanged, this, &TConnsForm::SetGrouping);
    connect(statsType_, &TRadioGroup::itemIndexChanged, this, &TConnsForm::SetStatsType);
    connect(licensedOnly_, &QCheckBox::toggled, this, [this] {
        // Restoring the settings may toggle the box as well; that must not start a scan halfway
        // through.
        if (restored_)
            Refresh(false);
    });
}

void TConnsForm::BuildActions()
{
    // The name given here is the key by which Action finds the action again, so it must be unique
    // on the page.
    auto add = [this](const char* name, const QString& text, auto slot, const QKeySequence& key = {}) {
        QAction* action = AddWidgetAction(this, name, text, key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("AClear", QStringLiteral("Clear"), [this] { ClearSelected(); });
    add("ASend", QStringLiteral("Send message"), [this] { SendMessageToSelected(); });
    add("mnu_CLRNLI", QStringLiteral("Clear All NOT-LOGGED-IN"), [this] { ClearNotLoggedIn(); });
    add("mnu_CLRIA", QStringLiteral("Clear All Inactive..."), [this] {
        TClrInactiveDlg dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            ClearInactive(dlg.TimeCnt()->value(), dlg.ClrOpen()->isChecked());
    });
    add("mnu_Find", QStringLiteral("Find"), [this] {
        if (!isVisible())
            return;
        auto* dlg = new TFindDlg(this);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        if (dlg->exec() == QDialog::Accepted)
            FindText(dlg->TextToFind()->currentText());
    }, QKeySequence(Qt::CTRL | Qt::Key_F));
    add("mnu_FindNext", QStringLiteral("Find Next"), [this] { FindNext(); }, QKeySequence(Qt::Key_F3));
    // The slot hangs on triggered, which setChecked does not emit. RestoreSettings therefore has
    // to show or hide the pane itself.
    QAction* details = add("mm_ShowDetails", QStringLiteral("Details Pane"), [this](bool on) {
        detailsPanel_->setVisible(on);
        splitter_->setProperty("Tag", on ? 1 : 0);
    }, QKeySequence(Qt::CTRL | Qt::Key_F3));
    details->setCheckable(true);
    details->setChecked(true);
    add("aColumns", QStringLiteral("Columns..."), [this] { connView_->Grid()->ShowColumnChooser(); });
    add("aDiskSpaceLimit", QStringLiteral("Change User Disk Space Limit"), [this] {
        // Works on the connection last read, not on the grid row; UpdateActions enables it only
        // when that read gave an object.
        TChangeUserDiskLimitsDlg dlg(Shell().get(), this);
        dlg.Execute(ConnRefValue(), details_.objectId);
    });
    add("ShowUserInfo", QStringLiteral("Show User Information..."),
        [this] { userInfoForms_.Show(ConnRefValue(), details_.objectId); });
    add("TrackUser", QStringLiteral("Track User on Monitor Chart..."), [this] {
        const QString name = GetObjectFullNameByRef(ConnRefValue(), details_.objectId);
        AddObjectCharts(this, Shell().get(), QStringLiteral("Add monitor charts for %1").arg(name),
                        QStringLiteral("User"), name);
    });
    // Goes through the radio group, so the buttons, the menu and the stored setting agree on the
    // type.
    QAction* activity = add("AConnActivity", QStringLiteral("Current Activity"), [this] { statsType_->SetItemIndex(StatsActivity); });
    QAction* summary = add("AConnStats", QStringLiteral("Summary"), [this] { statsType_->SetItemIndex(StatsSummary); });
    activity->setCheckable(true);
    summary->setCheckable(true);
    add("pm_SendTo", QStringLiteral("Send To..."), [this] { Export(this, true); });
    add("pm_TreeExport", QStringLiteral("Export"), [this] { Export(this, false); });

    popup_ = new QMenu(this);
    // Each name must have been added above, since Action returns null for an unknown one.
    for (const char* name : {"AClear", "ASend", "mnu_CLRNLI", "mnu_CLRIA", "mnu_Find", "mnu_FindNext",
                             "aDiskSpaceLimit", "ShowUserInfo", "TrackUser", "aColumns", "pm_SendTo", "pm_TreeExport"})
        popup_->addAction(Action(name));
    // Rights, selection and agent may have changed since the last update, so the states are worked
    // out again as the menu opens.
    connect(popup_, &QMenu::aboutToShow, this, &TConnsForm::UpdateActions);
    connView_->Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(connView_->Grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(connView_->Grid()->viewport()->mapToGlobal(at)); });

    QToolBar* bar = PageBar(kMergeBarName);
    for (const char* name : {"AClear", "ASend", "mnu_Find", "mm_ShowDetails", "aColumns"})
        bar->addAction(Action(name));
}

QAction* TConnsForm::Action(const char* name) const
{
    // Looks at direct children only, so an action of the same name inside a child widget is not
    // picked up.
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

QLabel* TConnsForm::DetailLabel(const char* name) const
{
    // Searches the whole tree, because the labels sit inside the details pane and its tabs.
    return findChild<QLabel*>(QLatin1String(name));
}

// --- settings ----------------------------------------------------------------

void TConnsForm::RestoreSettings()
{
    // Runs once, on the first show; later shows keep what the user has set since.
    if (restored_)
        return;
    // The -1 is a marker: if it is still there after RestoreState, no grouping was stored and
    // grouping by user becomes the default.
    groupBy_->SetItemIndex(-1);
    statsType_->SetItemIndex(StatsActivity);
    formState_->RestoreState();
    if (groupBy_->ItemIndex() < 0)
        groupBy_->SetItemIndex(GroupUser);
    // Applied by hand, whether or not the restored index differs from the one before. As restored_
    // is still false, SetStatsType does not load any data yet.
    SetGrouping(groupBy_->ItemIndex());
    SetStatsType(std::max(0, statsType_->ItemIndex()));
    const bool open = splitter_->property("Tag").toInt() != 0;
    Action("mm_ShowDetails")->setChecked(open);
    detailsPanel_->setVisible(open);
    const int height = detailsPanel_->property("Tag").toInt();
    if (open && height > 0)
        splitter_->setSizes({std::max(100, splitter_->height() - height), height});
    // Set last, because it lets Rescan, SetStatsType and the check box start scans, which need the
    // restored choices.
    restored_ = true;
}

void TConnsForm::SaveSettings()
{
    // A page that was never shown still has its built-in defaults, and saving those would
    // overwrite the user's settings.
    if (!restored_)
        return;
    // A hidden pane has no useful height, so the last one stored is kept for when it opens again.
    if (detailsPanel_->isVisible())
        detailsPanel_->setProperty("Tag", detailsPanel_->height());
    header_->setProperty("Tag", statsType_->ItemIndex() == StatsSummary ? 3 : 0);
    formState_->SaveState();
}

void TConnsForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    RestoreSettings();
    MergeToolbar(this);
    // Undoes the disabling done by Stop, so a stopped page can be shown and used again.
    setEnabled(true);
    // Find Next is therefore off after each show until a new search is made.
    searchText_.clear();
    UpdateActions();
}

void TConnsForm::hideEvent(QHideEvent* event)
{
    UnmergeToolbar(this);
    TBasePage::hideEvent(event);
}

void TConnsForm::SetGrouping(int index)
{
    TGridView* grid = connView_->Grid();
    // The column grouped by is hidden and the other one shown. By user: ObjectName hidden, Address
    // visible, groups made from ObjectName. With no grouping both stay visible and the column
    // passed is -1.
    grid->SetColumnVisible(conncol::ObjectName, index != GroupUser);
    grid->SetColumnVisible(conncol::Address, index != GroupAddress);
    SetGridGrouping(grid, index == GroupUser ? conncol::ObjectName : index == GroupAddress ? conncol::Address : -1);
    grid->expandAll();
    UpdateActions();
}

void TConnsForm::SetStatsType(int index)
{
    const bool summary = index == StatsSummary;
    Action("AConnActivity")->setChecked(!summary);
    Action("AConnStats")->setChecked(summary);
    connView_->SetViewType(summary ? TConnViewType::Overall : TConnViewType::Activity);
    // Follows SetViewType, so that the grouping's choice of visible columns is the last one
    // applied.
    SetGrouping(std::max(0, groupBy_->ItemIndex()));
    header_->setProperty("Tag", summary ? 3 : 0);
    // False while RestoreSettings calls this, which keeps the restore from loading data.
    if (restored_)
        ReloadData();
}

// --- page operations -----------------------------------------------------------

void TConnsForm::ReloadData()
{
    auto connection = GetConnection();
    // No connection counts as no rights, so these commands go off with it.
    const bool rights = connection && connection->HasConsoleRights();
    for (const char* name : {"AConnActivity", "AConnStats", "mnu_CLRIA", "mnu_CLRNLI"})
        Action(name)->setEnabled(rights);
    ApplyStyles();
    // Starts from nothing: with the selection dropped and the throttle cleared, even the same
    // connection number is read afresh.
    selectedConn_ = 0;
    throttle_.Forget();
    connView_->List()->Clear();
    Rescan(false);
}

void TConnsForm::Refresh(bool periodic)
{
    // A refresh asked for by the user forces the scan; a periodic one leaves the decision to the
    // gate.
    Rescan(!periodic);
    // The details follow the grid at the same pace, but ShowDetails may still turn the call down.
    if (selectedConn_ != 0)
        ShowDetails(selectedConn_);
}

void TConnsForm::Rescan(bool force)
{
    // The second flag stops a nested call from starting another scan while this one is being set
    // up.
    if (!restored_ || rescanning_)
        return;
    rescanning_ = true;
    TNWConnObjList* list = connView_->List();
    // After a change of server the grid holds no row of the server left:
    // the scan of the new one starts now, whatever runs.
    const bool otherServer = list->ConnRef() != int(ConnRefValue());
    if (otherServer) {
        list->Clear();
        // Connection numbers belong to one server, so the old selection would point at a stranger
        // on the new one.
        selectedConn_ = 0;
    }
    // A change of server counts as forced. If the gate says no, this call changes nothing further
    // and a later refresh asks again.
    if (gate_.Decide(force || otherServer, list->IsScanning(), Clock(), list->LastScanTime())) {
        auto connection = GetConnection();
        // The check box says licensed only while the view wants to know whether to include the
        // rest, hence the negation.
        connView_->SetIncludeAll(!licensedOnly_->isChecked());
        const TOptionValues& options = Options().Values();
        // Marks the console's own connection. Without a connection -1 is passed, and with the
        // option off the colour is that of normal text, so the row does not stand out.
        connView_->SetHighlight(connection ? connection->GetConnNumber() : -1,
                                options.highlightCurrentConn ? ColorToQColor(options.currentConnColor)
                                                             : palette().color(QPalette::Text));
        connView_->Scan(ServerName());
        // The counts come from the agent and not from the rows, so they need not wait for the scan
        // to end.
        UpdateCounters();
        if (Shell())
            Shell()->SendEvent2();
    }
    rescanning_ = false;
}

void TConnsForm::UpdateCounters()
{
    const std::uint32_t ref = ConnRefValue();
    std::uint32_t values[4] = {};
    // Asked in this order so that a reference of 0 or a server without the agent gets no count
    // request.
    if (AgentRunsOn(ref) && ReadAgentConnCounts(ref, values)) {
        for (int i = 0; i < 4; ++i)
            counterLabels_[i]->setText(QString::number(values[i]));
        countersGroup_->show();
    } else {
        // Hides the group rather than leaving the counts of an earlier scan or server in view.
        countersGroup_->hide();
    }
}

void TConnsForm::OnScanComplete()
{
    // Changed only when a scan ends, so the title describes the rows now in the grid and not the
    // ones still being read.
    header_->setText(statsType_->ItemIndex() == StatsSummary ? QStringLiteral(" Connection utilization")
                                                              : QStringLiteral(" Connection activity"));
    // After a reload nothing is selected; the row the grid stands on becomes the selection. Only
    // its number is taken here, and the next refresh reads its details.
    if (isVisible() && selectedConn_ == 0) {
        if (const TNWConnObject* row = connView_->Selected())
            selectedConn_ = row->ConnNo;
    }
}

void TConnsForm::Print(QObject*)
{
    // Laid out now: the preview lays out later, when this report is gone.
    TReport report;
    BuildGridReport(report, *connView_->Grid(), {QString(), QStringLiteral("List of Connections"), ServerName()});
    const TReportDocument doc = LayOutReport(report);
    // The document is captured by value and so lives as long as the preview needs it.
    TReportPreview::Open([doc] { return doc; }, this);
}

bool TConnsForm::PrintToPdf(const QString& fileName)
{
    TReport report;
    BuildGridReport(report, *connView_->Grid(), {QString(), QStringLiteral("List of Connections"), ServerName()});
    QString error;
    // The error text stays here; the caller learns only whether the PDF was written.
    return WriteReportPdf(LayOutReport(report), fileName, &error);
}

void TConnsForm::Export(QObject*, bool sendTo)
{
    // The header text starts with a space for its look, and trimming makes " Connection activity"
    // usable as a title.
    const QString title = header_->text().trimmed();
    const QString subtitle = QStringLiteral("Exported from %1 at %2")
                                 .arg(ServerName(), QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    if (sendTo)
        SendGridByMail(connView_->Grid(), title, subtitle, title);
    else
        ExportGridToFile(connView_->Grid(), subtitle, title);
}

bool TConnsForm::ExecuteCommand(int commandId)
{
    if (commandId != 1101)
        return false;
    // The states may be out of date when the command comes from outside the page, so they are
    // worked out before the check.
    UpdateActions();
    if (Action("ASend")->isEnabled())
        SendMessageToSelected();
    // The command counts as handled even when there was nothing to send to.
    return true;
}

void TConnsForm::Stop()
{
    // Disabled first, so the user cannot start anything new while the scan and the jobs are being
    // ended.
    setEnabled(false);
    connView_->StoreLayout();
    connView_->WaitWhileScanning();
    for (auto* job : {&detailsJob_, &tabJob_}) {
        // A second call, such as the one from the destructor, finds both pointers empty and skips
        // them.
        if (*job) {
            (*job)->Cancel(true);
            job->reset();
        }
    }
    NewGeneration();
}

void TConnsForm::ApplyStyles()
{
    const TOptionValues& o = Options().Values();
    connView_->SetBarColors(ColorToQColor(o.receivedColor), ColorToQColor(o.sentColor), ColorToQColor(o.requestsColor),
                            ColorToQColor(o.totalsColor));
    // Without this a plain child widget would not paint the background colour set below.
    detailsPanel_->setAutoFillBackground(true);
    QPalette details = detailsPanel_->palette();
    // A factor of 108 makes the button colour 8 percent lighter.
    details.setColor(QPalette::Window, palette().color(QPalette::Button).lighter(108));
    detailsPanel_->setPalette(details);
    ApplyPagesStyle(connPages_);
}

// --- actions -------------------------------------------------------------------

void TConnsForm::UpdateActions()
{
    auto connection = GetConnection();
    const bool rights = connection && connection->HasConsoleRights();
    const bool addressGroups = groupBy_->ItemIndex() == GroupAddress;
    // Group rows are cleared as users, which an address is not. So when grouping by address only
    // single connections can be cleared.
    Action("AClear")->setEnabled(rights && (!addressGroups || !connView_->FocusedIsGroupRow()));
    // Sending a message needs a selection but no console rights.
    Action("ASend")->setEnabled(!connView_->Grid()->selectionModel()->selectedRows().isEmpty());
    const std::uint32_t ref = ConnRefValue();
    // The agent is asked about only when there are rights, which saves the request otherwise.
    Action("mnu_CLRIA")->setEnabled(rights && AgentRunsOn(ref));
    Action("mnu_CLRNLI")->setEnabled(rights);
    Action("mnu_FindNext")->setEnabled(!searchText_.isEmpty());
    // These commands take their object from details_, so they stay off until a read has succeeded
    // and found an object id.
    const bool object = details_.valid && details_.objectId != 0;
    Action("aDiskSpaceLimit")->setEnabled(object);
    Action("ShowUserInfo")->setEnabled(object);
    Action("TrackUser")->setEnabled(object);
}

QStringList TConnsForm::Targets(bool& usersMode)
{
    // The focused row alone decides the mode: on a group row the targets are the selected groups,
    // and selected connections are ignored.
    usersMode = connView_->FocusedIsGroupRow();
    if (usersMode)
        return connView_->SelectedGroupValues();
    QStringList targets;
    // One handle serves the whole loop. If it does not open, the lines are still built, with an
    // empty address.
    ConnHandleScope scope(ConnRefValue());
    for (const TNWConnObject* row : connView_->SelectedRows()) {
        const QString address = scope.isOpen() ? GetConnAddressText(scope.handle(), row->ConnNo, false, false) : QString();
        // Gives lines like "12: ADMIN - " followed by the address. They are passed on as targets
        // for clearing and sending as well as shown, so the format is more than display text.
        targets << QStringLiteral("%1: %2 - %3").arg(row->ConnNo).arg(row->ObjectName, address);
    }
    return targets;
}

QString TConnsForm::ClearConfirmText(const QStringList& targets, bool usersMode)
{
    // A single target is named in the question, while several are only summed up to keep the box
    // small.
    if (targets.size() == 1)
        return usersMode ? QStringLiteral("Are you sure you want to clear all connections of user:\r") + targets[0]
                         : QStringLiteral("Do you want to clear connection:\r") + targets[0];
    return usersMode ? QStringLiteral("Are you sure you want to clear all connections of selected users.")
                     : QStringLiteral("Do you want to clear selected connections");
}

void TConnsForm::ClearSelected()
{
    // The shortcut or toolbar may come with outdated states, so rights and focus are checked again
    // here.
    UpdateActions();
    if (!Action("AClear")->isEnabled())
        return;
    bool usersMode = false;
    const QStringList targets = Targets(usersMode);
    // The targets are collected before the question, so what is cleared is what was selected then,
    // even if the grid changes while the box is open. An empty list asks nothing.
    if (targets.isEmpty() || !Confirm(ClearConfirmText(targets, usersMode)))
        return;
    {
        // The block ends the busy cursor before the rescan.
        BusyCursor busy;
        for (const QString& target : targets)
            ClearTargetConnections(ConnRefValue(), target, usersMode ? targetmode::User : targetmode::ConnectionLine);
    }
    // Forced, because the rows of the cleared connections are now out of date.
    Rescan(true);
}

void TConnsForm::SendMessageToSelected()
{
    bool usersMode = false;
    const QStringList targets = Targets(usersMode);
    if (targets.isEmpty())
        return;
    // The name for one target, else a general phrase that fits the mode; it only feeds the prompt.
    const QString title = targets.size() == 1 ? targets[0]
                          : usersMode        ? QStringLiteral("Selected users.")
                                             : QStringLiteral("Selected connections.");
    const QString prompt = (usersMode ? QStringLiteral("All connections of:\r%1") : QStringLiteral("Connection:\r%1")).arg(title);
    const QString text = ShowSendMessageBox(prompt, this);
    // An empty text sends nothing.
    if (text.isEmpty())
        return;
    for (const QString& target : targets)
        SendBroadcastMessage(ConnRefValue(), target, text, usersMode ? targetmode::User : targetmode::ConnectionLine);
}

void TConnsForm::ClearNotLoggedIn()
{
    TClrConnProgressDlg dlg(ConnRefValue(), this);
    // Returns when the clearing has ended or was aborted. The reload follows in both cases, as
    // some connections may be gone by then.
    dlg.exec();
    ReloadData();
}

void TConnsForm::ClearInactive(int minutes, bool withOpenFiles)
{
    // The menu command takes minutes from a box limited to 1 to 65535, so the cast loses nothing
    // there.
    const int cleared = ClearInactiveThroughAgent(ConnRefValue(), std::uint32_t(minutes), withOpenFiles);
    InformationBox(InactiveClearedText(cleared));
}

void TConnsForm::FindText(const QString& text)
{
    // Stored in upper case for FindNext, which passes the same text with true to go on from the
    // last hit.
    searchText_ = text.toUpper();
    connView_->FindText(searchText_, false);
    UpdateActions();
}

void TConnsForm::FindNext()
{
    if (!searchText_.isEmpty())
        connView_->FindText(searchText_, true);
}

// --- details -------------------------------------------------------------------

bool TConnsForm::DetailsBusy() const
{
    // Looks at the queue as well as the jobs, since a job that waits for the worker is not yet
    // processing.
    return (detailsJob_ && detailsJob_->GetProcessing()) || (tabJob_ && tabJob_->GetProcessing()) ||
           jobs_->QueuedCount() > 0 || jobs_->BusyThreadCount() > 0;
}

void TConnsForm::ShowDetails(int connNo)
{
    // Zero asks for the row the grid stands on; if there is none, only the actions are updated.
    if (connNo == 0) {
        const TNWConnObject* row = connView_->Selected();
        connNo = row ? row->ConnNo : 0;
    }
    UpdateActions();
    if (connNo == 0)
        return;
    const std::uint32_t now = Clock();
    // Keeps frequent refreshes and quick row changes from sending a request each time.
    if (!throttle_.ShouldRead(connNo, now))
        return;
    // One details read at a time. A row chosen meanwhile is not queued, but the page's own callers
    // keep it in selectedConn_, so the next refresh reads it.
    if (detailsJob_ && (detailsJob_->GetProcessing() || jobs_->IsQueued(*detailsJob_) || jobs_->IsRunning(*detailsJob_)))
        return;
    // Noted only now that a job will start; a call turned away above must not count as a read.
    throttle_.Read(connNo, now);
    const TPageTicket ticket = Ticket();
    // Taken before the job starts, so the read stays with this server even if the page changes to
    // another one.
    const auto ref = static_cast<ConnRef>(ConnRefValue());
    detailsJob_ = TJob::Create(QStringLiteral("ConnInfoUpdate"));
    detailsJob_->SetParams(QString::number(connNo));
    detailsJob_->SetOnExecute([ticket, ref, connNo, this](TJob&) {
        TConnDetails details = ReadConnDetails(ref, connNo);
        // The worker touches no controls; it only passes a copy of the data on to ApplyDetails.
        ticket.Post([this, details] { ApplyDetails(details); });
    });
    detailsJob_->Start(jobs_);
}

void TConnsForm::ResetCharts()
{
    for (TChart* chart : {activityChart_, requestsChart_}) {
        TChartSeries* series = chart->Series(0);
        series->Clear();
        // Empty points give the chart its full width of 61 from the start, so the curve moves in
        // from the newest end.
        for (int i = 0; i < TActivitySampler::Points; ++i)
            series->AddNull();
    }
    activityValue_->clear();
    requestsValue_->clear();
}

void TConnsForm::ApplyDetails(const TConnDetails& details)
{
    // Stored first, because UpdateActions and StartTabJob further down work from details_.
    details_ = details;
    const TDetailsHeader header = DetailsHeaderOf(details);
    DetailLabel("CnNumber")->setText(QString::number(details.connNo));
    DetailLabel("cnUser")->setText(header.user);
    DetailLabel("cnLogged")->setText(header.logged);
    DetailLabel("cnType")->setText(header.type);
    const QList<QPair<const char*, quint64>> counters{{"lblOpenFiles", details.fileLocks},
                                                      {"lblLockedRecords", details.recordLocks},
                                                      {"lblBytesRead", details.bytesRead},
                                                      {"lblBytesWritten", details.bytesWritten},
                                                      {"lblRequests", details.requests}};
    // Blank rather than 0 when the header says there are no counters, as with servers below 4.00.
    for (const auto& [name, value] : counters)
        DetailLabel(name)->setText(header.countersShown ? Grouped(value) : QString());
    // Starts after the Details tab, which stays visible to show why a read failed.
    for (int tab = OpenedFilesTab; tab <= SemaphoresTab; ++tab)
        connPages_->setTabVisible(tab, header.tabsVisible);
    // Servers below 4.00 add no samples, although their totals may have been read.
    if (details.code == 0 && details.serverVersion >= 400) {
        double bytes = 0;
        double requests = 0;
        if (sampler_.Add(details, qint64(Clock()), bytes, requests)) {
            activityValue_->setText(Grouped(quint64(bytes)));
            requestsValue_->setText(Grouped(quint64(requests)));
            const QList<QPair<TChart*, double>> samples{{activityChart_, bytes}, {requestsChart_, requests}};
            for (const auto& [chart, value] : samples) {
                TChartSeries* series = chart->Series(0);
                // A fixed number of points: the oldest one goes.
                QList<TChartPoint> points;
                // Starting at 1 drops the oldest point: of 61 points 60 are copied, and the new
                // value makes 61 again.
                for (int i = 1; i < series->Count(); ++i)
                    points << series->Point(i);
                chart->BeginUpdate();
                series->Clear();
                for (const TChartPoint& point : points) {
                    // Empty points must stay empty; adding them as numbers would draw a line along
                    // zero.
                    if (point.Null)
                        series->AddNull();
                    else
                        series->Add(point.Y);
                }
                series->Add(value);
                chart->EndUpdate();
            }
        } else {
            // The first read of a connection is only the base for the next one, so the charts
            // start blank.
            ResetCharts();
        }
    } else if (details.code != 0) {
        // After a failed read the next good one starts over, so no rate is averaged across the
        // gap.
        sampler_.Reset();
    }
    UpdateActions();
    if (details.valid) {
        // The tab's list follows each good read, so it is renewed together with the counters.
        StartTabJob();
    } else {
        for (int tab : {PhysicalLocksTab, LogicalLocksTab, SemaphoresTab})
            tabViews_[tab]->clear();
    }
}

void TConnsForm::StartTabJob()
{
    const int tab = connPages_->currentIndex();
    // The Details tab is filled by ApplyDetails itself, and the other tabs need a connection that
    // was read successfully.
    if (tab == DetailsTab || !details_.valid || details_.connNo == 0)
        return;
    // Turned away while a tab is being read; the next details read or tab change tries again.
    if (tabJob_ && tabJob_->GetProcessing())
        return;
    // Indexed by Tab. The empty first entry only holds the place of the Details tab, which has
    // returned above.
    static const char* const names[] = {"", "UpdateOpenFiles", "UpdateDiskUsage", "UpdatePhLocks", "UpdateLocks",
                                        "UpdateSemaphores"};
    const TPageTicket ticket = Ticket();
    const auto ref = static_cast<ConnRef>(ConnRefValue());
    // A copy for the worker, because ApplyDetails may replace details_ while the job runs.
    const TConnDetails details = details_;
    tabJob_ = TJob::Create(QLatin1String(names[tab]));
    tabJob_->SetOnExecute([ticket, ref, details, tab, this](TJob&) {
        const QStringList lines = ReadTabLines(tab, ref, details);
        // The tab number travels with the lines, so they reach the right list even if the user has
        // switched tabs since.
        ticket.Post([this, tab, lines] { ApplyTabLines(tab, lines); });
    });
    tabJob_->Start(jobs_);
}

void TConnsForm::ApplyTabLines(int tab, const QStringList& lines)
{
    QList<ListViewLine> items;
    for (const QString& line : lines)
        items << ListViewLine{line, {}};
    UpdateListViewItems(tabViews_[tab], items, -1);
}

// --- registration ----------------------------------------------------------------

void RegisterConnsPage(TPageDescriptors& pages)
{
    TPageDescriptor d;
    d.pageNo = pageno::Connections;
    d.caption = QStringLiteral("Connections");
    d.serverKinds = ServerKinds(ServerKind::NetWare);
    d.navigation.position = 1;
    d.navigation.groupName = QStringLiteral("dxNavBarGroupActive");
    d.navigation.actionName = QStringLiteral("actConnections");
    d.navigation.actionCaption = QStringLiteral("Connections");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_2);
    // The page belongs to owner through Qt's parent link. The constructor takes the shell before
    // the connection, the reverse of the order here.
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection,
                   std::shared_ptr<IKLShell> shell) -> TBasePage* {
        return new TConnsForm(owner, std::move(shell), std::move(connection));
    };
    pages.Register(std::move(d));
}
