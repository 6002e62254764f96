// The main window in the test's own process: page switching with merged
// bars, the navigator by server kind and rights, the update tick on a test
// clock, the status bar, printing's enabled state, the stored settings and
// the application's exception handling. Pages are placeholders registered
// for all eight numbers.
#include "console/app/tests/LocalUpdateCheck.h"
#include "console/app/Animations.h"
#include "console/app/KLGlobals.h"
#include "console/app/KLMainForm.h"
#include "shell/InfoPage.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLViewPlugin.h"
#include "shell/OptionGlobals.h"
#include "shell/NavBar.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/tests/ShellTestSupport.h"
#include "foundation/FatalError.h"
#include "foundation/KlMonitor.h"
#include "testsupport/FakeMonitor.h"
#include "console/app/tests/PlaceholderPages.h"
#include "netware/Connections.h"
#include "netware/RProcRequester.h"
#include "foundation/TimerEvents.h"
#include "platform/Registry.h"
#include "platform/Ticks.h"
#include "ui/FormViewer.h"
#include "ui/GuardedApplication.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace shelltest;
using consoletest::RegisterPlaceholderPages;
using consoletest::TPlaceholderPage;

namespace {

// An information page that counts its updates and keeps the preferred width in an open field, so
// tests can set the width before the page is shown and read what the window stored afterwards.
class TCountingInfoPage : public QLabel, public IInfoPage {
public:
    TCountingInfoPage() : QLabel(QStringLiteral("Health Monitor")) {}
    int GetPreferredWidth() const override { return preferred; }
    void SetPreferredWidth(int width) override { preferred = width; }
    void Update() override { ++updates; }
    int preferred = 180;
    int updates = 0;
};

// Builds a fresh context and window for each test, with a fake connection and the user ADMIN. The
// window stays hidden: a test that depends on visibility calls show() itself.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view plug-in and the page classes go into the context before the window is built on
        // it.
        RegisterKlView(context.Plugins());
        RegisterPlaceholderPages(context.Pages());
        // Comes before the window, whose first activation would otherwise look for updates at the
        // default address.
        consoletest::KeepUpdateCheckLocal();
        window = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, context);
        window->FormCreate();
        connection = std::make_shared<TFakeConnection>(5, QStringLiteral("FS1"));
        window->UseConnection(connection);
        window->SetUserName(QStringLiteral("ADMIN"));
        window->resize(1280, 800);
    }
    void TearDown() override
    {
        // PrinterInstalled is static and outlives the window, so a test's replacement would leak
        // into the next test if it were not put back here.
        TKLMainForm::PrinterInstalled = previousPrinter;
        window.reset();
    }

    // Finds a page by its object name, such as "Page2". The result is null for a page that was not
    // shown yet, since pages are created on their first showing; tests use that to prove a switch
    // did not happen.
    TPlaceholderPage* Page(int pageNo) const
    {
        return window->findChild<TPlaceholderPage*>(QStringLiteral("Page%1").arg(pageNo));
    }
    QToolBar* Bar(const char* name) const { return window->findChild<QToolBar*>(QString::fromLatin1(name)); }
    // The index must name an existing panel, because the label is used without a null check.
    QString Panel(int index) const
    {
        return window->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(index))->text();
    }
    // Reads the minimum width, which the window sets itself, and not the laid-out width, which
    // would depend on the window being shown.
    int PanelWidth(int index) const
    {
        return window->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(index))->minimumWidth();
    }

    TAnimations animations;
    TConsoleContext context; // outlives the window
    std::unique_ptr<TKLMainForm> window;
    std::shared_ptr<TFakeConnection> connection;
    // Captured when the fixture is constructed, before a test body can replace the function.
    std::function<bool()> previousPrinter = TKLMainForm::PrinterInstalled;
};

} // namespace

TEST_F(MainWindow, ShowPageSwitchesPagesWithTheirBarsAndPanels)
{
    window->ShowPage(pageno::Connections);
    TPlaceholderPage* connections = Page(pageno::Connections);
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(window->CurrentPage(), 2);
    EXPECT_EQ(window->findChild<TFormViewer*>(QStringLiteral("PagePanel"))->Active(), connections);
    EXPECT_TRUE(Bar("MainBar")->actions().contains(window->findChild<QAction*>(QStringLiteral("BarItem2"))))
        << "the page's Bar joins the Main Bar";
    EXPECT_EQ(window->NavBar()->GroupTag(window->NavBar()->ActiveGroup()), 2);
    // The page lends its controls while it is shown: control 0 moves into the navigator group and
    // control 1 into the header viewer. Here the group's index is 1 while its tag, the page
    // number, is 2.
    EXPECT_EQ(connections->GetPageControl(0)->parentWidget(), window->NavBar()->GroupControl(1));
    EXPECT_EQ(window->findChild<TFormViewer*>(QStringLiteral("HeaderViewer"))->Active(),
              connections->GetPageControl(1));

    // An unchanged count after the second call shows that ShowPage returned before styling the
    // page again.
    const int styled = int(connections->calls.count(QStringLiteral("ApplyStyles")));
    window->ShowPage(pageno::Connections);
    EXPECT_EQ(connections->calls.count(QStringLiteral("ApplyStyles")), styled) << "the same number does nothing";

    window->ShowPage(pageno::DiskManager);
    EXPECT_FALSE(Bar("MainBar")->actions().contains(window->findChild<QAction*>(QStringLiteral("BarItem2"))))
        << "the old page's Bar leaves";
    EXPECT_EQ(connections->GetPageControl(0)->parentWidget(), connections) << "its panel goes back";

    // Through the navigator: activating a group shows its page.
    window->NavBar()->SetActiveGroup(window->NavBar()->FindGroupByTag(pageno::Performance));
    EXPECT_EQ(window->CurrentPage(), pageno::Performance);
}

TEST_F(MainWindow, PageZeroShowsTheNoConnectionFormOnlyWhileTheWindowShows)
{
    QLabel noConnection(QStringLiteral("No connection"));
    window->SetNoConnectionForm(&noConnection);
    auto* global = window->findChild<TFormViewer*>(QStringLiteral("GlobalViewer"));
    window->ShowPage(pageno::Connections);
    window->ShowPage(pageno::None);
    // The fixture did not show the window, so page zero leaves the viewer empty even though a form
    // is set.
    EXPECT_EQ(global->Active(), nullptr) << "hidden window";

    // A real page has to come between, since ShowPage does nothing for the number already shown; a
    // second page zero straight away would leave the viewer untouched.
    window->ShowPage(pageno::Connections);
    window->show();
    window->ShowPage(pageno::None);
    EXPECT_EQ(global->Active(), &noConnection);
    EXPECT_FALSE(window->FindAction(QStringLiteral("PrintAction"))->isEnabled());
    window->ShowPage(pageno::Configuration);
    EXPECT_EQ(global->Active(), nullptr) << "a page returns to the navigator";
}

TEST_F(MainWindow, ShowPageDoesNothingFromApplyStyles)
{
    // Configuration is visited once so that its page object exists and can take the hook, then
    // left so that the next ShowPage is a real switch that styles it again.
    window->ShowPage(pageno::Configuration);
    window->ShowPage(pageno::Connections);
    Page(pageno::Configuration)->onApplyStyles = [this] { window->ShowPage(pageno::Performance); };
    window->ShowPage(pageno::Configuration);
    EXPECT_EQ(window->CurrentPage(), pageno::Configuration);
    // A null page proves more than the page number does: the nested call was turned away before it
    // even created the page.
    EXPECT_EQ(Page(pageno::Performance), nullptr) << "the nested switch was refused";
}

TEST_F(MainWindow, AFailingPageStillRestoresTimerAndActivity)
{
    // The timer has to run beforehand, or there would be nothing for the failed switch to restore.
    window->StartUpdateTimer();
    window->ShowPage(pageno::Configuration);
    window->ShowPage(pageno::Connections);
    Page(pageno::Configuration)->onApplyStyles = [] { throw std::runtime_error("page broke"); };
    // The page's exception must reach the caller, and the activity count must still be back at 0:
    // the switch undoes its bracket on the way out of a throw too.
    EXPECT_THROW(window->ShowPage(pageno::Configuration), std::runtime_error);
    EXPECT_EQ(window->ActivityCount(), 0);
    // The tick runs again: the timer entry is enabled.
    platform::ticks::TestClock clock(100000);
    window->ShowPage(pageno::Connections);
    // Drops what the switches recorded, so that a periodic refresh found below can only come from
    // the tick.
    Page(pageno::Connections)->calls.clear();
    // 20000 ms is twice the default interval of 10000, so a tick that does not refresh would mean
    // the entry is still disabled.
    clock.advance(20000);
    window->UpdateTimerTimer();
    EXPECT_TRUE(Page(pageno::Connections)->calls.contains(QStringLiteral("Refresh periodic")));
}

TEST_F(MainWindow, TheTickOnATestClock)
{
    // Time now stands still unless the test moves it, which makes each refresh below a matter of
    // exact numbers.
    platform::ticks::TestClock clock(50000);
    TCountingInfoPage info;
    window->SetHealthPage(&info);
    window->SetInfoPage(0);
    const int afterShow = info.updates;
    window->StartUpdateTimer();
    window->ShowPage(pageno::Connections);
    TPlaceholderPage* page = Page(pageno::Connections);
    // Counts the periodic refreshes alone; a forced one is recorded as plain "Refresh".
    auto refreshes = [page] { return int(page->calls.count(QStringLiteral("Refresh periodic"))); };

    // Nothing stored: every 10000 ms though "Normal" shows checked.
    EXPECT_EQ(window->UpdateSpeed(), 10000);
    EXPECT_TRUE(window->FindAction(QStringLiteral("mm_Normal"))->isChecked());
    // The first tick refreshes though the clock has not moved since the page was shown, and the
    // next interval counts from this refresh.
    window->UpdateTimerTimer();
    EXPECT_EQ(refreshes(), 1);
    clock.advance(5000);
    window->UpdateTimerTimer();
    EXPECT_EQ(refreshes(), 1) << "5000 ms are not enough";
    // 5000 and 5001 make 10001 ms since the last refresh, just past the interval of 10000.
    clock.advance(5001);
    window->UpdateTimerTimer();
    EXPECT_EQ(refreshes(), 2);

    // Any speed item sets both the speed and the check.
    window->FindAction(QStringLiteral("mm_Fast"))->trigger();
    EXPECT_EQ(window->UpdateSpeed(), 2500);
    EXPECT_TRUE(window->FindAction(QStringLiteral("mm_Fast"))->isChecked());
    EXPECT_FALSE(window->FindAction(QStringLiteral("mm_Normal"))->isChecked());

    // Paused: no page refresh, the information page every tick all the same.
    window->FindAction(QStringLiteral("mm_Paused"))->trigger();
    const int before = refreshes();
    const int infoBefore = info.updates;
    // Five ticks cover 100000 ms, ten intervals at the default speed, so an unchanged count is due
    // to the pause and not to missing time.
    for (int i = 0; i < 5; ++i) {
        clock.advance(20000);
        window->UpdateTimerTimer();
    }
    EXPECT_EQ(refreshes(), before);
    EXPECT_EQ(info.updates, infoBefore + 5);
    EXPECT_GT(info.updates, afterShow);

    // Due again right after the 32-bit tick counter wraps.
    window->FindAction(QStringLiteral("mm_Slow"))->trigger();
    // The tick at 4294964295 comes 3000 before the largest 32-bit value. Moving on by 13001 makes
    // the counter read 10000, a smaller number than before, yet the unsigned difference is still
    // 13001 and the page is due. A plain comparison of the two readings would hold the refresh
    // back for weeks.
    clock.set(0xFFFFFFFFu - 3000);
    window->UpdateTimerTimer();
    const int beforeWrap = refreshes();
    clock.advance(3000 + 10001); // past zero
    window->UpdateTimerTimer();
    EXPECT_EQ(refreshes(), beforeWrap + 1);

    // A refresh that pumps the tick again does not nest.
    int nested = 0;
    // Calls the tick from inside a refresh that the tick started. The information page is updated
    // even when the pages are paused, so its counter would rise if the inner call did any work; a
    // difference of 0 shows that it returned at once.
    page->onPeriodicRefresh = [&] {
        const int infoNow = info.updates;
        window->UpdateTimerTimer();
        nested += info.updates - infoNow;
    };
    clock.advance(20000);
    window->UpdateTimerTimer();
    EXPECT_EQ(nested, 0);
    // The count must be back at zero after the nested call, or later ticks would be taken for
    // nested ones.
    EXPECT_EQ(window->BusyCount(), 0);
}

TEST_F(MainWindow, StatusBarPanelsEmptyForNegativeValuesAndNeverShrink)
{
    // A negative number stands for a value that is not known: the panel drops its caption as well
    // and does not show "-1".
    window->UpdateStatusBar(-1, -1, -1);
    // Empty texts get their blanks like any other.
    EXPECT_EQ(Panel(1), QStringLiteral("  "));
    EXPECT_EQ(Panel(2), QStringLiteral("  "));
    EXPECT_EQ(Panel(3), QStringLiteral("  "));
    EXPECT_EQ(Panel(4), QStringLiteral(" User: ADMIN "));
    const int initial = PanelWidth(1);

    window->UpdateStatusBar(123456789, 97, 45);
    EXPECT_EQ(Panel(1), QStringLiteral(" Connections: 123456789 "));
    EXPECT_EQ(Panel(2), QStringLiteral(" Utilization: 97% "));
    EXPECT_EQ(Panel(3), QStringLiteral(" Used memory: 45% "));
    // The nine-digit text sets the widest minimum so far. With " Connections: 1 " the panel keeps
    // it, so the panels beside it do not move with each change of digits.
    const int wide = PanelWidth(1);
    EXPECT_GE(wide, initial);
    window->UpdateStatusBar(1, 2, 3);
    EXPECT_EQ(PanelWidth(1), wide) << "a shorter text keeps the width";

    // Shell event 16 feeds the same panels.
    context.Shell()->SetStatusCounters(7, -1, 70);
    // The values keep their order on this road too: connections, utilization, memory. The -1 in
    // the middle empties only its own panel.
    EXPECT_EQ(Panel(1), QStringLiteral(" Connections: 7 "));
    EXPECT_EQ(Panel(2), QStringLiteral("  "));
    EXPECT_EQ(Panel(3), QStringLiteral(" Used memory: 70% "));
}

TEST_F(MainWindow, ActivityCountsBracketsAndNeverGoesBelowZero)
{
    window->SetActivity(true);
    window->SetActivity(true);
    EXPECT_EQ(window->ActivityCount(), 2);
    auto* panel0 = window->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    // The picture follows the count: index 3 while a bracket is open, index 2 once the count is
    // back at zero.
    EXPECT_EQ(panel0->property("ImageIndex").toInt(), 3);
    window->SetActivity(false);
    window->SetActivity(false);
    // One more end than begins: the count goes 2, 1, 0, 0. Had it dropped to -1, the next begin
    // would only reach 0 and the wait for 1 below would run out.
    window->SetActivity(false);
    EXPECT_EQ(window->ActivityCount(), 0);
    EXPECT_EQ(panel0->property("ImageIndex").toInt(), 2);
    // Requesters announce themselves through the access layer's signal.
    BeginNetworkActivity();
    // Waits with the event loop running, as the announcement need not have arrived when the call
    // returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->ActivityCount() == 1; }));
    EndNetworkActivity();
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->ActivityCount() == 0; }));
}

TEST_F(MainWindow, NavigatorFollowsTheServerKindAndConsoleRights)
{
    TKLNavBar* nav = window->NavBar();
    // The navigator works with group indices and the window with page numbers; a group's tag is
    // its page number, and this call turns one into the other.
    const int nlm = nav->FindGroupByTag(pageno::NlmList);
    window->ShowPage(pageno::NlmList);

    // The right is taken away while the page that needs it is showing, so the update has to grey
    // the group and also leave the page.
    connection->console = false;
    window->UpdateNavGroups();
    EXPECT_TRUE(nav->GroupGreyed(nlm));
    EXPECT_EQ(window->CurrentPage(), pageno::Connections) << "page 4 goes to 2";
    EXPECT_FALSE(nav->SetActiveGroup(nlm)) << "a greyed group cannot be activated";
    // The menu items are brought up to date here, so their states are read after this call.
    window->ActionsUpdate();
    EXPECT_FALSE(window->FindAction(QStringLiteral("actNLMList"))->isEnabled());
    EXPECT_TRUE(window->FindAction(QStringLiteral("actConnections"))->isChecked());

    connection->console = true;
    window->UpdateNavGroups();
    EXPECT_FALSE(nav->GroupGreyed(nlm));
    // Activating the group also shows its page, so the change to a Linux server below starts from
    // a NetWare page that has to give way.
    EXPECT_TRUE(nav->SetActiveGroup(nlm));

    // From a NetWare to a Linux server and back: every change of server
    // switches the groups, and a page of the other kind does not stay.
    auto linuxServer = std::make_shared<TFakeMonitor>();
    linuxServer->isLinux = true;
    // Setting the monitor and updating the groups belong together: the second call rearranges the
    // navigator for the kind the first one brought.
    window->SetCurrentMonitor(linuxServer);
    window->UpdateNavGroups();
    EXPECT_FALSE(window->NavRestoring());
    for (int tag : {1, 2, 3, 4})
        EXPECT_FALSE(nav->GroupVisible(nav->FindGroupByTag(tag))) << tag;
    // Tags 1 to 4 belong to NetWare and 7 and 8 to Linux, while 5 and 6 show for both. Disk
    // Manager is one of the shared pages, which is why the window can land there.
    for (int tag : {5, 6, 7, 8})
        EXPECT_TRUE(nav->GroupVisible(nav->FindGroupByTag(tag))) << tag;
    EXPECT_EQ(window->CurrentPage(), pageno::DiskManager) << "a NetWare page gives way";
    window->ActionsUpdate();
    EXPECT_TRUE(window->FindAction(QStringLiteral("actOESProcesses"))->isVisible());
    EXPECT_FALSE(window->FindAction(QStringLiteral("actNLMList"))->isVisible())
        << "the Linux and NetWare items of Ctrl+4 are never visible together";
    window->ShowPage(pageno::LinuxProcesses);
    EXPECT_EQ(window->CurrentPage(), pageno::LinuxProcesses);

    // Two rounds: a monitor that is not Linux, then no monitor at all. Both must give the NetWare
    // groups.
    for (std::shared_ptr<TFakeMonitor> netware : {std::make_shared<TFakeMonitor>(), std::shared_ptr<TFakeMonitor>()}) {
        window->SetCurrentMonitor(netware);
        window->UpdateNavGroups();
        for (int tag : {1, 2, 3, 4, 5, 6})
            EXPECT_TRUE(nav->GroupVisible(nav->FindGroupByTag(tag))) << tag;
        for (int tag : {7, 8})
            EXPECT_FALSE(nav->GroupVisible(nav->FindGroupByTag(tag))) << tag;
        EXPECT_EQ(window->CurrentPage(), pageno::Connections) << "a Linux page gives way";
        // One visible Go item per shortcut.
        QMap<QString, int> shortcuts;
        for (QAction* action : window->findChild<QMenu*>(QStringLiteral("mnuGo"))->actions())
            if (action->isVisible())
                ++shortcuts[action->shortcut().toString()];
        for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        // Goes back to Linux by way of a NetWare page, so the second round starts from a Linux
        // page as the first did.
        window->ShowPage(pageno::NlmList);
        linuxServer->isLinux = true;
        window->SetCurrentMonitor(linuxServer);
        window->UpdateNavGroups();
        window->ShowPage(pageno::LinuxProcesses);
    }
}

TEST_F(MainWindow, ToolBarShowsExactlyWhileAMergeBarIsMerged)
{
    // A child of a hidden window reports isVisible() as false whatever its own state, so the
    // window must be shown for these checks to mean anything.
    window->show();
    window->ShowPage(pageno::Connections);
    QToolBar* toolBar = Bar("ToolBar");
    EXPECT_FALSE(toolBar->isVisible());
    TPlaceholderPage* page = Page(pageno::Connections);
    context.Shell()->MergeBar(QString::fromLatin1(TBasePage::kMergeBarName), page);
    // Lets posted events run before the visibility is read; the same holds after the bar is taken
    // out again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_EQ(toolBar->actions().size(), 1);
    context.Shell()->UnmergeBar(QString::fromLatin1(TBasePage::kMergeBarName), page);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_TRUE(toolBar->actions().isEmpty());
}

TEST_F(MainWindow, PrintAndPrintSetupAreEnabledWithAPrintablePagePrinterOrNot)
{
    QAction* print = window->FindAction(QStringLiteral("PrintAction"));
    QAction* setup = window->FindAction(QStringLiteral("mm_PrintSetup"));
    ASSERT_NE(setup, nullptr);
    struct Case {
        bool printer;
        bool printable;
        bool enabled;
    };
    // The four pairs of printer and page. The expected result equals the page's column in each, so
    // the printer makes no difference.
    for (const Case& c : {Case{false, true, true}, Case{true, false, false}, Case{true, true, true}, Case{false, false, false}}) {
        TKLMainForm::PrinterInstalled = [c] { return c.printer; };
        window->ShowPage(pageno::Connections);
        Page(pageno::Connections)->printable = c.printable;
        // Changing the placeholder's field tells the window nothing; this request makes it ask the
        // page again.
        context.Shell()->UpdatePrintAction();
        EXPECT_EQ(print->isEnabled(), c.enabled) << c.printer << c.printable;
        EXPECT_EQ(setup->isEnabled(), c.enabled) << c.printer << c.printable;
        // Leaves the page so that the next round's ShowPage is a real switch and not a repeated
        // number.
        window->ShowPage(pageno::DiskManager);
    }
}

TEST_F(MainWindow, MainFormAndNavBarSettingsRoundTrip)
{
    // Each setting is moved away from its usual value, so a restore that did nothing could not
    // pass below.
    window->FindAction(QStringLiteral("mm_Fast"))->trigger();
    window->FindAction(QStringLiteral("mm_StatusBar"))->setChecked(false);
    window->FindAction(QStringLiteral("mm_NavPane"))->setChecked(false);
    window->ShowPage(pageno::DiskManager);
    TKLNavBar* nav = window->NavBar();
    nav->SetGroupVisible(nav->FindGroupByTag(pageno::Performance), false);
    nav->SetGroupExpanded(0, false);
    nav->SetPanelItemCount(5);
    window->setGeometry(40, 50, 900, 640);
    window->SaveFormState();
    window->SaveNavigatorState();

    // The values are named by group index and property, as in "0Expanded". A group without an
    // expanded state stores its visibility alone.
    const auto groups = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                    QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Main Form\\NavBar\\Groups"));
    ASSERT_TRUE(groups);
    EXPECT_TRUE(groups->valueExists(QStringLiteral("0Expanded")));
    EXPECT_FALSE(groups->valueExists(QStringLiteral("5Expanded"))) << "Running NLM List is not expandable";
    EXPECT_TRUE(groups->valueExists(QStringLiteral("5Visible")));
    const auto form = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                  QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Main Form"));
    ASSERT_TRUE(form);
    // Numbers and switches are stored as text: the speed in milliseconds as "2500", an unchecked
    // item as "False".
    EXPECT_EQ(form->readString(QStringLiteral("mm_UpdateSpeed.Tag")), QStringLiteral("2500"));
    EXPECT_EQ(form->readString(QStringLiteral("mm_StatusBar.Down")), QStringLiteral("False"));
    // Despite the value's name it holds the active group's index, not its tag.
    EXPECT_EQ(form->readString(QStringLiteral("dxNavBar.Tag")), QString::number(nav->FindGroupByTag(5)));

    // A second window on its own context shares nothing with the first but the registry, so what
    // it shows was read from there.
    TAnimations otherAnimations;
    TConsoleContext otherContext;
    RegisterPlaceholderPages(otherContext.Pages());
    TKLMainForm restored(TConsoleCommandLine::Parse({}), otherAnimations, otherContext);
    restored.FormCreate();
    restored.RestoreFormState();
    EXPECT_EQ(restored.UpdateSpeed(), 2500);
    EXPECT_FALSE(restored.FindAction(QStringLiteral("mm_StatusBar"))->isChecked());
    EXPECT_FALSE(restored.FindAction(QStringLiteral("mm_NavPane"))->isChecked());
    // Not changed above: the restore must leave an untouched switch checked.
    EXPECT_TRUE(restored.FindAction(QStringLiteral("mm_InfoPanel"))->isChecked());
    // The size alone is compared, not the stored position of 40, 50.
    EXPECT_EQ(restored.geometry().size(), QSize(900, 640));
    TKLNavBar* restoredNav = restored.NavBar();
    EXPECT_FALSE(restoredNav->GroupVisible(restoredNav->FindGroupByTag(pageno::Performance)));
    EXPECT_FALSE(restoredNav->GroupExpanded(0));
    EXPECT_EQ(restoredNav->PanelItemCount(), 5);
    EXPECT_EQ(restoredNav->ActiveGroup(), -1) << "no group is reselected from the stored index";
}

TEST_F(MainWindow, AnOrdinaryExceptionReachesABoxWithTheTimerPaused)
{
    window->StartUpdateTimer();
    ASSERT_TRUE(window->UpdateTimerEnabled());
    // The pause can be seen only while the box is open, as the timer runs again once AppException
    // returns. The handler takes the box's place and reads the state at that moment.
    bool pausedDuringBox = false;
    QStringList boxes;
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageBoxKind) {
        boxes << text;
        // The tick must not run while the box is open.
        pausedDuringBox = !window->UpdateTimerEnabled();
    });
    window->AppException(std::make_exception_ptr(std::runtime_error("Something ordinary went wrong")));
    // The handler refers to locals of this test, so it is taken out again as soon as the call is
    // over.
    SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Something ordinary went wrong")));
    EXPECT_TRUE(pausedDuringBox);
    EXPECT_TRUE(window->UpdateTimerEnabled()) << "running again afterwards";

    // The application's own road for exceptions that leave a handler.
    pausedDuringBox = false;
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageBoxKind) {
        boxes << text;
        pausedDuringBox = !window->UpdateTimerEnabled();
    });
    // Static, with no window passed in: the paused timer shows that the application's handler
    // still reaches this window.
    GuardedApplication::HandleEventException(std::make_exception_ptr(std::logic_error("Not a NetWare error")));
    SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("Not a NetWare error")));
    EXPECT_TRUE(pausedDuringBox);
    EXPECT_TRUE(window->UpdateTimerEnabled());
}

TEST_F(MainWindow, InfoTabCloseHidesTheStatusPaneInstead)
{
    auto* tab = window->findChild<QTabWidget*>(QStringLiteral("InfoTab"));
    ASSERT_NE(tab, nullptr);
    // Emits the signal that a click on the tab's close button would send, so no mouse position is
    // needed.
    Q_EMIT tab->tabCloseRequested(0);
    EXPECT_EQ(tab->count(), 1) << "the tab stays";
    EXPECT_FALSE(window->FindAction(QStringLiteral("mm_InfoPanel"))->isChecked());
    // The window is not shown in this test, so isVisible() would be false in either case;
    // isHidden() tells whether the panel itself was hidden.
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("InfoPanel"))->isHidden());
}

// Pictures of the window at 1280 by 800, one per navigator group, for a
// NetWare and a Linux server, under the build folder.
TEST_F(MainWindow, ScreenshotsOfEveryGroupForBothServerKinds)
{
    const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR "/mainwindow");
    ASSERT_TRUE(QDir().mkpath(folder));
    TCountingInfoPage info;
    window->SetHealthPage(&info);
    window->SetInfoPage(0);
    window->show();
    window->resize(1280, 800);
    for (const bool linux : {false, true}) {
        auto monitor = std::make_shared<TFakeMonitor>();
        monitor->isLinux = linux;
        window->SetCurrentMonitor(monitor);
        window->UpdateNavGroups();
        // Each kind gets its own numbers, so the status bar in a picture shows which server it
        // belongs to.
        window->UpdateStatusBar(linux ? 12 : 148, linux ? 7 : 35, linux ? 41 : 62);
        TKLNavBar* nav = window->NavBar();
        int shots = 0;
        for (int group = 0; group < nav->GroupCount(); ++group) {
            if (!nav->GroupVisible(group))
                continue;
            // This already switches the page, as the navigator leads to ShowPage.
            ASSERT_TRUE(nav->SetActiveGroup(group));
            window->ShowPage(nav->GroupTag(group)); // the same page: nothing more
            // Merging the bar makes the tool bar part of the picture; it is taken out again below
            // before the next page comes.
            context.Shell()->MergeBar(QString::fromLatin1(TBasePage::kMergeBarName), Page(nav->GroupTag(group)));
            QCoreApplication::processEvents();
            EXPECT_EQ(window->CurrentPage(), nav->GroupTag(group));
            // Gives names such as "netware-page1.png" and "linux-page7.png", numbered by page and
            // not by group index.
            const QString name = QStringLiteral("%1/%2-page%3.png")
                                     .arg(folder, linux ? QStringLiteral("linux") : QStringLiteral("netware"))
                                     .arg(nav->GroupTag(group));
            const QImage image = window->grab().toImage();
            // The picture has the window's size times the screen's pixel ratio, so this expects a
            // ratio of 1.
            EXPECT_EQ(image.size(), QSize(1280, 800));
            EXPECT_TRUE(image.save(name)) << name.toStdString();
            context.Shell()->UnmergeBar(QString::fromLatin1(TBasePage::kMergeBarName), Page(nav->GroupTag(group)));
            ++shots;
        }
        // NetWare has four groups of its own and Linux two; with the two shared ones that makes 6
        // and 4.
        EXPECT_EQ(shots, linux ? 4 : 6) << "the kind's own groups plus disk manager and performance";
    }
}

TEST_F(MainWindow, ShellEventsReachTheirReactions)
{
    // The window's view plug-in is its context's shell.
    ASSERT_NE(context.Shell(), nullptr);
    EXPECT_EQ(ShellExt(context.Shell().get()), window.get());
    // Two pages are visited so that both exist: the options event must reach the one in the
    // background as well as the current one.
    window->ShowPage(pageno::Configuration);
    window->ShowPage(pageno::Connections);
    auto monitor = std::make_shared<TFakeMonitor>();
    monitor->user = QStringLiteral("admin.tovik");
    monitor->password = QStringLiteral("pw");
    window->SetCurrentMonitor(monitor);

    // 1: options into the globals, the logon texts, every cached page.
    TOptionValues& values = context.Options().Values();
    const TOptionValues saved = values;
    values.scanOpen = false;
    values.showLongFileNames = false;
    context.Shell()->OptionsChanged();
    EXPECT_FALSE(nwswitches::scanOpenFilesThroughAgent);
    EXPECT_FALSE(nwswitches::longNames);
    EXPECT_FALSE(context.OptionGlobals().agentUse.scanOpen);
    EXPECT_EQ(context.OptionGlobals().logonUserName, QStringLiteral("admin.tovik"));
    EXPECT_EQ(context.OptionGlobals().logonPassword, QStringLiteral("pw"));
    for (int pageNo : {pageno::Configuration, pageno::Connections})
        EXPECT_TRUE(Page(pageNo)->calls.contains(QStringLiteral("OptionsChanged"))) << pageNo;
    values = saved;

    // 0: the server check with force, then "Refresh".
    QList<bool> checks;
    window->onCheckServer = [&](bool force) { checks << force; };
    // Cleared so that the comparison can be exact: the request leads to one forced check and one
    // plain refresh, with no periodic one.
    Page(pageno::Connections)->calls.clear();
    context.Shell()->RequestServerCheck();
    EXPECT_EQ(checks, QList<bool>{true});
    EXPECT_EQ(Page(pageno::Connections)->calls, QStringList{QStringLiteral("Refresh")});

    // 10, 11 and 15 call the hooks their dialogs fill.
    QStringList loads;
    int dateTime = 0;
    window->onShowLoadDialog = [&](bool, const QString& module) { loads << module; };
    window->onShowDateTimeDialog = [&] { ++dateTime; };
    context.Shell()->ShowLoadDialog();
    // Both requests end in the same hook: without a module the name arrives empty, otherwise it is
    // passed on.
    context.Shell()->ShowLoadDialogFor(QStringLiteral("MONITOR.NLM"));
    context.Shell()->ShowDateTimeDialog();
    EXPECT_EQ(loads, (QStringList{QString(), QStringLiteral("MONITOR.NLM")}));
    EXPECT_EQ(dateTime, 1);
}

TEST_F(MainWindow, TheInfoPanelTakesThePreferredWidthAndStoresTheUsersWidth)
{
    window->show();
    TCountingInfoPage info;
    info.preferred = 240;
    window->SetHealthPage(&info);
    window->SetInfoPage(0);
    auto* panel = window->findChild<QWidget*>(QStringLiteral("InfoPanel"));
    // The panel is 2 pixels wider than the page asks for: 240 becomes 242.
    EXPECT_EQ(panel->width(), 242);
    EXPECT_EQ(info.updates, 1);
    window->SetInfoPage(0);
    EXPECT_EQ(info.updates, 1) << "the same kind again changes nothing";

    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("Splitters"));
    // Entry 1 is the middle part and entry 2 the information panel; 60 pixels go from one to the
    // other, so the sum stays the same.
    QList<int> sizes = splitter->sizes();
    sizes[1] -= 60;
    sizes[2] += 60;
    splitter->setSizes(sizes);
    // QSplitter sends this signal when a user drags a handle, not from setSizes, so the test sends
    // it itself. Handle 2 is the one in front of the information panel.
    Q_EMIT splitter->splitterMoved(splitter->handle(2)->x(), 2);
    const int viewer = window->findChild<TFormViewer*>(QStringLiteral("InfoViewer"))->width();
    // What is stored is the width of the viewer inside the panel, not that of the panel, so it can
    // serve as a preferred width again.
    EXPECT_EQ(info.preferred, viewer);
}
