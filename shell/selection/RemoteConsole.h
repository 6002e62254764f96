#pragma once
// Starting other programs, and the two roads to a server's remote console:
// its web console at the portal address, opened by the desktop's handler,
// and the classic remote-console program from the server's SYS: volume
// (after the console modules were loaded on servers from 4.2).
#include <QString>
#include <QStringList>

#include <functional>

// Starts the program with the arguments as a list (never through a shell),
// without waiting; false when it cannot be started.
bool StartProcess(const QString& program, const QStringList& arguments = {});

using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Opens the server's web console (xdg-open on the portal address); false
// without an address or when the opener cannot start.
bool RunRemoteConsoleForServer(const QString& serverName, const QString& portalUrl,
                               const ProcessStarter& start = StartProcess);

struct TRemoteConsoleHooks {
    // Loads the module on the server; true when it runs afterwards.
    std::function<bool(const QString& moduleName, int connRef, bool agentConsole)> loadModule;
    // The Yes/No question; null counts as No.
    std::function<bool(const QString& question)> ask;
    ProcessStarter start = StartProcess;
};

// The classic remote console for a server the workstation is logged in
// to: false when the modules are missing and not loaded, when no drive is
// mapped to the server's SYS: volume, or when the program cannot start
// (on this system it never can: the caller reports it).
bool RunRemoteConsole(const QString& serverName, const TRemoteConsoleHooks& hooks);
