#include "console/app/ConsoleProgram.h"

#include "console/app/Animations.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/app/KLMainForm.h"
#include "console/pages/config/stats/StatPages.h"
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "console/pages/linux/OESProcessesPage.h"
#include "console/pages/nlm/NlmListForm.h"
#include "console/pages/sets/SetForm.h"
#include "netware/setparams/SetReads.h"
#include "shell/directory/BinderyContext.h"
#include "shell/health/MonitorForm.h"
#include "counters/CounterSourceHooks.h"
#include "console/performance/PerformanceForm.h"
#include "counters/NWInstanceStats.h"
#include "shell/ConsoleContext.h"
#include "shell/ConsoleOptions.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/OpenFilesPage.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/trustees/TrusteeCommands.h"
#include "console/files/erased/ErasedCommands.h"
#include "console/files/search/SearchCommands.h"
#include "console/files/ops/FileOpsCommands.h"
#include "console/pages/files/FilePages.h"
#include "console/pages/logs/LogViewerSubPage.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "console/pages/scheduler/ZelmPage.h"
#include "shell/KLViewPlugin.h"
#include "tasks/TaskRegistry.h"
#include "shell/advmenu/KlAdvPlugin.h"
#include "shell/advmenu/TaskStore.h"
#include "shell/parts/ImagesModule.h"
#include "shell/health/PortalCertificateDlg.h"
#include "shell/selection/AgentInstaller.h"
#include "shell/selection/InstallNLMForm.h"
#include "shell/selection/NoConnsForm.h"
#include "shell/selection/SelConnsForm.h"
#include "shell/selection/ServerComboBox.h"
#include "netware/NetWareServerFiles.h"
#include "netware/ServerFiles.h"
#include "foundation/DataFolder.h"
#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MonitorConnection.h"
#include "ui/GuardedApplication.h"
#include "ui/HelpViewAdapter.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramHelp.h"
#include "ui/SkinManager.h"

#include <memory>

namespace {

const QString ProgramTitle = QString::fromLatin1(TKLMainForm::Title);

void ShowFailure(const std::exception& e, const TConsoleCommandLine& commandLine)
{
    const QString message = ExceptionMessage(e);
    ShowMessageBox(commandLine.detailedErrors ? ExceptionClassName(e) + QStringLiteral(": ") + message : message,
                   ProgramTitle, MessageBoxKind::Error);
}

// The pages of the server selection: the no-connection page (or, with
// "?", the start page) for page 0 and the agent install page.
void InstallSelectionPages(TKLMainForm& window, const TImagesModule* images)
{
    window.UseServerSelection();
    // The forms wait hidden until the window shows them in its page area.
    const std::shared_ptr<IKLShell> shell = window.Context().Shell();
    auto* install = new TInstallNLMForm(shell, &window);
    install->hide();
    window.SetInstallForm(install);
    if (window.CommandLine().serverSelection) {
        auto* start = new TSelConnsForm(shell, &window);
        start->hide();
        window.SetNoConnectionForm(start);
        return;
    }
    auto* noConnections = new TNoConnsForm(&window, images);
    noConnections->hide();
    noConnections->OnSelect = [&window](TNoConnsForm& form) {
        const QString server = form.GetSelectedServer();
        if (server.isEmpty())
            return;
        window.ServerCombo()->setEditText(server);
        window.ConnectToChange();
    };
    window.SetNoConnectionForm(noConnections);
}

} // namespace

int RunConsoleProgram(int argc, char** argv, const TConsoleProgramOptions& options)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kltools"));
    QApplication::setApplicationDisplayName(ProgramTitle);
    InstallUiMessageBoxes();
    // A portal certificate that fails the check asks the user.
    InstallPortalCertificatePrompt();
    const TConsoleCommandLine commandLine = TConsoleCommandLine::Parse(QApplication::arguments().mid(1));

    OpenMonitorSyncEvent();
    // Outlives the window and every page it makes.
    TConsoleContext context;
    // F1, "Contents" and "What's this?" show their topics through Vuedoc.
    InitHelpViewer(context.Help().Manager());
    struct HelpViewerScope {
        ~HelpViewerScope() { DoneHelpViewer(); }
    } helpViewer;
    // The shell's library is linked into other programs as well: what it
    // registers for the console is registered here, by name.
    RegisterKlView(context.Plugins());
    RegisterConnsPage(context.Pages());
    RegisterOpenFilesPage(context.Pages());
    RegisterConfigurationPage(context);
    RegisterStatisticsSubPages(context.SubPages());
    RegisterNlmListPage(context.Pages());
    RegisterPerformancePage(context.Pages());
    RegisterDiskManPage(context.Pages(), context.DiskExtensions());
    RegisterTrusteeCommands(context.DiskExtensions());
    RegisterErasedFilesCommands(context.DiskExtensions());
    RegisterDiskSearchCommands(context.DiskExtensions());
    RegisterOESProcessesPage(context.Pages());
    RegisterOESOpenFilesPage(context.Pages());
    // One set of log analysers for the run's log pages; the sub-page table
    // keeps it.
    const auto logAnalyzers = std::make_shared<TLogAnalyzerManager>();
    RegisterLogViewerSubPage(context.SubPages(), logAnalyzers);
    RegisterFilePages(context.SubPages());
    RegisterTovikToolsPages(context.SubPages(), logAnalyzers);
    RegisterSetSubPage(context.SubPages(),
                       [&context](ConnRef ref, QWidget* owner) {
                           return ChangeBinderyContext(ref, owner, &context.Images().ObjectImages);
                       });
    // The task kinds the task list, the wizard and the task files know.
    RegisterTaskKinds();
    // The advanced menu's task commands on the saved tasks of TASKS.
    RegisterAdvancedMenu(context.Plugins(), MakeSavedTaskStore());
    context.SetSetCategories([](int ref) { return GetSetCategories(ConnRef(ref), true); });
    // Copy, move, delete, rename, properties and the "Volume" tab of the disk page.
    RegisterFileOperationCommands(context.DiskExtensions(), context.BackServer());
    // The console's pictures, handed to the windows that show them.
    const TImagesModule* images = &context.Images();
    // The NLM manager reaches the servers' files through the client library.
    if (!ServerFiles())
        SetServerFiles(std::make_shared<TNetWareServerFiles>());
    TCommonSkinManager::SetSkinKind(0);
    context.Options().LoadSettings();
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    // The XML counter source and the server instance lists behind the
    // NetWare counter source, for the whole run.
    struct CounterSourcesScope {
        CounterSourcesScope() { StartCounterSources(GetStatsInstances); }
        ~CounterSourcesScope() { StopCounterSources(); }
    } counterSources;

    TAnimations animations;
    auto window = std::make_unique<TKLMainForm>(commandLine, animations, context);
    window->SetFormCreateExtension(options.formCreateExtension);
    try {
        window->FormCreate();
    } catch (const std::exception& e) {
        // A window half built is no window to work with.
        ShowFailure(e, commandLine);
        window.reset();
        return 1;
    }
    // The "Health Monitor" beside the pages.
    if (auto plugin = std::dynamic_pointer_cast<TKlViewPlugin>(context.Shell())) {
        auto* monitor = new TMonitorForm(plugin, window.get(), images);
        monitor->OnShowVolume = [&context, w = window.get()](int ref, const QString& volume) {
            ShowVolumeDialog(context.BackServer(), ConnRef(ref), volume, w);
        };
        window->SetHealthPage(monitor);
        window->SetInfoPage(0);
    }
    // The shell's "Change Bindery Context" runs the dialog over the window,
    // its agent installer puts KLAGENT on the server.
    if (auto plugin = std::dynamic_pointer_cast<TKlViewPlugin>(context.Shell())) {
        plugin->SetBinderyContextDialog(
            [&context, w = window.get()](int ref) {
                return ChangeBinderyContext(ConnRef(ref), w, &context.Images().ObjectImages);
            });
        plugin->SetAgentInstaller([](int ref, bool addToAutoexec) { InstallAgentOnServer(ConnRef(ref), addToAutoexec); });
    }
    InstallSelectionPages(*window, images);
    try {
        window->StartUp();
    } catch (const Exception& e) {
        ShowFailure(e, commandLine);
        window->FormCloseQuery();
        window.reset();
        return 1;
    }

    if (commandLine.minimized)
        window->showMinimized();
    else
        window->show();
    if (window->ShowFailed()) {
        window->FormCloseQuery();
        window.reset();
        return 1;
    }
    if (options.afterShow)
        options.afterShow(*window);
    int status = 0;
    if (!ApplicationTerminated())
        status = app.exec();
    window.reset();
    return status;
}
