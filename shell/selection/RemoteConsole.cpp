/*
 * Opens a server's console either through the desktop's opener or with a program on a drive mapped
 * to the server. Both ways check their preconditions first and launch last through a replaceable
 * starter, so an early false means that no program was started.
 */
#include "shell/selection/RemoteConsole.h"

#include "netware/Connections.h"
#include "netware/ServerFiles.h"
#include "netware/ServerOperations.h"
#include "netware/ServerPaths.h"

#include <QProcess>

bool StartProcess(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool RunRemoteConsoleForServer(const QString&, const QString& portalUrl, const ProcessStarter& start)
{
    // An address of blanks only counts as none, and an empty starter function also gives false.
    if (portalUrl.trimmed().isEmpty() || !start)
        return false;
    return start(QStringLiteral("xdg-open"), {portalUrl.trimmed()});
}

bool RunRemoteConsole(const QString& serverName, const TRemoteConsoleHooks& hooks)
{
    const ConnRef ref = FindConnRefByServer(serverName, true);
    if (ref == 0)
        return false;
    // Servers below 4.2 skip the module check and go straight to the drive. From 4.2 on, a missing
    // REMOTE.NLM needs a Yes and a successful load, or the call ends here.
    if (IsServerVersionAtLeast(ref, 4, 2) && !IsNLMLoaded(ref, QStringLiteral("REMOTE.NLM"))) {
        if (!hooks.loadModule)
            return false;
        const QString module = QStringLiteral("REMOTE.NLM");
        const QString question =
            QStringLiteral("To run remote console %1 must be loaded on server.\rDo you want to load it now?").arg(module);
        if (!hooks.ask || !hooks.ask(question) || !hooks.loadModule(module, int(ref), false))
            return false;
        if (!IsNLMLoaded(ref, QStringLiteral("RSPX.NLM")))
            LoadNLM(ref, QStringLiteral("Rspx.nlm"));
    }
    const char drive = FindMappedDrive(ref, QStringLiteral("SYS:"));
    if (drive == 0)
        return false;
    const QString letter = QString(QLatin1Char(drive));
    const QString publicProgram = letter + QStringLiteral(":\\PUBLIC\\RCONSOLE.EXE");
    // The drive stands for the server's SYS: volume: the file is looked
    // for there.
    const QString publicOnServer = ServerPathToUnc(serverName, QStringLiteral("SYS:PUBLIC\\RCONSOLE.EXE"));
    const auto files = ServerFiles();
    // With drive F the result is F:\PUBLIC\RCONSOLE.EXE if the server reports a valid date for
    // that file, otherwise F:\SYSTEM\RCONSOLE.EXE, which is not checked beforehand.
    const bool inPublic = files && files->FileDate(publicOnServer).isValid();
    const QString program = inPublic ? publicProgram : letter + QStringLiteral(":\\SYSTEM\\RCONSOLE.EXE");
    return hooks.start && hooks.start(program, {serverName});
}
