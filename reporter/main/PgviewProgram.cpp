#include "reporter/main/PgviewProgram.h"

#include "foundation/CommandLine.h"
#include "foundation/CrashHandler.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "foundation/Operation.h"
#include "platform/DBusServiceFile.h"
#include "helpviewer/HelpViewer.h"
#include "reporter/ReporterState.h"
#include "reporter/main/MainForm.h"
#include "reporter/main/PgViewerService.h"
#include "reporter/main/PgvDataModule.h"
#include "reporter/model/TrendMessages.h"
#include "ui/GuardedApplication.h"
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"
#include "ui/HtmlHelp.h"
#include "ui/MessageBoxes.h"

#include <QDBusConnection>
#include <QFile>

#include <cstdio>

namespace {

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QString ProgramPath(const char* argv0)
{
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return self.isEmpty() ? QFile::decodeName(argv0) : self;
}

// Registration needs no display and no bus.
int Register(const char* argv0, bool unregister)
{
    try {
        if (unregister)
            platform::dbus::removeServiceFile(pgviewbus::kServiceName);
        else
            platform::dbus::writeServiceFile(pgviewbus::kServiceName, ProgramPath(argv0));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pgview: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int RunPgviewProgram(int argc, char** argv)
{
    const QStringList arguments = ArgumentsOf(argc, argv);
    if (FindCmdLineSwitch(arguments, QStringLiteral("regserver")))
        return Register(argv[0], false);
    if (FindCmdLineSwitch(arguments, QStringLiteral("unregserver")))
        return Register(argv[0], true);

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pgview"));
    QApplication::setApplicationDisplayName(ReporterTitle);
    QApplication::setApplicationVersion(ReporterVersion);
    InstallCrashHandler();
    InitMessageLog();
    InstallUiMessageBoxes();
    OpenMonitorSyncEvent();
    try {
        platform::dbus::writeServiceFile(pgviewbus::kServiceName, ProgramPath(argv[0]));
    } catch (const std::exception& error) {
        LogMessage(tmsWarning, QStringLiteral("pgview"), QString::fromUtf8(error.what()));
    }

    // The reporter shows its help in windows of its own: it needs no help
    // viewer beside it, and nothing at start-up waits for one.
    HelpViewer ownHelp;
    int status = 0;
    {
        TPgvDataModule dataModule;
        // Served before the start-up step, so a caller that started pgview
        // is answered while klmon is still starting.
        TPGViewer viewer;
        QString busError;
        if (!viewer.Serve(QDBusConnection::sessionBus(), &busError))
            LogMessage(tmsWarning, QStringLiteral("pgview"), busError);

        // What the charts of every window say when the monitor cannot be
        // reached goes to the log as a warning.
        TMainForm window(dataModule, std::make_shared<TTrendMessages>());
        TProgramHelp& help = window.Help();
        InitOwnHtmlHelp(help.Manager(), [&ownHelp](quintptr, const QString& file, qint32 command, const QVariant& data) {
            return ownHelp.HHelpA(file, command, data);
        });
        QApplication::setApplicationDisplayName(window.windowTitle());
        ExecuteOperation(QStringLiteral("Initialization"), [&] { window.ConnectToTrendDatabase(); });
        help.Manager().SetHelpFile(QStringLiteral("pgview"));
        help.Assist().GetWhatsThis().SetActive(true);
        help.Assist().SetDefaultContext(100);
        window.show();
        status = app.exec();
        DoneHtmlHelp();
    }
    reporter::MonitorClient().reset();
    DoneMessageLog();
    return status;
}
