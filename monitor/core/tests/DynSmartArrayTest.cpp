// The value arrays under the monitored counters' histories: appending past
// the room, deleting, widening and independent copies.
#include "foundation/SmartArray.h"

#include <gtest/gtest.h>

namespace {

// Stops at Count(), not Length(), so spare room never enters a comparison.
std::vector<qint64> values(const TDynSmartArray& a)
{
    std::vector<qint64> result;
    for (qint32 i = 0; i < a.Count(); ++i)
        result.push_back(a.GetItem(i));
    return result;
}

} // namespace

TEST(DynSmartArray, GrowsPastItsRoomAndDeletesKeepOrder)
{
    // With the used count at 0, sixty values fill the room and the 61st has to grow it; a growth
    // step of 1 makes the length exactly 61.
    TDynSmartArray a(60, TElementKind::None, 1);
    a.SetUsedCount(0);
    for (int i = 1; i <= 61; ++i)
        a.Add(i);
    EXPECT_EQ(a.Count(), 61);
    EXPECT_EQ(a.Length(), 61);

    a.DeleteAt(0);
    ASSERT_EQ(a.Count(), 60);
    EXPECT_EQ(a.Length(), 61); // the room stays
    EXPECT_EQ(a.GetItem(0), 2);
    EXPECT_EQ(a.GetItem(59), 61);

    // After the first delete index i holds i + 2, so this removes 32 and leaves 31 and 33 as
    // neighbours.
    a.DeleteAt(30); // the middle: later values move down
    EXPECT_EQ(a.GetItem(29), 31);
    EXPECT_EQ(a.GetItem(30), 33);
    a.DeleteAt(a.Count() - 1); // the last: only the count drops
    EXPECT_EQ(a.Count(), 58);
    EXPECT_EQ(a.GetItem(57), 60);
}

TEST(DynSmartArray, IndexesOutsideTheCountRaise)
{
    TDynSmartArray a(0, TElementKind::Int8, 4);
    EXPECT_THROW(a.DeleteAt(0), ESmartArrayError);
    a.Add(5);
    a.Add(6);
    // Room beyond the count is not a value either.
    EXPECT_GT(a.Length(), a.Count());
    // Index 2 equals the count, the first one that is out of range although the room reaches
    // further.
    for (qint32 index : {-1, 2, a.Length(), 1 << 30})
        EXPECT_THROW(a.DeleteAt(index), ESmartArrayError) << index;
    EXPECT_EQ(values(a), (std::vector<qint64>{5, 6}));
}

TEST(DynSmartArray, ALargeValueWidensAndKeepsTheOthers)
{
    TDynSmartArray a(0, TElementKind::None, 1);
    // The four values include both ends of the Int8 range, so 128 is the first to need Int16;
    // 5000000000 does not fit 32 bits and takes the array straight to Int64.
    for (qint64 v : {-1, 0, 127, -128})
        a.Add(v);
    EXPECT_EQ(a.ElementKind(), TElementKind::Int8);
    a.Add(128);
    EXPECT_EQ(a.ElementKind(), TElementKind::Int16);
    a.Add(5000000000LL);
    EXPECT_EQ(a.ElementKind(), TElementKind::Int64);
    EXPECT_EQ(values(a), (std::vector<qint64>{-1, 0, 127, -128, 128, 5000000000LL}));
    a.DeleteAt(0);
    EXPECT_EQ(values(a), (std::vector<qint64>{0, 127, -128, 128, 5000000000LL}));
}

TEST(DynSmartArray, AssignMakesAnIndependentCopy)
{
    TDynSmartArray source(0, TElementKind::None, 3);
    for (qint64 v : {1, 2, 300})
        source.Add(v);
    // Starts with another kind, growth step and content than the source, so whatever Assign failed
    // to replace would show.
    TDynSmartArray copy(10, TElementKind::Int64, 1);
    copy.Add(99);
    copy.Assign(source);
    EXPECT_EQ(values(copy), (std::vector<qint64>{1, 2, 300}));
    EXPECT_EQ(copy.ElementKind(), TElementKind::Int16);
    EXPECT_EQ(copy.GrowthStep(), 3);
    EXPECT_EQ(copy.Length(), source.Length());

    // 70000 does not fit Int16, so the source widens and then shifts its values; storage shared
    // with the copy would show here.
    source.Add(70000);
    source.DeleteAt(0);
    source.DeleteAt(0);
    EXPECT_EQ(values(copy), (std::vector<qint64>{1, 2, 300}));
    EXPECT_EQ(copy.ElementKind(), TElementKind::Int16);
    copy.Add(4);
    EXPECT_EQ(values(source), (std::vector<qint64>{300, 70000}));

    // Self-assignment has to keep the values, which an Assign that dropped its own buffer before
    // copying would lose.
    copy.Assign(copy);
    EXPECT_EQ(values(copy), (std::vector<qint64>{1, 2, 300, 4}));
}
