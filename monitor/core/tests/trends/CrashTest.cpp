// A writer killed at any moment of writing, archiving or compacting leaves
// every day it had committed readable, value by value, and every file
// openable. The seed of the kill moments is printed; KAL_TREND_CRASH_SEED
// replays a run.
#include "CrashWorkload.h"
#include "TrendTestSupport.h"
#include "testsupport/TestSupport.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace trendtest;
using namespace crashtest;

namespace {

// Starts the writer, kills it after delayMs and returns what it printed.
QByteArray RunAndKill(const QString& base, qint64 firstDay, int delayMs)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray program = QFile::encodeName(testsupport::helperPath(QStringLiteral("trend_crash_writer")));
    const QByteArray folder = QFile::encodeName(base);
    const QByteArray first = QByteArray::number(firstDay);
    char* args[] = {const_cast<char*>(program.constData()), const_cast<char*>(folder.constData()),
                    const_cast<char*>(first.constData()), const_cast<char*>("100000"), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ADD_FAILURE() << "cannot start " << program.constData();
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QByteArray printed;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, got);
    ::close(out[0]);
    return printed;
}

TEST(TrendCrashTest, CommittedDaysSurviveAKillAtAnyMoment)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString base = home.path() + QStringLiteral("/trends/");
    const QByteArray seedText = qgetenv("KAL_TREND_CRASH_SEED");
    const unsigned seed = seedText.isEmpty() ? std::random_device{}() : seedText.toUInt();
    std::printf("crash test seed %u (KAL_TREND_CRASH_SEED replays it)\n", seed);
    RecordProperty("seed", int(seed));
    std::mt19937 random(seed);

    const qint64 firstDay = QDate(2010, 1, 1).toJulianDay();
    qint64 nextDay = firstDay;
    std::set<qint64> committed;
    // 30 rounds; on a slow machine more, with longer runs, until the
    // writer has got far enough for the check to mean something.
    int round = 0;
    for (; round < 30 || (committed.size() < 10 && round < 60); ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        const int delay = int(random() % 400) + 5 + (round >= 30 ? 1500 : 0);
        const QByteArray printed = RunAndKill(base, nextDay, delay);
        for (const QByteArray& line : printed.split('\n')) {
            if (line.startsWith("DAY ")) {
                const qint64 day = line.mid(4).toLongLong();
                committed.insert(day);
                nextDay = qMax(nextDay, day + 1);
            }
        }

        // Read everything committed so far, as the monitor would after a
        // restart, on a day after all of them.
        FixedClock clock(QDateTime(QDate::fromJulianDay(nextDay + 30), QTime(12, 0)));
        LogCapture log;
        TrendDBPtr db = OpenTrendDB(base);
        ASSERT_TRUE(db);
        for (const qint64 day : committed) {
            for (int set = 0; set < Sets; ++set) {
                for (int counter = 0; counter < Counters; ++counter) {
                    const auto values = ReadDay(*db, SetName(set), CounterName(counter), QDate::fromJulianDay(day));
                    for (int minute = 0; minute < MinutesPerDay; ++minute) {
                        const qint32 expected = Value(day, set, counter, minute - minute % Step);
                        if (values[size_t(minute)] != expected) {
                            FAIL() << "day " << day << " set " << set << " counter " << counter << " minute "
                                   << minute << ": " << values[size_t(minute)] << " instead of " << expected;
                        }
                    }
                }
            }
        }
        for (const auto& entry : log.Entries())
            EXPECT_FALSE(entry.text.contains(QStringLiteral("damaged"))) << entry.text.toStdString();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
    }
    std::printf("%zu days committed in %d rounds\n", committed.size(), round);
    EXPECT_GE(committed.size(), 10u) << "the writer got far enough to test anything";
}

} // namespace
