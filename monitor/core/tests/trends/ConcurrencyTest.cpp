// Eight threads add, read, list, archive, compact and flush at once while
// the clock runs through days; run under ThreadSanitizer too.
#include "TrendTestSupport.h"

#include <atomic>
#include <thread>

using namespace trendtest;

namespace {

// Sets four writers, two readers, one compacting thread and one clock thread loose on a single
// database. The clock thread sets the pace and the length of the run: after 40 steps it raises the
// stop flag the other loops poll. Totals are checked only after all threads have joined.
TEST_F(TrendDBTest, EightThreadsAddReadAndCompactAtOnce)
{
    FixedClock clock(At(2011, 3, 1, 12, 0));
    std::atomic<bool> stop{false};
    std::atomic<int> samples{0};
    std::atomic<int> valuesSeen{0};
    std::vector<std::thread> threads;
    const auto counter = [](int n) { return QStringLiteral("Server|Counter %1").arg(n); };

    for (int writer = 0; writer < 4; ++writer) {
        threads.emplace_back([&, writer] {
            // Writers 0 and 2 share FS0, 1 and 3 share FS1, so each set has two threads adding to
            // it.
            const QString set = QStringLiteral("FS%1").arg(writer % 2);
            int minute = 0;
            while (!stop) {
                // As 1440 is a multiple of 5, minute m of the day goes to counter m % 5 on every
                // pass.
                db->AddSample(set, counter(minute % 5), minute % 1440, 2, writer * 1000 + minute);
                ++minute;
                ++samples;
            }
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&, reader] {
            std::vector<qint32> values(MinutesPerDay);
            while (!stop) {
                const QDate today = clock.Now().date();
                // Asks for the day before the clock's current one, which the writers have already
                // moved past.
                db->ReadDay(QStringLiteral("FS%1").arg(reader), counter(1), DayKey(today.addDays(-1)), values.data());
                for (const qint32 value : values)
                    valuesSeen += value != NoTrendValue ? 1 : 0;
                db->GetSetCounters(QStringLiteral("FS0"));
                db->GetCounterSets(counter(2));
                db->GetAllCounters();
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            db->CompactAll(0, [](ITrendDB&) { return false; });
            db->ArchiveSet(QStringLiteral("FS1"), 30);
        }
    });
    threads.emplace_back([&] {
        // The days run by: each step is a new day for the writers.
        for (int day = 1; day <= 40 && !stop; ++day) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            clock.Set(At(2011, 3, 1, 12, 0).addDays(day));
            if (day % 7 == 0)
                db->Flush();
        }
        // Nothing else sets the flag; without it the joins below would never return.
        stop = true;
    });
    for (auto& thread : threads)
        thread.join();

    db->Flush();
    EXPECT_GT(samples.load(), 1000);
    EXPECT_GT(valuesSeen.load(), 0) << "readers saw the days the writers wrote";
    const QStringList counters = db->GetSetCounters(QStringLiteral("FS0"));
    EXPECT_EQ(counters.size(), 5);
}

} // namespace
