// The process-wide services start and stop cleanly in programs of their
// own: one without an event loop, one whose loop starts late, and one that
// ends while an abandoned thread still runs.
#include "ChildProcess.h"

#include <gtest/gtest.h>

namespace {

struct ChildRun {
    int exitCode = -1; // -1: killed after the time limit or by a signal
    QStringList lines;
    QString errors;
};

ChildRun runChild(const char* mode)
{
    const testsupport::ChildResult r =
        testsupport::ChildProcess::Run(QStringLiteral("foundation_services_child"), {QString::fromLatin1(mode)});
    return {r.exited ? r.exitCode : -1, r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), r.err};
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
