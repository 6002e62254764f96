// The process-wide services start and stop cleanly in programs of their
// own: one without an event loop, one whose loop starts late, and one that
// ends while an abandoned thread still runs.
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

struct ChildRun {
    int exitCode = -1; // -1: killed after the time limit or by a signal
    QStringList lines;
    QString errors;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Started with posix_spawn rather than QProcess: ThreadSanitizer follows
// posix_spawn, but not the way QProcess clones the process.
ChildRun runChild(const char* mode)
{
    ChildRun run;
    QTemporaryDir dir;
    const QByteArray program = QFile::encodeName(testsupport::helperPath(QStringLiteral("foundation_services_child")));
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    const QByteArray err = QFile::encodeName(dir.filePath(QStringLiteral("err")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.lines = QString::fromLocal8Bit(readAll(QString::fromLocal8Bit(out))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLocal8Bit(readAll(QString::fromLocal8Bit(err)));
    return run;
}

} // namespace

TEST(ProcessServices, WithoutAnEventLoopCallsRunInTheMainThreadsWaits)
{
    const ChildRun run = runChild("no-event-loop");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.lines, (QStringList{"call waits while the main thread is busy",
                                      "call ran on the main thread during WaitFor", "main-thread timer event ran",
                                      "global timer freed", "job terminated on the main thread", "job server freed",
                                      "exiting with a call pending"}));
}

TEST(ProcessServices, CallsMadeBeforeTheEventLoopRunWhenItStarts)
{
    const ChildRun run = runChild("event-loop-later");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.lines, (QStringList{"call ran in the event loop", "event loop ended"}));
    EXPECT_TRUE(run.errors.contains(QStringLiteral("AppTimer Finalized..."))) << run.errors.toStdString();
}

TEST(ProcessServices, ProcessEndsWhileAnAbandonedThreadStillRuns)
{
    const ChildRun run = runChild("abandon-on-abort");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.lines, (QStringList{"thread abandoned", "application terminating", "abandoned thread still runs",
                                      "exiting"}));
}
