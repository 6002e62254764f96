// Results of background work reach a page through guarded posts: a page
// that closes while its scan runs never sees the rows posted after it went.
#include "foundation/JobServer.h"
#include "foundation/MainThreadDispatcher.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <atomic>
#include <memory>
#include <thread>

TEST(GuardedPost, RowsPostedToADestroyedWidgetAreDropped)
{
    auto server = TJobSrv::Create(QStringLiteral("Page Jobs"));
    auto page = std::make_unique<QListWidget>();
    page->show();
    QListWidget* view = page.get();
    const PostGuard guard(view); // taken on the main thread as the scan starts
    std::atomic<int> step{0};
    std::atomic<bool> ranAfterClose{false};
    auto scan = TJob::Create(QStringLiteral("Connection Scanner"));
    scan->SetOnExecute([&, guard](TJob&) {
        MainThreadDispatcher::Post(guard, [view] { view->addItem(QStringLiteral("FS1 connection 1")); });
        while (step != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MainThreadDispatcher::Post(guard, [view, &ranAfterClose] {
            ranAfterClose = true;
            view->addItem(QStringLiteral("FS1 connection 2"));
        });
        step = 2;
    });
    ASSERT_TRUE(server->StartJob(scan));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->count() == 1; }));
    page.reset(); // the user leaves the page while the scan runs
    step = 1;
    ASSERT_TRUE(testsupport::waitUntil([&] { return step == 2 && !scan->GetProcessing(); }));
    MainThreadDispatcher::RunQueued();
    EXPECT_FALSE(ranAfterClose);
    EXPECT_FALSE(guard.IsAlive());
}
