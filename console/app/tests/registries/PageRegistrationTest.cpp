// A page is one registered descriptor: the main window offers it in the
// navigator and in "&Go" (with its shortcut), the page cache makes it on
// first show, and only servers of the kinds it serves are offered it.
#include "console/app/Animations.h"
#include "console/app/KLMainForm.h"
#include "testsupport/FakeMonitor.h"
#include "console/app/tests/LocalUpdateCheck.h"
#include "shell/KLViewPlugin.h"
#include "shell/NavBar.h"
#include "shell/PageDescriptors.h"
#include "shell/tests/ShellTestSupport.h"
#include "ui/FormViewer.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Puts one made-up page descriptor into a context of its own, opens a main window on that context
// and compares what the window shows with the descriptor. The order in SetUp matters: the view
// plug-in and the descriptor are registered first, the window is created next and the connection
// comes last. ChooseServer then swaps the current monitor for one of the wanted kind, and both
// tests read the navigator group and the Go action against the expectations in the KindsCase
// parameter.
constexpr std::uint8_t TestPageNo = 42;

class TTestPage : public TRecordingPage {
public:
    using TRecordingPage::TRecordingPage;
};

// The two serves flags state by hand what kinds should lead to, so the tests compare the window
// with a separate expectation instead of asking ServerKinds again.
struct KindsCase {
    const char* name;
    ServerKinds kinds;
    bool servesNetWare;
    bool servesLinux;
    bool needsConsoleRights;
};

class PageRegistration : public ::testing::TestWithParam<KindsCase> {
protected:
    void SetUp() override
    {
        RegisterKlView(context.Plugins());
        consoletest::KeepUpdateCheckLocal();
        // The test page is the only page the window knows.
        TPageDescriptor d;
        d.pageNo = TestPageNo;
        d.caption = QStringLiteral("Test Page");
        d.serverKinds = GetParam().kinds;
        // The factory receives the connection before the shell, while the page's constructor takes
        // the shell first, so the two change places here.
        d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection,
                       std::shared_ptr<IKLShell> shell) -> TBasePage* {
            return new TTestPage(owner, std::move(shell), std::move(connection));
        };
        d.navigation.groupName = QStringLiteral("grpTestPage");
        d.navigation.actionName = QStringLiteral("actTestPage");
        d.navigation.actionCaption = QStringLiteral("Test");
        d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_9);
        d.navigation.expandable = false;
        d.navigation.needsConsoleRights = GetParam().needsConsoleRights;
        // A fatal failure in SetUp makes the test framework skip the test body. TearDown still
        // runs then, and resetting a window that was never made does nothing.
        ASSERT_TRUE(context.Pages().Register(std::move(d)));

        window = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, context);
        window->FormCreate();
        connection = std::make_shared<TFakeConnection>(5, QStringLiteral("FS1"));
        window->UseConnection(connection);
    }
    void TearDown() override
    {
        window.reset();
    }

    // Switches to a server of that kind and brings the actions up to date.
    void ChooseServer(bool linux)
    {
        // Each call makes a fresh monitor, so going back to a kind used before is a change of
        // server too.
        auto monitor = std::make_shared<TFakeMonitor>();
        monitor->isLinux = linux;
        window->SetCurrentMonitor(monitor);
        window->UpdateNavGroups();
        window->ActionsUpdate();
    }

    TAnimations animations;
    TConsoleContext context; // outlives the window
    std::unique_ptr<TKLMainForm> window;
    std::shared_ptr<TFakeConnection> connection;
};

} // namespace

TEST_P(PageRegistration, TheDescriptorAloneMakesTheGroupTheGoActionAndThePage)
{
    TKLNavBar* nav = window->NavBar();
    // Fatal, because everything below reads group 0.
    ASSERT_EQ(nav->GroupCount(), 1) << "no group beside the registered page's";
    EXPECT_EQ(nav->GroupName(0), QStringLiteral("grpTestPage"));
    EXPECT_EQ(nav->GroupCaption(0), QStringLiteral("Test Page"));
    EXPECT_EQ(nav->GroupTag(0), TestPageNo);
    EXPECT_FALSE(nav->GroupExpandable(0));

    auto* go = window->findChild<QMenu*>(QStringLiteral("mnuGo"));
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->actions().size(), 1);
    QAction* action = go->actions().constFirst();
    EXPECT_EQ(action, window->FindAction(QStringLiteral("actTestPage")));
    EXPECT_EQ(action->text(), QStringLiteral("Test"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_9));
    EXPECT_TRUE(window->actions().contains(action)) << "the shortcut works anywhere in the window";

    // The NetWare case triggers the action in the first round only and the Linux case in the
    // second only. The Both case triggers it twice, so its second round shows that a page made
    // earlier is used again and the count stays 1.
    for (const bool linux : {false, true}) {
        SCOPED_TRACE(linux ? "Linux server" : "NetWare server");
        ChooseServer(linux);
        const bool served = linux ? GetParam().servesLinux : GetParam().servesNetWare;
        EXPECT_EQ(nav->GroupVisible(0), served);
        EXPECT_EQ(action->isVisible(), served);
        EXPECT_EQ(action->isEnabled(), served);
        if (!served)
            continue;
        action->trigger();
        EXPECT_EQ(window->CurrentPage(), TestPageNo);
        EXPECT_TRUE(action->isChecked());
        const QList<TTestPage*> pages = window->findChildren<TTestPage*>();
        ASSERT_EQ(pages.size(), 1) << "the page cache makes the page once";
        EXPECT_EQ(window->findChild<TFormViewer*>(QStringLiteral("PagePanel"))->Active(), pages.constFirst());
        EXPECT_EQ(pages.constFirst()->GetConnection(), connection) << "the page gets the window's connection";
        ASSERT_NE(pages.constFirst()->Shell(), nullptr);
        EXPECT_EQ(pages.constFirst()->Shell()->Images(), &context.Images()) << "the page shows its run's pictures";
    }
}

TEST_P(PageRegistration, ConsoleRightsGreyOnlyAPageThatNeedsThem)
{
    // Picks a kind the page serves, so that only the rights can grey it: NetWare for the NetWare
    // and Both cases, Linux for the Linux case.
    const bool linux = !GetParam().servesNetWare;
    QAction* action = window->FindAction(QStringLiteral("actTestPage"));
    // The last round takes the rights away again, so greying is checked in both directions on one
    // window.
    for (const bool rights : {false, true, false}) {
        SCOPED_TRACE(rights ? "with console rights" : "without console rights");
        connection->console = rights;
        ChooseServer(linux);
        // Only the NetWare case sets needsConsoleRights, so its rounds expect greyed, not greyed,
        // greyed. The other two cases expect an enabled action in all three rounds.
        const bool greyed = GetParam().needsConsoleRights && !rights;
        EXPECT_EQ(window->NavBar()->GroupGreyed(0), greyed);
        EXPECT_EQ(action->isEnabled(), !greyed);
        EXPECT_EQ(window->NavBar()->SetActiveGroup(0), !greyed) << "a greyed group cannot be activated";
    }
}

// The last argument names each run after its case, for example with the suffix "/NetWare". The
// names must therefore be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(ServerKinds, PageRegistration,
                         ::testing::Values(KindsCase{"NetWare", ServerKinds(ServerKind::NetWare), true, false, true},
                                           KindsCase{"Linux", ServerKinds(ServerKind::Linux), false, true, false},
                                           KindsCase{"Both", kAnyServer, true, true, false}),
                         [](const ::testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.name); });
