// Writes trend days under a fast clock for the crash test, archiving and
// compacting as it goes, until it is killed:
//   trend_crash_writer <base folder> <first julian day> <days>
// After each day's files are closed it prints "DAY <julian day>", after
// each archiving run "ARCHIVED <julian day>".
#include "../trends/CrashWorkload.h"
#include "monitor/trenddb/TrendDB.h"
#include "monitor/trenddb/TrendTime.h"

#include <QCoreApplication>
#include <QDateTime>

#include <atomic>
#include <cstdio>
#include <mutex>

using namespace crashtest;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: trend_crash_writer <base folder> <first julian day> <days>\n");
        return 2;
    }
    const QString base = QString::fromLocal8Bit(argv[1]);
    const qint64 first = QByteArray(argv[2]).toLongLong();
    const int days = QByteArray(argv[3]).toInt();

    std::mutex clockLock;
    QDateTime now;
    SetTrendClock([&] {
        std::lock_guard guard(clockLock);
        return now;
    });
    const auto setClock = [&](qint64 day, int minute) {
        std::lock_guard guard(clockLock);
        now = QDateTime(QDate::fromJulianDay(day), QTime(minute / 60, minute % 60));
    };

    TrendDBPtr db = OpenTrendDB(base);
    if (!db)
        return 3;
    for (qint64 day = first; day < first + days; ++day) {
        for (int minute = 0; minute < MinutesPerDay; minute += Step) {
            setClock(day, minute);
            for (int set = 0; set < Sets; ++set) {
                for (int counter = 0; counter < Counters; ++counter)
                    db->AddSample(SetName(set), CounterName(counter), minute, Step, Value(day, set, counter, minute));
            }
        }
        db->Flush();
        std::printf("DAY %lld\n", static_cast<long long>(day));
        std::fflush(stdout);
        // The next morning the finished day goes into the archives; every
        // other day an archive is due for compaction as well.
        setClock(day + 1, 90);
        for (int set = 0; set < Sets; ++set)
            db->ArchiveSet(SetName(set), 0);
        std::printf("ARCHIVED %lld\n", static_cast<long long>(day));
        std::fflush(stdout);
    }
    ReleaseTrendDB(db);
    CloseAllTrendDBs();
    return 0;
}
