#include "foundation/MainThreadDispatcher.h"

#include "Capture.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Runs work on a plain thread and waits for it, so that every post below
// comes from a thread other than the main one.
void onWorker(const std::function<void()>& work)
{
    std::thread worker(work);
    worker.join();
}

} // namespace

// A worker posts results to an object of the main thread: they run while
// the object lives and are dropped once it has gone -- also those queued
// before it went, and those posted after it went through the guard the
// worker carried or through the bare pointer.
TEST(GuardedPost, RunsWhileTheObjectLivesAndIsDroppedOnceItHasGone)
{
    CapturedDebugOutput output;
    auto page = std::make_unique<QObject>();
    QObject* address = page.get();
    const PostGuard guard(page.get()); // on the main thread, as the scan starts
    QStringList ran;
    onWorker([&] {
        MainThreadDispatcher::Post(guard, [&] { ran.append(QStringLiteral("guard")); });
        MainThreadDispatcher::Post(address, [&] { ran.append(QStringLiteral("pointer")); });
    });
    MainThreadDispatcher::RunQueued();
    EXPECT_EQ(ran, (QStringList{"guard", "pointer"}));

    ran.clear();
    onWorker([&] { MainThreadDispatcher::Post(guard, [&] { ran.append(QStringLiteral("queued before")); }); });
    page.reset();
    EXPECT_FALSE(guard.IsAlive());
    onWorker([&] {
        MainThreadDispatcher::Post(guard, [&] { ran.append(QStringLiteral("guard after")); });
        MainThreadDispatcher::Post(address, [&] { ran.append(QStringLiteral("pointer after")); });
    });
    MainThreadDispatcher::RunQueued();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(output.CountStartingWith(QStringLiteral("Guarded post from thread")), 1);
}

// Off the main thread an object is only known through a guard the main
// thread made; a dropped guard stops posts before the object goes.
TEST(GuardedPost, UnguardedObjectsAndDroppedGuards)
{
    CapturedDebugOutput output;
    QObject unguarded;
    QObject page;
    int runs = 0;
    onWorker([&] { MainThreadDispatcher::Post(&unguarded, [&] { ++runs; }); });
    MainThreadDispatcher::Post(static_cast<QObject*>(nullptr), [&] { ++runs; });
    MainThreadDispatcher::Post(PostGuard(), [&] { ++runs; });
    MainThreadDispatcher::RunQueued();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(output.CountStartingWith(QStringLiteral("Guarded post from thread")), 1);

    MainThreadDispatcher::Post(&page, [&] { ++runs; }); // the main thread guards it itself
    MainThreadDispatcher::RunQueued();
    EXPECT_EQ(runs, 1);
    const PostGuard guard(&page);
    EXPECT_TRUE(guard.IsAlive());
    guard.Drop();
    EXPECT_FALSE(PostGuard(&page).IsAlive()); // one guard per object
    onWorker([&] { MainThreadDispatcher::Post(&page, [&] { ++runs; }); });
    MainThreadDispatcher::Post(&page, [&] { ++runs; });
    MainThreadDispatcher::RunQueued();
    EXPECT_EQ(runs, 1);
}
