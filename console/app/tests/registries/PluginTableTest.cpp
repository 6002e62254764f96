// Each console run finds its plug-ins in the table of its own context: two
// contexts in one process, each with a main window, keep a view plug-in,
// an advanced menu and pages of their own.
#include "console/app/Animations.h"
#include "console/app/KLMainForm.h"
#include "console/app/tests/LocalUpdateCheck.h"
#include "shell/ConsoleContext.h"
#include "shell/IntfRegistry.h"
#include "shell/KLViewPlugin.h"
#include "shell/NavBar.h"
#include "shell/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// A page of its own number and caption, the only one its context offers.
void RegisterOnePage(TConsoleContext& context, std::uint8_t pageNo, const QString& caption)
{
    TPageDescriptor d;
    d.pageNo = pageNo;
    d.caption = caption;
    d.serverKinds = kAnyServer;
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new TRecordingPage(owner, std::move(shell), std::move(connection));
    };
    d.navigation.groupName = QStringLiteral("grp") + caption;
    d.navigation.actionName = QStringLiteral("act") + caption;
    d.navigation.actionCaption = caption;
    ASSERT_TRUE(context.Pages().Register(std::move(d)));
}

// Counts the lookups of "KL Advanced Menu" in one context's table.
void RegisterCountingMenu(TConsoleContext& context, int* lookups)
{
    ASSERT_TRUE(context.Plugins().RegisterFactory(
        QStringLiteral("KL Advanced Menu"),
        [lookups](TIntfRegList&, const QString&, std::shared_ptr<IInterface>& intf) {
            ++*lookups;
            intf = nullptr;
        }));
}

} // namespace

TEST(PluginTables, TwoContextsInOneProcessKeepTheirOwnPlugins)
{
    consoletest::KeepUpdateCheckLocal();
    TAnimations animations;
    TConsoleContext first;
    TConsoleContext second;
    int firstMenuLookups = 0;
    int secondMenuLookups = 0;
    for (TConsoleContext* context : {&first, &second})
        RegisterKlView(context->Plugins());
    RegisterCountingMenu(first, &firstMenuLookups);
    RegisterCountingMenu(second, &secondMenuLookups);
    RegisterOnePage(first, 41, QStringLiteral("First"));
    RegisterOnePage(second, 42, QStringLiteral("Second"));

    auto firstWindow = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, first);
    firstWindow->FormCreate();
    auto secondWindow = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, second);
    secondWindow->FormCreate();

    // One view plug-in per context, each the shell of its own run.
    const auto firstPlugin = std::dynamic_pointer_cast<TKlViewPlugin>(first.Shell());
    const auto secondPlugin = std::dynamic_pointer_cast<TKlViewPlugin>(second.Shell());
    ASSERT_TRUE(firstPlugin && secondPlugin);
    EXPECT_NE(firstPlugin, secondPlugin);
    EXPECT_EQ(first.Plugins().GetIntfAs<TKlViewPlugin>(QStringLiteral("KL View")), firstPlugin);
    EXPECT_EQ(second.Plugins().GetIntfAs<TKlViewPlugin>(QStringLiteral("KL View")), secondPlugin);
    // Each window asked its own table for its advanced menu, once.
    EXPECT_EQ(firstMenuLookups, 1);
    EXPECT_EQ(secondMenuLookups, 1);

    // Each plug-in makes the pages of its own context only.
    QWidget owner;
    const auto fs1 = std::make_shared<TFakeConnection>(5, QStringLiteral("FS1"));
    EXPECT_NE(firstPlugin->CreatePage(41, &owner, fs1), nullptr);
    EXPECT_EQ(firstPlugin->CreatePage(42, &owner, fs1), nullptr);
    EXPECT_NE(secondPlugin->CreatePage(42, &owner, fs1), nullptr);
    EXPECT_EQ(secondPlugin->CreatePage(41, &owner, fs1), nullptr);
    ASSERT_EQ(firstWindow->NavBar()->GroupCount(), 1);
    EXPECT_EQ(firstWindow->NavBar()->GroupCaption(0), QStringLiteral("First"));
    ASSERT_EQ(secondWindow->NavBar()->GroupCount(), 1);
    EXPECT_EQ(secondWindow->NavBar()->GroupCaption(0), QStringLiteral("Second"));

    // One window's end leaves the other run's plug-in and pages alone.
    secondWindow.reset();
    EXPECT_EQ(first.Shell(), firstPlugin);
    EXPECT_NE(firstPlugin->CreatePage(41, &owner, fs1), nullptr);
    EXPECT_EQ(firstPlugin->CreatePage(42, &owner, fs1), nullptr);
    firstWindow.reset();
}
