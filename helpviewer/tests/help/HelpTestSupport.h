#pragma once
// What the help tests share: the session bus they need, the shipped console
// help and the Vuedoc program of the build.
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QString>

namespace helptest {

// The console's help file as the build ships it.
inline QString consoleHelpFile()
{
    return platform::paths::programDataFolder() + QStringLiteral("/help/kl7.chm");
}

inline QString vuedocProgram()
{
    return QDir(platform::paths::programFolder()).filePath(QStringLiteral("Vuedoc"));
}

// Fails the test at once, with the remedy, when there is no session bus.
inline ::testing::AssertionResult haveSessionBus()
{
    if (QDBusConnection::sessionBus().isConnected())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "No D-Bus session bus: run the help tests under dbus-run-session (scripts/test does), e.g. "
              "dbus-run-session -- ctest -L help";
}

// Runs Vuedoc with the switch and returns its exit code (-1: it did not end).
inline int runVuedoc(const QString& switchText)
{
    QProcess process;
    process.start(vuedocProgram(), {switchText});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace helptest
