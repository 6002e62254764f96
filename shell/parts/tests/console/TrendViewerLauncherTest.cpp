/*
 * Tests the argument list by itself, then a real start with a helper program copied under the
 * viewer's name, and last a start that fails. The helper writes the arguments it received to a
 * file, so the test sees what crossed the process boundary.
 */
#include "shell/parts/TrendViewerLauncher.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(TrendViewerLauncher, ArgumentsFollowWhatIsGiven)
{
    struct Case {
        QString node, counter;
        int x, y;
        QStringList expected;
    };
    // Node and counter go in only as a pair, and so do the coordinates; the cases leave out one
    // half of each pair in turn.
    const Case cases[] = {
        {"FS1", "Server|% Utilization", 10, 20,
         {"-node", "FS1", "-counter", "Server|% Utilization", "-position", "10,20"}},
        {"FS1", "", 10, 20, {"-position", "10,20"}},
        {"", "Server|x", -1, -1, {}},
        {"FS1", "Server|x", -1, 5, {"-node", "FS1", "-counter", "Server|x"}},
        {"FS1", "Server|x", 5, -1, {"-node", "FS1", "-counter", "Server|x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrendViewerArguments(c.node, c.counter, c.x, c.y), c.expected) << c.counter.toStdString();
}

TEST(TrendViewerLauncher, StartsTheViewerBesideTheProgramWithAnArgumentList)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(testsupport::helperPath("FakeTrendbook"), folder.filePath("Trendbook")));
    // The copy must be executable by its owner, or the start would fail.
    QFile::setPermissions(folder.filePath("Trendbook"), QFile::ReadOwner | QFile::ExeOwner);
    const QString out = folder.filePath("argv.txt");
    // Set before the start, because the helper reads the variable from the environment it
    // inherits.
    qputenv("KAL_FAKE_TRENDBOOK_OUT", QFile::encodeName(out));

    // A quote in a name reaches the viewer as it is.
    ASSERT_TRUE(LaunchTrendViewerFrom(folder.path(), "FS\"1", "Server|% Utilization", -1, 7));
    // The launch returns without waiting for the viewer, so the output has to be polled for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile(out).size() > 0; }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // No "-position" appears, as x was -1 although y was 7.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "-node\nFS\"1\n-counter\nServer|% Utilization\n");
}

TEST(TrendViewerLauncher, MissingViewerIsReportedNotThrown)
{
    // The empty folder holds no viewer; the exception of the failed start has to come back as
    // false.
    QTemporaryDir folder;
    EXPECT_FALSE(LaunchTrendViewerFrom(folder.path(), "FS1", "Server|x", 1, 2));
}
