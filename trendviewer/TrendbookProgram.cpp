/*
 * Starts and ends the program's services in a fixed order around the main window. The application
 * object, message log and folder names come first, then the operation log, the window and its
 * help. The inner block destroys the window and then the operation log before the message log is
 * closed. The exit status is that of the message loop, or 1 if start-up fails.
 */
#include "trendviewer/TrendbookProgram.h"

#include "foundation/CrashHandler.h"
#include "foundation/DataFolder.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "foundation/Operation.h"
#include "trendviewer/MainTrendbook.h"
#include "trendviewer/OperationFailureDialog.h"
#include "trendviewer/OperationLog.h"
#include "ui/GuardedApplication.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpViewAdapter.h"
#include "ui/ProgramHelp.h"
#include "ui/MessageBoxes.h"

void InstallTrendbookHelp(TProgramHelp& help)
{
    help.Manager().SetHelpFile(QStringLiteral("Trendbook"));
    help.Assist().GetWhatsThis().SetActive(true);
    help.Assist().SetDefaultContext(25000);
    InitHelpViewer(help.Manager());
}

int RunTrendbookProgram(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trendbook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalmora Trend Viewer"));
    InstallCrashHandler();
    InitMessageLog();
    InstallUiMessageBoxes();
    OpenMonitorSyncEvent();
    SetDataProfileFolder(QString());
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));

    int status = 1;
    {
        TOperationLog operationLog;
        operationLog.Install();
        operationLog.SetFailureHandler(ShowOperationFailure);
        TMainTrendbook window;
        InstallTrendbookHelp(window.Help());
        QApplication::setApplicationDisplayName(QStringLiteral("Trendbook Reader"));
        const bool ready = ExecuteOperation(QStringLiteral("Initializing"), [&] { window.InitTrendViewer(); });
        if (ready && window.Initialized()) {
            window.RestoreState();
            window.show();
            status = app.exec();
        }
        // Also needed after a failed start, as the help viewer was set up before "Initializing".
        // The window, which provides the help object, still exists here.
        DoneHelpViewer();
    }
    DoneMessageLog();
    return status;
}
