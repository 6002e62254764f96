// The trend compressor: the keep days it reads, a run over the database it
// is handed, Abort between sets, and its place in the monitoring pool.
#include "TrendTestSupport.h"

#include "monitor/polling/KlTrendCompressor.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "platform/Registry.h"

using namespace trendtest;
using platform::RegistryKey;
using platform::RegRoot;

namespace {

// Runs the trend compressor against the fixture's database under a fixed clock and judges the
// result from the disk: a set counts as archived once its day file for 4 June 2009 is gone.
// Compressors get a callback rather than the database itself, so a test can take the database away
// between runs. The keep days come from the current user's registry, whose Tovik tree is shared
// state: the tests write it and wipe it, so nothing else may use it meanwhile.
const QString OptionsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Options");

class CompressorTest : public TrendDBTest {
protected:
    void SetUp() override
    {
        TrendDBTest::SetUp();
        compacted = db;
    }
    void TearDown() override
    {
        // The fixture's extra reference goes before the base class tears down.
        compacted = nullptr;
        RegistryKey::create(RegRoot::CurrentUser, QStringLiteral("Software")).deleteSubKeyTree(QStringLiteral("Tovik"));
        TrendDBTest::TearDown();
    }
    // Yesterday's and today's file for each set.
    void WriteDays(const QStringList& sets)
    {
        for (const QDate& day : {QDate(2009, 6, 4), QDate(2009, 6, 5)}) {
            clock.Set(QDateTime(day, QTime(12, 0)));
            for (const QString& set : sets)
                db->AddSample(set, QStringLiteral("c"), 10, 1, 1);
        }
        db->Flush();
    }
    // Also true for a day that was never written, so call WriteDays first.
    bool Archived(const QString& set) { return !QFileInfo::exists(DayFile(set, QDate(2009, 6, 4))); }

    // The database the compressors under test are handed.
    TrendDBSource Compacted()
    {
        // Reads the member at each call, so setting compacted to null later reaches compressors
        // already built.
        return [this] { return compacted; };
    }

    FixedClock clock{At(2009, 6, 5, 12, 0)};
    TrendDBPtr compacted;
};

TEST_F(CompressorTest, KeepDaysFromTheOptions)
{
    struct Case {
        const char* what;
        std::function<void(RegistryKey&)> write; // null: no key at all
        qint32 keepDays;
    };
    // A missing key gives 90, but a key that exists without usable values gives 0. The check box
    // text is matched whatever its case, and a negative or non-numeric age counts as 0.
    const Case cases[] = {
        {"no options key", nullptr, 90},
        {"False", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "False");
                                       k.writeString("edRemoveTrendsOlder.Value", "30"); }, 0},
        {"true and 30", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "true");
                                             k.writeString("edRemoveTrendsOlder.Value", "30"); }, 30},
        {"True and -5", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "True");
                                             k.writeString("edRemoveTrendsOlder.Value", "-5"); }, 0},
        {"True and abc", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "True");
                                              k.writeString("edRemoveTrendsOlder.Value", "abc"); }, 0},
        {"True without a value", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "True"); }, 0},
        {"an integer value", [](RegistryKey& k) { k.writeString("cb_AutoDeleteTrends.Checked", "TRUE");
                                                  k.writeInteger("edRemoveTrendsOlder.Value", 45); }, 45},
        {"an empty key", [](RegistryKey&) {}, 0},
    };
    for (const Case& c : cases) {
        // Without this wipe the last case would still find TRUE and 45 from the case before it and
        // read 45 instead of 0.
        RegistryKey::create(RegRoot::CurrentUser, QStringLiteral("Software")).deleteSubKeyTree(QStringLiteral("Tovik"));
        if (c.write) {
            RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, OptionsKey);
            c.write(key);
        }
        EXPECT_EQ(ReadTrendKeepDays(), c.keepDays) << c.what;
    }
}

TEST_F(CompressorTest, ARunArchivesEverySetAndAbortStopsAfterTheCurrentOne)
{
    TKlTrendCompressor compressor(Compacted());
    EXPECT_EQ(compressor.IntervalSeconds(), 3600);
    EXPECT_EQ(compressor.Flags(), 5);

    WriteDays({QStringLiteral("B"), QStringLiteral("C")});
    compressor.Execute();
    // This test writes no options key, so the default applies.
    EXPECT_EQ(compressor.KeepDays(), 90);
    EXPECT_TRUE(Archived(QStringLiteral("B")));
    EXPECT_TRUE(Archived(QStringLiteral("C")));
    EXPECT_TRUE(QFileInfo::exists(DayFile(QStringLiteral("B"), QDate(2009, 6, 5)))) << "today stays";

    // A set whose archive cannot be opened fails first (sets go in name
    // order); the failure is logged, and the compressor is aborted then.
    WriteDays({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // A folder in the place of the archive file makes opening it fail, for set A alone.
    ASSERT_TRUE(QDir().mkpath(SetFolder(QStringLiteral("A")) + QStringLiteral("/trends.arc")));
    int failures = 0;
    // The sink runs inside Execute, so Abort arrives while set A is being handled, with B and C
    // still to come.
    const MessageSink previous = SetMessageSink([&](TMessageLevel level, const QString& source, const QString&) {
        if (source == QLatin1String("Trend DataBase") && level == tmsMessage) {
            ++failures;
            compressor.Abort();
        }
    });
    compressor.Execute();
    // The next run fails on A again, so a sink left in place would abort it before B. The lambda
    // also refers to locals of this test.
    SetMessageSink(previous);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(Archived(QStringLiteral("B"))) << "the run stopped after the failing set";
    EXPECT_FALSE(Archived(QStringLiteral("C")));

    // The next run starts afresh.
    compressor.Execute();
    EXPECT_TRUE(Archived(QStringLiteral("B")));
    EXPECT_TRUE(Archived(QStringLiteral("C")));
    EXPECT_FALSE(Archived(QStringLiteral("A")));

    // The compressor's callback now returns null; the one built below has an empty callback, which
    // must not be called.
    compacted = nullptr;
    compressor.Execute(); // without a database nothing happens
    TKlTrendCompressor unhanded({});
    unhanded.Execute();
}

TEST_F(CompressorTest, StartAddsTheJobToThePoolAndStopRemovesIt)
{
    TMonitorThreadPool::Options options;
    options.SchedulerThread = false;
    TMonitorThreadPool pool(options);
    const auto job = AddTrendCompressor(pool, Compacted());
    ASSERT_TRUE(job);
    // Jobs are looked up by address; the local pointers keep both objects alive, so lookups after
    // removal still ask about the same job.
    const MonitorJobHandlePtr handle = pool.FindJob(job.get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetJobName(), QStringLiteral("Kalmora Shell Trend Compressor"));
    // A second one (another monitor's) is a job of its own.
    const auto other = AddTrendCompressor(pool, Compacted());
    ASSERT_TRUE(other);
    EXPECT_NE(other, job);
    RemoveTrendCompressor(pool, job);
    EXPECT_FALSE(pool.FindJob(job.get()));
    EXPECT_TRUE(pool.FindJob(other.get()));
    RemoveTrendCompressor(pool, other);
    EXPECT_FALSE(pool.FindJob(other.get()));
    pool.StopAll();
}

} // namespace
