#include "console/app/ConsoleProgram.h"

#include "console/app/Animations.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/app/KLGlobals.h"
#include "console/app/KLMainForm.h"
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/nlm/NlmListForm.h"
#include "console/pages/sets/SetForm.h"
#include "console/pages/sets/SetReads.h"
#include "console/shell/directory/BinderyContext.h"
#include "console/performance/counters/CounterSourceHooks.h"
#include "console/performance/counters/NWInstanceStats.h"
#include "console/shell/ConsoleOptions.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/OpenFilesPage.h"
#include "console/pages/logs/LogViewerSubPage.h"
#include "console/shell/KLViewPlugin.h"
#include "foundation/DataFolder.h"
#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MonitorConnection.h"
#include "ui/GuardedApplication.h"
#include "ui/MessageBoxes.h"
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

} // namespace

int RunConsoleProgram(int argc, char** argv, const TConsoleProgramOptions& options)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kltools"));
    QApplication::setApplicationDisplayName(ProgramTitle);
    InstallUiMessageBoxes();
    const TConsoleCommandLine commandLine = TConsoleCommandLine::Parse(QApplication::arguments().mid(1));

    OpenMonitorSyncEvent();
    // The shell's library is linked into other programs as well: what it
    // registers for the console is registered here, by name.
    RegisterKlView();
    RegisterConnsPage();
    RegisterOpenFilesPage();
    RegisterConfigurationPage();
    RegisterNlmListPage();
    RegisterLogViewerSubPage();
    RegisterSetSubPage([](ConnRef ref, QWidget* owner) { return ChangeBinderyContext(ref, owner); });
    TServerInfoForm::SetCategories = [](int ref) { return GetSetCategories(ConnRef(ref), true); };
    TGlobals::Instance();
    TCommonSkinManager::SetSkinKind(0);
    TConsoleOptions::Instance().LoadSettings();
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    // The XML counter source and the server instance lists behind the
    // NetWare counter source, for the whole run.
    struct CounterSourcesScope {
        CounterSourcesScope() { StartCounterSources(GetStatsInstances); }
        ~CounterSourcesScope() { StopCounterSources(); }
    } counterSources;

    TAnimations animations;
    auto window = std::make_unique<TKLMainForm>(commandLine, animations);
    window->SetFormCreateExtension(options.formCreateExtension);
    try {
        window->FormCreate();
    } catch (const std::exception& e) {
        // A window half built is no window to work with.
        ShowFailure(e, commandLine);
        window.reset();
        TGlobals::Free();
        return 1;
    }
    // The shell's "Change Bindery Context" runs the dialog over the window.
    if (auto plugin = TKlViewPlugin::Instance())
        plugin->SetBinderyContextDialog(
            [w = window.get()](int ref) { return ChangeBinderyContext(ConnRef(ref), w); });
    try {
        window->StartUp();
    } catch (const Exception& e) {
        ShowFailure(e, commandLine);
        window->FormCloseQuery();
        window.reset();
        TGlobals::Free();
        return 1;
    }

    if (commandLine.minimized)
        window->showMinimized();
    else
        window->show();
    if (window->ShowFailed()) {
        window->FormCloseQuery();
        window.reset();
        TGlobals::Free();
        return 1;
    }
    if (options.afterShow)
        options.afterShow(*window);
    int status = 0;
    if (!ApplicationTerminated())
        status = app.exec();
    window.reset();
    TGlobals::Free();
    return status;
}
