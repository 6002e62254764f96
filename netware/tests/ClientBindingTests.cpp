/*
 * Checks how the client binding behaves without its libraries, by reading the printed output of a
 * helper process, and how tick timeouts are judged, by moving a test clock by hand.
 */
#include "platform/Ticks.h"
#include "netware/client/ClientBinding.h"
#include "testsupport/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(ClientBinding, WithoutSimulatorEveryEntryWarnsOnceThenRaises)
{
    QProcess helper;
    helper.start(testsupport::helperPath("nwclient_stub_helper"), {});
    ASSERT_TRUE(helper.waitForFinished(30000));
    QString out = QString::fromLocal8Bit(helper.readAllStandardOutput());
    EXPECT_EQ(helper.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("CAPTION NetWare Client Libraries not Loaded...")) << out.toStdString();
    EXPECT_TRUE(out.contains("CalWin32: Not Loaded!|ClxWin32: Not Loaded!|Lgnw9532: Not Loaded!|NetWin32: Not Loaded!|"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("The program needs Novell Client to be installed on this machine."));
    // Three calls raise but BOXES stays at 1: the warning is shown for the first only, the error
    // each time.
    EXPECT_EQ(out.count("RAISED NWCLIENT: Uninitialized procedure called"), 3) << out.toStdString();
    EXPECT_FALSE(out.contains("RETURNED"));
    EXPECT_TRUE(out.contains("BOXES 1\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("MAIN 1\n"));
    EXPECT_TRUE(out.contains("TERMINATED 1\n"));
}

TEST(ClientBinding, TickTimeoutCountsWrapAndStrictlyLongerWaits)
{
    platform::ticks::TestClock clock(100000);
    // The start is one tick ahead of the clock, which can only mean that the counter wrapped, so
    // the wait counts as over.
    EXPECT_TRUE(nwclient::IsTickTimeoutElapsed(100001, 30000)); // start above now: wrapped
    EXPECT_FALSE(nwclient::IsTickTimeoutElapsed(100000, 30000));
    clock.advance(30000);
    EXPECT_FALSE(nwclient::IsTickTimeoutElapsed(100000, 30000)); // exactly the timeout
    clock.advance(1);
    EXPECT_TRUE(nwclient::IsTickTimeoutElapsed(100000, 30000));
    // The clock stands at 130001, so even a zero timeout has been strictly exceeded.
    EXPECT_TRUE(nwclient::IsTickTimeoutElapsed(0, 0));
}
