// The activity sink of the message log.
#include "foundation/ActivityLog.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <thread>

namespace {

TEST(ActivityLog, StepsReachTheInstalledSinkAndNothingWithoutOne)
{
    LogActivityBegin(QStringLiteral("Nobody"), QStringLiteral("listens"));   // no sink: nothing happens
    QStringList seen;
    // The setter hands back the sink it replaces, which is empty here. The lambda holds seen by
    // reference, so it is taken out again before seen is read and destroyed.
    const ActivitySink none = SetActivitySink([&](TActivityEvent event, const QString& source, const QString& text) {
        seen.append(QStringLiteral("%1:%2:%3").arg(int(event)).arg(source, text));
        // Reporting from inside the sink must neither lock up nor recurse without end. The nested
        // step arrives as event 1, which this condition ignores, and forms the fourth entry.
        if (event == TActivityEvent::End && source == QStringLiteral("Outer"))
            LogActivityStep();   // a sink may report in turn
    });
    EXPECT_FALSE(none);
    std::thread worker([] {
        LogActivityBegin(QStringLiteral("Outer"), QStringLiteral("Saving x"));
        LogActivityStep();
        LogActivityEnd(QStringLiteral("Outer"), QStringLiteral("Saving x"));
    });
    // After the join no other thread appends, so seen needs no lock.
    worker.join();
    const ActivitySink ours = SetActivitySink(nullptr);
    EXPECT_TRUE(ours);
    LogActivityStep();
    EXPECT_EQ(seen, QStringList({"0:Outer:Saving x", "1::", "2:Outer:Saving x", "1::"}));
}

} // namespace
