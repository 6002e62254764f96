#include "shell/ConsoleContext.h"
#include "shell/KLViewPlugin.h"

#include <gtest/gtest.h>

// Each console run has its own context: what one holds is not seen by
// another, and the shell reached without one is the current context's.
TEST(ConsoleContext, EachHoldsItsOwnAndTheLatestIsCurrentUntilItEnds)
{
    EXPECT_EQ(TConsoleContext::Current(), nullptr);
    EXPECT_EQ(ShellGlobal(), nullptr);
    std::weak_ptr<TKlViewPlugin> gone;
    {
        TConsoleContext outer;
        EXPECT_EQ(TConsoleContext::Current(), &outer);
        const auto plugin = TKlViewPlugin::Create();
        gone = plugin;
        outer.SetShell(plugin);
        outer.DiskExtensions().RegisterCommand(DiskCmd::Print, [](TDiskManForm&) {});
        outer.SetSetCategories([](int) { return QStringList{QStringLiteral("Time")}; });
        EXPECT_EQ(ShellGlobal(), plugin);
        {
            TConsoleContext inner;
            EXPECT_EQ(TConsoleContext::Current(), &inner);
            EXPECT_EQ(ShellGlobal(), nullptr);
            EXPECT_EQ(inner.DiskExtensions().FindCommand(DiskCmd::Print), nullptr);
            EXPECT_FALSE(inner.SetCategories());
        }
        EXPECT_EQ(TConsoleContext::Current(), &outer);
        EXPECT_EQ(ShellGlobal(), plugin);
        EXPECT_NE(outer.DiskExtensions().FindCommand(DiskCmd::Print), nullptr);
        EXPECT_EQ(outer.SetCategories()(5), QStringList{QStringLiteral("Time")});
    }
    // The shell goes with its context: nothing is left for the next run.
    EXPECT_EQ(TConsoleContext::Current(), nullptr);
    EXPECT_EQ(ShellGlobal(), nullptr);
    EXPECT_TRUE(gone.expired());
}
