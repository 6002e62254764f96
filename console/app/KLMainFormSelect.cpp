// The main window's server selection: connecting to a server by name
// through the monitor (or the connect job under the "Please Wait..." box),
// following the current connection, the enabled states of the server
// commands, the agent check with its install and update offers, the
// server's default page, the eDirectory drop-down and the context button.
#include "console/app/KLMainForm.h"
#include "shell/BasePage.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "shell/directory/NWObjectsTree.h"
#include "shell/parts/ImageList.h"
#include "shell/parts/ImagesModule.h"
#include "shell/selection/AgentInstaller.h"
#include "shell/selection/InstallNLMForm.h"
#include "shell/selection/MultiConnectDlg.h"
#include "shell/selection/ServerComboBox.h"
#include "shell/selection/ServerCommands.h"
#include "shell/selection/SetCxDlg.h"
#include "foundation/Diagnostics.h"
#include "foundation/FatalError.h"
#include "foundation/JobServer.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/TimerEvents.h"
#include "netware/RProcRequester.h"
#include "netware/Connections.h"
#include "netware/DirEntries.h"
#include "netware/NCPExtensionCache.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSContext.h"
#include "netware/NDSNames.h"
#include "netware/NDSObjects.h"
#include "netware/NameCache.h"
#include "netware/NlmMgr.h"
#include "netware/ServerConnections.h"
#include "netware/ServerOperations.h"
#include "ui/ConnectingDlg.h"
#include "ui/GuardedApplication.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <atomic>

namespace {

const QString AgentName = QString::fromLatin1(AgentNlmName);
// Write, create or modify on SYS:SYSTEM: the agent's files can be updated.
constexpr int UpdateRightsMask = 0x8A;
// Kind of the context button's picture for a bindery connection.
constexpr int BinderyImageKind = 7;

// Network activity for the length of a scope.
struct Activity {
    // The pair is tied to a scope, so an early return or an exception still ends the activity that
    // was begun.
    Activity() { BeginNetworkActivity(); }
    ~Activity() { EndNetworkActivity(); }
};

// A lookup of the access layer that may fail: the fallback then.
template <class T, class F>
T Safely(F&& call, T fallback)
{
    // T is deduced from the fallback, so the result takes that type. Only std::exception and its
    // descendants are absorbed; anything else passes through to the caller.
    try {
        return call();
    } catch (const std::exception&) {
        return fallback;
    }
}

// The monitor's object of the server, asked of the main monitor
// connection (null without one). whyNot, when given, gets what the monitor
// said when it refused the call (a login cancelled or refused).
IKlMonitorPtr FindServerMonitor(const QString& name, const QString& tree, bool add, QString* whyNot = nullptr)
{
    // Stays null when there is no monitor list. whyNot is then left untouched, and ConnectToServer
    // reads its empty string as "no refusal" and goes on to the job.
    IKlMonitorPtr monitor;
    if (const auto list = MonitorList()) {
        list->FindOrAddServer(tree, name, monitor, add);
        if (whyNot)
            *whyNot = list->LastError();
    }
    return monitor;
}

// A null action is passed over, so the result of FindAction can be handed in without a check.
void Enable(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

} // namespace

// A replaceable hook: CheckServer tests it before the call, and an empty one counts as a refusal.
// The default box turns the carriage returns of the question into line feeds, and closing it
// without an answer is a No.
std::function<bool(const QString& question)> TKLMainForm::Confirm = [](const QString& question) {
    return QMessageBox::question(QApplication::activeWindow(), QString::fromLatin1(TKLMainForm::Title),
                                 QString(question).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
};

// Wires the selection widgets to their handlers. The object name given to the action here is the
// one ServerChanged looks it up by when it sets the enabled states.
void TKLMainForm::BuildSelectionActions()
{
    // A command that stands in no menu or bar; the context button runs it.
    auto* changeContext = new QAction(QStringLiteral("Change NDS Context"), this);
    changeContext->setObjectName(QStringLiteral("mm_ChangeNDSContext"));
    addAction(changeContext);
    connect(changeContext, &QAction::triggered, this, [this] { ChangeNDSContext(); });
    if (QToolButton* context = ContextButton())
        connect(context, &QToolButton::clicked, this, [this] { ChangeNDSContext(); });

    // The server list is gathered afresh at each drop-down. Picking an item and pressing Enter
    // both end in ConnectToChange, which compares the text with the current server and only posts
    // an event.
    connectTo_->OnDropDown = [this](TServerComboBox&) { ConnectToDropDown(); };
    connect(connectTo_, &QComboBox::activated, this, [this] { ConnectToChange(); });
    connect(connectTo_->lineEdit(), &QLineEdit::returnPressed, this, [this] { ConnectToChange(); });

    // The menu is filled just before it shows, and each item's text is the bare tree name that
    // ShowMultiConnect expects.
    if (auto* trees = findChild<QMenu*>(QStringLiteral("NDSTrees"))) {
        connect(trees, &QMenu::aboutToShow, this, [this] { FillTreeList(); });
        connect(trees, &QMenu::triggered, this, [this](QAction* item) { ShowMultiConnect(item->text()); });
    }
}

void TKLMainForm::UseServerSelection()
{
    onCheckServer = [this](bool force) { CheckServer(force); };
    onUpdateConnectionReference = [this] { UpdateConnectionReference(); };
}

// A job object may outlive its run, so its mere presence doesn't count as running.
bool TKLMainForm::ConnectJobRunning() const { return connectJob_ && connectJob_->GetProcessing(); }

TConnectingDlg* TKLMainForm::ConnectingDialog() const { return qobject_cast<TConnectingDlg*>(connectingDialog_.data()); }

void TKLMainForm::SetInstallForm(TInstallNLMForm* form) { installForm_ = form; }

QToolButton* TKLMainForm::ContextButton() const { return findChild<QToolButton*>(QStringLiteral("spbContext")); }

QString TKLMainForm::ServerComboText() const { return connectTo_ ? connectTo_->currentText() : QString(); }

// --- choosing a server ---------------------------------------------------------

void TKLMainForm::ConnectToServer(const QString& name, const QString& tree)
{
    DebugOutput(QStringLiteral("Connect to server requested: %1").arg(name));
    // The message boxes and the waiting box run their own event loops, from which a second request
    // could arrive. It is dropped, not queued.
    if (selecting_ || ConnectJobRunning())
        return;
    // Cleared by the destructor on every way out, exceptions included. While it is set,
    // ConnectToChange and UpdateConnectionReference do nothing either, so the connection isn't
    // switched under the waiting box.
    selecting_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{selecting_};
    // An exact comparison: the name in another case goes on to the monitor.
    const QString current = connection_ ? connection_->GetServerName() : QString();
    if (name.isEmpty() || name == current)
        return;
    IKlMonitorPtr monitor;
    QString whyNot;
    {
        Activity activity;
        // Three outcomes follow: a monitor object is adopted at once, a refusal with a reason is
        // shown and ends the attempt, and neither of them starts the search job.
        monitor = FindServerMonitor(name, tree, true, &whyNot);
    }
    if (monitor) {
        SetCurrentMonitor(monitor);
        return;
    }
    if (!whyNot.isEmpty()) {
        // The monitor found the server and could not log in to it.
        ShowMessageBox(whyNot, QString::fromLatin1(Title), MessageBoxKind::Error);
        return;
    }
    // The monitor cannot answer now: a search of its own on the work
    // thread, with its own monitor connection; Tag is what it found.
    auto found = std::make_shared<std::atomic<int>>(0);
    // The result is shared by pointer because both callbacks hold it and they run apart from this
    // method; it is atomic because the work thread writes it and the end handler reads it.
    connectJob_ = TJob::Create<TJob>(QStringLiteral("ConnectJob"));
    // Name and tree travel as one string with character 1 between them. "FS1" and "ACME" come back
    // as words 0 and 1; an empty tree comes back as an empty word 1.
    connectJob_->SetParams(name + QChar(1) + tree);
    connectJob_->SetOnExecute([found](TJob& job) {
        const QStringList words = job.GetParams().split(QChar(1));
        const QString jobName = words.value(0);
        const QString jobTree = words.value(1);
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        try {
            if (ConnectMonitorClient(client, services, nullptr)) {
                IKlMonitorPtr monitor;
                // Only a lookup, with add false. The monitor object is dropped at the end of this
                // block, and the flag alone leaves the work thread.
                found->store(services->FindOrAddServer(jobTree, jobName, monitor, false) ? 1 : 0);
            }
        } catch (const std::exception& e) {
            // A failure is logged and leaves the flag at 0, which ConnectJobTerminated treats as
            // not found.
            DebugOutput(QStringLiteral("ConnectJob: %1").arg(ExceptionMessage(e)));
        }
        services.reset();
        client.reset();
    });
    // The window may be destroyed before the job ends; the guarded pointer is null then and the
    // handler does nothing.
    QPointer<TKLMainForm> self(this);
    connectJob_->SetOnTerminated([self, name, tree, found](TJob&) {
        if (self)
            self->ConnectJobTerminated(name, tree, found->load());
    });
    // Without a job server, or when the start is refused, the attempt ends here with the current
    // selection unchanged. The waiting box must not open, as no job would close it.
    if (!context_.BackServer() || !connectJob_->Start(context_.BackServer())) {
        connectJob_.reset();
        return;
    }
    auto* box = new TConnectingDlg(this);
    connectingDialog_ = box;
    // Returns when the job's end closes the box (which is gone then).
    box->Execute(name);
    // The job object is kept while it is still processing, so that ConnectJobRunning goes on
    // refusing new requests.
    if (connectJob_ && !connectJob_->GetProcessing())
        connectJob_.reset();
}

// Ends the wait and settles the selection. It calls SetCurrentMonitor directly, as ConnectToServer
// would refuse the request while selecting_ is set.
void TKLMainForm::ConnectJobTerminated(const QString& name, const QString& tree, int found)
{
    if (TConnectingDlg* box = ConnectingDialog()) {
        box->Finish();
        connectingDialog_.clear();
    }
    // The job's own connection is gone, so the object to keep is asked of the main monitor
    // connection, this time with add true.
    IKlMonitorPtr monitor = FindServerMonitor(name, tree, true);
    SetCurrentMonitor(monitor);
    // The message needs both searches to have failed. If the job found the server but the main
    // connection gives no object, no message appears.
    if (!monitor && found == 0)
        ShowMessageBox(QStringLiteral("Can't find server: ") + name, QString::fromLatin1(Title), MessageBoxKind::Error);
    if (onConnectJobEnded)
        onConnectJobEnded();
}

// Makes the given monitor object current, or null for none, and brings the combo box, the
// connection and the menus in line with it.
void TKLMainForm::SetCurrentMonitor(std::shared_ptr<IKlMonitor> monitor)
{
    monitor_ = std::move(monitor);
    const QString name = monitor_ ? monitor_->GetName() : QString();
    const int currentRef = connection_ ? connection_->GetConnRef() : 0;
    // A named monitor is adopted, and with no connection an empty one is accepted as "no server".
    // Only an empty name beside a live connection takes the other branch, which keeps that
    // connection and looks up its monitor instead.
    if (!name.isEmpty() || currentRef == 0) {
        connectTo_->setEditText(name);
        if (connection_)
            connection_->SetConnRef(int(FindConnRefByServer(name, true)));
        if (monitor_) {
            // The monitor's own connection reference replaces the one just found by name, and
            // SelectConnection runs the whole server change with it.
            SelectConnection(monitor_->GetConnRef());
            // A name missing from the list is added first, so that the index set next exists.
            // Setting it from code doesn't emit activated, so no new connect request comes of it.
            if (connectTo_->findText(name) < 0)
                connectTo_->addItem(name);
            connectTo_->setCurrentIndex(connectTo_->findText(name));
            connectTo_->setEditText(name);
        } else {
            SelectConnection(0);
        }
        if (!connection_ || connection_->GetConnRef() == 0)
            ShowPage(NoServerPage);
        // An empty context makes the button read the context from the connection itself.
        UpdateContextButton(QString());
    } else {
        const QString server = connection_->GetServerName();
        connectTo_->setEditText(server);
        if (!server.isEmpty()) {
            try {
                const QString tree = GetConnTreeName(ConnRef(currentRef));
                monitor_ = FindServerMonitor(server, tree, true);
            } catch (const std::exception&) {
                GuardedApplication::HandleEventException(std::current_exception());
            }
        }
    }
    // Both branches may have replaced monitor_, and the visibility of the commands depends on its
    // state.
    UpdateServerMenus();
}

// Moves the window to a connection reference, 0 meaning no server. The reference is stored before
// ServerChanged runs, because that method and CheckServer read it from connection_.
void TKLMainForm::SelectConnection(int connRef)
{
    if (connRef == 0)
        ShowPage(NoServerPage);
    if (connection_)
        connection_->SetConnRef(connRef);
    ServerChanged();
    // The shell may hold a connection object of its own; it has to follow, or its users would stay
    // on the server left.
    if (const auto shell = context_.Shell())
        if (const auto shared = shell->GetConnection(); shared && shared != connection_)
            shared->SetConnRef(connRef);
    // Read again after ServerChanged, so that the text and the reference are settled from the name
    // the connection reports now.
    const QString server = connection_ ? connection_->GetServerName() : QString();
    connectTo_->setEditText(server);
    if (connection_ && !server.isEmpty())
        connection_->SetConnRef(int(FindConnRefByServer(server, true)));
}

// Recomputes all that depends on the current server: tree and context, rights, command states, web
// links and page. It ends in CheckServer, which may offer the agent.
void TKLMainForm::ServerChanged()
{
    // Each change of server allows one new offer of the agent; CheckServer takes the flag back
    // once it has made it.
    offerAgent_ = true;
    if (closing_)
        return;
    Activity activity;
    // No tick may find the states half set. CheckServer turns the timer on again for a real
    // connection, and the last lines here do so for none.
    if (updateTimer_)
        updateTimer_->SetEnabled(false);
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    currentTree_ = Safely([&] { return GetConnTreeName(ref); }, QString());
    // A failed lookup sets an empty default context, so the context of the previous server doesn't
    // live on.
    SetDefaultNDSContext(Safely([&] { return GetConnNDSContext(ref); }, QString()));
    ClearNameCache();

    // Each right starts from what the connection reports. A lookup that throws counts as "no", and
    // reference 0 skips the lookups for the agent and the directory.
    TServerRights rights;
    rights.console = connection_ && connection_->HasConsoleRights();
    rights.management = connection_ && connection_->HasServerMgmtRights();
    rights.atLeast42 = connection_ && connection_->IsAtLeast42();
    rights.agentRuns = ref != 0 && Safely([&] { return NlmMgr().IsNlmLoaded(ref, AgentName, true); }, false);
    rights.nds = ref != 0 && Safely([&] { return IsNDSConnectionRef(ref); }, false);
    const TServerCommandStates states = ServerCommandStates(rights);
    userName_ = ref != 0 ? Safely([&] { return GetConnUserName(ref); }, QString()) : QString();

    if (QToolButton* context = ContextButton())
        context->setEnabled(states.contextButton);
    const QString server = connection_ ? connection_->GetServerName() : QString();
    setWindowTitle(QStringLiteral("Tovik Kalmora Tools - %1").arg(server));
    for (const char* name : {"mm_Broadcast", "RemoteConsoleAction", "mm_LoginStatus", "mm_Shutdown", "mm_SetDateTime"})
        Enable(FindAction(QString::fromLatin1(name)), states.consoleCommands);
    if (auto* parameters = findChild<QMenu*>(QStringLiteral("mm_Parameters")))
        parameters->menuAction()->setEnabled(states.parameters);
    Enable(FindAction(QStringLiteral("mm_UnloadNLM")), states.loadUnload);
    Enable(FindAction(QStringLiteral("mm_LoadExecute")), states.loadUnload);
    Enable(FindAction(QStringLiteral("mm_Restart")), states.restart);
    Enable(FindAction(QStringLiteral("mm_BinderyContext")), states.binderyContext);
    Enable(FindAction(QStringLiteral("mm_ChangeNDSContext")), states.ndsContextCommand);

    // The web consoles: the portal the monitor knows, and the directory's
    // monitor among the server object's network addresses.
    QString portal;
    QString directoryMonitor;
    if (rights.atLeast42) {
        webConsoleLinks_.clear();
        ConnInfoRecord record{};
        // The record is used only when the read returns 0.
        if (ReadConnInfoRecord(ref, 2, record) == 0 && webConsoleLinks_.isEmpty()) {
            // The length is bounded by the field's size, as the name may fill it without a
            // terminating null.
            QString tree = QString::fromLatin1(record.treeName, int(qstrnlen(record.treeName, sizeof record.treeName)));
            // Trailing underscores are cut off: "ACME____" becomes "ACME". A name made up of
            // nothing else ends empty and is skipped.
            while (tree.endsWith(QLatin1Char('_')))
                tree.chop(1);
            if (!tree.isEmpty()) {
                ConnHandleScope handle(ref);
                if (handle.isOpen())
                    webConsoleLinks_ = Safely([&] { return GetServerNetAddresses(tree, handle.handle()); }, QStringList());
            }
        }
        portal = monitor_ ? monitor_->GetPortalURL() : QString();
        // The first match wins. The prefix test ignores case and lets https links through as well.
        for (const QString& link : std::as_const(webConsoleLinks_))
            if (link.startsWith(QLatin1String("http"), Qt::CaseInsensitive) &&
                link.contains(QLatin1String("nds"), Qt::CaseInsensitive)) {
                directoryMonitor = link;
                break;
            }
    }
    // An empty address disables the command and also clears the tooltip left from the previous
    // server.
    if (QAction* remoteManager = FindAction(QStringLiteral("mm_RemoteManager"))) {
        remoteManager->setToolTip(portal);
        remoteManager->setEnabled(!portal.isEmpty());
    }
    if (QAction* iMonitor = FindAction(QStringLiteral("mm_iMonitor"))) {
        iMonitor->setToolTip(directoryMonitor);
        iMonitor->setEnabled(!directoryMonitor.isEmpty());
    }
    UpdateNavGroups();
    UpdateLoginTtsItems();
    // The page in front lets go of the server left before the new one is
    // checked: a question of that check may keep its refresh waiting.
    if (currentPage_ && ref != 0)
        currentPage_->Refresh(true);
    // Forced, so that the view is refreshed even when the navigator page is in front.
    CheckServer(true);
    // The tick also carries the monitor's events (its closing among them):
    // it goes on while no server is current.
    if (ref == 0 && updateTimer_ && !closing_)
        updateTimer_->SetEnabled(true);
}

// Decides only which commands are visible; whether they are enabled is set in ServerChanged and
// SetMenusEnabled.
void TKLMainForm::UpdateServerMenus()
{
    int state = 0;
    if (monitor_)
        state = monitor_->GetState();
    // States 3 and 4 count as ready. With no monitor, or in another state, both the server
    // commands and the SSH terminal are hidden; when ready, a Linux server shows only the terminal
    // out of the two groups.
    const bool ready = monitor_ && (state == 3 || state == 4);
    const bool linux = IsLinuxServer();
    for (const char* name : {"mm_LoadExecute", "mm_UnloadNLM", "mm_LoginStatus", "mm_TTSStatus", "mm_Broadcast",
                             "mm_SendToEveryone", "RemoteConsoleAction"})
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            action->setVisible(ready && !linux);
    if (auto* parameters = findChild<QMenu*>(QStringLiteral("mm_Parameters")))
        parameters->menuAction()->setVisible(ready && !linux);
    if (QAction* ssh = FindAction(QStringLiteral("SSHTerminalAction")))
        ssh->setVisible(ready && linux);
}

// Switches the window's commands as a block while the agent offer is pending. The File menu, the
// monitor command, the server box and the tree button stay usable, so another server can still be
// chosen.
void TKLMainForm::SetMenusEnabled(bool enabled)
{
    // These are the top-level entries of the menu bar, not the commands inside the menus.
    for (QAction* action : menuBar()->actions())
        action->setEnabled(enabled);
    for (QToolBar* bar : {mainBar_, toolBar_})
        if (bar)
            for (QAction* action : bar->actions())
                action->setEnabled(enabled);
    if (auto* file = findChild<QMenu*>(QStringLiteral("mm_File")))
        file->menuAction()->setEnabled(true);
    Enable(FindAction(QStringLiteral("mm_Monitor")), true);
    for (QWidget* always : {static_cast<QWidget*>(connectTo_), findChild<QWidget*>(QStringLiteral("btnSelectTree"))}) {
        if (!always)
            continue;
        always->setEnabled(true);
        // A widget in a bar follows its bar item.
        for (QAction* action : mainBar_->actions())
            if (mainBar_->widgetForAction(action) == always)
                action->setEnabled(true);
    }
}

// --- the agent -------------------------------------------------------------------

void TKLMainForm::CheckServer(bool force)
{
    // Checks the agent on the current server and then refreshes the view. A pending install offer
    // returns early, so the pages aren't refreshed behind it.
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    if (ref == 0)
        return;
    // The update question runs an event loop, in which a tick could start this check again. The
    // guard below restores the timer on every way out unless the window is closing.
    if (updateTimer_)
        updateTimer_->SetEnabled(false);
    struct EnableTimer {
        TKLMainForm& window;
        ~EnableTimer()
        {
            if (window.updateTimer_ && !window.closing_)
                window.updateTimer_->SetEnabled(true);
        }
    } enableTimer{*this};
    ClearNCPCache();
    // With no agent wanted the whole block is skipped and only the refresh at the end remains.
    const bool noAgentWanted = (monitor_ && monitor_->GetNoAgent()) || IsLinuxServer();
    if (!noAgentWanted) {
        const bool agentRuns = Safely([&] { return NlmMgr().IsNlmLoaded(ref, AgentName, true); }, false);
        // The install offer needs all three: no running agent, console rights and server version
        // 3.12 or later. Without the rights, the check falls through to the update test.
        if (!agentRuns && connection_->HasConsoleRights() &&
            Safely([&] { return IsServerVersionAtLeast(ref, 3, 12); }, false)) {
            // The offer for this server was already made. Later checks stop here, leaving the
            // install form and the disabled menus as they stand.
            if (!offerAgent_)
                return;
            offerAgent_ = false;
            if (auto* install = qobject_cast<TInstallNLMForm*>(installForm_.data())) {
                ShowGlobalForm(install);
                install->ShowPage(install->InstallSheet());
            }
            SetMenusEnabled(false);
            // The first status panel keeps its text; those after it are cleared.
            for (QLabel* panel : std::as_const(statusPanels_).mid(1))
                panel->clear();
            if (QToolButton* context = ContextButton())
                context->setEnabled(false);
            return;
        }
        const bool outdated = Safely([&] { return NlmMgr().HasNlmFiles(ref, AgentName); }, false);
        // The rights are asked for only when the files call for an update, which saves a request
        // otherwise. The fallback -65536 marks a failed lookup.
        const int rights =
            outdated ? Safely([&] { return GetEffectiveRightsByRef(ref, QStringLiteral("SYS:SYSTEM")); }, -65536) : 0;
        // One right out of the mask is enough: 0x02 & 0x8A gives 2 and passes, while 0x41 & 0x8A
        // gives 0 and no question is asked.
        if (outdated && rights != -65536 && (rights & UpdateRightsMask) != 0) {
            if (offerAgent_) {
                const QString server = connection_->GetServerName();
                if (Confirm && Confirm(QStringLiteral("Kalmora Agent NLM residing on %1 is missing or older then "
                                                      "current\rDo you want to update and reload the NLM?")
                                           .arg(server))) {
                    // A running agent is replaced and loaded again; a
                    // stopped one only gets its files.
                    NlmMgr().LoadNlm(ref, AgentName, agentRuns, false);
                } else {
                    offerAgent_ = false;
                }
            } else {
                offerAgent_ = false;
            }
        }
        // Undoes the disabling done by an earlier install offer, once the check gets past it.
        SetMenusEnabled(true);
        offerAgent_ = false;
    }
    // An unforced check leaves the navigator page alone and refreshes when another page is in
    // front.
    if (force || mainPages_->currentWidget() != navigatorPage_)
        RefreshServer();
}

// Brings the window back to normal work: it hides the install form, enables the menus and
// refreshes the page.
void TKLMainForm::RefreshServer()
{
    if (closing_)
        return;
    if (QToolButton* context = ContextButton())
        context->setEnabled(true);
    ShowGlobalForm(nullptr);
    // Only the "no server" page is replaced, by the disk manager for a Linux server and by the
    // connections page otherwise. Another page in front stays.
    if (currentPageNo_ == NoServerPage)
        ShowPage(monitor_ && IsLinuxServer() ? pageno::DiskManager : pageno::Connections);
    SetMenusEnabled(true);
    UpdateContextButton(QString());
    if (QAction* refresh = FindAction(QStringLiteral("RefreshAction")))
        refresh->trigger();
    if (updateTimer_)
        updateTimer_->SetEnabled(true);
    if (const auto shell = context_.Shell()) {
        shell->SendEvent2();
        shell->UpdatePrintAction();
    }
}

// --- following the connection ------------------------------------------------------

void TKLMainForm::UpdateConnectionReference()
{
    // A selection under way changes the monitor and the connection one after the other; comparing
    // them in between would see a false difference.
    if (selecting_)
        return;
    if (monitor_) {
        const QString name = monitor_->GetName();
        // The monitor's server is followed only if a connection to it is found. The event is
        // posted, so the switch isn't made inside this call.
        if (!name.isEmpty() && name != ServerComboText() && FindConnRefByServer(name, false) != 0) {
            connectTo_->setEditText(name);
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(ConnectToComboTextEvent)));
        }
    } else if (connection_ && connection_->GetConnRef() != 0) {
        SelectConnection(0); // a connection without a monitor object is none
    }
    // Read again, because the call above may just have set it to 0. A reference that is no longer
    // valid is dropped too.
    const int ref = connection_ ? connection_->GetConnRef() : 0;
    if (ref != 0 && !IsConnRefValid(ConnRef(ref)))
        SelectConnection(0);
}

// Called when an item is chosen or Enter is pressed. It posts an event, which is handled after the
// combo box has finished its signal.
void TKLMainForm::ConnectToChange()
{
    if (connectTo_->view()->isVisible() || selecting_)
        return;
    const QString current = connection_ ? connection_->GetServerName() : QString();
    // Case is ignored here: "fs1" typed while FS1 is current does nothing.
    if (ServerComboText().compare(current, Qt::CaseInsensitive) != 0)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(ConnectToComboTextEvent)));
}

// Builds the list from three sources: servers known to the current server, those known to the
// first connection, and the connected servers themselves. A source that fails doesn't stop the
// others.
void TKLMainForm::ConnectToDropDown()
{
    Activity activity;
    // Clearing and refilling the box would lose what the user has typed, so it is kept and put
    // back at the end.
    const QString text = ServerComboText();
    QStringList items;
    QList<TConnListObj> connections;
    Safely([&] {
        GetConnectionList(connections, false);
        return true;
    }, false);
    QStringList connected;
    for (const TConnListObj& c : std::as_const(connections))
        connected << QString::fromLatin1(c.info.serverName, int(qstrnlen(c.info.serverName, sizeof c.info.serverName)));
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    if (ref != 0)
        Safely([&] {
            ListKnownServers(ref, items);
            return true;
        }, false);
    if (!connections.isEmpty()) {
        // The servers known to the first connection as well.
        const ConnRef primary = ConnRef(connections.first().info.connRef);
        QStringList known;
        // The first connection is skipped when it is the current one, which was asked already. Its
        // names are merged only if the call succeeds.
        if (primary != 0 && primary != ref && Safely([&] {
                ListKnownServers(primary, known);
                return true;
            }, false))
            MergeStringsNoCase(items, known);
    }
    MergeStringsNoCase(items, connected);
    // Refilling changes the box's current index; its signals are held back until the method
    // returns.
    const QSignalBlocker quiet(connectTo_);
    connectTo_->clear();
    connectTo_->addItems(items);
    // Has to come after addItems, which makes the first item current in an emptied box and
    // overwrites the text.
    connectTo_->setEditText(text);
}

// --- eDirectory trees --------------------------------------------------------------

void TKLMainForm::FillTreeList()
{
    // An open server drop-down belongs to a tree chosen earlier and is closed before the list is
    // renewed.
    if (multiConnect_)
        multiConnect_->Cancel();
    auto* trees = findChild<QMenu*>(QStringLiteral("NDSTrees"));
    if (!trees)
        return;
    trees->clear();
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    QStringList names;
    Safely([&] {
        ListKnownTrees(ref, names);
        return true;
    }, false);
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    for (const QString& name : std::as_const(names))
        trees->addAction(name);
}

void TKLMainForm::ShowMultiConnect(const QString& tree)
{
    if (tree.isEmpty())
        return;
    // Created on first use and kept for later ones, with the window as its owner, so the handler
    // is set only once.
    if (!multiConnect_) {
        multiConnect_ = new TMultiConnectDlg(this, &context_.Images().ObjectImages);
        multiConnect_->SetOnSelect([this](TMultiConnectDlg& drop) {
            const QString server = drop.SelectedServer();
            if (server.isEmpty())
                return;
            const QString dropTree = drop.GetTreeName();
            // The connect request carries the server's TCP address if one is found, and the plain
            // name if not.
            const QString address = Safely([&] { return GetServerTCPAddress(dropTree, server); }, QString());
            ConnectToServer(address.isEmpty() ? server : address, dropTree);
        });
    }
    multiConnect_->Cancel();
    const QPoint below = connectTo_->mapTo(this, QPoint(0, connectTo_->height()));
    multiConnect_->move(below);
    int width = multiConnect_->width();
    // A drop-down narrower than 200 takes the combo box's width, but at least 200: a box of 150
    // gives 200, one of 260 gives 260.
    if (width < 200)
        width = std::max(connectTo_->width(), 200);
    // The tree is loaded only when it differs from the one shown, so reopening the same tree keeps
    // its view. The default context serves as the starting path only for the current tree.
    if (multiConnect_->GetTreeName() != tree) {
        const QString context = DefaultNDSContext();
        const QString path = tree == currentTree_ && !context.isEmpty()
                                 ? context
                                 : Safely([&] { return GetNDSTreeContext(tree); }, QString());
        multiConnect_->ShowTree(tree, path);
    }
    TNWObjectsTree* view = multiConnect_->ServersTree();
    // The row hint is -1 while the view has no rows; the font's height then stands in for it.
    const int itemHeight = std::max(view->sizeHintForRow(0), view->fontMetrics().height() + 2);
    const int screenHeight = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() : 800;
    // With rows of 20 on a screen 900 high, 30 rows ask for 603 and are cut to 300, while 4 rows
    // ask for 83 and are raised to 183.
    int height = view->VisibleCount() * itemHeight + 3;
    height = std::min(height, screenHeight / 3);
    // The minimum of nine rows comes after the screen limit and so outranks it. The current height
    // counts as a minimum too, so the drop-down never shrinks on reopening.
    height = std::max(height, 9 * itemHeight + 3);
    height = std::max(height, multiConnect_->height());
    multiConnect_->resize(width, height);
    multiConnect_->show();
    multiConnect_->raise();
    view->setFocus();
}

// --- the context button --------------------------------------------------------------

void TKLMainForm::UpdateContextButton(const QString& context)
{
    if (closing_)
        return;
    QToolButton* button = ContextButton();
    if (!button)
        return;
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    // Gives the picture kind for a context: 1 for [ROOT], -1 for none, otherwise the kind of the
    // object's class. The leading dot makes the name count from the root of the tree.
    const auto kindOf = [this](const QString& text) {
        if (text.compare(QLatin1String("[ROOT]"), Qt::CaseInsensitive) == 0)
            return 1;
        const QString objectClass =
            Safely([&] { return GetNDSObjectClass(currentTree_, QLatin1Char('.') + text); }, QString());
        // The lookup answers "Unknown" for an object the directory does not
        // know: that context has no kind.
        const bool unknown = objectClass.isEmpty() || objectClass == QLatin1String("Unknown");
        return unknown ? -1 : GetNDSClassKind(objectClass);
    };
    QString text = context;
    int kind = -1;
    // A given context wins over the connection's own. "BINDERY" stands for the rest: a connection
    // outside the directory, and also no connection at all.
    if (!text.isEmpty()) {
        kind = kindOf(text);
    } else if (ref != 0 && Safely([&] { return IsNDSConnectionRef(ref); }, false)) {
        text = Safely([&] { return GetConnNDSContext(ref); }, QString());
        kind = kindOf(text);
    } else {
        text = QStringLiteral("BINDERY");
        kind = BinderyImageKind;
    }
    button->setText(ContextButtonCaption(text));
    button->setProperty("ImageKind", kind);
    const ImageList& images = context_.Images().ObjectImages;
    // The empty icon removes the picture of the previous context.
    button->setIcon(kind >= 0 ? images.icon(kind) : QIcon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// Lets the user pick a default context, and changes nothing unless the dialog is accepted and the
// context is found in the tree. It needs a directory connection.
void TKLMainForm::ChangeNDSContext()
{
    const ConnRef ref = ConnRef(connection_ ? connection_->GetConnRef() : 0);
    if (ref == 0 || !Safely([&] { return IsNDSConnectionRef(ref); }, false))
        return;
    TSetCxDlg dialog(context_.Shell() ? context_.Shell()->GetRegistryKey() : QString(), &context_.Images().ObjectImages,
                     this);
    dialog.SetConnRef(ref);
    QString start = DefaultNDSContext();
    if (start.isEmpty())
        start = Safely([&] { return GetNDSTreeContext(currentTree_); }, QString());
    dialog.SetContextText(start);
    // Paths run from the leaf to the root, so "Sales.Acme" is selected as "Sales.Acme.[Root]".
    dialog.Tree()->SelectPath(start + QStringLiteral(".[Root]"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    TNWObjectsTree* tree = dialog.Tree();
    const QString text = dialog.ContextText();
    // The selection is cleared first, so that a node left from browsing in the dialog can't pass
    // for the context in the text field.
    tree->setCurrentIndex(QModelIndex());
    tree->SelectPath(text + QStringLiteral(".[Root]"));
    // The second try without the suffix serves a text that already ends in the root.
    if (!tree->SelectedNode())
        tree->SelectPath(text);
    if (!tree->SelectedNode()) {
        ShowMessageBox(QStringLiteral("Invalid Directory Services Context"), QString::fromLatin1(Title),
                       MessageBoxKind::Error);
        return;
    }
    // One leading dot is dropped, ".Sales.Acme" becoming "Sales.Acme", because UpdateContextButton
    // puts its own dot in front for the lookup.
    const QString newContext = text.startsWith(QLatin1Char('.')) ? text.mid(1) : text;
    SetDefaultNDSContext(newContext);
    if (QAction* refresh = FindAction(QStringLiteral("RefreshAction")))
        refresh->trigger();
    ClearNameCache();
    // Passed explicitly, since an empty argument would show the connection's context instead of
    // the one just chosen.
    UpdateContextButton(newContext);
}
