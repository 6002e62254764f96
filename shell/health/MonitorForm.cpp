/*
 * Shows the state of the currently connected server in a column of collapsible groups: identity,
 * agent, utilization, health, volumes, modules, processes and Linux collector trouble. Update is
 * the driver: it fetches the monitor and connection reference from the shell, lets ServerChanged
 * reset what belonged to the previous server, then runs one Update method per group. Counters are
 * read at each update, while the slower lists keep tick stamps and wait until Due says their
 * interval has passed; a stamp of 0 forces a read. Clicks on labels and bars arrive through the
 * event filter and open dialogs or trend charts, or go to a hook where one is set. The groups'
 * state is restored when the form is built and saved when it is destroyed.
 */
#include "shell/health/MonitorForm.h"

#include "counters/NWPortalHealthMonitorPageData.h"
#include "shell/KLConnection.h"
#include "shell/KLShell.h"
#include "shell/health/HealthInfoForm.h"
#include "shell/health/KlMonitorHealthProvider.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/health/PanelLists.h"
#include "shell/health/PortalCertificateDlg.h"
#include "counters/PortalTrust.h"
#include "shell/health/StatusPanelBar.h"
#include "shell/parts/ImagesModule.h"
#include "shell/parts/TrendViewerLauncher.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteObjDataSetAdapter.h"
#include "netware/NCPExtensionCache.h"
#include "netware/Volumes.h"
#include "platform/Registry.h"
#include "netware/client/NWClient.h"
#include "ui/BusyCursor.h"
#include "ui/ColorUtils.h"
#include "ui/OfficeColorScheme.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <exception>

// UpdateProcesses sets this as the adapter's filter. The selected names must match the fields it
// adds to processData_, and the condition leaves out processes that use no CPU.
const QString TMonitorForm::ProcessQuery =
    QStringLiteral("Select ProcessID, Executable, CPUUtilization where CPUUtilization > 0");

namespace {

// Used both to read the value and to open the trend chart, so a click on the bar charts the
// counter the bar shows.
const QString CpuCounter = QStringLiteral("Server|% Utilization");
const QString NetWareMemoryCounter = QStringLiteral("Server|% Memory used");
// Takes the place of the NetWare memory counter when the monitor reports Linux, in UpdateCounters
// and in MemoryClicked alike.
const QString LinuxMemoryCounter = QStringLiteral("OES.Memory|% Used by Processes");
const QString AgentExtension = QStringLiteral("TOVIK:CSE7");
// Saving and restoring must name the same section, or the groups come back in their built-in
// state.
const QString BarStateSection = QStringLiteral("StatusPanel");

// Milliseconds of a monotonic clock, never 0 (0 means "refresh now").
qint64 Now()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed, so intervals stay right. The
    // value is good for differences only, not as a time of day.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

// True when a list should be read again. With an interval of 30000, a stamp taken 29999 ms ago is
// not due and one taken 30000 ms ago is; a stamp of 0 is due at once.
bool Due(qint64 tick, qint64 intervalMs)
{
    return tick == 0 || Now() - tick >= intervalMs;
}

// The monitor's -1 stands for "no value" and becomes an empty text, which UpdateCounters then uses
// to hide the row. A real 0 still shows as "0".
QString CounterText(qint64 value)
{
    return value == -1 ? QString() : QString::number(value);
}

int BarPosition(qint64 value)
{
    // Clamped before the cast, so a large 64-bit value cannot wrap when narrowed: -1 gives 0, 57
    // stays 57 and 250 gives 100.
    return int(std::clamp<qint64>(value, 0, 100));
}

QLabel* ValueLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The object name identifies the bar, and the hint tells the user that it can be clicked. A
// progress bar has no click signal, so the constructor puts an event filter on the two bars made
// here.
QProgressBar* LoadBar(const QString& name, const QString& hint, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setToolTip(hint);
    bar->setMaximumHeight(14);
    bar->setTextVisible(false);
    return bar;
}

// The server's version through a handle opened on the reference; false when
// it cannot be read.
bool ReadServerVersion(int connRef, std::uint32_t (&version)[3])
{
    nwclient::ConnHandle handle = 0;
    if (connRef == 0 || nwclient::OpenConnByReference(nwclient::ConnRef(connRef), 1, 0, handle) != 0)
        return false;
    // The parameter is a reference to an array, so sizeof gives the full 12 bytes of three 32-bit
    // numbers; with a plain pointer it would give the size of the pointer.
    const bool ok = nwclient::GetConnInfo(handle, nwclient::conninfo::ServerVersion, sizeof version, version) == 0;
    // The handle is closed whether or not the read succeeded; the result is kept in ok so that
    // nothing returns before this.
    nwclient::CloseConn(handle);
    return ok;
}

// -1: unknown (no handle), 0: the server does not offer the extension, 1: it does.
int OffersExtension(int connRef, const QString& name)
{
    // A server that could not be asked has to stay distinct from one that answered no:
    // UpdateAgentGroup offers to load the agent for 0 but not for -1.
    nwclient::ConnHandle handle = 0;
    if (connRef == 0 || nwclient::OpenConnByReference(nwclient::ConnRef(connRef), 1, 0, handle) != 0)
        return -1;
    const bool offered = IsValidExtensionID(FindNCPExtension(handle, name));
    nwclient::CloseConn(handle);
    return offered ? 1 : 0;
}

} // namespace

// Builds the groups and their widgets, wires the clicks and leaves the values empty until the
// first Update. The other methods address these groups through the Group enumerators, so the order
// of the AddGroup calls has to agree with that enumeration.
TMonitorForm::TMonitorForm(std::shared_ptr<IKLShell> shell, QWidget* parent, const TImagesModule* images)
    : QWidget(parent), shell_(std::move(shell)), images_(images), bar_(new TStatusPanelBar(this))
{
    setObjectName(QStringLiteral("MonitorForm"));
    setWindowTitle(tr("Health Monitor"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);

    // Server
    const int server = bar_->AddGroup(QStringLiteral("nbg_ServerInfo"), tr("Server"), false, true);
    QWidget* serverPanel = bar_->GroupControl(server);
    serverName_ = new QLabel(serverPanel);
    serverName_->setObjectName(QStringLiteral("lblServerName"));
    serverName_->setToolTip(tr("Click to change server monitoring properties"));
    QFont bold = serverName_->font();
    bold.setBold(true);
    serverName_->setFont(bold);
    version_ = new QLabel(serverPanel);
    version_->setObjectName(QStringLiteral("lblServerVersion"));
    address_ = new QLabel(serverPanel);
    address_->setObjectName(QStringLiteral("lblAddress"));
    date_ = new QLabel(serverPanel);
    date_->setObjectName(QStringLiteral("lblServerDate"));
    date_->setToolTip(tr("Click to change server current date & time"));
    linux_ = new QLabel(tr("Linux"), serverPanel);
    linux_->setObjectName(QStringLiteral("LinuxGraphics"));
    linux_->setFrameShape(QFrame::Box);
    linux_->hide();
    auto* serverLayout = new QGridLayout(serverPanel);
    serverLayout->setContentsMargins(4, 2, 4, 2);
    serverLayout->setVerticalSpacing(1);
    serverLayout->addWidget(serverName_, 0, 0);
    // Spans the first two rows of the second column, so the Linux mark sits beside both the name
    // and the version.
    serverLayout->addWidget(linux_, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
    serverLayout->addWidget(version_, 1, 0);
    serverLayout->addWidget(address_, 2, 0);
    serverLayout->addWidget(date_, 3, 0);

    // KLAGENT.NLM
    const int agent = bar_->AddGroup(QStringLiteral("nbg_KlAgent"), tr("KLAGENT.NLM"), true, false);
    QWidget* agentPanel = bar_->GroupControl(agent);
    agentInfo_ = new QLabel(tr("KLAGENT.NLM needs to be loaded. The program uses the module to optimize data "
                               "transfer and also to monitor many performance counters."),
                            agentPanel);
    agentInfo_->setObjectName(QStringLiteral("lblKlAgentInfo"));
    agentInfo_->setWordWrap(true);
    loadAgent_ = new QPushButton(tr("Load KLAGENT.NLM"), agentPanel);
    loadAgent_->setObjectName(QStringLiteral("btnLoadKlagent"));
    noAgent_ = new QCheckBox(tr("Never load on this server"), agentPanel);
    noAgent_->setObjectName(QStringLiteral("cbNoKlagent"));
    auto* agentLayout = new QVBoxLayout(agentPanel);
    agentLayout->setContentsMargins(4, 2, 4, 2);
    agentLayout->addWidget(agentInfo_);
    agentLayout->addWidget(loadAgent_);
    agentLayout->addWidget(noAgent_);
    connect(loadAgent_, &QPushButton::clicked, this, &TMonitorForm::LoadAgentClicked);
    // Connected to clicked and not to toggled: UpdateAgentGroup unchecks the box from code, and
    // that must not reach NoAgentToggled and change the monitor's setting.
    connect(noAgent_, &QCheckBox::clicked, this, &TMonitorForm::NoAgentToggled);

    // Utilization
    const int utilization = bar_->AddGroup(QStringLiteral("nbg_Utilization"), tr("Utilization"), true, true);
    QWidget* utilizationPanel = bar_->GroupControl(utilization);
    processorTitle_ = new QLabel(tr("Processor"), utilizationPanel);
    processor_ = LoadBar(QStringLiteral("pbProcessor_0"), tr("Click to open processor utilization history window..."),
                         utilizationPanel);
    memoryTitle_ = new QLabel(tr("Memory"), utilizationPanel);
    memory_ = LoadBar(QStringLiteral("pbMemory"), tr("Click to open memory utilization history window..."),
                      utilizationPanel);
    openFilesTitle_ = new QLabel(tr("Opened File Handles:"), utilizationPanel);
    openFiles_ = ValueLabel(QStringLiteral("lbl_OpenFiles"), utilizationPanel);
    // Title and value stay hidden until UpdateCounters gets a number of open files.
    openFilesTitle_->hide();
    openFiles_->hide();
    connGroup_ = new QGroupBox(tr(" Connections "), utilizationPanel);
    connGroup_->setObjectName(QStringLiteral("ConnGroup"));
    licensed_ = ValueLabel(QStringLiteral("lbl_LicensedConns"), connGroup_);
    total_ = ValueLabel(QStringLiteral("lbl_TotalConnections"), connGroup_);
    inactive_ = ValueLabel(QStringLiteral("lbl_InactiveConns"), connGroup_);
    auto* connLayout = new QGridLayout(connGroup_);
    connLayout->setContentsMargins(4, 2, 4, 2);
    connLayout->setVerticalSpacing(1);
    connLayout->addWidget(new QLabel(tr("Licensed:"), connGroup_), 0, 0);
    connLayout->addWidget(licensed_, 0, 1);
    connLayout->addWidget(new QLabel(tr("Total:"), connGroup_), 1, 0);
    connLayout->addWidget(total_, 1, 1);
    connLayout->addWidget(new QLabel(tr("Inactive:"), connGroup_), 2, 0);
    connLayout->addWidget(inactive_, 2, 1);
    auto* utilizationLayout = new QGridLayout(utilizationPanel);
    utilizationLayout->setContentsMargins(4, 2, 4, 2);
    utilizationLayout->setVerticalSpacing(1);
    utilizationLayout->addWidget(processorTitle_, 0, 0, 1, 2);
    utilizationLayout->addWidget(processor_, 1, 0, 1, 2);
    utilizationLayout->addWidget(memoryTitle_, 2, 0, 1, 2);
    utilizationLayout->addWidget(memory_, 3, 0, 1, 2);
    utilizationLayout->addWidget(openFilesTitle_, 4, 0);
    utilizationLayout->addWidget(openFiles_, 4, 1);
    utilizationLayout->addWidget(connGroup_, 5, 0, 1, 2);
    processor_->installEventFilter(this);
    memory_->installEventFilter(this);

    // Health
    const int health = bar_->AddGroup(QStringLiteral("nbg_Health"), tr("Health Status - OK"), true, false);
    QWidget* healthPanel = bar_->GroupControl(health);
    healthList_ = new TPanelList(TPanelList::HealthLines, healthPanel, images_);
    healthList_->setObjectName(QStringLiteral("HealthProblemList"));
    // The "#" target has no meaning of its own; the text needs some link for QLabel to emit
    // linkActivated.
    seeMore_ = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("see more...")), healthPanel);
    seeMore_->setObjectName(QStringLiteral("lblShowHealtStatus"));
    seeMore_->setToolTip(tr("Click to see full health status..."));
    seeMore_->setAlignment(Qt::AlignRight);
    auto* healthLayout = new QVBoxLayout(healthPanel);
    healthLayout->setContentsMargins(2, 2, 2, 2);
    healthLayout->setSpacing(1);
    healthLayout->addWidget(healthList_, 1);
    healthLayout->addWidget(seeMore_);
    trustLink_ = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Trust certificate...")), healthPanel);
    trustLink_->setObjectName(QStringLiteral("lblTrustPortalCertificate"));
    // Shown by ShowUntrustedPortal and hidden again at the start of each health refresh.
    trustLink_->hide();
    healthLayout->addWidget(trustLink_);
    connect(trustLink_, &QLabel::linkActivated, this, [this] { TrustPortalCertificate(); });
    // The link opens the full status, a double click on a problem line opens the problems alone.
    connect(seeMore_, &QLabel::linkActivated, this, [this] { ShowHealthStatus(false); });
    connect(healthList_, &QListWidget::itemDoubleClicked, this, [this] { ShowHealthStatus(true); });

    // Disk space, NLM usage, Linux processes
    auto listGroup = [this](const QString& name, const QString& caption, bool visible, TPanelList*& list,
                            const QString& listName) {
        const int group = bar_->AddGroup(name, caption, true, visible);
        QWidget* panel = bar_->GroupControl(group);
        // The list is taken as a reference to a pointer, so this assignment fills the member the
        // caller passed, such as volumes_.
        list = new TPanelList(TPanelList::NameValueLines, panel);
        list->setObjectName(listName);
        auto* groupLayout = new QVBoxLayout(panel);
        groupLayout->setContentsMargins(2, 4, 2, 4);
        groupLayout->addWidget(list);
        bar_->SetGroupHeight(group, 8);
    };
    listGroup(QStringLiteral("nbg_VolInfo"), tr("Disk Space Usage"), true, volumes_, QStringLiteral("VolList"));
    volumes_->setToolTip(tr("Double click to see volume information"));
    connect(volumes_, &QListWidget::itemDoubleClicked, this, &TMonitorForm::VolumeDoubleClicked);
    listGroup(QStringLiteral("nbg_NlmInfo"), tr("NLM Usage"), false, nlms_, QStringLiteral("NlmList"));
    listGroup(QStringLiteral("nbg_OESProcessInfo"), tr("CPU Usage"), false, processes_,
              QStringLiteral("OESProcessList"));

    // Linux monitoring
    const int ssh = bar_->AddGroup(QStringLiteral("nbg_SSHInfo"), tr("Linux Monitoring"), true, true);
    QWidget* sshPanel = bar_->GroupControl(ssh);
    linuxError_ = new QLabel(tr("Can't monitor Linux performance because \"root\" password is invalid or not "
                                "specified."),
                             sshPanel);
    linuxError_->setObjectName(QStringLiteral("lblLinuxMonitoringError"));
    linuxError_->setWordWrap(true);
    auto* sshLayout = new QVBoxLayout(sshPanel);
    sshLayout->setContentsMargins(4, 2, 4, 2);
    sshLayout->addWidget(linuxError_);

    // Labels have no click signal either; eventFilter tells them apart by comparing pointers.
    for (QLabel* clickable : {serverName_, linux_, date_, linuxError_})
        clickable->installEventFilter(this);

    // The provider gets a function and not a monitor, because the monitor changes with the
    // connection. The lambda captures this, which holds as long as the form owns healthData_.
    healthData_ = std::make_unique<TNWPortalHealthMonitorPageData>(
        std::make_shared<TklMonitorHealthProvider>([this] { return Monitor(); }));
    // Comes after all groups have been added, since the saved state is applied to groups that
    // exist. ApplyStyles also needs them, as it walks through every group.
    RestoreBarState();
    ApplyStyles();
}

TMonitorForm::~TMonitorForm()
{
    // The bar is a child widget that the QWidget base destroys after this body, so its state can
    // still be read here.
    SaveBarState();
    refreshRequest_.reset();
    // The adapter was given a raw pointer to processData_. It is detached and destroyed here,
    // while that data set still exists, so the order in which the members are destroyed does not
    // matter.
    if (processAdapter_)
        processAdapter_->SetDataSet(nullptr);
    processAdapter_.reset();
}

IKlMonitorPtr TMonitorForm::Monitor() const
{
    // The monitor comes from the shell's extension interface; without a shell or without that
    // interface the result is null, which Update treats as "no server".
    IKLShellExt* window = shell_ ? ShellExt(shell_.get()) : nullptr;
    return window ? window->GetMonitor() : nullptr;
}

// Gives 0 when there is no connection, the value for which ReadServerVersion and OffersExtension
// give up without opening a handle.
int TMonitorForm::CurrentConnRef() const
{
    const auto connection = shell_ ? shell_->GetConnection() : nullptr;
    return connection ? connection->GetConnRef() : 0;
}

QString TMonitorForm::CurrentServerName() const
{
    const auto connection = shell_ ? shell_->GetConnection() : nullptr;
    return connection ? connection->GetServerName() : QString();
}

// Brings every group up to date for the current server. The order matters: ServerChanged clears
// the stamps before the lists test them, and UpdateCounters may drop the extension cache before
// UpdateAgentGroup looks the extension up.
void TMonitorForm::Update()
{
    const IKlMonitorPtr monitor = Monitor();
    if (!monitor) {
        Clear();
        return;
    }
    const int connRef = CurrentConnRef();
    const bool isLinux = monitor->GetIsLinux();
    // A new reference means another server or a new connection. After Clear the stored value is
    // -1, so even the reference 0 counts as a change.
    if (connRef != lastConnRef_) {
        lastConnRef_ = connRef;
        ServerChanged(*monitor, connRef);
    }
    const QDateTime serverTime = monitor->GetConnectedTime();
    date_->setText(serverTime.isValid() ? QLocale().toString(serverTime, QLocale::ShortFormat) : QString());
    date_->setEnabled(!isLinux);
    // The group with the Linux error text appears only while a Linux server's collector is not
    // ready, and it disappears by itself once the collector is.
    const bool collectorTrouble = isLinux && !monitor->IsCollectorReady();
    bar_->SetGroupVisible(SSHInfo, collectorTrouble);
    if (collectorTrouble)
        linuxError_->setText(monitor->GetCollectorStatusText());
    // The address may still have been empty when ServerChanged asked for it, so it is asked for
    // again until there is one.
    if (address_->text().isEmpty())
        address_->setText(monitor->GetIPAddress());

    UpdateCounters(*monitor, isLinux);
    UpdateAgentGroup(*monitor, connRef, isLinux);
    UpdateHealth(false);
    UpdateVolumes(*monitor, connRef, false);
    UpdateNlms(*monitor, isLinux);
    UpdateProcesses(*monitor, isLinux);
    // Unknown counters are passed on as -1; the status bar gets the raw values, not the clamped
    // bar positions.
    if (shell_)
        shell_->SetStatusCounters(int(totalConns_), int(cpuValue_), int(memoryValue_));
}

// Puts the form into its state without a server. The server, utilization and volume groups stay in
// place with empty contents, the others are hidden.
void TMonitorForm::Clear()
{
    for (QLabel* label : {address_, serverName_, version_, date_, total_, openFiles_, licensed_, inactive_})
        label->clear();
    processor_->setValue(0);
    memory_->setValue(0);
    linux_->hide();
    // The same -1 that a missing counter has, so stale numbers are not mistaken for current ones.
    cpuValue_ = memoryValue_ = openFilesValue_ = licensedConns_ = inactiveConns_ = totalConns_ = -1;
    // Nothing of the last server stays, and its return reads everything anew.
    lastConnRef_ = -1;
    healthTick_ = volumeTick_ = listTick_ = 0;
    for (TPanelList* list : {healthList_, volumes_, nlms_, processes_})
        list->clear();
    for (Group group : {KlAgent, Health, NlmInfo, OESProcessInfo, SSHInfo})
        bar_->SetGroupVisible(group, false);
}

void TMonitorForm::ServerChanged(IKlMonitor& monitor, int connRef)
{
    serverName_->setText(monitor.GetName());
    address_->setText(monitor.GetIPAddress());
    // The question mark stays if the version cannot be read; the one for the date is replaced by
    // Update right after this call.
    version_->setText(QStringLiteral("?"));
    date_->setText(QStringLiteral("?"));
    std::uint32_t version[3] = {};
    if (ReadServerVersion(connRef, version))
        version_->setText(tr("OS ver %1.%2 rev %3").arg(version[0]).arg(version[1]).arg(version[2]));
    // Makes every list due, so the groups are filled in the same Update and do not show the old
    // server's lines for the rest of an interval.
    healthTick_ = volumeTick_ = listTick_ = 0;
    const bool isLinux = monitor.GetIsLinux();
    linux_->setVisible(isLinux);
    // Asks isHidden and not isVisible: a widget in a collapsed group or an unshown form is not
    // visible although nobody hid it, and the title would then be lost.
    memoryTitle_->setVisible(!memory_->isHidden());
    // The process list belongs to one server.
    if (processServerId_ != monitor.GetId()) {
        // The adapter is bound to one server's process object by its id. After a reconnect to the
        // same server the id matches and the adapter is kept; otherwise UpdateProcesses builds a
        // new one.
        refreshRequest_.reset();
        if (processAdapter_)
            processAdapter_->SetDataSet(nullptr);
        processAdapter_.reset();
        processes_->clear();
    }
}

void TMonitorForm::UpdateCounters(IKlMonitor& monitor, bool isLinux)
{
    cpuValue_ = monitor.GetCounterValue(CpuCounter);
    memoryValue_ = monitor.GetCounterValue(isLinux ? LinuxMemoryCounter : NetWareMemoryCounter);
    openFilesValue_ = monitor.GetCounterValue(QStringLiteral("Server|Open Files"));
    licensedConns_ = monitor.GetCounterValue(QStringLiteral("Connections|Licensed"));
    inactiveConns_ = monitor.GetCounterValue(QStringLiteral("Connections|Inactive"));
    totalConns_ = monitor.GetCounterValue(QStringLiteral("Connections|Total"));
    // A Linux server without a memory value hides the bar with its title; a NetWare server keeps
    // the bar, standing at 0.
    const bool memoryShown = !(isLinux && memoryValue_ == -1);
    memory_->setVisible(memoryShown);
    memoryTitle_->setVisible(memoryShown);

    processor_->setValue(BarPosition(cpuValue_));
    memory_->setValue(BarPosition(memoryValue_));

    openFiles_->setText(CounterText(openFilesValue_));
    // Taken from the text and not from isVisible, which would also be false while the group is
    // collapsed.
    const bool openFilesShown = !openFiles_->text().isEmpty();
    openFiles_->setVisible(openFilesShown);
    openFilesTitle_->setVisible(openFilesShown);

    total_->setText(CounterText(totalConns_));
    // No total means the connection counters are missing, so the whole box goes. A total of 0 is a
    // text and keeps it.
    if (total_->text().isEmpty()) {
        connGroup_->hide();
        // An agent loaded since is found by the next request.
        ClearNCPCache();
    } else {
        connGroup_->show();
        licensed_->setText(CounterText(licensedConns_));
        inactive_->setText(CounterText(inactiveConns_));
        // While the group asks for the agent to be loaded, the cache is dropped at each update, so
        // the lookup that follows can notice a freshly loaded agent and hide the group.
        if (bar_->GroupVisible(KlAgent))
            ClearNCPCache();
    }
    // Rows may have been shown or hidden above, so the height is worked out last.
    FitUtilizationGroup();
}

void TMonitorForm::FitUtilizationGroup()
{
    QWidget* panel = bar_->GroupControl(Utilization);
    // Without this the layout could return a size hint cached before rows changed. Hidden widgets
    // take no space in a layout, so the group shrinks and grows with its visible rows.
    panel->layout()->invalidate();
    panel->layout()->activate();
    bar_->SetGroupHeight(Utilization, panel->layout()->sizeHint().height());
}

void TMonitorForm::UpdateAgentGroup(IKlMonitor& monitor, int connRef, bool isLinux)
{
    bool shown = false;
    // Just a definite "not offered" shows the group. Linux servers and servers the user excluded
    // are not asked at all.
    if (!isLinux && !monitor.GetNoAgent())
        shown = OffersExtension(connRef, AgentExtension) == 0;
    // Unchecks the box only as the group appears, so later updates do not undo a choice made while
    // it is on screen.
    if (shown && !bar_->GroupVisible(KlAgent))
        noAgent_->setChecked(false);
    bar_->SetGroupVisible(KlAgent, shown);
}

// Imports the portal's health data and lists what is neither green nor other. A failed import
// hides the group, unless the cause is a certificate not yet trusted; then the group offers to
// trust it. With force the interval is ignored.
void TMonitorForm::UpdateHealth(bool force)
{
    if (!force && !Due(healthTick_, HealthInterval))
        return;
    // Stamped before the import, so a failed attempt also waits a full interval and does not
    // repeat at every update.
    healthTick_ = Now();
    healthList_->clear();
    const bool imported = healthData_->Import();
    seeMore_->setVisible(imported);
    trustLink_->hide();
    if (!imported) {
        if (!ShowUntrustedPortal())
            bar_->SetGroupVisible(Health, false);
        return;
    }
    QStringList lines;
    for (int row = 0; row < healthData_->RowCount(); ++row) {
        const int status = healthData_->GetStatus(row);
        if (status == HealthStatus::Green || status == HealthStatus::Other)
            continue;
        // The first field is the status without its 0x80 bit, so 0x82 is written as 2. The two
        // texts go into one arg call, which fills both places at once; a percent sign and digit
        // inside the description is then not taken for a place to fill.
        lines << QStringLiteral("%1,%2,%3")
                     .arg(status & 0x7F)
                     .arg(healthData_->GetDescription(row).trimmed(), healthData_->GetCurrent(row).trimmed());
    }
    healthList_->SetLines(lines);
    const QPixmap image = images_ && !lines.isEmpty() ? images_->HealthStatusImages.pixmap(0) : QPixmap();
    bar_->SetGroupImage(Health, image);
    bar_->SetGroupVisible(Health, true);
    // Also brings the list back after ShowUntrustedPortal has hidden it.
    healthList_->setVisible(!lines.isEmpty());
    if (lines.size() == 1)
        bar_->SetGroupCaption(Health, tr("1 Health Problem"));
    else if (!lines.isEmpty())
        bar_->SetGroupCaption(Health, QString::number(lines.size()) + tr(" Health Problems"));
    else
        bar_->SetGroupCaption(Health, tr("No Health Problems"));
    // Room for at most five lines plus the link: 3 problems give 3 rows and 19 pixels, 8 problems
    // give 5 rows, and none leaves the 19 pixels alone.
    bar_->SetGroupHeight(Health, int(std::min<qsizetype>(lines.size(), 5)) * PanelItemHeight + 19);
}

// Turns the health group into a notice when the trust store holds an untrusted certificate for
// this server. False means the import failed for another reason, and the caller then hides the
// group.
bool TMonitorForm::ShowUntrustedPortal()
{
    TPortalCertificate certificate;
    QString reason;
    if (!TPortalTrustStore::Untrusted(CurrentServerName(), certificate, reason))
        return false;
    healthList_->setVisible(false);
    trustLink_->setToolTip(reason);
    trustLink_->show();
    bar_->SetGroupImage(Health, images_ ? images_->HealthStatusImages.pixmap(0) : QPixmap());
    bar_->SetGroupCaption(Health, PortalNotTrustedText);
    bar_->SetGroupVisible(Health, true);
    bar_->SetGroupHeight(Health, PanelItemHeight + 19);
    return true;
}

void TMonitorForm::TrustPortalCertificate()
{
    const QString server = CurrentServerName();
    TPortalCertificate certificate;
    QString reason;
    // The store is asked again at the click, because the certificate or the server may have
    // changed since the link appeared. The leading :: picks the free function; without it the name
    // would mean this method, which takes no arguments.
    if (TPortalTrustStore::Untrusted(server, certificate, reason) &&
        ::TrustPortalCertificate(this, server, certificate, reason))
        UpdateHealth(true);
}

void TMonitorForm::UpdateVolumes(IKlMonitor& monitor, int connRef, bool force)
{
    // A collapsed group costs no requests to the server, not even with force. Its stamp is left
    // alone, so the list is read at the first update after it is expanded, if it is due by then.
    if (!bar_->GroupExpanded(VolInfo))
        return;
    const qint32 seconds = monitor.GetStatusCheckTime();
    if (seconds <= 0)
        return; // no status checks: the list is never filled
    // Widened before the multiplication, since a large number of seconds times 1000 would not fit
    // in 32 bits.
    if (!force && !Due(volumeTick_, qint64(seconds) * 1000))
        return;
    volumeTick_ = Now();
    QStringList lines;
    if (const auto list = GetVolumeList(nwclient::ConnRef(connRef))) {
        for (const TVolumeItem& volume : *list) {
            if (volume.Name == QLatin1String("_ADMIN") || volume.Name == QLatin1String("NSS_ADMIN"))
                continue;
            TVolInfo info;
            // A volume whose information cannot be read is left out, and the rest are still
            // listed.
            if (!GetVolumeInfoByRef(nwclient::ConnRef(connRef), volume.Name, info))
                continue;
            // A volume that cannot tell its size counts as empty.
            const qint64 used = std::max<qint64>(0, info.Total - info.Free);
            // Rounded to whole percent: a total of 2000 with 500 free gives 1500 used and a share
            // of 75. The test on the total avoids a division by zero.
            const int share = info.Total > 0 ? int(std::lround(double(used) * 100.0 / double(info.Total))) : 0;
            lines << QStringLiteral("%1, %2%").arg(volume.Name).arg(share);
        }
    }
    volumes_->SetLines(lines);
    bar_->SetGroupHeight(VolInfo, int(std::min<qsizetype>(lines.size(), 6)) * PanelItemHeight + 8);
}

void TMonitorForm::UpdateNlms(IKlMonitor& monitor, bool isLinux)
{
    if (isLinux) {
        bar_->SetGroupVisible(NlmInfo, false);
        return;
    }
    if (!bar_->GroupExpanded(NlmInfo))
        return;
    const qint32 seconds = monitor.GetStatusCheckTime();
    // The stamp is shared with UpdateProcesses. The Linux test at the top of each lets only one of
    // the two reach it in an update.
    if (seconds <= 0 || !Due(listTick_, qint64(seconds) * 1000))
        return;
    listTick_ = Now();
    QStringList lines;
    monitor.GetHealthItems(lines);
    nlms_->SetLines(lines);
    // An empty answer hides the list and its group, so no empty frame remains.
    nlms_->setVisible(!lines.isEmpty());
    bar_->SetGroupVisible(NlmInfo, !lines.isEmpty());
    bar_->SetGroupHeight(NlmInfo, int(std::min<qsizetype>(lines.size(), 5)) * PanelItemHeight + 8);
}

// Keeps a remote data set of the server's processes and shows the busiest of them. The adapter is
// created when first needed; each call refreshes it, while the list on screen is rebuilt only once
// per ProcessInterval.
void TMonitorForm::UpdateProcesses(IKlMonitor& monitor, bool isLinux)
{
    if (!isLinux) {
        bar_->SetGroupVisible(OESProcessInfo, false);
        return;
    }
    try {
        if (!processAdapter_) {
            std::shared_ptr<IRemoteClient> client = client_;
            if (!client)
                client = MonitorClient();
            // Without a client there is nothing to ask; the next update tries again.
            if (!client)
                return;
            // The data set outlives the adapters: its fields are added once, and a later adapter
            // fills the same object.
            if (!processData_) {
                processData_ = std::make_unique<TObjDataSet>();
                processData_->AddField(QStringLiteral("ProcessID"), QMetaType::fromType<int>());
                processData_->AddField(QStringLiteral("Executable"), QMetaType::fromType<QString>());
                processData_->AddField(QStringLiteral("CPUUtilization"), QMetaType::fromType<int>());
            }
            // Remembered for ServerChanged, which drops the adapter when the next monitor has
            // another id.
            processServerId_ = monitor.GetId();
            processAdapter_ = std::make_unique<TRemoteObjDataSetAdapter>(
                client, processData_.get(), QStringLiteral("Process.%1").arg(processServerId_));
            processAdapter_->SetFilter(ProcessQuery);
        }
        processAdapter_->Refresh(false);
        // One remote refresh runs at a time. While it is unfinished, updates pass by; once it is
        // done, its result is fetched and the next one started. The first pass has no earlier
        // request and thus nothing to fetch.
        if (!refreshRequest_ || refreshRequest_->IsDone()) {
            if (refreshRequest_)
                processAdapter_->Refresh(true);
            refreshRequest_ = processAdapter_->CallMethod(QStringLiteral("Refresh"), nullptr);
        }
    } catch (const std::exception&) {
        // The monitor could not give the list: tried again at the next update.
        refreshRequest_.reset();
        if (processAdapter_)
            processAdapter_->SetDataSet(nullptr);
        processAdapter_.reset();
        return;
    }
    if (!Due(listTick_, ProcessInterval))
        return;
    listTick_ = Now();
    QList<TProcessLoad> records;
    // Records are numbered from 1, so the loop includes RecordCount itself.
    for (int recNo = 1; recNo <= processData_->RecordCount(); ++recNo)
        records.append({processData_->FieldValue(recNo, QStringLiteral("Executable")).toString(),
                        processData_->FieldValue(recNo, QStringLiteral("CPUUtilization")).toInt()});
    QStringList lines;
    for (const TProcessLoad& process : TopProcesses(records))
        lines << QStringLiteral("%1,%2%").arg(process.executable).arg(process.cpu);
    processes_->SetLines(lines);
    processes_->setVisible(!lines.isEmpty());
    bar_->SetGroupVisible(OESProcessInfo, !lines.isEmpty());
    bar_->SetGroupHeight(OESProcessInfo, int(std::min<qsizetype>(lines.size(), 5)) * PanelItemHeight + 8);
}

// Derives the colours from the office scheme and gives them to the form and each group panel. It
// runs at the end of the constructor because it touches widgets from several groups.
void TMonitorForm::ApplyStyles()
{
    const TOfficeColors& scheme = OfficeColors();
    const QColor base = scheme.window;
    const QColor form = ColorToQColor(MixColors(QColorToColor(base), QColorToColor(Qt::white), 45));
    const QColor agentText = ColorToQColor(MixColors(QColorToColor(scheme.text), QColorToColor(Qt::black), 35));
    QPalette look = palette();
    look.setColor(QPalette::Window, form);
    setPalette(look);
    setAutoFillBackground(true);
    for (int group = 0; group < bar_->GroupCount(); ++group) {
        QPalette panel = bar_->GroupControl(group)->palette();
        panel.setColor(QPalette::Window, form);
        bar_->GroupControl(group)->setPalette(panel);
    }
    for (QWidget* boxed : {static_cast<QWidget*>(connGroup_), static_cast<QWidget*>(noAgent_)}) {
        QPalette p = boxed->palette();
        p.setColor(QPalette::Window, base);
        boxed->setPalette(p);
        // A child widget does not paint its Window colour unless this is set, so the palette
        // change alone would not show.
        boxed->setAutoFillBackground(true);
    }
    QPalette text = agentInfo_->palette();
    text.setColor(QPalette::WindowText, agentText);
    agentInfo_->setPalette(text);
    QFont small = font();
    small.setFamily(QStringLiteral("Tahoma"));
    small.setPointSize(8);
    // Qt passes the font on to the child widgets, while an attribute a child has set itself, such
    // as the bold of the value labels, is kept.
    setFont(small);
}

bool TMonitorForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, since the cast to a mouse event is valid only for mouse events.
    // Acting on the release of the left button makes it behave like a click.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == serverName_)
            ServerNameClicked();
        else if (watched == linux_ || watched == linuxError_)
            LinuxClicked();
        else if (watched == date_)
            DateClicked();
        else if (watched == processor_)
            ProcessorClicked();
        else if (watched == memory_)
            MemoryClicked();
    }
    // The base class does not swallow the event, so the widget still gets it after the click was
    // handled.
    return QWidget::eventFilter(watched, event);
}

void TMonitorForm::ServerNameClicked()
{
    ShowProperties(false);
}

void TMonitorForm::LinuxClicked()
{
    ShowProperties(true);
}

void TMonitorForm::ShowProperties(bool sshPage)
{
    const IKlMonitorPtr monitor = Monitor();
    if (!monitor)
        return;
    // A hook replaces the dialog completely; the built-in one is created only when none is set.
    if (OnShowProperties)
        return OnShowProperties(monitor, sshPage);
    TKlServerPropertiesDlg dialog(this);
    ShowServerPropertiesDlg(dialog, monitor, sshPage);
}

void TMonitorForm::DateClicked()
{
    const IKlMonitorPtr monitor = Monitor();
    // Linux is tested here although Update disables the label: an event filter sees the event
    // before the widget can ignore it for being disabled.
    if (monitor && !monitor->GetIsLinux() && shell_)
        shell_->ShowDateTimeDialog();
}

void TMonitorForm::ProcessorClicked()
{
    const QString server = CurrentServerName();
    if (OnLaunchTrend)
        OnLaunchTrend(server, CpuCounter);
    else
        LaunchTrendViewer(server, CpuCounter);
}

void TMonitorForm::MemoryClicked()
{
    const IKlMonitorPtr monitor = Monitor();
    // Chosen as in UpdateCounters, so the chart matches the bar. Without a monitor the NetWare
    // counter is used.
    const QString counter = monitor && monitor->GetIsLinux() ? LinuxMemoryCounter : NetWareMemoryCounter;
    const QString server = CurrentServerName();
    if (OnLaunchTrend)
        OnLaunchTrend(server, counter);
    else
        LaunchTrendViewer(server, counter);
}

void TMonitorForm::VolumeDoubleClicked()
{
    const QListWidgetItem* item = volumes_->currentItem();
    if (!item)
        return;
    // Takes the text before the first comma and adds a colon, so the line "SYS, 75%" gives "SYS:".
    const QString volumeName = item->text().section(QLatin1Char(','), 0, 0) + QLatin1Char(':');
    if (OnShowVolume)
        OnShowVolume(CurrentConnRef(), volumeName);
}

void TMonitorForm::LoadAgentClicked()
{
    {
        BusyCursor busy;
        if (shell_)
            shell_->InstallAgent(true);
    }
    // The cache may still say that the extension is absent; dropping it makes the next update ask
    // the server again.
    ClearNCPCache();
}

void TMonitorForm::NoAgentToggled(bool checked)
{
    // The group is not hidden here: the next update reads the setting back through GetNoAgent and
    // hides it then.
    if (const IKlMonitorPtr monitor = Monitor())
        monitor->SetNoAgent(checked);
}

void TMonitorForm::ShowHealthStatus(bool problemsOnly)
{
    // The window gets the data object that UpdateHealth imports into; the form keeps ownership of
    // it.
    if (OnShowHealth)
        return OnShowHealth(serverName_->text(), healthData_.get(), problemsOnly);
    THealthInfoForm form(this, images_);
    form.ShowHealthDetails(serverName_->text(), healthData_.get(), problemsOnly);
}

void TMonitorForm::RestoreBarState()
{
    if (!shell_)
        return;
    try {
        // With no key stored yet nothing is restored, and the groups stay as the constructor set
        // them.
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, shell_->GetRegistryKey()))
            RestoreNavBarState(bar_, &*key, BarStateSection);
    } catch (const std::exception&) {
        // The design's groups then.
    }
}

void TMonitorForm::SaveBarState()
{
    if (!shell_)
        return;
    // This runs from the destructor, where an exception that escaped would end the program, so it
    // is caught here.
    try {
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, shell_->GetRegistryKey());
        SaveNavBarState(bar_, &key, BarStateSection);
    } catch (const std::exception&) {
        // Losing the groups' state is no reason to fail closing.
    }
}
