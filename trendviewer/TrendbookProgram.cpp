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
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"
#include "ui/HelpViewAdapter.h"
#include "ui/MessageBoxes.h"

void InstallTrendbookHelp()
{
    THelpManager::Instance().SetHelpFile(QStringLiteral("Trendbook"));
    THelpAssist::Instance().GetWhatsThis().SetActive(true);
    THelpAssist::Instance().SetDefaultContext(25000);
    InitHelpViewer();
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
    InstallTrendbookHelp();
    InstallOperationLog();
    OperationLog().SetFailureHandler(ShowOperationFailure);

    int status = 1;
    {
        TMainTrendbook window;
        QApplication::setApplicationDisplayName(QStringLiteral("Trendbook Reader"));
        const bool ready = ExecuteOperation(QStringLiteral("Initializing"), [&] { window.InitTrendViewer(); });
        if (ready && window.Initialized()) {
            window.RestoreState();
            window.show();
            status = app.exec();
        }
    }
    DoneHelpViewer();
    RemoveOperationLog();
    DoneMessageLog();
    return status;
}
