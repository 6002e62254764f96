/*
 * Pins down how a task's log chooses its file and shapes its lines, each test in a temporary
 * folder of its own. A log has no file until the first Add, which takes the first free name in the
 * order Daily.tlg, Daily1.tlg, Daily2.tlg; later calls append to that file while it exists. Add
 * hands back its stamped lines separated by LF for display, while the file ends each with CR LF. A
 * failed write goes to a callback and doesn't change what Add returns.
 */
#include "taskexec/TaskLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as a marker text, so a comparison fails with a visible
    // reason instead of looking like an empty log.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(TaskLog, EachRunTakesTheFirstFreeNameAndKeepsItsLines)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("TASKS");
    TTaskLog first(folder, "Daily");
    EXPECT_TRUE(first.FileName().isEmpty());
    const QString line = first.Add("Task finished.");
    EXPECT_TRUE(line.endsWith(" - Task finished."));
    EXPECT_EQ(first.FileName(), QDir(folder).filePath("Daily.tlg")) << "the folder is made when missing";
    const QString next = first.Add("second line");
    EXPECT_EQ(Read(first.FileName()), (line + "\r\n" + next + "\r\n").toLatin1());

    TTaskLog second(folder, "Daily");
    second.Add("x");
    EXPECT_EQ(second.FileName(), QDir(folder).filePath("Daily1.tlg"));
    TTaskLog third(folder, "Daily");
    third.Add("x");
    EXPECT_EQ(third.FileName(), QDir(folder).filePath("Daily2.tlg"));

    // A deleted name is free again; a file deleted during the run is chosen anew.
    ASSERT_TRUE(QFile::remove(first.FileName()));
    TTaskLog fourth(folder, "Daily");
    fourth.Add("x");
    EXPECT_EQ(fourth.FileName(), QDir(folder).filePath("Daily.tlg"));
    ASSERT_TRUE(QFile::remove(third.FileName()));
    // With both names free, the third log must search again from the start: it moves to Daily.tlg
    // and doesn't recreate its earlier Daily2.tlg.
    ASSERT_TRUE(QFile::remove(fourth.FileName()));
    third.Add("after the file went");
    EXPECT_EQ(third.FileName(), QDir(folder).filePath("Daily.tlg"));
    EXPECT_TRUE(Read(third.FileName()).endsWith(" - after the file went\r\n"));
    // One line end means the new file starts with the new message; the earlier "x" is not written
    // again.
    EXPECT_EQ(Read(third.FileName()).count("\r\n"), 1);
}

TEST(TaskLog, AMessageOfSeveralLinesGivesAStampedLineForEach)
{
    QTemporaryDir dir;
    TTaskLog log(dir.filePath("TASKS"), "T");
    const QString lines = log.Add("Can't connect to server: NOSUCH\rNO_SERVER_ERROR (8847)");
    const QStringList shown = lines.split('\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].endsWith(" - Can't connect to server: NOSUCH"));
    EXPECT_TRUE(shown[1].endsWith(" - NO_SERVER_ERROR (8847)"));
    // Blank parts give no line: this text adds only "answer" and "last", which with the two lines
    // of the first message makes the 4 line ends counted below.
    log.Add("answer\r\n\r\nlast\n");
    const QByteArray file = Read(log.FileName());
    EXPECT_FALSE(file.contains("NOSUCHNO_SERVER_ERROR"));
    EXPECT_EQ(file.count("\r\n"), 4) << file.constData();
    EXPECT_EQ(file.count('\r'), 4) << "no bare CR inside a line";
    EXPECT_TRUE(log.Add("").endsWith(" - ")) << "an empty text still gives its line";
}

TEST(TaskLog, AFailingWriteIsToldOnceAndTheLineStillComesBack)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("TASKS"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    TTaskLog log(dir.filePath("TASKS"), "T");
    QStringList told;
    log.OnWriteFailure = [&](const QString& reason) { told << reason; };
    EXPECT_TRUE(log.Add("one").endsWith(" - one"));
    EXPECT_TRUE(log.Add("two").endsWith(" - two"));
    // Both writes fail, but the callback hears of the first alone, so a long run doesn't repeat
    // the same complaint for every line.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("TASKS")) << told[0].toStdString();
}

} // namespace
