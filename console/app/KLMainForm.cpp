#include "console/app/KLMainForm.h"
#include "counters/PortalTrust.h"

#include "console/app/Animations.h"
#include "console/app/KLGlobals.h"
#include "shell/BasePage.h"
#include "shell/ConsoleOptions.h"
#include "shell/update/CheckUpdateForm.h"
#include "shell/IntfPluginMgr.h"
#include "shell/IntfRegistry.h"
#include "shell/KLConnection.h"
#include "shell/KLViewIntf.h"
#include "shell/KLViewPlugin.h"
#include "shell/PageCache.h"
#include "shell/advmenu/KlAdvPlugin.h"
#include "shell/selection/ServerComboBox.h"
#include "foundation/ClientEventManager.h"
#include "foundation/Diagnostics.h"
#include "foundation/ExThread.h"
#include "foundation/FatalError.h"
#include "foundation/JobServer.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MonitorConnection.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/TimerEvents.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/RProcRequester.h"
#include "ui/HelpContextEditor.h"
#include "ui/ProgramHelp.h"
#include "ui/GuardedApplication.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

const char* const TKLMainForm::Title = "Tovik Kalmora Tools";

namespace {

constexpr int ShutdownSteps = 19;
// How long the shutdown waits for worker threads: rounds of 150 ms of
// events and a 100 ms pause.
constexpr int ThreadWaitRounds = 61;
// The first activation starts the update timer; a window that is never
// activated (started minimised, or on a desktop without focus) starts it
// this long after it was shown.
constexpr int ActivationFallbackMs = 500;

void ProcessEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        MainThreadDispatcher::RunQueued();
        QThread::msleep(5);
    }
}

} // namespace

TKLMainForm::TKLMainForm(const TConsoleCommandLine& commandLine, TAnimations& animations, TConsoleContext& context)
    : commandLine_(commandLine), animations_(animations), context_(context),
      // Known from the start: the first activation's update check and the
      // web commands read their settings under it, whether or not StartUp ran.
      registryKeyName_(TMainRegistryStorage().KeyName())
{
    setObjectName(QStringLiteral("KLMainForm"));
    setWindowTitle(QString::fromLatin1(Title));
    resize(1000, 700);
    BuildLayout();
    BuildBars();
    BuildStatusBar();
    BuildSelectionActions();
    BindCommands();
    // Requesters and the access layer's brackets count network activity.
    connect(&NetworkActivity::instance(), &NetworkActivity::activity, this,
            [this](int value) { SetActivity(value != 0); });
    previousBracket_ = GuardedApplication::SetHandlerBracket([this](bool entering) {
        if (!updateTimer_)
            return;
        if (entering)
            updateTimer_->SetEnabled(false);
        else if (!closing_)
            updateTimer_->SetEnabled(true);
    });
}

TKLMainForm::~TKLMainForm()
{
    GuardedApplication::SetHandlerBracket(std::move(previousBracket_));
    if (viewPlugin_) {
        viewPlugin_->SetMainWindow(nullptr);
        viewPlugin_->SetPages(nullptr);
    }
    viewPlugin_.reset();
    advancedMenu_.reset();
    pluginMgr_.reset();
    registry_.reset();
    webConsoleLinks_.clear();
    pageCache_.reset();
}

void TKLMainForm::FormCreate()
{
    closing_ = false;
    pageCache_ = std::make_unique<TKlPageCache>();
    // Above-normal priority needs privileges a user seldom has; the console
    // runs as well without it.
    SetThreadPriorityByID(MainThreadId(), TThreadPriority::Higher);
    setBackgroundRole(QPalette::Button);

    TProgramHelp& help = context_.Help();
    help.Manager().SetHelpFile(QStringLiteral("kl7"));
    help.Assist().GetWhatsThis().SetActive(true);
    help.Assist().SetDefaultContext(25000);
    infoPageKind_ = 2;

    if (const auto timer = GlobalTimer()) {
        QPointer<TKLMainForm> self(this);
        updateTimer_ = timer->AddEvent(1000, QStringLiteral("KL Update Timer"), true, [self](TxTimer&) {
            if (self)
                self->UpdateTimerTimer();
        });
    }

    registry_ = std::make_unique<TIntfRegList>();
    pluginMgr_ = std::make_unique<TIntfPluginMgr>(registry_.get());
    pluginMgr_->AddHub(RegisterPlugin(context_.Plugins()));
    viewPlugin_ = registry_->GetIntfAs<IKlView>(QStringLiteral("KL View"));
    advancedMenu_ = registry_->GetIntf(QStringLiteral("KL Advanced Menu"));

    // The pages the plug-in makes read the options and show the pictures
    // of this window's run.
    if (const auto plugin = std::dynamic_pointer_cast<TKlViewPlugin>(viewPlugin_)) {
        plugin->SetOptions(&context_.Options());
        plugin->SetOptionGlobals(&context_.OptionGlobals());
        plugin->SetImages(&context_.Images());
    }
    if (viewPlugin_) {
        viewPlugin_->SetMainWindow(this);
        viewPlugin_->SetPages(&context_.Pages());
        viewPlugin_->SetOnViewEvent([](const QString&, const QString&, bool) {
            // The live monitor panel takes the counters (its own part).
        });
        connection_ = viewPlugin_->NewConnection(0);
    }
    context_.SetShell(std::dynamic_pointer_cast<IKLShell>(viewPlugin_));
    if (const auto shell = context_.Shell())
        shell->SetOnShellEvent([this](std::uint8_t code, QVariant& data) { ShellEvent(code, data); });
    // The advanced menu's commands and options window work on this window's
    // shell.
    if (const auto menu = std::dynamic_pointer_cast<TKlAdvPluginModule>(advancedMenu_))
        menu->SetShell(context_.Shell());
    // Pages are made by the page cache when first shown, not here.
    try {
        RestoreNavigatorState();
    } catch (const std::exception& e) {
        DebugOutput(ExceptionMessage(e)); // an unreadable store keeps the design state
    }

    if (formCreateExtension_)
        formCreateExtension_(*this);
}

void TKLMainForm::StartUp()
{
    QPointer<TKLMainForm> self(this);
    ConnectToMonitor([self](IRemoteObject& proxy) {
        if (self)
            self->MonitorClosed(proxy);
    });
    monitorSubscriber_ = MakeEventSubscriber([self](IRemoteClient&, qint32 eventId, TPacket&) {
        if (self)
            self->OnMonitorEvent(eventId);
    });
    MonitorClient()->Subscribe(MonitorClosingEventId, monitorSubscriber_, false);
    if (const auto shell = context_.Shell())
        shell->OptionsChanged();

    webConsoleLinks_.clear();
    exportKey_ = registryKeyName_ + QStringLiteral("\\Export");
    busy_ = 0;
    const int depth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->depth() : 24;
    const QColor face = palette().color(QPalette::Button);
    richColors_ = depth > 8 && face != Qt::black && face != Qt::white;
    trueColors_ = richColors_ && depth > 16;

    ApplyColors();
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
}

void TKLMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
    if (showFailed_)
        return;
    QPointer<TKLMainForm> self(this);
    QTimer::singleShot(ActivationFallbackMs, this, [self] {
        if (self)
            self->FormActivate();
    });
}

bool TKLMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::Type(ConnectToComboTextEvent)) {
        // A name no server can carry is refused with the reason; the combo
        // shows the current server again.
        const QString typed = ServerComboText();
        constexpr int MaxServerName = int(sizeof(ConnInfoRecord::serverName)) - 1;
        if (typed.size() > MaxServerName) {
            ShowMessageBox(QStringLiteral("The server name has %1 characters: a server name or address takes 1 to %2 "
                                          "characters")
                               .arg(typed.size())
                               .arg(MaxServerName),
                           QString::fromLatin1(Title), MessageBoxKind::Error);
            if (connectTo_)
                connectTo_->setEditText(connection_ ? connection_->GetServerName() : QString());
            return true;
        }
        ConnectToServer(typed, QString());
        return true;
    }
    if (event->type() == QEvent::WindowActivate && shown_ && !showFailed_)
        FormActivate();
    if (event->type() == QEvent::ApplicationPaletteChange && !closing_) {
        // The system colours changed: the page first, then the window.
        if (currentPage_)
            currentPage_->ApplyStyles();
        ApplyColors();
    }
    return QMainWindow::event(event);
}

void TKLMainForm::FormShow()
{
    try {
        try {
            RestoreFormState();
        } catch (const platform::RegistryError& e) {
            DebugOutput(ExceptionMessage(e)); // the design state stays
        }
        UpdateStatusBar(-1, -1, -1);
        ShowPage(2); // "Connections" of the Go menu
        // With "?" the program gives the start page as the form of page 0.
        ShowPage(NoServerPage);
        statusBar()->clearMessage();
    } catch (const std::exception& e) {
        showFailed_ = true;
        const QString message = ExceptionMessage(e);
        if (commandLine_.detailedErrors)
            ShowMessageBox(ExceptionClassName(e) + QStringLiteral(": ") + message, QString::fromLatin1(Title),
                           MessageBoxKind::Error);
        else
            ShowMessageBox(QStringLiteral("Fatal error due initialization. Program can't continue.\r%1").arg(message),
                           QString::fromLatin1(Title), MessageBoxKind::Error);
        TerminateApplication();
        return;
    }
    if (!commandLine_.server.isEmpty())
        ConnectToServer(commandLine_.server, QString());
}

void TKLMainForm::FormActivate()
{
    if (activated_ || closing_)
        return;
    activated_ = true;
    StartUpdateTimer();
    const TOptionValues& options = context_.Options().Values();
    firstCheck_ = RunFirstActivationCheck(registryKeyName_, options.checkUpdates, options.checkEveryDays, this,
                                          [this](TCheckUpdateForm& form) {
                                              form.SetAutoCheck(true);
                                              form.SetCAFile(TPortalTrustStore::CAFile());
                                              form.OnAutoCheckChange = [this](bool on) {
                                                  TConsoleOptions& o = context_.Options();
                                                  o.Values().checkUpdates = on;
                                                  o.SaveSettings();
                                              };
                                              if (prepareUpdateForm_)
                                                  prepareUpdateForm_(form);
                                          });
}

void TKLMainForm::OnMonitorEvent(qint32)
{
    // The window subscribed to the closing event alone.
    CloseForMonitor();
}

void TKLMainForm::MonitorClosed(IRemoteObject&) { CloseForMonitor(); }

void TKLMainForm::CloseForMonitor()
{
    // A modal dialog would keep its own loop running over the shutdown:
    // it is closed first, then the window closes (once, however many ways
    // the monitor's end is learnt).
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        modal->close();
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TKLMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TKLMainForm::Trace(int step, const QString& text)
{
    DebugOutput(QStringLiteral("Shutdown %1/%2: %3").arg(step, 2, 10, QLatin1Char('0')).arg(ShutdownSteps).arg(text));
}

bool TKLMainForm::FormCloseQuery()
{
    if (closing_)
        return false; // a second request while the first runs
    Trace(1, QStringLiteral("Close requested"));
    closing_ = true;
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Closing..."));
    Trace(2, QStringLiteral("Closing..."));
    try {
        hide();
    } catch (const std::exception&) {
    }
    Trace(3, QStringLiteral("Window hidden"));
    Trace(4, QStringLiteral("Saving state.."));
    try {
        SaveFormState();
        SaveNavigatorState();
    } catch (const std::exception& e) {
        DebugOutput(ExceptionMessage(e)); // a read-only store costs the state, not the shutdown
    }
    ShowPage(NoServerPage);
    Trace(5, QStringLiteral("Page 0 shown"));

    Trace(6, QStringLiteral("Releasing monitor & client"));
    infoPageKind_ = 2;
    monitor_.reset();
    if (updateTimer_) {
        updateTimer_->Remove();
        updateTimer_.reset();
    }
    Trace(7, QStringLiteral("Releasing pages"));
    while (pageCache_ && pageCache_->Count() > 0) {
        TBasePage* page = pageCache_->Take(0);
        if (viewPlugin_)
            viewPlugin_->FreePage(page);
    }
    currentPage_.clear();
    Trace(8, QStringLiteral("Navigator groups detached"));
    if (const auto client = MonitorClient(); client && monitorSubscriber_) {
        try {
            client->Unsubscribe(MonitorClosingEventId, monitorSubscriber_.get());
        } catch (const std::exception&) {
            // the monitor has gone: there is nothing to unsubscribe from
        }
    }
    Trace(9, QStringLiteral("Monitor events unsubscribed"));
    DisconnectMonitor();
    Trace(10, QStringLiteral("Monitor disconnected"));
    if (viewPlugin_)
        viewPlugin_->SetMainWindow(nullptr);
    Trace(11, QStringLiteral("View plug-in released the window"));
    Trace(12, QStringLiteral("Multi-connect drop-down freed"));

    try {
        BeginNetworkActivity();
        Trace(13, QStringLiteral("Network activity shown"));
        Trace(14, QStringLiteral("Releasing global job server"));
        if (const auto& server = context_.BackServer()) {
            // A job that ignores its break must not hold the console for
            // ever: it is given up (and listed below) after a bounded wait.
            server->StopAll(5000);
            server->FreeWorkThreads();
        }
        Trace(15, QStringLiteral("Releasing Apptimer"));
        if (const auto timer = GlobalTimer())
            timer->Shutdown();
        WaitForThreads();
    } catch (const std::exception& e) {
        DebugOutput(ExceptionMessage(e));
    }
    EndNetworkActivity();
    Trace(19, QStringLiteral("Closed"));
    TerminateApplication();
    return true;
}

void TKLMainForm::WaitForThreads()
{
    const int waiting = ExThreadCount();
    Trace(16, waiting > 0 ? QStringLiteral("Waiting for threads: %1").arg(waiting) : QStringLiteral("No threads to wait for"));
    int rounds = 0;
    while ((ExThreadCount() > 0 || busy_ > 0) && rounds < ThreadWaitRounds) {
        setEnabled(false);
        ProcessEventsFor(150);
        QThread::msleep(100);
        ++rounds;
    }
    Trace(17, QStringLiteral("Waited %1 rounds").arg(rounds));
    const int left = ExThreadCount();
    if (left == 0) {
        Trace(18, QStringLiteral("Threads finished."));
        return;
    }
    Trace(18, QStringLiteral("Still running threads: %1").arg(left));
    DumpThreadNames();
    // Left behind, never freed under them: the process ends without them.
    for (int id : ExThreadIds())
        if (const auto thread = FindExThread(id))
            thread->Abandon();
}

bool TKLMainForm::IsLinuxServer() const { return monitor_ && monitor_->GetIsLinux(); }

bool TKLMainForm::GetLogonTexts(QString& userName, QString& password) const
{
    userName.clear();
    password.clear();
    if (!monitor_)
        return false;
    userName = monitor_->GetLogonUserName();
    password = monitor_->GetLogonPassword();
    return true;
}

std::shared_ptr<IKlMonitor> TKLMainForm::GetMonitor() const { return monitor_; }
