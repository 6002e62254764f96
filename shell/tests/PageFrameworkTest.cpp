// The page base, the page cache, page descriptors and the guarded delivery
// of workers' results to pages.
#include "ShellTestSupport.h"
#include "shell/KLViewPlugin.h"
#include "shell/PageCache.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "foundation/KeyedRegistry.h"
#include "testsupport/TestSupport.h"
#include "ui/BarMerging.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace shelltest;

namespace {

// Returns the concrete type rather than the interface, so a test can call Bind on the object a
// page already holds.
std::shared_ptr<TFakeConnection> connectionTo(int ref, const QString& name)
{
    return std::make_shared<TFakeConnection>(ref, name);
}

// Posts from a thread of its own and waits until the post is queued.
void postFromWorker(const TPageTicket& ticket, std::function<void()> call)
{
    // Capturing by reference works because join ends the thread before ticket and call go out of
    // scope. Only the posting is finished on return; the call itself still waits for the main
    // thread to process it.
    std::thread worker([&] { ticket.Post(std::move(call)); });
    worker.join();
}

} // namespace

TEST(PageCache, OnePagePerNumberInTheOrderAdded)
{
    QWidget window;
    QStringList log;
    // The pages live on the stack but have window as their parent. They are declared after it so
    // that they are destroyed first and leave its child list; in the reverse order the window
    // would delete stack objects.
    TRecordingPage connections(&window, nullptr, nullptr), other(&window, nullptr, nullptr),
        config(&window, nullptr, nullptr);
    connections.setObjectName("connections");
    other.setObjectName("other");
    config.setObjectName("config");
    for (TRecordingPage* page : {&connections, &other, &config})
        page->log = &log;

    TKlPageCache cache;
    EXPECT_TRUE(cache.Add(pageno::Connections, &connections));
    EXPECT_FALSE(cache.Add(pageno::Connections, &other)); // duplicate number: unchanged
    EXPECT_TRUE(cache.Add(pageno::Configuration, &config));
    ASSERT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Find(pageno::Connections), &connections);
    EXPECT_EQ(cache.Find(pageno::Configuration), &config);
    EXPECT_EQ(cache.Find(pageno::NlmList), nullptr); // never added
    EXPECT_EQ(cache.GetPage(0), &connections);
    EXPECT_EQ(cache.GetPage(1), &config);
    // With two pages the valid indices are 0 and 1; one past the end gives null instead of
    // failing.
    EXPECT_EQ(cache.GetPage(2), nullptr);
    EXPECT_EQ(cache.PageNoAt(1), pageno::Configuration);

    // Each page logs its object name when called, so the log shows both who was called and in what
    // order. The refused page "other" must not appear.
    cache.OptionsChanged();
    EXPECT_EQ(log, QStringList({"connections", "config"}));

    // Take hands the page back and drops it from the lookup by number as well as from the count.
    EXPECT_EQ(cache.Take(0), &connections);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Find(pageno::Connections), nullptr);
}

TEST(PageCache, PageDestroyedByItsOwnerIsNotCalled)
{
    // The cache is declared outside the block so that it outlives the window. The closing brace
    // deletes the window and with it the page, its child, without anyone telling the cache.
    TKlPageCache cache;
    {
        QWidget window;
        cache.Add(pageno::NlmList, new TRecordingPage(&window, nullptr, nullptr));
    }
    EXPECT_EQ(cache.Find(pageno::NlmList), nullptr);
    cache.OptionsChanged(); // no call into the freed page
}

// A page hands the main window the panels it set, and none once one is gone.
TEST(BasePage, PageControlsAreThePanelsThePageSet)
{
    // Sets its panels in the constructor, as a real page would: kind 0 is answered with the first
    // argument of SetPageControls and kind 1 with the second. Other kinds give null.
    struct TPanelPage : TRecordingPage {
        TPanelPage(QWidget* owner) : TRecordingPage(owner, nullptr, nullptr)
        {
            navigation = new QWidget(this);
            header = new QWidget(this);
            SetPageControls(navigation, header);
        }
        QWidget* navigation;
        QWidget* header;
    };
    QWidget window;
    TPanelPage page(&window);
    EXPECT_EQ(page.GetPageControl(0), page.navigation);
    EXPECT_EQ(page.GetPageControl(1), page.header);
    for (std::uint8_t kind : {2, 255})
        EXPECT_EQ(page.GetPageControl(kind), nullptr) << int(kind);
    // The panel is deleted without a new SetPageControls call, so the page has to notice by
    // itself. The deleted widget also leaves the page's child list, so the page does not delete it
    // a second time. The other panel is unaffected.
    delete page.header;
    EXPECT_EQ(page.GetPageControl(1), nullptr);
    EXPECT_EQ(page.GetPageControl(0), page.navigation);
}

TEST(BasePage, BaseOperationsWithoutOverrides)
{
    QWidget window;
    TRecordingPage page(&window, nullptr, nullptr);
    EXPECT_FALSE(page.CanExport());
    EXPECT_FALSE(page.ExecuteCommand(1101));
    // Kinds 0 and 1 are null here too, because this page never called SetPageControls.
    for (std::uint8_t kind : {0, 1, 2, 255})
        EXPECT_EQ(page.GetPageControl(kind), nullptr) << int(kind);
    page.Export(nullptr, false);
    page.Export(nullptr, true);
    page.HidePopups();
    // The qualified names bypass the recording overrides of OptionsChanged and Stop and run the
    // base versions. An unqualified call would add to calls and break the check for an empty list
    // below.
    page.TBasePage::OptionsChanged();
    page.TBasePage::Stop();
    // Without a shell the bars are not merged and nothing fails.
    page.MergeToolbar(&page);
    page.UnmergeToolbar(&page);
    // An empty list also shows that none of the base operations above ended up in a recorded
    // override such as Refresh or Print.
    EXPECT_TRUE(page.calls.isEmpty()) << page.calls.join(", ").toStdString();
    EXPECT_EQ(page.parentWidget(), &window);
}

TEST(BasePage, ConnectionComesFromTheShellOnlyWhenNoneIsSet)
{
    QWidget window;
    // No connection and no shell: null.
    TRecordingPage alone(&window, nullptr, nullptr);
    EXPECT_EQ(alone.GetConnection(), nullptr);

    const auto plugin = TKlViewPlugin::Create();
    // Given a shell but no connection, the page answers with the very object the shell holds, not
    // with an equal one.
    TRecordingPage fromShell(&window, plugin, nullptr);
    EXPECT_EQ(fromShell.GetConnection(), plugin->GetOwnConnection());
    const auto fs1 = connectionTo(5, "FS1");
    // From here the page's own connection takes precedence over the shell's.
    fromShell.SetConnection(fs1);
    EXPECT_EQ(fromShell.GetConnection(), fs1);

    // A connection passed to the constructor wins in the same way, although the shell could supply
    // one.
    TRecordingPage given(&window, plugin, fs1);
    EXPECT_EQ(given.GetConnection(), fs1);
    EXPECT_EQ(given.Shell(), plugin);
}

TEST(BasePage, BarsAreMergedThroughTheShell)
{
    QWidget window;
    const auto plugin = TKlViewPlugin::Create();
    TFakeMainWindow main;
    // The handler keeps a plain pointer to main, so events may be raised only while main exists.
    plugin->SetOnShellEvent(main.Handler());
    TRecordingPage page(&window, plugin, nullptr);
    QWidget subPage;
    // The widget passed in is what the event must name, not the page the call is made on. Merging
    // subPage and unmerging page tells the two apart.
    page.MergeToolbar(&subPage);
    page.UnmergeToolbar(&page);
    ASSERT_EQ(main.events.size(), 2);
    EXPECT_EQ(main.events[0].code, shellevent::MergeBar);
    // The event data is a list: the bar's name first, then the object whose bar is meant.
    EXPECT_EQ(main.events[0].data.toList().value(0).toString(), "MergeBar");
    EXPECT_EQ(main.events[0].data.toList().value(1).value<QObject*>(), &subPage);
    EXPECT_EQ(main.events[1].code, shellevent::UnmergeBar);
    EXPECT_EQ(main.events[1].data.toList().value(1).value<QObject*>(), &page);
    EXPECT_STREQ(TBasePage::kBarName, "Bar");
    EXPECT_STREQ(TBasePage::kMergeBarName, "MergeBar");
}

TEST(BasePage, ItsMergeBarJoinsTheMainWindowsToolBar)
{
    QMainWindow main;
    auto* toolBar = main.addToolBar("Tool Bar");
    toolBar->setObjectName("ToolBar");
    TRecordingPage page(&main, nullptr, nullptr);
    // Bars are looked up by name without regard to case, so "mergebar" gives the same bar, while
    // kBarName names a different one.
    QToolBar* mergeBar = page.PageBar(TBasePage::kMergeBarName);
    EXPECT_EQ(page.PageBar("mergebar"), mergeBar);
    EXPECT_NE(page.PageBar(TBasePage::kBarName), mergeBar);
    mergeBar->addAction("Purge");
    // The target tool bar is found by its object name, hence the setObjectName above. Unmerging
    // takes the same names and must leave the tool bar empty again.
    MergeComponentBar(&main, &page, "ToolBar", false, TBasePage::kMergeBarName);
    ASSERT_EQ(toolBar->actions().size(), 1);
    EXPECT_EQ(toolBar->actions()[0]->text(), "Purge");
    UnmergeComponentBar(&main, &page, "ToolBar", TBasePage::kMergeBarName);
    EXPECT_TRUE(toolBar->actions().isEmpty());
}

TEST(PageTicket, ResultReachesOnlyTheServerAndGenerationItWasMeantFor)
{
    QWidget window;
    // The test and the page hold the same object, so Bind below changes the server without the
    // page being told.
    const auto shared = connectionTo(5, "FS1");
    TRecordingPage page(&window, nullptr, shared);
    std::atomic<int> ranOn{0};
    QStringList delivered;
    const auto deliver = [&](const QString& what) {
        // what is copied because the call runs later, when the argument is gone. delivered and
        // ranOn are captured by reference and outlive the waits below.
        return [&, what] {
            delivered << what;
            ranOn = CurrentThreadId();
        };
    };

    // A result of the current server and generation arrives, on the main
    // thread, even though a worker posted it.
    const TPageTicket first = page.Ticket();
    EXPECT_TRUE(first.IsCurrent());
    postFromWorker(first, deliver("first"));
    // The post was only queued by the worker; waiting here lets the main thread run it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QStringList{"first"});
    EXPECT_EQ(ranOn.load(), MainThreadId());

    // The user selects another server: the shared object is rebound, and a
    // late result of the old scan is dropped.
    const TPageTicket fs1Scan = page.Ticket();
    // The page still holds the same connection pointer, so a ticket comparing pointers alone would
    // pass. It has to go stale because the server behind the pointer changed from 5 to 9.
    shared->Bind(9, "APPS");
    postFromWorker(fs1Scan, deliver("late FS1"));
    // A new generation (the main window asked for one) drops older results
    // too, even for the same server.
    const TPageTicket appsScan = page.Ticket();
    page.NewGeneration();
    postFromWorker(appsScan, deliver("old generation"));
    // Taken after NewGeneration, so it belongs to the new generation and to APPS, and its result
    // is the only one of the last three to arrive.
    const TPageTicket current = page.Ticket();
    postFromWorker(current, deliver("current"));
    // "first" is already in the list, so a size of 2 is reached with one more delivery. The extra
    // RunPending gives a stale result still in the queue its chance to show up before the list is
    // compared.
    ASSERT_TRUE(testsupport::waitUntil([&] { return delivered.size() >= 2; }));
    MainThreadDispatcher::RunPending(20);
    EXPECT_EQ(delivered, QStringList({"first", "current"}));
    EXPECT_FALSE(fs1Scan.IsCurrent());
    EXPECT_FALSE(appsScan.IsCurrent());
    // SetConnection starts a new generation as well.
    page.SetConnection(shared);
    EXPECT_FALSE(current.IsCurrent());
}

TEST(PageTicket, ResultForAPageThatIsGoneIsDropped)
{
    QWidget window;
    // Created on the heap so the test can delete it while the ticket lives on; otherwise the
    // window would delete it as its child.
    auto* page = new TRecordingPage(&window, nullptr, connectionTo(5, "FS1"));
    const TPageTicket ticket = page->Ticket();
    bool ran = false;
    delete page;
    // The ticket must answer without touching the deleted page.
    EXPECT_FALSE(ticket.IsCurrent());
    postFromWorker(ticket, [&] { ran = true; });
    // Anything queued gets time to run here; without this, ran would be false whether or not the
    // result was dropped.
    MainThreadDispatcher::RunPending(50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // An empty ticket delivers nothing either.
    TPageTicket().Post([&] { ran = true; });
    MainThreadDispatcher::RunPending(20);
    EXPECT_FALSE(ran);
}

TEST(PageDescriptors, OneDescriptorPerNumberAnotherRefused)
{
    TPageDescriptors pages;
    // Builds a page factory whose pages carry the given name, so a test can tell which
    // registration produced a page. The factory receives connection then shell, while the page's
    // constructor takes shell then connection, so the two are swapped when passed on.
    const auto factory = [](const char* name) {
        return [name](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
            auto* page = new TRecordingPage(owner, std::move(shell), std::move(connection));
            page->setObjectName(name);
            return page;
        };
    };
    EXPECT_TRUE(pages.Register({pageno::Connections, "Connections", ServerKinds(ServerKind::NetWare), factory("first")}));
    // A number already taken throws, whereas a descriptor that cannot be used, with the number
    // None or an empty factory, is turned down with false.
    EXPECT_THROW(pages.Register({pageno::Connections, "Again", kAnyServer, factory("second")}), EDuplicateRegistration);
    EXPECT_FALSE(pages.Register({pageno::None, "No page", kAnyServer, factory("none")}));
    EXPECT_FALSE(pages.Register({pageno::NlmList, "No factory", kAnyServer, {}}));
    EXPECT_TRUE(
        pages.Register({pageno::LinuxProcesses, "Processes", ServerKinds(ServerKind::Linux), factory("processes")}));

    const TPageDescriptor* connections = pages.Find(pageno::Connections);
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(connections->caption, "Connections");
    EXPECT_TRUE(connections->Serves(ServerKind::NetWare));
    EXPECT_FALSE(connections->Serves(ServerKind::Linux));
    QWidget window;
    QPointer<TBasePage> page = connections->factory(&window, nullptr, nullptr);
    // The name "first" shows that the refused second registration did not replace the original
    // factory.
    EXPECT_EQ(page->objectName(), "first");
    EXPECT_EQ(pages.Find(pageno::NlmList), nullptr);
    // Five registrations were tried and two accepted; the refused ones leave no entry behind.
    const QList<TPageDescriptor> all = pages.All();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].pageNo, pageno::Connections);
    EXPECT_EQ(all[1].pageNo, pageno::LinuxProcesses);
    // A context of its own starts with no pages.
    EXPECT_EQ(TPageDescriptors().Find(pageno::Connections), nullptr);
}
