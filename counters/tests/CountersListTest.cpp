// The counter list: values, highlights, rates and their texts.
#include "counters/CustomCountersList.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

class CountersListTest : public ::testing::Test {
protected:
    // The expected texts group digits with commas, as US English does. The default locale belongs
    // to the whole process, so TearDown sets the C locale for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // One sampling cycle at the given sample time (ms).
    void cycle(quint32 tick)
    {
        // Opening a cycle and giving its time are separate calls, and no value is set here. Cycles
        // without a new value are what lets a highlight run down.
        list.BeginSample();
        list.SetSampleTick(tick);
    }
    TCustomCountersList list;
};

TEST_F(CountersListTest, AChangedValueGivesItsRateAndFiveHighlightedCycles)
{
    cycle(1000);
    list.SetValue(QStringLiteral("Reads"), 7);
    const int at = list.IndexOf(QStringLiteral("reads"));
    ASSERT_EQ(at, 0);
    EXPECT_EQ(list.GetValueText(at), QStringLiteral("7"));
    EXPECT_EQ(list.GetRate(at), 0);
    EXPECT_FALSE(list.IsChanged(at)) << "the first value is no change";

    cycle(3000);
    list.SetValue(QStringLiteral("Reads"), 10);
    // The value rose by 3 in 2000 ms, which is 1.5 a second. The rate itself keeps the fraction;
    // only its text becomes 2.
    EXPECT_DOUBLE_EQ(list.GetRate(at), 1.5);
    EXPECT_EQ(list.GetRateText(at), QStringLiteral("2")) << "the format rounds";
    EXPECT_EQ(list.GetLine(at), QStringLiteral("Reads|10|2"));

    // Countdown 5 now; the next cycles see 4, 3, 2, 1, then 0.
    const std::vector<std::pair<bool, bool>> expected = {
        {true, true}, {true, true}, {true, true}, {true, true}, {true, false}, {false, false}};
    EXPECT_TRUE(list.IsChanged(at));
    // Entry 0 stands for the cycle of the change, checked just above, so the loop starts at 1. The
    // two highlights end one cycle apart: with the countdown at 1 the counter is still changed but
    // no longer recently changed.
    for (size_t n = 1; n < expected.size(); ++n) {
        cycle(3000 + quint32(n) * 1000);
        EXPECT_EQ(list.IsChanged(at), expected[n].first) << "cycle " << n;
        EXPECT_EQ(list.IsRecentlyChanged(at), expected[n].second) << "cycle " << n;
    }
}

TEST_F(CountersListTest, RatesAndTheirTexts)
{
    struct Case {
        const char* what;
        qint64 before, after;
        quint32 elapsedMs;
        double rate;
        const char* text;
    };
    // A rise of 2 in 5 seconds is a rate of 0.4, yet its text is empty because it rounds to 0. The
    // difference is a plain signed one, so 4294967290 followed by 5 gives a large negative rate.
    // With no time between the samples the rate is 0 instead of a division by zero.
    const Case cases[] = {
        {"rounds to 0", 100, 102, 5000, 0.4, ""},
        {"32-bit wrap, no correction", 4294967290LL, 5, 1000, -4294967285.0, "-4,294,967,285"},
        {"no elapsed time", 1, 9, 0, 0, ""},
        {"unchanged", 9, 9, 1000, 0, ""},
    };
    for (const Case& c : cases) {
        // A new list for each case makes its first value a first value again, and the counter is
        // sure to be at index 0.
        TCustomCountersList counters;
        counters.BeginSample();
        counters.SetSampleTick(10000);
        counters.SetValue(QStringLiteral("x"), c.before);
        counters.BeginSample();
        counters.SetSampleTick(10000 + c.elapsedMs);
        counters.SetValue(QStringLiteral("x"), c.after);
        EXPECT_DOUBLE_EQ(counters.GetRate(0), c.rate) << c.what;
        EXPECT_EQ(counters.GetRateText(0), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(CountersListTest, TextAndTickCountersAndNumberFormat)
{
    cycle(1000);
    list.SetText(QStringLiteral("Name"), QStringLiteral("FS1"));
    list.SetTicks(QStringLiteral("Up"), 10000);
    list.SetValue(QStringLiteral("Big"), 1234567);
    list.SetValue(QStringLiteral("Neg"), -5);
    cycle(2000);
    list.SetText(QStringLiteral("Name"), QStringLiteral("FS2"));
    // Looks the index up by name at each call, so the checks do not depend on the order in which
    // the list keeps its counters.
    const auto text = [&](const char* name) { return list.GetValueText(list.IndexOf(QString::fromUtf8(name))); };
    EXPECT_EQ(text("Name"), QStringLiteral("FS2"));
    EXPECT_EQ(text("Up"), QStringLiteral("9 Min 9.3 Sec "));
    EXPECT_EQ(text("Big"), QStringLiteral("1,234,567"));
    EXPECT_EQ(text("Neg"), QStringLiteral("-5"));
    const int name = list.IndexOf(QStringLiteral("Name"));
    // The text did change from FS1 to FS2, but a text counter has no rate and its number reads as
    // 0.
    EXPECT_EQ(list.GetRate(name), 0);
    EXPECT_EQ(list.GetRateText(name), QString());
    EXPECT_EQ(list.GetNumber(name), 0);
    // An index past the end gives 0, not a failure.
    EXPECT_EQ(list.GetNumber(99), 0);
    EXPECT_EQ(list.GetNumber(list.IndexOf(QStringLiteral("Big"))), 1234567);

    list.SetParameterText(QStringLiteral("vol1"));
    // Setting the parameter's text leaves the numeric parameter alone.
    EXPECT_EQ(list.GetParam(), 0);
    list.SetParam(3);
    EXPECT_EQ(list.GetParam(), 3);
    EXPECT_EQ(list.Name(), QStringLiteral("Unknown"));
    list.Delete(0);
    // Four counters were set above, and setting Name a second time made no fifth.
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Samplers set the same names every cycle, spelt as they like: every
// spelling reaches the one counter, and a counter deleted or cleared is
// made anew (its value and kind fresh) by the next sample of its name.
TEST_F(CountersListTest, SpellingsShareACounterUntilItIsDeleted)
{
    cycle(1000);
    list.SetValue(QStringLiteral("Cache Hits"), 5);
    list.SetValue(QStringLiteral("cache hits"), 7);
    list.SetValue(QStringLiteral("Beta"), 1);
    // Two spellings and Beta make two counters, not three; the second spelling has overwritten the
    // 5 with 7 in the same cycle.
    ASSERT_EQ(list.Count(), 2);
    const int hits = list.IndexOf(QStringLiteral("CACHE HITS"));
    EXPECT_EQ(list.GetNumber(hits), 7);
    EXPECT_EQ(list.GetName(hits), QStringLiteral("Cache Hits")); // the first spelling names it
    EXPECT_EQ(list.FoldedName(hits), QStringLiteral("cache hits"));

    list.Delete(hits);
    ASSERT_EQ(list.Count(), 1);
    cycle(2000);
    list.SetText(QStringLiteral("cache hits"), QStringLiteral("gone and back"));
    ASSERT_EQ(list.Count(), 2);
    // Indexes are looked up afresh after the deletion, since removing an entry can move the
    // others.
    const int back = list.IndexOf(QStringLiteral("Cache Hits"));
    EXPECT_EQ(list.GetName(back), QStringLiteral("cache hits"));
    // The deleted counter held a number. Had anything of it survived, the old kind or the old
    // spelling would show here.
    EXPECT_EQ(list.Data(back).kind, TStatKind::Text);
    EXPECT_EQ(list.GetValueText(back), QStringLiteral("gone and back"));
    // Beta was not set again after the deletion, so this shows that its name still leads to its
    // own value.
    EXPECT_EQ(list.GetNumber(list.IndexOf(QStringLiteral("beta"))), 1);

    list.Clear();
    list.SetValue(QStringLiteral("Beta"), 2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetNumber(0), 2);
    // Beta went from 1 to 2, but Clear came between, so there is no earlier value to compare with.
    EXPECT_FALSE(list.IsChanged(0)); // a first value again
}

} // namespace
