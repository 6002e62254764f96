#include "monitor/app/KlMonProgram.h"

#include "foundation/CommandLine.h"
#include "foundation/DataFolder.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "monitor/app/KlDataModule.h"
#include "monitor/app/KlMonMain.h"
#include "monitor/app/MonitorWindowEvents.h"
#include "monitor/app/NWPassDlg.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/core/KlServerMonitor.h"
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "monitor/settings/RegConfigStorage.h"
#include "monitor/datalists/RemoteDataListServer.h"
#include "platform/NamedEvent.h"
#include "tasks/TaskRegistry.h"
#include "shell/advmenu/KlAdvPlugin.h"
#include "shell/advmenu/TaskStore.h"
#include "shell/IntfRegistry.h"
#include "shell/directory/NWLoginDialogService.h"
#include "ui/GuardedApplication.h"
#include "ui/HelpViewAdapter.h"

#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop through a pipe the loop
// watches, so the closing runs on the main thread.
void InstallSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

// The message log always goes to "klmon.msg" in the log folder, so that
// what went wrong can be read after the fact; "/t" adds the trace lines.
void StartMessageLog()
{
    InitMessageLog();
    const auto log = GlobalMessageLog();
    if (!log)
        return;
    log->SetFileLimit(MonitorLogFileLimit);
    log->SetMaxLevel(FindCmdLineSwitch(QStringLiteral("t")) ? tmsTrace : tmsMessage);
    log->SetLogToFile(true);
}

// events: the program's, kept to its end.
void InstallLoginDialog(const std::shared_ptr<TNWLoginManager>& logins, TMonitorWindowEvents& events)
{
    InstallNWLoginDialog(
        logins,
        [&events](const QString& tree, QString& user, QString& password, const TNWPassDlg::TreeLister& lister,
                  const TNWPassDlg::CredentialChecker& checker) {
            return ShowNWLoginDialog(events, nullptr, tree, user, password, lister, checker);
        },
        [&events](const QString& server, QString& user, QString& password,
                  const TNWPassDlg::CredentialChecker& checker) {
            return ShowBinderyLoginDialog(events, nullptr, server, user, password, checker);
        });
}

// The closing steps after the window's: the services stop in order.
void CloseMonitor(TKlServerMonitor& monitor)
{
    UnregisterLinuxDataListProvider();
    monitor.SaveData();
    monitor.Shutdown();
}

} // namespace

bool IsEmbeddingStart(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1).compare(QLatin1String("-Embedding"), Qt::CaseInsensitive) == 0;
}

int RunMonitorProgram(int argc, char** argv)
{
    // One monitor per home: a second one ends before it shows anything.
    MonitorInstanceLock instanceLock;
    if (!instanceLock.TryLock())
        return 1;
    // A login request asks the main window through these to show itself.
    TMonitorWindowEvents windowEvents;

    InstallSignalHandlers();
    GuardedApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    StartMessageLog();
    const bool hidden = IsEmbeddingStart(QCoreApplication::arguments());

    platform::NamedEvent ready = platform::NamedEvent::createOrOpen(MonitorSyncEventName);
    ready.reset();

    TKlDataModule dataModule;
    // The monitored servers ask for their logins through the monitor's dialogs.
    const auto logins = std::make_shared<TNWLoginManager>();
    InstallLoginDialog(logins, windowEvents);
    RegisterRemoteDataListClass();
    // The monitor reads task files (its advanced menu lists and runs them).
    RegisterTaskKinds();
    // What the window's plug-in manager finds by name; outlives the window.
    TIntfRegList plugins;
    RegisterAdvancedMenu(plugins, MakeSavedTaskStore());

    TKlServerMonitor monitor(logins);
    // The window watches the trends folder option every second.
    TKlMonMain window(&dataModule.UserConfigStorage, plugins, hidden);
    // The window's help shows through a help viewer of the monitor's own,
    // which ends before the window does.
    InitHelpViewer(window.Help().Manager());
    struct HelpViewerScope {
        ~HelpViewerScope() { DoneHelpViewer(); }
    } helpViewer;
    QObject::connect(&windowEvents, &TMonitorWindowEvents::ShowMainWindowRequested, &window,
                     [&window] { window.ShowMonitorWindow(true); });
    window.StartMonitoring(&monitor);
    if (!hidden)
        window.show();

    std::unique_ptr<QSocketNotifier> signals;
    if (signalPipe[0] >= 0) {
        signals = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signals.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
            EndEventLoops();
        });
    }
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager&) { EndEventLoops(); });

    ready.set();
    const int status = app.exec();

    window.CloseForExit();
    CloseMonitor(monitor);
    try {
        ready.reset();
    } catch (const std::exception&) {
        // the next start resets it
    }
    DoneMessageLog();
    return status;
}
