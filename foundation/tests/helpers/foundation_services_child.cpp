// Child process of the foundation tests: uses the process-wide services
// (dispatcher, thread registry, timer thread, job server) in a program
// without a running event loop, and ends while threads still run.
//
//   foundation_services_child no-event-loop
//   foundation_services_child event-loop-later
//   foundation_services_child abandon-on-abort
#include "foundation/ExThread.h"
#include "foundation/JobServer.h"
#include "foundation/RestartableThread.h"
#include "foundation/TimerEvents.h"
#include "platform/Ticks.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// No QCoreApplication at all: synchronized calls wait until the main thread
// runs them in one of its waits.
int noEventLoop()
{
    std::atomic<bool> ranOnMain{false};
    auto worker = TExThread::Create<TExThread>(true, QStringLiteral("Worker"));
    worker->SetRunMethod([&](TExThread&) { ExSynchronize([&] { ranOnMain = IsMainThread(); }); });
    worker->Resume();
    while (MainThreadDispatcher::PendingCount() == 0)
        sleepMs(1);
    sleepMs(20);
    if (!ranOnMain)
        say("call waits while the main thread is busy");
    worker->WaitFor(); // runs the call
    if (ranOnMain)
        say("call ran on the main thread during WaitFor");

    std::atomic<int> timerRuns{0};
    auto event = GlobalTimer()->AddEvent(1, QStringLiteral("Child Event"), true, [&](TxTimer&) { ++timerRuns; });
    event->Start();
    if (WaitForCondition([&] { return timerRuns >= 2; }, 10000))
        say("main-thread timer event ran");
    event->Remove();
    FreeGlobalTimer();
    say("global timer freed");

    auto server = TJobSrv::Create(QStringLiteral("Child Jobs"));
    std::atomic<bool> terminatedOnMain{false};
    auto job = TJob::Create(QStringLiteral("Child Job"));
    job->SetOnTerminated([&](TJob&) { terminatedOnMain = IsMainThread(); });
    job->Start(server);
    if (WaitForCondition([&] { return terminatedOnMain.load(); }, 10000))
        say("job terminated on the main thread");
    server.reset();
    say("job server freed");

    // A foreign thread still waiting for the main thread when main returns.
    std::thread([] { ExSynchronize([] { say("never printed"); }); }).detach();
    while (MainThreadDispatcher::PendingCount() == 0)
        sleepMs(1);
    say("exiting with a call pending");
    return 0;
}

// A QCoreApplication whose loop starts after the call was made: the call
// runs as soon as the loop runs.
int eventLoopLater(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto worker = TExThread::Create<TExThread>(true, QStringLiteral("Worker"));
    worker->SetRunMethod([&](TExThread&) {
        ExSynchronize([&] {
            say("call ran in the event loop");
            QCoreApplication::quit();
        });
    });
    worker->Resume();
    while (MainThreadDispatcher::PendingCount() == 0)
        sleepMs(1);
    // The global timer is left to the exit-time shutdown.
    std::atomic<int> runs{0};
    auto event = GlobalTimer()->AddEvent(1, QStringLiteral("Loop Event"), false, [&](TxTimer&) { ++runs; });
    event->Start();
    const int result = app.exec();
    worker->WaitFor();
    say("event loop ended");
    return result;
}

// The user answers Abort to the 60-second question: the hung thread is
// abandoned, keeps running, and the process still ends normally.
int abandonOnAbort()
{
    platform::ticks::TestClock clock(0);
    // Shared with the thread: it outlives this function.
    auto rounds = std::make_shared<std::atomic<int>>(0);
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Hung Scanner"));
    thread->SetOnRun([rounds](TRestartableThread&) {
        for (;;) { // never looks at its flags
            ++*rounds;
            sleepMs(1);
        }
    });
    TRestartableThread::SetWaitQuestion([](const QString&) { return WaitQuestionAnswer::Abort; });
    thread->Restart();
    while (*rounds == 0)
        sleepMs(1);
    std::atomic<bool> stop{false};
    std::thread advancer([&] {
        while (!stop) {
            clock.advance(1000);
            sleepMs(1);
        }
    });
    thread->WaitWhileActive();
    stop = true;
    advancer.join();
    if (thread->Abandoned() && !thread->Active())
        say("thread abandoned");
    if (ApplicationTerminated())
        say("application terminating");
    const int seen = *rounds;
    while (*rounds < seen + 10)
        sleepMs(1);
    say("abandoned thread still runs");
    thread.reset();
    say("exiting");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "no-event-loop") == 0)
        return noEventLoop();
    if (std::strcmp(argv[1], "event-loop-later") == 0)
        return eventLoopLater(argc, argv);
    if (std::strcmp(argv[1], "abandon-on-abort") == 0)
        return abandonOnAbort();
    return 2;
}
