/*
 * Checks the message log from inside the process and through child programs. The in-process tests
 * add entries to a TMessagesList or to the global log, then compare what the list holds with the
 * lines of its file. Whatever depends on the command line runs in a child with a home folder of
 * its own, and linePattern takes the lines it wrote apart. The global log takes entries only
 * between InitMessageLog and DoneMessageLog, so that test has to keep this order.
 */
#include "foundation/MessageLog.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Splits at CR LF only: lines ended by a bare LF would stay joined in one element and fail the
// counts or linePattern. A file that cannot be opened gives an empty list, the same as an empty
// file.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Text that ends in CR LF splits into one piece too many: "a\r\nb\r\n" gives "a", "b" and "".
    // Only that last piece is dropped, so an empty line elsewhere still counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "<m/d/yy h:mm:ss am|pm> <word> -> <source>: <text>"
const QRegularExpression linePattern(
    QStringLiteral(R"(^(\d{1,2}/\d{1,2}/\d{2} \d{1,2}:\d{2}:\d{2} [ap]m) (.+?) -> ([^:]*): (.*)$)"));

struct ChildRun {
    int exitCode = -1;
    QString logFile;
};

const QString logChild = QStringLiteral("foundation_msglog_child");

QStringList homeEnvironment(const QString& home) { return {QStringLiteral("KALMORA_HOME=") + home}; }

// Waits for the child to end and works out where its log would be from the home and the child's
// name. The file need not exist; the callers test for that.
ChildRun runChild(const QString& home, const QStringList& args)
{
    const testsupport::ChildResult r = testsupport::ChildProcess::Run(logChild, args, homeEnvironment(home), true);
    // An ASSERT would not compile in a function that returns a value, so a child that did not exit
    // is reported here and the caller goes on.
    EXPECT_TRUE(r.exited);
    return {r.exitCode, home + QStringLiteral("/Logs/foundation_msglog_child.msg")};
}

} // namespace

// Adds the same nine levels under the default threshold and under tmsProgress, and expects the
// list and the file to hold the same entries in the same order.
TEST(MessageLog, LevelsHaveTheirWordsAndTheThresholdFilters)
{
    struct Case {
        TMessageLevel level;
        const char* word;
        bool keptByDefault;
    };
    // Each word serves both as the expected name and as the message text. Names are not unique:
    // tmsException and tmsError share "Error", and tmsProgress is written as "Trace" like
    // tmsTrace.
    const std::vector<Case> cases = {
        {tmsFatalError, "Fatal Error", true}, {tmsException, "Error", true}, {tmsError, "Error", true},
        {tmsWarning, "Warning", true},        {tmsMessage, "Information", false}, {tmsTrace2, "Trace 2", false},
        {tmsTrace1, "Trace 1", false},        {tmsTrace, "Trace", false},     {tmsProgress, "Trace", false},
    };
    QTemporaryDir dir;
    // Each pass makes a new list and a new file, so nothing of the first pass is counted in the
    // second.
    for (const bool everything : {false, true}) {
        SCOPED_TRACE(everything ? "MaxLevel tmsProgress" : "default MaxLevel");
        TMessagesList log;
        EXPECT_EQ(log.MaxLevel(), tmsWarning);
        EXPECT_FALSE(log.LogToFile());
        const QString path = dir.filePath(everything ? QStringLiteral("all.msg") : QStringLiteral("default.msg"));
        log.SetFileName(path);
        log.SetLogToFile(true);
        if (everything)
            log.SetMaxLevel(tmsProgress);
        for (const Case& c : cases)
            log.Add(c.level, QStringLiteral("Src"), QLatin1String(c.word));

        QStringList expectedWords;
        for (const Case& c : cases) {
            if (everything || c.keptByDefault)
                expectedWords << QLatin1String(c.word);
        }
        // Four of the nine levels pass by default, all nine under tmsProgress. This count and the
        // one of the lines are asserted because the loop below uses one index for all three lists.
        ASSERT_EQ(log.Count(), expectedWords.size());
        const QStringList lines = fileLines(path);
        ASSERT_EQ(lines.size(), expectedWords.size());
        for (int i = 0; i < lines.size(); ++i) {
            const auto match = linePattern.match(lines[i]);
            ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
            EXPECT_EQ(match.captured(2), expectedWords[i]);
            EXPECT_EQ(match.captured(3), QStringLiteral("Src"));
            EXPECT_EQ(log.Message(i)->Source(), QStringLiteral("Src"));
        }
    }
    // A level of 200 gets the same word as tmsTrace.
    EXPECT_EQ(MessageLevelName(200), QStringLiteral("Trace"));
}

// One entry more than the list holds pushes out the oldest: after 1 to 101 the list starts at "2"
// and ends at "101".
TEST(MessageLog, KeepsTheNewestHundredEntries)
{
    TMessagesList log;
    EXPECT_EQ(log.LockName(), QStringLiteral("TMessagesList.Lock"));
    bool lockedInHandler = false;
    int handled = 0;
    // The handler runs inside Add while the list's lock is held. Both variables are captured by
    // reference, and lockedInHandler keeps the answer of the last call.
    log.SetOnMessage([&](TMessagesList& list, TMessageItem&) {
        lockedInHandler = list.IsLocked();
        ++handled;
    });
    for (int i = 1; i <= 101; ++i)
        log.Add(tmsError, QStringLiteral("S"), QString::number(i));
    ASSERT_EQ(log.Count(), 100);
    EXPECT_EQ(log.Message(0)->Msg(), QStringLiteral("2"));
    EXPECT_EQ(log.Message(99)->Msg(), QStringLiteral("101"));
    EXPECT_EQ(log.Message(99)->Severity(), int(tmsError));
    // The handler hears each entry as it is added, so it counts 101 although only 100 remain.
    EXPECT_EQ(handled, 101);
    EXPECT_TRUE(lockedInHandler);
}

// The folders of the path do not exist and the log does not make them. Add must neither throw nor
// lose the entry in memory.
TEST(MessageLog, AFileThatCannotBeWrittenLosesOnlyTheLine)
{
    QTemporaryDir dir;
    TMessagesList log;
    log.SetFileName(dir.filePath(QStringLiteral("missing/folder/x.msg")));
    log.SetLogToFile(true);
    EXPECT_NO_THROW(log.Add(tmsError, QStringLiteral("S"), QStringLiteral("kept")));
    EXPECT_EQ(log.Count(), 1);
    EXPECT_FALSE(QFile::exists(log.FileName()));
}

TEST(MessageLog, StampsAreUsEnglishWhateverTheLocale)
{
    struct Case {
        QDateTime time;
        const char* stamp;
    };
    // Month, day and hour have no leading zero, while minutes, seconds and the year have two
    // digits. The cases cover both ends of the twelve-hour clock: hour 0 becomes 12 am, hour 12
    // stays 12 pm and 15 becomes 3 pm.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2024, 1, 5), QTime(15, 4, 5)), "1/5/24 3:04:05 pm"},
        {QDateTime(QDate(2009, 12, 31), QTime(0, 0, 0)), "12/31/09 12:00:00 am"},
        {QDateTime(QDate(2031, 7, 14), QTime(12, 30, 59)), "7/14/31 12:30:59 pm"},
        {QDateTime(QDate(2000, 2, 29), QTime(11, 59, 1)), "2/29/00 11:59:01 am"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogDateTime(c.time), QLatin1String(c.stamp));
}

TEST(MessageLog, GlobalLogTakesMessagesSinksAndSwallowedErrors)
{
    EXPECT_EQ(GlobalMessageLog(), nullptr);
    LogMessage(tmsError, QStringLiteral("S"), QStringLiteral("before")); // nothing happens

    std::vector<std::pair<int, QString>> sunk;
    // The sink is set before the log exists and fills a local vector by reference, so it must be
    // taken off before the test returns.
    SetMessageSink([&](TMessageLevel level, const QString&, const QString& text) { sunk.emplace_back(level, text); });
    InitMessageLog();
    // This result is read again after DoneMessageLog, so it has to keep the list alive without the
    // global one.
    auto log = GlobalMessageLog();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->LogToFile()); // the test has no "t" switch

    LogMessage(tmsWarning, QStringLiteral("Add Trend Wizard"), QStringLiteral("kept"));
    LogMessage(tmsProgress, QStringLiteral("Reader"), QStringLiteral("step")); // below the threshold
    // The exception does not come out of ExSynchronize; it ends up in the log as a tmsException
    // entry whose source is the thread's name.
    ExSynchronize([] { throw Exception(QStringLiteral("sync boom")); });

    // Of the three messages the tmsProgress one is below the threshold, which leaves two.
    ASSERT_EQ(log->Count(), 2);
    EXPECT_EQ(log->Message(0)->Msg(), QStringLiteral("kept"));
    EXPECT_EQ(log->Message(1)->Level(), tmsException);
    EXPECT_EQ(log->Message(1)->Msg(), QStringLiteral("Exception in synchronized call: sync boom"));
    EXPECT_EQ(log->Message(1)->Source(), GetThreadName(CurrentThreadId()));
    // The sink hears everything, whatever the threshold.
    ASSERT_EQ(sunk.size(), 3u);
    EXPECT_EQ(sunk[1], std::make_pair(int(tmsProgress), QStringLiteral("step")));

    DoneMessageLog();
    EXPECT_EQ(GlobalMessageLog(), nullptr);
    LogMessage(tmsError, QStringLiteral("S"), QStringLiteral("after"));
    // The message sent after DoneMessageLog did not reach the old list.
    EXPECT_EQ(log->Count(), 2);
    SetMessageSink({});
}

TEST(MessageLog, SwitchTWritesProgramLinesThatTwoProcessesShare)
{
    QTemporaryDir home;
    // Without the switch nothing is written.
    const ChildRun quiet = runChild(home.path(), {QStringLiteral("lines"), QStringLiteral("3"), QStringLiteral("A")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_FALSE(QFile::exists(quiet.logFile));

    // Two programs at once, the switch written both ways, append to one file.
    testsupport::ChildProcess first(logChild, {QStringLiteral("-t"), QStringLiteral("lines"), QStringLiteral("300"),
                                               QStringLiteral("A")},
                                    homeEnvironment(home.path()), true);
    // Both children are started before either is waited for; waiting for the first one here would
    // run them one after the other.
    testsupport::ChildProcess second(logChild, {QStringLiteral("/T"), QStringLiteral("lines"), QStringLiteral("300"),
                                                QStringLiteral("B")},
                                     homeEnvironment(home.path()), true);
    const testsupport::ChildResult firstRun = first.Wait();
    const testsupport::ChildResult secondRun = second.Wait();
    ASSERT_TRUE(firstRun.exited && secondRun.exited);
    EXPECT_EQ(firstRun.exitCode, 0);
    EXPECT_EQ(secondRun.exitCode, 0);

    const QStringList lines = fileLines(quiet.logFile);
    // 300 lines from each child make 600. A lost or overwritten line lowers the count, and a torn
    // one fails linePattern.
    ASSERT_EQ(lines.size(), 600);
    QMap<QString, int> perSource;
    for (const QString& line : lines) {
        const auto match = linePattern.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(2), QStringLiteral("Warning"));
        // The percent sign in the text has to reach the file as it is.
        EXPECT_TRUE(match.captured(4).endsWith(QStringLiteral(" of 100% width")));
        ++perSource[match.captured(3)];
    }
    EXPECT_EQ(perSource.value(QStringLiteral("A")), 300);
    EXPECT_EQ(perSource.value(QStringLiteral("B")), 300);
}

TEST(MessageLog, SwallowedErrorsCrashReportsAndTheFatalErrorReachTheFile)
{
    QTemporaryDir home;
    const ChildRun run = runChild(home.path(), {QStringLiteral("-t"), QStringLiteral("routes")});
    // The routes run ends with the fatal error checked last, so 1 is the expected exit code.
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = fileLines(run.logFile);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    QStringList tails;
    for (const QString& line : lines) {
        const auto match = linePattern.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // The time stamp, captured(1), is left out because it differs from run to run.
        tails << QStringLiteral("%1 -> %2: %3").arg(match.captured(2), match.captured(3), match.captured(4));
    }
    EXPECT_EQ(tails[0], QStringLiteral("Error -> Main: Exception in synchronized call: sync boom"));
    // The rest of this line names the report, so only its start is compared.
    EXPECT_TRUE(tails[1].startsWith(QStringLiteral("Error -> Crash Report: crash text (report: ")))
        << tails[1].toStdString();
    EXPECT_EQ(tails[2], QStringLiteral("Fatal Error -> Terminate: start-up failed"));
}
