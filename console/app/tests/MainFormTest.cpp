// The main window's shutdown in the test's own process: it runs once, and
// a second request while or after it ran is refused.
#include "console/app/Animations.h"
#include "console/app/KLMainForm.h"
#include "foundation/Diagnostics.h"
#include "foundation/MainThreadDispatcher.h"

#include <gtest/gtest.h>

TEST(KLMainForm, TheShutdownRunsOnceAndRefusesASecondRequest)
{
    QStringList trace;
    // The hook is in place before the window exists and writes into the local list by reference,
    // so it has to be replaced before that list goes away.
    const auto previous = SetDebugOutputHook([&](const QString& line) { trace.append(line); });
    TAnimations animations;
    TConsoleContext context;
    TKLMainForm window(TConsoleCommandLine::Parse({}), animations, context);
    window.FormCreate();
    EXPECT_FALSE(window.Closing());
    EXPECT_TRUE(window.FormCloseQuery());
    EXPECT_TRUE(window.Closing());
    // Taken between the two requests: an equal count at the end shows that neither the second
    // query nor close() traced a line.
    const qsizetype lines = trace.size();
    EXPECT_FALSE(window.FormCloseQuery());
    EXPECT_FALSE(window.close()) << "a close request is refused as well";
    SetDebugOutputHook(previous);
    EXPECT_EQ(trace.size(), lines) << "the second request does nothing";
    // The filter matches a part of a line, so 19 hits mean one line per step and no second run.
    EXPECT_EQ(trace.filter(QStringLiteral("Shutdown ")).size(), 19);
    EXPECT_TRUE(ApplicationTerminated());
}

TEST(Animations, SuspendRepaintsFromTheOutermostBeginToTheOutermostEnd)
{
    QWidget window;
    TAnimations animations;
    {
        // The depth goes 1, 2, 1, 0 through the two scopes; repainting returns at 0 and not at the
        // inner bracket's end.
        TAnimations::Bracket outer(animations, &window);
        EXPECT_FALSE(window.updatesEnabled());
        {
            TAnimations::Bracket inner(animations, &window);
            EXPECT_EQ(animations.Depth(), 2);
        }
        EXPECT_FALSE(window.updatesEnabled()) << "still inside the outer bracket";
    }
    EXPECT_TRUE(window.updatesEnabled());
    animations.End(); // an unmatched End changes nothing
    EXPECT_EQ(animations.Depth(), 0);
    EXPECT_TRUE(window.updatesEnabled());
}
