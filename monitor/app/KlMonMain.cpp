/*
 * Builds the monitor's main window with its commands, menus, tray icon and status bar, and joins
 * it to the monitor and the servers form. The actions are created first and found by object name
 * afterwards, so menus, tray and shortcut share their state. StartMonitoring hooks the monitor,
 * whose start callback creates the servers form and merges its tool bar into this window's. A
 * one-second timer keeps the status bar and the server-dependent commands up to date. Closing the
 * window hides or minimises it; Exit and CloseForExit set the flag that lets it really close.
 */
#include "monitor/app/KlMonMain.h"

#include "shell/IntfPluginMgr.h"
#include "shell/IntfRegistry.h"
#include "shell/KlAdvMenu.h"
#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/TimerEvents.h"
#include "shell/ConsoleOptions.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/options/SettingsDlg.h"
#include "shell/update/CheckUpdateForm.h"
#include "shell/update/UpdateCheck.h"
#include "counters/PortalTrust.h"
#include "monitor/app/KlAddServer.h"
#include "monitor/app/KlDefaultCounterListForm.h"
#include "monitor/app/KlPasswordManagerDialog.h"
#include "monitor/app/KlServersForm.h"
#include "monitor/app/MessageLogView.h"
#include "monitor/app/ScheduledJobsRunner.h"
#include "monitor/app/ServersHealthDetails.h"
#include "monitor/app/SuitePrograms.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/core/KlServerMonitor.h"
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "platform/Registry.h"
#include "foundation/credentials/KlPassDB.h"
#include "ui/BarMerging.h"
#include "ui/CommonAboutDlg.h"
#include "ui/ExecFile.h"
#include "ui/GoToWeb.h"
#include "ui/GridView.h"
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"
#include "ui/PopupMenuEx.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

const char* const TKlMonMain::Caption = "Tovik Kalmora Monitor";

namespace {

// CloseForExit waits at most 11 rounds of 250 ms for clients to leave, about 2.75 s plus the time
// spent on events.
constexpr int ClientWaitRounds = 11;
constexpr int ClientWaitMs = 250;
const QString HomePageUrl = QStringLiteral("https://www.tovik.example/");
const QString UpdatesUrl = QStringLiteral("https://www.tovik.example/kalmora/updates");
const QString SupportUrl = QStringLiteral("https://www.tovik.example/support");

QIcon TrayPicture()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 40));
    painter.setPen(QColor(120, 20, 20));
    // The half-pixel offsets centre the one-pixel outline on whole pixels: an edge at 6.5 covers
    // pixel 6 exactly, so antialiasing does not blur it.
    painter.drawRoundedRect(QRectF(6.5, 2.5, 19, 27), 3, 3);
    painter.setBrush(Qt::white);
    for (int y : {7, 13, 19})
        painter.drawRect(QRectF(10.5, y + 0.5, 11, 2));
    return QIcon(picture);
}

// The side picture of the tray menu: a band with the product's name.
QImage SideBarPicture()
{
    QImage picture(22, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(150, 30, 30));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    // After this turn a point (x, y) lands at (y, -x), so the text runs upwards. The rectangle
    // from x = -196 to -4 covers picture rows 196 up to 4, and the left-aligned name starts near
    // the bottom of the 200-pixel band.
    painter.rotate(-90);
    painter.drawText(QRect(-196, 0, 192, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kalmora"));
    return picture;
}

} // namespace

TKlMonMain::TKlMonMain(TConfigStorage* storage, TIntfRegList& plugins, bool hidden, QWidget* parent)
    : QMainWindow(parent), storage_(storage), hiddenStart_(hidden),
      programFolder_(QCoreApplication::applicationDirPath()), help_(QStringLiteral("kl7"), 100)
{
    setObjectName(QStringLiteral("KlMonMain"));
    setWindowTitle(QString::fromLatin1(Caption));
    resize(900, 560);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("MainPanel"));
    new QVBoxLayout(panel);
    panel->layout()->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(panel);
    starter_ = new TExecFile(this);
    new TScheduledJobsRunner(this);

    // The timer's callback holds a guarded pointer, so a tick that arrives after the window is
    // gone does nothing.
    QPointer<TKlMonMain> self(this);
    QGuiApplication::setApplicationDisplayName(windowTitle());
    exitAllowed_ = false;
    if (const auto timer = GlobalTimer())
        refreshTimer_ = timer->AddEvent(1000, QStringLiteral("Servers Refresh Timer"), true, [self](TxTimer&) {
            if (self)
                self->RefreshStatusBar();
        });

    registry_ = std::make_unique<TIntfRegList>();
    pluginMgr_ = std::make_unique<TIntfPluginMgr>(registry_.get());
    pluginMgr_->AddHub(RegisterPlugin(plugins));
    // May be null when no plug-in supplies the menu; the commands test it when they run, not when
    // they are built.
    advMenu_ = registry_->GetIntfAs<IKlAdvMenu>(KlAdvMenuName);

    // Commands come first: BuildMenus and BuildTray fetch them by name, and Command returns null
    // for one not yet made.
    BuildCommands();
    BuildMenus();
    BuildTray();
    status_[0] = new QLabel(this);
    status_[1] = new QLabel(this);
    statusBar()->addWidget(status_[0]);
    statusBar()->addWidget(status_[1], 1);
    // The newest failure of the monitor (a trend that is not recorded, a
    // login that could not be stored), until a newer one replaces it.
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ProblemStatus"));
    statusBar()->addPermanentWidget(problem_);
    RestoreWindowPlace();
    // Switched on after the labels and commands exist, because RefreshStatusBar writes to them
    // without a null check.
    if (refreshTimer_)
        refreshTimer_->SetEnabled(true);
    RefreshStatusBar();
}

// Takes down callers before what they call: the timer event and the list's window hooks go first,
// then the plug-in interface before its manager and registry. The servers form is deleted by hand
// because Qt would delete it as a child only in the base destructor, after this class's own
// members are gone. The monitor's callbacks hold a plain this, so they are cleared for a monitor
// that outlives the window.
TKlMonMain::~TKlMonMain()
{
    if (refreshTimer_) {
        refreshTimer_->SetEnabled(false);
        if (const auto timer = GlobalTimer())
            timer->RemoveEvent(refreshTimer_);
    }
    if (const auto list = list_.lock())
        list->SetWindowHooks({}, {});
    advMenu_.reset();
    pluginMgr_.reset();
    registry_.reset();
    if (serversForm_) {
        serversForm_->CloseQuery();
        delete serversForm_;
        serversForm_ = nullptr;
    }
    if (monitor_) {
        monitor_->OnStarted = nullptr;
        monitor_->OnStopping = nullptr;
    }
}

void TKlMonMain::SetProgramFolder(const QString& folder)
{
    programFolder_ = folder;
    if (serversForm_)
        serversForm_->ProgramFolder = folder;
    if (trayReporter_)
        trayReporter_->setVisible(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("pgview"))));
}

// Searches all descendants, the servers form's actions included, and returns the first with the
// name, so action names must be unique across both. Callers such as UpdateCommands use the result
// unchecked: a name must match one given in BuildCommands to the letter.
QAction* TKlMonMain::Command(const QString& objectName) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

QString TKlMonMain::StatusText(int panel) const
{
    // The label shows a shortened text; its tool tip holds the whole message.
    if (panel == 2)
        return problem_->toolTip();
    return panel >= 0 && panel < 2 ? status_[panel]->text() : QString();
}

void TKlMonMain::BuildCommands()
{
    auto make = [this](const char* name, const QString& text, auto slot) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Wraps a call on the plug-in interface so that advMenu_ is tested at the moment of the click;
    // without a plug-in the command does nothing.
    auto adv = [this](auto call) {
        return [this, call] {
            if (advMenu_)
                call(*advMenu_);
        };
    };
    make("acnExit", tr("E&xit"), &TKlMonMain::Exit);
    make("acnContents", tr("Contents"), &TKlMonMain::ShowHelpContents);
    make("acnAbout", tr("About"), &TKlMonMain::ShowAbout);
    make("acnCheckUpdates", tr("Check Updates"), &TKlMonMain::CheckForUpdates);
    make("acnHomePage", tr("Tovik Software Home Page"), [] {
        TGoToWeb link;
        link.Url = HomePageUrl;
        link.Execute();
    });
    make("acnPasswordManager", tr("Password Manager"), &TKlMonMain::ShowPasswordManager);
    make("acnMessageLog", tr("Message Log"), &TKlMonMain::ShowMessageLog);
    make("acnOptions", tr("Options"), &TKlMonMain::ShowOptions);
    make("acnDefaultCounterList", tr("Default Counter List"), &TKlMonMain::EditDefaultCounterList);
    make("acnKlTools", tr("Kalmora Tools"), &TKlMonMain::RunKlTools);
    make("acnReporter", tr("Performance Trend Reporter"), &TKlMonMain::RunReporter)
        ->setToolTip(tr("Performance Trend Reporter"));
    make("acnTrendbook", tr("Performance Trends"), &TKlMonMain::RunTrendbook);
    make("acnRemoteConsole", tr("Remote Console"), &TKlMonMain::RunRemoteConsole);
    make("acnSshTerminal", tr("SSH Terminal"), &TKlMonMain::RunSshTerminal);
    make("acnDistribute", tr("Distribute Task..."), adv([](IKlAdvMenu& m) { m.Distribute(); }));
    make("acnEditQuickTasks", tr("Edit Quick Tasks"), adv([](IKlAdvMenu& m) { m.EditQuickTasks(); }));
    make("acnMoreQuickTasks", tr("More Quick Tasks..."), adv([](IKlAdvMenu& m) { m.MoreQuickTasks(); }));
    make("acnViewTaskLogs", tr("View Task Logs"), adv([](IKlAdvMenu& m) { m.ViewTaskLogs(); }));
    make("acnManageConfigs", tr("Manage Stored Configurations"), [this] {
        if (!advMenu_)
            return;
        const KlMonitorPtr server = serversForm_ ? serversForm_->GetSelectedServer() : nullptr;
        advMenu_->ManageStoredConfigs(server ? int(server->GetConnRef()) : 0);
    });
    make("acnConfigAnalyzer", tr("Config Analyzer"), adv([](IKlAdvMenu& m) { m.ConfigAnalyzer(); }));
    make("acnShowWindow", tr("Kalmora Monitor       "), [this] { ShowMonitorWindow(true); });
    // Ctrl+R runs whichever of the two is shown.
    auto* ctrlR = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(ctrlR, &QShortcut::activated, this, [this] {
        // The visibility decides what runs, so it is brought up to date with the selection first.
        // With no server selected both commands are hidden and the key does nothing.
        UpdateCommands();
        if (Command(QStringLiteral("acnSshTerminal"))->isVisible())
            RunSshTerminal();
        else if (Command(QStringLiteral("acnRemoteConsole"))->isVisible())
            RunRemoteConsole();
    });
}

void TKlMonMain::BuildMenus()
{
    auto top = [this](const QString& title, int tag) {
        QMenu* menu = menuBar()->addMenu(title);
        SetActionTag(menu->menuAction(), tag);
        return menu;
    };
    auto cmd = [this](const char* name) { return Command(QString::fromLatin1(name)); };
    top(tr("&File"), 100)->addAction(cmd("acnExit"));
    top(tr("&View"), 300)->addAction(cmd("acnMessageLog"));
    QMenu* tools = top(tr("&Tools"), 320);
    tools->addActions({cmd("acnRemoteConsole"), cmd("acnSshTerminal")});
    tools->addSeparator();
    QAction* manage = cmd("acnKlTools");
    tools->addAction(manage);
    tools->addActions({cmd("acnReporter"), cmd("acnTrendbook")});
    tools->addSeparator();
    tools->addAction(cmd("acnConfigAnalyzer"));
    tools->addSeparator();
    tools->addActions({cmd("acnPasswordManager"), cmd("acnOptions"), cmd("acnDefaultCounterList")});
    top(tr("&Actions"), 500);
    QMenu* servers = top(tr("&Servers"), 900);
    servers->addAction(cmd("acnDistribute"));
    quickTasks_ = servers->addMenu(tr("Quick Tasks"));
    quickTasks_->addAction(cmd("acnEditQuickTasks"));
    // The two separators enclose an empty slot that FillQuickTasks fills each time the menu opens.
    // With only one of them it would find no slot and list no tasks.
    quickTasks_->addSeparator();
    quickTasks_->addSeparator();
    quickTasks_->addAction(cmd("acnMoreQuickTasks"));
    connect(quickTasks_, &QMenu::aboutToShow, this, [this] { FillQuickTasks(quickTasks_); });
    servers->addSeparator();
    servers->addAction(cmd("acnViewTaskLogs"));
    QMenu* help = top(tr("&Help"), 1000);
    help->addActions({cmd("acnContents"), cmd("acnCheckUpdates"), cmd("acnHomePage")});
    help->addSeparator();
    help->addAction(cmd("acnAbout"));

    auto* bar = addToolBar(tr("ToolBar"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    int tag = 10;
    for (const char* name : {"acnKlTools", "acnTrendbook"}) {
        SetActionTag(cmd(name), tag++);
        bar->addAction(cmd(name));
    }
    bar->addSeparator();
    for (const char* name : {"acnSshTerminal", "acnRemoteConsole"}) {
        SetActionTag(cmd(name), tag++);
        bar->addAction(cmd(name));
    }
}

void TKlMonMain::BuildTray()
{
    auto cmd = [this](const char* name) { return Command(QString::fromLatin1(name)); };
    trayMenu_ = new TPopupMenuEx(this);
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    trayMenu_->SetSideBar(SideBarPicture());
    QAction* show = cmd("acnShowWindow");
    trayMenu_->addAction(show);
    trayMenu_->setDefaultAction(show);
    trayMenu_->addAction(cmd("acnKlTools"));
    // A copy of the reporter's command: only this one hides without pgview.
    trayReporter_ = trayMenu_->addAction(tr("Performance Trend Reporter"), this, &TKlMonMain::RunReporter);
    trayReporter_->setObjectName(QStringLiteral("trayReporter"));
    trayReporter_->setVisible(QFileInfo::exists(QDir(programFolder_).filePath(QStringLiteral("pgview"))));
    trayMenu_->addAction(cmd("acnTrendbook"));
    trayMenu_->addSeparator();
    trayMenu_->addAction(tr("Distribute Tasks..."), cmd("acnDistribute"), &QAction::trigger);
    trayQuickTasks_ = trayMenu_->addMenu(tr("Quick Tasks"));
    trayQuickTasks_->addAction(cmd("acnEditQuickTasks"));
    trayQuickTasks_->addSeparator();
    // Holds the place between the separators until FillQuickTasks replaces it with the task names.
    trayQuickTasks_->addAction(tr("(Tasks)"));
    trayQuickTasks_->addSeparator();
    trayQuickTasks_->addAction(cmd("acnMoreQuickTasks"));
    connect(trayQuickTasks_, &QMenu::aboutToShow, this, [this] { FillQuickTasks(trayQuickTasks_); });
    trayMenu_->addActions({cmd("acnViewTaskLogs"), cmd("acnManageConfigs"), cmd("acnConfigAnalyzer")});
    trayMenu_->addSeparator();
    trayMenu_->addAction(tr("Help"), cmd("acnContents"), &QAction::trigger);
    trayMenu_->addAction(cmd("acnExit"));

    // Without a tray no icon is made, and closeEvent then minimises the window instead of hiding
    // it, so that it stays reachable.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(TrayPicture(), this);
    tray_->setToolTip(tr("Tovik Kalmora"));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            ShowMonitorWindow(true);
    });
    tray_->show();
}

// Rebuilds the task entries just before a Quick Tasks menu opens, for the menu bar and the tray
// alike. In the tray's list of edit command, separator, (Tasks), separator, more command, first is
// 1 and last is 3, so entry 2 is replaced. A menu without two separators is left as it is.
void TKlMonMain::FillQuickTasks(QMenu* menu)
{
    QStringList names;
    if (advMenu_)
        advMenu_->GetTaskNames(names);
    // The items between the first and the last separator are the tasks.
    QList<QAction*> actions = menu->actions();
    int first = -1, last = -1;
    for (int i = 0; i < actions.size(); ++i)
        if (actions.at(i)->isSeparator()) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0 || last <= first)
        return;
    for (int i = first + 1; i < last; ++i) {
        menu->removeAction(actions.at(i));
        // Entries the menu owns are the tasks of the last opening and are deleted; a command owned
        // by the window would only be taken out, as other menus still use it.
        if (actions.at(i)->parent() == menu)
            delete actions.at(i);
    }
    QAction* before = actions.at(last);
    for (int i = 0; i < names.size() && i < QuickTaskLimit; ++i) {
        auto* item = new QAction(names.at(i), menu);
        // Removes the '&' that marks a shortcut letter in menu text, so a task listed as "&Backup"
        // is run as "Backup".
        connect(item, &QAction::triggered, this, [this, name = names.at(i)] {
            if (advMenu_)
                advMenu_->RunTask(QString(name).remove(QLatin1Char('&')));
        });
        menu->insertAction(before, item);
    }
    // This command is shared by both menus and is enabled only when names were left out: with
    // exactly QuickTaskLimit tasks it stays disabled.
    Command(QStringLiteral("acnMoreQuickTasks"))->setEnabled(names.size() > QuickTaskLimit);
}

// Both callbacks are set before Start, so that they are in place whenever the monitor calls them.
// The data are loaded and the monitor activated only after Start has had the chance to create the
// servers form. The window keeps just a weak reference to the list, which may be null and is
// therefore tested before each use here. A null monitor leaves the window without a servers form.
void TKlMonMain::StartMonitoring(TKlServerMonitor* monitor)
{
    monitor_ = monitor;
    if (!monitor_)
        return;
    monitor_->OnStarted = [this] {
        SetLocalServer(monitor_->LocalServer());
        CreateServersForm(monitor_->MonitorList());
    };
    monitor_->OnStopping = [this] { HideForStop(); };
    monitor_->Start(storage_);
    const auto list = monitor_->MonitorList();
    list_ = list;
    monitor_->LoadData();
    monitor_->SetActive(true);
    RegisterLinuxDataListProvider(list ? list->ServerLookup() : nullptr);
    if (serversForm_)
        serversForm_->setFocus();
    if (list)
        list->LoadDefaultProperties();
}

void TKlMonMain::CreateServersForm(const std::shared_ptr<TKlMonitorList>& list)
{
    if (serversForm_)
        return;
    list_ = list;
    serversForm_ = new TKlServersForm(list, storage_, centralWidget(), {},
                                      monitor_ ? &monitor_->Notifier() : nullptr);
    // The list asks for these from its clients' threads; it queues them to
    // the main thread.
    if (list) {
        // The hooks may fire after the window is gone, hence the guarded pointer.
        QPointer<TKlMonMain> self(this);
        list->SetWindowHooks(
            [self] {
                if (self)
                    self->ShowMonitorWindow(true);
            },
            [self] {
                if (!self)
                    return;
                self->ShowMonitorWindow(true);
                // Queued, so the hook returns without waiting for AddServer and whatever prompt it
                // opens. The form may be deleted before its turn comes, so it is guarded too.
                if (self->serversForm_)
                    QMetaObject::invokeMethod(self->serversForm_, [form = QPointer(self->serversForm_)] {
                        if (form)
                            form->AddServer();
                    }, Qt::QueuedConnection);
            });
    }
    serversForm_->ProgramFolder = programFolder_;
    serversForm_->AddPrompt = [](QWidget* owner, TKlServersForm::AddChoice& choice) {
        TKlAddServer dialog(owner);
        if (!dialog.Execute())
            return false;
        choice.name = dialog.ServerName();
        choice.connection = dialog.ConnRef();
        choice.tree = dialog.TreeName();
        return true;
    };
    // The console's monitoring properties dialog, on the server's own
    // monitor object (page 1: the SSH page where the server has one).
    serversForm_->ShowProperties = [](QWidget* owner, const KlMonitorPtr& server, int page) {
        TKlServerPropertiesDlg dialog(owner);
        return dialog.Execute(server, page);
    };
    serversForm_->ShowHealthDetails = ShowServersHealthDetails;
    // Kept hidden until it is in the layout and its tool bar is merged, so the user does not see
    // the steps.
    serversForm_->hide();
    centralWidget()->layout()->addWidget(serversForm_);
    connect(serversForm_, &TKlServersForm::programStarted, this, &TKlMonMain::programStarted);
    MergeComponentBar(this, serversForm_, QStringLiteral("ToolBar"), true, QStringLiteral("ToolBar"));
    serversForm_->show();
    connect(serversForm_->Grid()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKlMonMain::UpdateCommands);
    UpdateCommands();
}

void TKlMonMain::HideForStop()
{
    // The bar names must be the ones CreateServersForm merged with.
    if (serversForm_)
        UnmergeComponentBar(this, serversForm_, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
    hide();
}

void TKlMonMain::ShowMonitorWindow(bool force)
{
    // show() alone leaves a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    if (force) {
        // Top-most for a moment lifts the window above other programs.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Changing a window flag makes Qt hide the window, so each change is followed by show().
        show();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
}

void TKlMonMain::closeEvent(QCloseEvent* event)
{
    // Set by Exit and CloseForExit; until then a close request is turned into hiding.
    if (exitAllowed_) {
        SaveWindowPlace();
        event->accept();
        return;
    }
    // Closing only hides the monitor: it goes on in the tray, or, with no
    // tray to come back from, stays on the task bar minimised.
    event->ignore();
    SaveWindowPlace();
    if (tray_ && tray_->isVisible())
        hide();
    else
        showMinimized();
}

// Sets the flag before the loops end, so a close request that still arrives is accepted instead of
// hiding the window again.
void TKlMonMain::Exit()
{
    hide();
    exitAllowed_ = true;
    EndEventLoops();
}

void EndEventLoops()
{
    // exit, not quit: quit first asks every window to close, and a window
    // that only hides (this one) or a dialog in its own loop would keep
    // the program running. exit ends every loop, a dialog's with it (the
    // dialog answers as cancelled).
    QCoreApplication::exit(0);
}

// Shuts down in order: the local server tells its clients to leave, the window disappears, the
// wait runs, and only then is the servers form destroyed. The form's pointer is cleared, so the
// destructor does not delete it again.
void TKlMonMain::CloseForExit()
{
    exitAllowed_ = true;
    const auto server = localServer_.lock();
    if (server)
        server->NotifyClientsAndStop();
    hide();
    // Stops early once no client is connected and is skipped without a local server. Pending calls
    // and events are handled in each round because work that clients queue to this thread waits
    // for it; sleeping alone would hold that up.
    for (int i = 0; server && i < ClientWaitRounds && server->ConnectionCount() > 0; ++i) {
        MainThreadDispatcher::RunPending(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(ClientWaitMs);
    }
    if (serversForm_) {
        serversForm_->CloseQuery();
        serversForm_->hide();
        delete serversForm_;
        serversForm_ = nullptr;
    }
}

bool TKlMonMain::StartProgram(const QString& program, const QStringList& arguments)
{
    const bool ok = StartSuiteProgram(*starter_, programFolder_, program, arguments);
    Q_EMIT programStarted(starter_->CommandLine, arguments, ok);
    return ok;
}

void TKlMonMain::RunKlTools()
{
    const KlMonitorPtr server = serversForm_ ? serversForm_->GetSelectedServer() : nullptr;
    StartProgram(QStringLiteral("kltools"), server ? QStringList{server->GetName()} : QStringList{});
}

void TKlMonMain::RunTrendbook() { StartProgram(QStringLiteral("Trendbook"), {}); }
void TKlMonMain::RunReporter() { StartProgram(QStringLiteral("pgview"), {}); }

void TKlMonMain::RunRemoteConsole()
{
    if (serversForm_)
        serversForm_->RunRemoteConsole();
}

void TKlMonMain::RunSshTerminal()
{
    if (serversForm_)
        serversForm_->RunSshTerminal();
}

void TKlMonMain::ShowPasswordManager()
{
    TKlPasswordManagerDialog dialog(this, GetPasswordDatabase(), MonitorList());
    // Gets the dialog before its modal loop starts, and may be unset. The dialog lives on this
    // stack frame, so the pointer is valid only until the method returns.
    if (OnBeforeDialog)
        OnBeforeDialog(&dialog);
    try {
        dialog.Execute();
    } catch (const std::exception& e) {
        // Nothing that failed to be stored is kept: the user hears why.
        QMessageBox::critical(this, windowTitle(), tr("The logins were not stored: %1").arg(ExceptionMessage(e)));
    }
}

void TKlMonMain::ShowMessageLog()
{
    TMessageLogView view(this);
    if (OnBeforeDialog)
        OnBeforeDialog(&view);
    view.exec();
}

void TKlMonMain::ShowOptions()
{
    // The suite's options window over the console-wide options it stores.
    TConsoleOptions options;
    options.LoadSettings();
    TSettingsDlg dialog(options, this);
    if (OnBeforeDialog)
        OnBeforeDialog(&dialog);
    if (dialog.Execute())
        if (const auto list = MonitorList())
            list->LoadDefaultProperties();
}

void TKlMonMain::EditDefaultCounterList()
{
    QStringList list;
    GetDefaultCounterList(list);
    TKlDefaultCounterListForm form(this);
    if (OnBeforeDialog)
        OnBeforeDialog(&form);
    // 0 asks for the workstation's default connection; the stored list is replaced only on OK.
    if (form.Execute(list, 0))
        SetDefaultCounterList(list);
}

void TKlMonMain::ShowAbout()
{
    TCommonAboutDlg about(this);
    about.Execute(tr("Monitor"), UpdatesUrl, tr("Support"), tr("Product Updates"),
                  tr("Kalmora Monitor\nby the Kalmora team"), 2003, SupportUrl);
}

namespace {

// The same path as TKlDataModule::MainFormKey, written out again, so a change must be made in
// both. The update switch and the window place share this key.
const QString MainFormKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\MainForm");
const QString AutoCheckValue = QStringLiteral("MonitorCheckUpdates.Auto");

} // namespace

void TKlMonMain::CheckForUpdates()
{
    // The suite's update settings ("...\7.0\Updates") say where the files are.
    TCheckUpdateForm form(QStringLiteral("Software\\Tovik\\Kalmora\\7.0"), this);
    // On unless the user's key says otherwise: a missing key, a missing value or a failed read
    // leaves it on, and a stored 0 turns it off.
    bool automatic = true;
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, MainFormKey))
            automatic = key->readInteger(AutoCheckValue, 1) != 0;
    } catch (const std::exception&) {
    }
    // Set before the handler is attached, so showing the stored state cannot write it back.
    form.SetAutoCheck(automatic);
    form.OnAutoCheckChange = [](bool on) {
        try {
            platform::RegistryKey::create(platform::RegRoot::CurrentUser, MainFormKey).writeInteger(AutoCheckValue, on ? 1 : 0);
        } catch (const std::exception&) {
            // the switch is a convenience
        }
    };
    // An update folder on a site's own portal is trusted as the portals are.
    form.SetCAFile(TPortalTrustStore::CAFile());
    if (OnBeforeDialog)
        OnBeforeDialog(&form);
    StartUpdateCheck(&form, updatecheck::ConsoleEdition, false);
}

void TKlMonMain::ShowHelpContents() { help_.Manager().ShowTableOfContents(); }

// With a server selected exactly one of the two commands is visible, with none neither is. Ctrl+R
// goes by this visibility, so the two conditions must stay opposites.
void TKlMonMain::UpdateCommands()
{
    const KlMonitorPtr server = serversForm_ ? serversForm_->GetSelectedServer() : nullptr;
    Command(QStringLiteral("acnRemoteConsole"))->setVisible(server && !server->GetIsLinux());
    Command(QStringLiteral("acnSshTerminal"))->setVisible(server && server->GetIsLinux());
}

void TKlMonMain::RefreshStatusBar()
{
    // Runs before the newest problem is read, so a failure it logs shows in the same pass.
    if (monitor_)
        monitor_->CheckTrendsPath(storage_);
    const auto list = MonitorList();
    status_[0]->setText(tr("Servers: %1").arg(list ? list->ServerCount() : 0));
    status_[1]->setText(serversForm_ ? serversForm_->GetNlmStatusText() : QString());
    const QString problem = NewestMessageLogProblem();
    // Cut to 480 pixels so a long message does not crowd out the other panels or widen the window;
    // the tool tip keeps it whole for the user and for StatusText.
    problem_->setText(fontMetrics().elidedText(problem, Qt::ElideRight, 480));
    problem_->setToolTip(problem);
    UpdateCommands();
}

void TKlMonMain::SaveWindowPlace()
{
    try {
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, MainFormKey);
        // The normal geometry, so a maximised or minimised window is stored with the size it
        // returns to.
        const QRect place = normalGeometry();
        key.writeInteger(QStringLiteral("Left"), place.left());
        key.writeInteger(QStringLiteral("Top"), place.top());
        key.writeInteger(QStringLiteral("Width"), place.width());
        key.writeInteger(QStringLiteral("Height"), place.height());
    } catch (const std::exception&) {
        // the place is a convenience
    }
}

void TKlMonMain::RestoreWindowPlace()
{
    try {
        const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, MainFormKey);
        if (!key)
            return;
        const int width = key->readInteger(QStringLiteral("Width"), 0);
        const int height = key->readInteger(QStringLiteral("Height"), 0);
        // Both sides must exceed 100: a missing value reads as 0, so an incomplete entry, or one
        // of 100 by 500, is ignored and the constructor's 900 by 560 stays. A missing left or top
        // falls back to 0.
        if (width > 100 && height > 100)
            setGeometry(key->readInteger(QStringLiteral("Left"), 0), key->readInteger(QStringLiteral("Top"), 0),
                        width, height);
    } catch (const std::exception&) {
    }
}
