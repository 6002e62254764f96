// The counter selection dialog against the real klmon: two counters seeded
// into today's trends, both objects listed from the monitor's trend
// database, and their paths returned.
#include "reporter/dialogs/CntSelDlg.h"

#include "reporter/ReporterState.h"
#include "reporter/tests/ReporterKlmonTest.h"
#include "testsupport/TestSupport.h"
#include "trendcommon/LocalAtlasBase.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/tests/trends/OwnKlmon.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QListWidget>

namespace {

// The seeded names separate object, counter and instance with "|", while the dialog returns paths
// with backslashes.
const QString Set = QStringLiteral("FS1");
const QString ServerCounter = QStringLiteral("Server|% Utilization");
const QString ProcessorCounter = QStringLiteral("Processor|% Utilization|0");

class CounterDialogAgainstKlmon : public ReporterKlmonTest {};

// The fatal assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test too.
void Select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << qPrintable(text);
    found[0]->setSelected(true);
}

} // namespace

TEST_F(CounterDialogAgainstKlmon, ListsTheSeededObjectsAndReturnsTheirPaths)
{
    const QTime now = QTime::currentTime();
    const int minuteNow = now.hour() * 60 + now.minute();
    // In the first ten minutes of the day the test is skipped rather than failed.
    if (minuteNow < 10)
        GTEST_SKIP() << "too close to midnight for today's first block";
    auto trends = OpenRemoteTrendDB(client);
    ownklmon::SeedToday(*trends, Set, ServerCounter, minuteNow);
    ownklmon::SeedToday(*trends, Set, ProcessorCounter, minuteNow);
    // The counters need not be listed as soon as they are seeded, so the list is asked for again
    // for up to 20 seconds.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const QStringList all = trends->GetAllCounters();
            return all.contains(ServerCounter) && all.contains(ProcessorCounter);
        },
        20000))
        << "the monitor's trend database lists both counters";

    // Created only after the wait, when both counters can be listed.
    TCntSelDlg dialog;
    ASSERT_TRUE(dialog.Connected());
    QStringList objects;
    for (int i = 0; i < dialog.Objects()->count(); ++i)
        objects << dialog.Objects()->itemText(i);
    // Other objects may be listed too, so the test asks for these two and not for an exact list.
    EXPECT_TRUE(objects.contains(QStringLiteral("Server"))) << qPrintable(objects.join(','));
    EXPECT_TRUE(objects.contains(QStringLiteral("Processor")));

    QStringList paths;
    dialog.Objects()->setCurrentText(QStringLiteral("Server"));
    // The counter seeded for this object has no instance part.
    EXPECT_EQ(dialog.Instances()->count(), 0);
    ASSERT_NO_FATAL_FAILURE(Select(dialog.Counters(), QStringLiteral("% Utilization")));
    dialog.GetSelectedCounters(paths);
    EXPECT_EQ(paths, QStringList{QStringLiteral("Server\\% Utilization")});

    dialog.Objects()->setCurrentText(QStringLiteral("Processor"));
    ASSERT_NO_FATAL_FAILURE(Select(dialog.Counters(), QStringLiteral("% Utilization")));
    ASSERT_NO_FATAL_FAILURE(Select(dialog.Instances(), QStringLiteral("0")));
    // The same list is passed again, and the single path expected below shows that the earlier
    // result does not remain in it.
    dialog.GetSelectedCounters(paths);
    EXPECT_EQ(paths, QStringList{QStringLiteral("Processor\\% Utilization\\0")});
}
