#include "taskexec/forms/TaskApplication.h"

#include "shell/directory/NWLoginDialogService.h"
#include "netware/LoginManager.h"
#include "foundation/DataFolder.h"
#include "foundation/MessageLog.h"
#include "netware/NetWareServerFiles.h"
#include "netware/ServerFiles.h"
#include "netware/NlmMgr.h"
#include "taskexec/PortalTrustCommand.h"
#include "taskexec/ReportKinds.h"
#include "taskexec/TaskCommandLine.h"
#include "taskexec/forms/TaskDlg.h"

#include <QTimer>

#include <cstdio>
#include <exception>

bool TTaskApplication::notify(QObject* receiver, QEvent* event)
{
    if (!OnException)
        return GuardedApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        OnException(QString::fromUtf8(e.what()));
    } catch (...) {
        OnException(QStringLiteral("Unknown exception"));
    }
    return false;
}

int RunTaskExecutor(int argc, char** argv)
{
    // A run from a timer has no session: draw off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTaskApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kltsk"));
    if (const auto status = RunPortalTrustCommand(QApplication::arguments().mid(1), stdout, stderr))
        return *status;
    const TTaskCommandLine commandLine = ParseTaskCommandLine(QApplication::arguments().mid(1));
    if (!commandLine.Runnable)
        return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("Tovik Task Executor"));
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    InitMessageLog();
    RegisterExecutorReportKinds();
    // The kinds write and run temporary files on the servers.
    if (!ServerFiles())
        SetServerFiles(std::make_shared<TNetWareServerFiles>());
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    // An interactive run asks for the login of a server that wants one; a
    // silent run has its stored login and never waits for a click.
    if (!commandLine.Silent)
        InstallNWLoginDialog(std::make_shared<TNWLoginManager>());

    TTaskDlg window(TTaskDlg::DefaultServices());
    QString error;
    if (!window.Load(commandLine, error)) {
        // No window; the reason goes where a timer's journal keeps it.
        std::fprintf(stderr, "kltsk: %s\n", error.toLocal8Bit().constData());
        LogMessage(tmsError, QStringLiteral("Task Executor"), error);
        DoneMessageLog();
        return 1;
    }
    app.OnException = [&window](const QString& message) { window.AddLog(message); };
    window.show();
    QTimer::singleShot(0, &window, &TTaskDlg::Begin);
    const int status = app.exec();
    app.OnException = nullptr;
    DoneMessageLog();
    return status != 0 ? status : window.ExitStatus();
}
