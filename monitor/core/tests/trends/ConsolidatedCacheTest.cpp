// The consolidated files held in memory: what a counter's file holds on
// disk is what the cache answers, whether the file was rewritten in place
// at once or later, replaced, removed or damaged; a bound on the days held
// drops the least recently used files first.
#include "monitor/trenddb/ConsolidatedCache.h"
#include "monitor/trenddb/TrendTime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <vector>

namespace consolidatedcachetest {
namespace {

const QString Counter = QStringLiteral("Server|Requests");
const QDate First(2009, 6, 1);

// Days from First on, every minute of day d holding value + d.
TConsolidatedFile::Days DaysOf(int count, qint32 value)
{
    TConsolidatedFile::Days days;
    for (int d = 0; d < count; ++d) {
        std::vector<qint32> minutes(MinutesPerDay, value + d);
        days[DayKey(First.addDays(d))] = TConsolidatedDay::FromMinutes(minutes.data(), false);
    }
    return days;
}

// The value every minute of the first day stood at, -1 without that day.
qint32 FirstValue(const TConsolidatedFile::Days& days)
{
    const auto found = days.find(DayKey(First));
    return found == days.end() ? -1 : found->second.day.minimum;
}

class ConsolidatedCacheTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = TConsolidatedFile::PathOf(folder.path(), Counter);
        TConsolidatedFile::Write(path, Counter, DaysOf(3, 10));
    }
    // Writes the file's bytes again over the same file.
    void RewriteInPlace(const TConsolidatedFile::Days& days)
    {
        const QString other = path + QStringLiteral(".other");
        TConsolidatedFile::Write(other, Counter, days);
        QFile source(other);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        source.close();
        QFile::remove(other);
        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::ReadWrite)); // no truncation: the same file throughout
        ASSERT_EQ(target.write(bytes), bytes.size());
        target.resize(bytes.size());
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(ConsolidatedCacheTest, AnswersWhatTheFileHoldsAfterEachChange)
{
    struct Case {
        const char* what;
        bool settleFirst; // the file older than a clock tick when it was read
        std::function<void(ConsolidatedCacheTest&)> change;
        qint32 firstValue;
        size_t days;
    };
    const std::vector<Case> cases = {
        {"rewritten in place at once, same size", false, [](auto& t) { t.RewriteInPlace(DaysOf(3, 20)); }, 20, 3},
        {"rewritten in place later, same size", true, [](auto& t) { t.RewriteInPlace(DaysOf(3, 30)); }, 30, 3},
        {"replaced by a longer file", false,
         [](auto& t) { TConsolidatedFile::Write(t.path, Counter, DaysOf(5, 40)); }, 40, 5},
        {"replaced later", true, [](auto& t) { TConsolidatedFile::Write(t.path, Counter, DaysOf(2, 50)); }, 50, 2},
        {"removed", true, [](auto& t) { QFile::remove(t.path); }, -1, 0},
        {"made again after it was removed", false,
         [](auto& t) { TConsolidatedFile::Write(t.path, Counter, DaysOf(4, 60)); }, 60, 4},
        {"cut short in place", true,
         [](auto& t) {
             QFile file(t.path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() - 100); // the last record fails its checks
         },
         60, 3},
    };
    TConsolidatedCache cache;
    ASSERT_EQ(FirstValue(cache.Days(path, Counter)), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.settleFirst) {
            // Longer than a tick of the clock that stamps file times.
            QThread::msleep(120);
            cache.Days(path, Counter);
        }
        c.change(*this);
        const TConsolidatedFile::Days days = cache.Days(path, Counter);
        EXPECT_EQ(FirstValue(days), c.firstValue);
        EXPECT_EQ(days.size(), c.days);
        EXPECT_EQ(days, TConsolidatedFile::Read(path, Counter)) << "the file's days";
        EXPECT_EQ(cache.Days(path, Counter), days) << "asked again";
    }
}

TEST_F(ConsolidatedCacheTest, WrittenDaysAreKeptAndDroppedOnesReadAgain)
{
    TConsolidatedCache cache;
    TConsolidatedFile::Days& days = cache.Days(path, Counter);
    ASSERT_EQ(days.size(), 3u);
    // Changed in memory and written, as the trend database does.
    days = DaysOf(6, 70);
    TConsolidatedFile::Write(path, Counter, days);
    cache.Written(path);
    EXPECT_EQ(FirstValue(cache.Days(path, Counter)), 70);
    EXPECT_EQ(cache.Days(path, Counter).size(), 6u);

    // A failed write leaves memory and file apart: the file decides.
    cache.Days(path, Counter) = DaysOf(1, 80);
    cache.Drop(path);
    EXPECT_EQ(FirstValue(cache.Days(path, Counter)), 70);
}

TEST_F(ConsolidatedCacheTest, ASnapshotKeepsItsDaysWhileTheCacheChangesOrDropsThem)
{
    // Longer than a tick of the clock that stamps file times: the file
    // read is the one kept.
    QThread::msleep(120);
    TConsolidatedCache cache;
    const std::shared_ptr<const TConsolidatedFile::Days> snapshot = cache.Snapshot(path, Counter);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot, cache.Snapshot(path, Counter)) << "the same days, not a copy";
    const TConsolidatedDay* first = &snapshot->at(DayKey(First));

    // Changed in memory as the trend database does, written, then dropped.
    TConsolidatedFile::Days& days = cache.Days(path, Counter);
    days = DaysOf(6, 70);
    EXPECT_EQ(FirstValue(*snapshot), 10);
    EXPECT_EQ(snapshot->size(), 3u);
    EXPECT_EQ(&snapshot->at(DayKey(First)), first);
    TConsolidatedFile::Write(path, Counter, days);
    cache.Written(path);
    ASSERT_TRUE(cache.Held(path));
    EXPECT_EQ(FirstValue(*cache.Held(path)), 70);
    cache.Drop(path);
    EXPECT_FALSE(cache.Held(path));
    EXPECT_EQ(FirstValue(*snapshot), 10);

    // What the cache answers next is the file's.
    EXPECT_EQ(*cache.Snapshot(path, Counter), TConsolidatedFile::Read(path, Counter));
    EXPECT_EQ(FirstValue(*cache.Snapshot(path, Counter)), 70);
}

TEST_F(ConsolidatedCacheTest, TheLeastRecentlyUsedFilesGoBeyondTheBound)
{
    // Three files of 3 days under a bound of 7 days: the third read drops
    // the first, and the file in use always stays, however large.
    const QString second = TConsolidatedFile::PathOf(folder.path(), QStringLiteral("Server|Second"));
    const QString third = TConsolidatedFile::PathOf(folder.path(), QStringLiteral("Server|Third"));
    TConsolidatedFile::Write(second, QStringLiteral("Server|Second"), DaysOf(3, 2));
    TConsolidatedFile::Write(third, QStringLiteral("Server|Third"), DaysOf(3, 3));
    TConsolidatedCache cache(7);
    EXPECT_EQ(cache.Days(path, Counter).size(), 3u);
    EXPECT_EQ(cache.Days(second, QStringLiteral("Server|Second")).size(), 3u);
    EXPECT_EQ(cache.Days(third, QStringLiteral("Server|Third")).size(), 3u);
    EXPECT_EQ(cache.HeldDays(), 6);
    TConsolidatedCache small(1);
    EXPECT_EQ(small.Days(path, Counter).size(), 3u);
    EXPECT_EQ(small.HeldDays(), 3);
    EXPECT_EQ(small.Days(second, QStringLiteral("Server|Second")).size(), 3u);
    EXPECT_EQ(small.HeldDays(), 3);
}

} // namespace
} // namespace consolidatedcachetest
