// The view plug-in: found by "KL View", the page factory over the page
// descriptors, the shell's events and their data, and the main window's
// face.
#include "ShellTestSupport.h"
#include "shell/ConsoleOptions.h"
#include "shell/IntfPluginMgr.h"
#include "shell/IntfRegistry.h"
#include "shell/KLViewPlugin.h"
#include "shell/OptionGlobals.h"
#include "shell/PageCache.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "netware/Connections.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace shelltest;

namespace {

// Gives each test a plug-in wired to a page table and a fake main window that records events and
// calls. Members are destroyed in reverse order, the window before the plug-in, so TearDown has to
// part them first.
class ViewPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = TKlViewPlugin::Create();
        plugin->SetPages(&pages);
        plugin->SetOnShellEvent(main.Handler());
        plugin->SetMainWindow(&main);
    }
    void TearDown() override
    {
        // The window is forgotten while it still exists; after that the plug-in can be released
        // without a pointer to a window about to be destroyed.
        plugin->SetMainWindow(nullptr);
        plugin.reset();
    }

    // Page 2 as the connections page unit registers it; the factory notes
    // what the shell answered while the page was built.
    void registerConnectionsPage()
    {
        pages.Register(
            {pageno::Connections, "Connections", ServerKinds(ServerKind::NetWare),
             [this](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
                 // Asked inside the factory, because the shell answers with the page's connection
                 // only during the build; afterwards it names its own again.
                 shellConnectionWhileBuilding = shell->GetConnection();
                 auto* page = new TRecordingPage(owner, shell, connection);
                 // Connected before the page is returned, so an activation by CreatePage is
                 // recorded. The page is also the receiver, which ends the connection together
                 // with the page.
                 QObject::connect(page, &TBasePage::activated, page, [page] { page->calls << "activated"; });
                 return page;
             }});
    }

    TPageDescriptors pages; // outlives the plug-in's use
    // Shared, as pages and registries hold the plug-in too; the reset in TearDown gives up the
    // fixture's reference only.
    std::shared_ptr<TKlViewPlugin> plugin;
    TFakeMainWindow main;
    std::shared_ptr<IKLConnection> shellConnectionWhileBuilding;
};

} // namespace

// Follows one plug-in through its registration: the registry ignores letter case, the factory does
// not, and the object lives only as long as somebody holds it.
TEST(ViewPluginFactory, FoundByItsExactNameOnly)
{
    TIntfRegList registry;
    RegisterKlView(registry);
    EXPECT_FALSE(registry.RegisterFactory("KL View", [](TIntfRegList&, const QString&, std::shared_ptr<IInterface>& intf) {
        intf = nullptr;
    })); // the first factory stays
    auto first = registry.GetIntfAs<IKlView>("KL View");
    ASSERT_NE(first, nullptr);
    // The same object comes back because first still holds it; the factory hands out the living
    // plug-in instead of making one per request.
    EXPECT_EQ(registry.GetIntfAs<IKlView>("KL View"), first); // one plug-in
    // The registry finds the name in other letter case and hands the
    // factory the name as registered ...
    EXPECT_EQ(registry.GetIntfAs<IKlView>("kl view"), first);
    // ... while the factory itself compares exactly.
    int index = 0;
    ASSERT_TRUE(registry.FindName("KL VIEW", index));
    for (const char* name : {"kl view", "KL VIEW", "KL View ", "KL Advanced Menu"}) {
        // Starts out as a valid pointer, so a null afterwards proves that the factory cleared it
        // for a name it does not serve. Calling the factory directly avoids the registry, which
        // would pass on the registered spelling.
        std::shared_ptr<IInterface> intf = first;
        registry.Items(index)->factory(registry, name, intf);
        EXPECT_EQ(intf, nullptr) << name;
    }
    // Through the program's hub and a manager, as the main window asks.
    TIntfRegList windowRegistry;
    // Declared after the registry it fills, so the manager is destroyed first and never outlives
    // it.
    TIntfPluginMgr manager(&windowRegistry);
    manager.AddHub(RegisterPlugin(registry));
    EXPECT_EQ(windowRegistry.GetIntfAs<IKlView>("KL View"), first);
    // The plug-in switches on the access layer's connection listings.
    EXPECT_TRUE(nwswitches::listUnauthenticatedConnections);
    EXPECT_TRUE(nwswitches::listConnectionsWithoutUser);
    EXPECT_TRUE(nwswitches::showNetworkAddresses);
    // The factory keeps no plug-in alive: once its holders let it go, the
    // next request makes a new one.
    const std::weak_ptr<IKlView> old = first;
    // The registry, the hub and the manager all still exist here, so the expired pointer shows
    // that none of them holds a reference of its own.
    first.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_NE(registry.GetIntfAs<IKlView>("KL View"), nullptr);
}

TEST_F(ViewPlugin, CreatePageOnlyForRegisteredNumbers)
{
    registerConnectionsPage();
    QWidget window;
    const auto fs1 = std::make_shared<TFakeConnection>(5, "FS1");
    // None of these numbers has an entry in the table. A refused page must also leave the shell on
    // its own connection, not on the one it was offered.
    for (int pageNo : {0, 9, int(pageno::NlmList)}) {
        EXPECT_EQ(plugin->CreatePage(pageNo, &window, fs1), nullptr) << pageNo;
        EXPECT_EQ(plugin->GetConnection(), plugin->GetOwnConnection()) << pageNo;
    }
    // Without the table of a console run it makes no page at all.
    plugin->SetPages(nullptr);
    EXPECT_EQ(plugin->CreatePage(pageno::Connections, &window, fs1), nullptr);
    // The table is put back because the rest of the test needs the registered page.
    plugin->SetPages(&pages);

    TBasePage* page = plugin->CreatePage(pageno::Connections, &window, fs1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shellConnectionWhileBuilding, fs1); // the connection being built with
    EXPECT_EQ(plugin->GetConnection(), plugin->GetOwnConnection()); // and only then
    EXPECT_EQ(page->GetConnection(), fs1);
    EXPECT_EQ(page->windowTitle(), "FS1");
    EXPECT_EQ(page->parentWidget(), &window);
    // The factory itself does not activate the page, so this entry shows that CreatePage did it
    // after the factory had returned.
    EXPECT_EQ(static_cast<TRecordingPage*>(page)->calls, QStringList{"activated"});
}

// A factory that throws must not leave its connection behind. The exception reaches the caller of
// CreatePage, and the shell is back on its own connection by then.
TEST_F(ViewPlugin, FailedPageBuildClearsTheBuildingConnection)
{
    pages.Register({pageno::DiskManager, "Disk Manager", kAnyServer,
                    [](QWidget*, std::shared_ptr<IKLConnection>, std::shared_ptr<IKLShell>) -> TBasePage* {
                        throw std::runtime_error("no volumes");
                    }});
    QWidget window;
    EXPECT_THROW(plugin->CreatePage(pageno::DiskManager, &window, std::make_shared<TFakeConnection>(5, "FS1")),
                 std::runtime_error);
    EXPECT_EQ(plugin->GetConnection(), plugin->GetOwnConnection());
}

TEST_F(ViewPlugin, PageBuiltInsideAnotherKeepsEachBuildsConnection)
{
    const auto outer = std::make_shared<TFakeConnection>(5, "FS1");
    const auto inner = std::make_shared<TFakeConnection>(9, "APPS");
    std::shared_ptr<IKLConnection> afterInner;
    pages.Register({pageno::Configuration, "Configuration", kAnyServer,
                    [&](QWidget* owner, std::shared_ptr<IKLConnection> c, std::shared_ptr<IKLShell> shell) {
                        // The inner page is registered further down, which is early enough: this
                        // function runs only when the outer page is created. The window owns the
                        // inner page, so its pointer need not be kept.
                        plugin->CreatePage(pageno::Connections, owner, inner);
                        afterInner = shell->GetConnection();
                        return new TRecordingPage(owner, shell, c);
                    }});
    registerConnectionsPage();
    QWidget window;
    TBasePage* page = plugin->CreatePage(pageno::Configuration, &window, outer);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shellConnectionWhileBuilding, inner);
    // The end of the inner build must restore the outer connection. Going straight back to the
    // shell's own would give the rest of the outer factory the wrong server.
    EXPECT_EQ(afterInner, outer);
    EXPECT_EQ(page->GetConnection(), outer);
    EXPECT_EQ(plugin->GetConnection(), plugin->GetOwnConnection());
}

// Freeing has two steps: Stop runs at once, while the object itself is deleted later by the event
// loop. Work posted for the page between the two must not arrive.
TEST_F(ViewPlugin, FreePageStopsThenDestroysOnTheMainThread)
{
    registerConnectionsPage();
    QWidget window;
    TBasePage* page = plugin->CreatePage(pageno::Connections, &window, plugin->GetOwnConnection());
    ASSERT_NE(page, nullptr);
    QPointer<TBasePage> watch = page;
    // Taken while the page is alive, as background work would do, and used only after the page has
    // been stopped.
    const TPageTicket ticket = page->Ticket();
    bool delivered = false;
    plugin->FreePage(page);
    // FreePage takes the pointer by reference and clears it, so the caller cannot go on using the
    // page; the QPointer keeps watch on the object instead.
    EXPECT_EQ(page, nullptr);
    ASSERT_TRUE(watch); // still there until the event loop runs
    EXPECT_EQ(static_cast<TRecordingPage*>(watch.data())->calls, QStringList({"activated", "Stop"}));
    ticket.Post([&] { delivered = true; });
    // The deferred deletion, as the main thread's event loop runs it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    // Gives the posted call its chance to run, since a check made without it would pass even if
    // the call were still waiting.
    MainThreadDispatcher::RunPending(20);
    EXPECT_FALSE(delivered);
    TBasePage* none = nullptr;
    plugin->FreePage(none); // nothing happens
}

TEST_F(ViewPlugin, FreePageFromAnotherThreadRunsOnTheMainThread)
{
    registerConnectionsPage();
    QWidget window;
    TBasePage* page = plugin->CreatePage(pageno::Connections, &window, plugin->GetOwnConnection());
    ASSERT_NE(page, nullptr);
    QPointer<TBasePage> watch = page;
    QStringList log;
    // The page's own list of calls is destroyed with the page, so the order of Stop and
    // destruction is kept in a log outside it.
    static_cast<TRecordingPage*>(page)->log = &log;
    int destroyedOn = 0;
    // Without a receiver object Qt calls this function in the thread that destroys the page, which
    // makes the noted thread the one that did the deletion.
    QObject::connect(page, &QObject::destroyed, [&] {
        log << "destroyed";
        destroyedOn = CurrentThreadId();
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        plugin->FreePage(page);
        done = true;
    });
    // Waits here before the join, because the main thread has to stay free to take over the work;
    // blocked in the join, it could not serve the worker.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(page, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(log, QStringList({"Stop", "destroyed"}));
    EXPECT_EQ(destroyedOn, MainThreadId());
}

TEST_F(ViewPlugin, NotificationsSendTheirEventsAndData)
{
    QObject component;
    // One row per notification: the call, the event code it must send and the data that goes with
    // it. Empty data stands for an invalid QVariant, and several values travel as a list in the
    // order of the arguments.
    struct Case {
        std::function<void()> call;
        int code;
        QVariant data;
    };
    const QList<Case> cases = {
        {[&] { plugin->RequestServerCheck(); }, 0, {}},
        {[&] { plugin->SendEvent2(); }, 2, {}},
        {[&] { plugin->UpdatePrintAction(); }, 3, {}},
        {[&] { plugin->SendEvent4(); }, 4, {}},
        {[&] { plugin->SendEvent5(); }, 5, {}},
        {[&] { plugin->SendEvent6(); }, 6, {}},
        {[&] { plugin->SendEvent7(42); }, 7, 42},
        {[&] { plugin->SendEvent8(); }, 8, {}},
        {[&] { plugin->EnableUpdates(false); }, 9, false},
        {[&] { plugin->ShowLoadDialog(); }, 10, {}},
        {[&] { plugin->ShowLoadDialogFor("MONITOR.NLM"); }, 11, QString("MONITOR.NLM")},
        {[&] { plugin->SendEvent12(-3); }, 12, -3},
        {[&] { plugin->MergeBar("MergeBar", &component); }, 13,
         QVariantList{QString("MergeBar"), QVariant::fromValue<QObject*>(&component)}},
        {[&] { plugin->UnmergeBar("MergeBar", &component); }, 14,
         QVariantList{QString("MergeBar"), QVariant::fromValue<QObject*>(&component)}},
        {[&] { plugin->ShowDateTimeDialog(); }, 15, {}},
        {[&] { plugin->SetStatusCounters(-1, 5, 70); }, 16, QVariantList{-1, 5, 70}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the first event is the one this call sent, and a size of one
        // rules out extra events.
        main.events.clear();
        c.call();
        ASSERT_EQ(main.events.size(), 1) << c.code;
        EXPECT_EQ(main.events[0].code, c.code);
        EXPECT_EQ(main.events[0].data, c.data) << c.code;
    }
    EXPECT_TRUE(plugin->IsShellActive());
    EXPECT_EQ(plugin->GetRegistryKey(), "Software\\Tovik\\Kalmora\\7.0");
}

TEST_F(ViewPlugin, OptionsChangedCopiesTheOptionsPagesUseThenTells)
{
    TConsoleOptions options;
    options.Values().startupSearchPath = "SYS:SYSTEM";
    options.Values().showHiddenSets = true;
    options.Values().showNss = true;
    options.Values().showExeFileIcons = true;
    options.Values().restoreCreatorOnSalvage = false;
    // The plug-in gets a pointer to an object of this function, so it is taken back at the end,
    // before the object goes out of scope and TearDown runs.
    plugin->SetOptions(&options);
    plugin->OptionsChanged();
    const TOptionGlobals& globals = plugin->OptionGlobals();
    EXPECT_EQ(globals.startupSearchPath, "SYS:SYSTEM");
    EXPECT_TRUE(globals.showHiddenSets);
    EXPECT_TRUE(globals.showNss);
    EXPECT_TRUE(globals.showExeFileIcons);
    EXPECT_FALSE(globals.restoreCreatorOnSalvage);
    ASSERT_EQ(main.events.size(), 1);
    EXPECT_EQ(main.events[0].code, shellevent::OptionsChanged);
    plugin->SetOptions(nullptr);
}

TEST_F(ViewPlugin, NothingReachesTheMainWindowAfterItIsForgotten)
{
    QStringList counters;
    // Joins server, path and the per-second flag into one text, so "|Utilization/s" reads as no
    // server, that counter, per second.
    plugin->SetOnViewEvent([&](const QString& server, const QString& path, bool perSec) {
        counters << server + "|" + path + (perSec ? "/s" : "");
    });
    registerConnectionsPage();
    EXPECT_EQ(ShellExt(plugin.get()), &main);
    plugin->AddCounterToMonitor("Utilization", true);
    EXPECT_EQ(counters, QStringList{"|Utilization/s"}); // the own connection has no server

    plugin->SetMainWindow(nullptr);
    EXPECT_EQ(ShellExt(plugin.get()), nullptr);
    EXPECT_FALSE(plugin->GetOnShellEvent());
    // Emptied after the window is forgotten, so whatever is found below can come only from the
    // calls that follow.
    main.events.clear();
    plugin->SetStatusCounters(-1, 5, 70);
    plugin->OptionsChanged();
    plugin->RequestServerCheck();
    plugin->AddCounterToMonitor("Utilization", false);
    plugin->InstallAgent(false);
    EXPECT_TRUE(main.events.isEmpty());
    EXPECT_TRUE(main.calls.isEmpty());
    // Still the one entry from before: forgetting the main window silences the counter handler as
    // well, though it was set separately.
    EXPECT_EQ(counters.size(), 1);
    // A window without the main window's face is no main window.
    TFakeConnection notAWindow(0, {});
    plugin->SetMainWindow(&notAWindow);
    EXPECT_EQ(ShellExt(plugin.get()), nullptr);
}

TEST_F(ViewPlugin, RightsAndAgentGoThroughTheCurrentConnection)
{
    registerConnectionsPage();
    // The own connection has no server: no rights.
    EXPECT_FALSE(plugin->HasConsoleRights());
    EXPECT_FALSE(plugin->HasManagementRights());

    QList<int> installed;
    // Notes its arguments before it throws, so the test can see both what was passed and how the
    // failure is handled. The flag goes into a list of numbers, true as 1.
    plugin->SetAgentInstaller([&](int ref, bool autoexec) {
        installed << ref << autoexec;
        throw std::runtime_error("copy failed");
    });
    // No server: nothing loaded, but the server view is refreshed.
    plugin->InstallAgent(true);
    // The installer is not even asked when the connection has no server, yet the refresh still
    // takes place.
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(main.calls, QStringList{"RefreshServer"});

    plugin->GetOwnConnection()->SetConnRef(0);
    auto fs1 = std::make_shared<TFakeConnection>(5, "FS1");
    fs1->management = false;
    // While a page is built the shell answers for its connection.
    bool console = false, management = true;
    pages.Register({pageno::NlmList, "Running NLM List", kAnyServer,
                    [&](QWidget* owner, std::shared_ptr<IKLConnection> c, std::shared_ptr<IKLShell> shell) {
                        console = shell->HasConsoleRights();
                        management = shell->HasManagementRights();
                        // Caught inside the factory, so the page is still built after the failed
                        // installation and the checks below can run.
                        EXPECT_THROW(shell->InstallAgent(true), std::runtime_error);
                        return new TRecordingPage(owner, shell, c);
                    }});
    QWidget window;
    main.calls.clear();
    ASSERT_NE(plugin->CreatePage(pageno::NlmList, &window, fs1), nullptr);
    // The two results start with the opposite values, so these checks fail if the factory never
    // ran or the shell answered for its own connection, which has no rights.
    EXPECT_TRUE(console);
    EXPECT_FALSE(management);
    // Connection 5 is that of FS1 and 1 is the autoexec flag; a single pair means that the
    // installer ran once.
    EXPECT_EQ(installed, QList<int>({5, 1}));
    EXPECT_EQ(main.calls, QStringList{"RefreshServer"}); // also after the failure
    // Without a dialog the answer is an empty string; once one is set, its result is passed
    // through, here "O=CORP 5".
    EXPECT_EQ(plugin->ChangeBinderyContext(5), QString());
    plugin->SetBinderyContextDialog([](int ref) { return QString("O=CORP %1").arg(ref); });
    EXPECT_EQ(plugin->ChangeBinderyContext(5), "O=CORP 5");
}

TEST_F(ViewPlugin, CacheMakesAPageOnFirstShowAndFreesThemAtShutdown)
{
    int made = 0;
    for (std::uint8_t pageNo : {pageno::Configuration, pageno::Connections})
        pages.Register({pageNo, "Page", kAnyServer,
                        [&made](QWidget* owner, std::shared_ptr<IKLConnection> c,
                                std::shared_ptr<IKLShell> shell) {
                            ++made;
                            return new TRecordingPage(owner, shell, c);
                        }});
    QWidget window;
    TKlPageCache cache;
    EXPECT_EQ(cache.Count(), 0); // nothing made before it is shown
    TBasePage* connections = cache.Obtain(pageno::Connections, plugin.get(), &window, plugin->GetOwnConnection());
    ASSERT_NE(connections, nullptr);
    // A second request for the same number returns the page already made, which the count of one
    // below confirms.
    EXPECT_EQ(cache.Obtain(pageno::Connections, plugin.get(), &window, plugin->GetOwnConnection()), connections);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(cache.Obtain(pageno::Performance, plugin.get(), &window, nullptr), nullptr); // no such page
    EXPECT_EQ(cache.Obtain(pageno::Configuration, nullptr, &window, nullptr), nullptr); // no view plug-in
    TBasePage* config = cache.Obtain(pageno::Configuration, plugin.get(), &window, plugin->GetOwnConnection());
    ASSERT_NE(config, nullptr);
    // Two, although four different requests were made: those that yielded no page leave nothing in
    // the cache.
    EXPECT_EQ(cache.Count(), 2);

    // Guarded pointers, because the cache gives up its pages next and plain ones could not tell
    // when the objects are gone.
    QPointer<TBasePage> a = connections, b = config;
    // Empties the cache at once and stops both pages, but their deletion waits for the event loop,
    // as with FreePage; hence both still exist in the next checks.
    cache.FreePages(plugin.get());
    EXPECT_EQ(cache.Count(), 0);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(static_cast<TRecordingPage*>(a.data())->calls.contains("Stop"));
    EXPECT_TRUE(static_cast<TRecordingPage*>(b.data())->calls.contains("Stop"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull() && b.isNull());
}
