#include "trendviewer/TrendbookProgram.h"

#include "foundation/CrashHandler.h"
#include "foundation/DataFolder.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "foundation/Operation.h"
#include "trendviewer/MainTrendbook.h"
#include "trendviewer/OperationFailureDialog.h"
#include "trendviewer/OperationLog.h"
#include "trendviewer/TrendChartManager.h"
#include "trendviewer/TrendbookFrame.h"
#include "ui/GuardedApplication.h"
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"
#include "ui/HelpViewAdapter.h"
#include "ui/MessageBoxes.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QTimer>

#include <cstdio>

namespace {

int ValuedPoints(const TTrendSeries* trend)
{
    const TChartSeries* series = trend->Series(0);
    int count = 0;
    for (int i = 0; series && i < series->Count(); ++i)
        if (!series->Point(i).Null)
            ++count;
    return count;
}

// The test snapshot: refresh until the points are there, then the picture
// of the window and the print-out.
void StartSnapshot(TMainTrendbook& window, const QString& path)
{
    const int wanted = qMax(1, qEnvironmentVariableIntValue("KAL_TEST_TRENDBOOK_POINTS"));
    auto* timer = new QTimer(&window);
    auto* elapsed = new int(0);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, path, wanted, timer, elapsed] {
        *elapsed += 1000;
        window.Frame()->Refresh();
        TTrendChartManager* manager = window.Frame()->Manager();
        bool ready = manager && manager->TrendCount() > 0;
        for (int i = 0; ready && i < manager->TrendCount(); ++i)
            ready = ValuedPoints(manager->GetTrend(i)) >= wanted;
        if (!ready && *elapsed < 90000)
            return;
        timer->stop();
        window.grab().save(path + QStringLiteral(".png"));
        QString error;
        window.Print([&](TReport& report) {
            if (!WriteReportPdf(LayOutReport(report), path + QStringLiteral(".pdf"), &error))
                std::fprintf(stderr, "%s\n", qPrintable(error));
        });
        delete elapsed;
        QCoreApplication::exit(ready ? 0 : 3);
    });
    timer->start(1000);
}

} // namespace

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
    const QString snapshot = qEnvironmentVariable("KAL_TEST_TRENDBOOK_SNAPSHOT");
    if (snapshot.isEmpty()) {
        OperationLog().SetFailureHandler(ShowOperationFailure);
    } else {
        // A test run has nobody to close a dialog: the report goes to stderr.
        OperationLog().SetFailureHandler([](const QString& name, quint8 worst,
                                            const std::vector<TOperationMessage>& messages, bool) {
            if (worst == okNoMessage)
                return true;
            std::fprintf(stderr, "%s\n", qPrintable(OperationFailureText(name, worst, false)));
            for (const TOperationMessage& message : messages)
                std::fprintf(stderr, "  %s: %s\n", qPrintable(message.source), qPrintable(message.text));
            return false;
        });
    }

    int status = 1;
    {
        TMainTrendbook window;
        QApplication::setApplicationDisplayName(QStringLiteral("Trendbook Reader"));
        const bool ready = ExecuteOperation(QStringLiteral("Initializing"), [&] { window.InitTrendViewer(); });
        if (ready && window.Initialized()) {
            window.RestoreState();
            window.show();
            if (!snapshot.isEmpty())
                StartSnapshot(window, snapshot);
            status = app.exec();
        }
    }
    DoneHelpViewer();
    RemoveOperationLog();
    DoneMessageLog();
    return status;
}
