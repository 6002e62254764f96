/*
 * Checks the sorted integer list and its object-carrying variant through their public calls:
 * order, search, duplicates, errors, change events, growth and assignment. The helper fill sets
 * the duplicate rule and then adds the values one at a time, so they pass through the list's own
 * ordering and duplicate check. The helper messageOf runs an action and turns the list's own
 * exception into its text, which the tests compare. The tests share no state; each builds its own
 * lists.
 */
#include "foundation/IntList.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The default here is Accept, while a new list raises an error on duplicates. The rule stays on
// the list afterwards, so a later Add in the same test follows it too.
void fill(TIntList& list, std::initializer_list<std::int32_t> values, TDuplicates duplicates = TDuplicates::Accept)
{
    list.SetDuplicates(duplicates);
    for (std::int32_t value : values)
        list.Add(value);
}

// An empty result means that no EIntegerListError was raised; exceptions of other types pass
// through to the test.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EIntegerListError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(IntList, FindReturnsTheFirstPositionNotLessThanTheValue)
{
    TIntList list;
    list.SetDuplicates(TDuplicates::Accept);
    for (std::int32_t value : {9, 5, 1, 5})
        list.Add(value);
    ASSERT_EQ(list.Values(), (QList<std::int32_t>{1, 5, 5, 9}));
    struct Case {
        std::int32_t value;
        bool found;
        int position;
    };
    // A missing value gets the place where it would be inserted: 6 belongs after the second 5
    // (index 2), so 3, and 10 is above everything, so 4, which equals the count.
    const Case cases[] = {{5, true, 1}, {6, false, 3}, {0, false, 0}, {1, true, 0}, {9, true, 3}, {10, false, 4}};
    for (const Case& c : cases) {
        // -1 is no expected position, so a Find that leaves the argument untouched fails, also
        // when the value is absent.
        int position = -1;
        EXPECT_EQ(list.Find(c.value, position), c.found) << c.value;
        EXPECT_EQ(position, c.position) << c.value;
    }
}

TEST(IntList, DuplicatesFollowTheChosenRule)
{
    TIntList strict; // Error is the default
    strict.Add(3);
    EXPECT_EQ(messageOf([&] { strict.Add(3); }), QStringLiteral("Integer list does not allow duplicates"));
    EXPECT_EQ(strict.Count(), 1);

    TIntList ignoring;
    fill(ignoring, {1, 3, 5}, TDuplicates::Ignore);
    // The return value is the position of the 3 already in the list.
    EXPECT_EQ(ignoring.Add(3), 1);
    EXPECT_EQ(ignoring.Count(), 3);

    TIntList accepting;
    fill(accepting, {1, 3, 5});
    accepting.Add(3);
    EXPECT_EQ(accepting.Values(), (QList<std::int32_t>{1, 3, 3, 5}));
}

TEST(IntList, ExtremeValuesSortAndSearch)
{
    TIntList list;
    // The difference between INT_MIN and INT_MAX does not fit an int, so ordering by subtraction
    // would fail here.
    fill(list, {INT_MAX, 0, INT_MIN, -1, 1});
    EXPECT_EQ(list.Values(), (QList<std::int32_t>{INT_MIN, -1, 0, 1, INT_MAX}));
    EXPECT_EQ(list.IndexOf(INT_MIN), 0);
    EXPECT_EQ(list.IndexOf(INT_MAX), 4);

    TIntList unsorted;
    unsorted.SetSorted(false);
    for (std::int32_t value : {INT_MAX, INT_MIN, 7})
        unsorted.Add(value);
    EXPECT_EQ(unsorted.Values(), (QList<std::int32_t>{INT_MAX, INT_MIN, 7}));
    // Sort orders the values once; it does not turn on the sorted mode, as the last check shows.
    unsorted.Sort();
    EXPECT_EQ(unsorted.Values(), (QList<std::int32_t>{INT_MIN, 7, INT_MAX}));
    EXPECT_FALSE(unsorted.Sorted());
}

TEST(IntList, BadOperationsRaiseAndStillReportTheChange)
{
    TIntList list;
    fill(list, {1, 2});
    int changing = 0, changed = 0;
    // The handlers are set after fill, so its additions are not counted.
    list.SetOnChanging([&](TCommonIntList&) { ++changing; });
    list.SetOnChange([&](TCommonIntList&) { ++changed; });

    EXPECT_EQ(messageOf([&] { list.Delete(2); }), QStringLiteral("Integer list index out of bounds (2)"));
    EXPECT_EQ(messageOf([&] { list.Get(-1); }), QStringLiteral("Integer list index out of bounds (-1)"));
    EXPECT_EQ(messageOf([&] { list.Put(0, 5); }), QStringLiteral("Operation not allowed on sorted list"));
    EXPECT_EQ(messageOf([&] { list.Exchange(0, 9); }), QStringLiteral("Integer list index out of bounds (9)"));
    EXPECT_EQ(changing, 2); // Delete and Put announce the change before they fail
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(list.Values(), (QList<std::int32_t>{1, 2}));
}

TEST(IntList, GrowthFollowsTheCapacitySteps)
{
    TIntList list;
    list.SetSorted(false);
    QList<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(i);
        if (capacities.isEmpty() || capacities.last() != list.GetCapacity())
            capacities.append(list.GetCapacity());
    }
    // Steps of 4 lead to 12, steps of 16 to 76, then a quarter is added, rounded down: 76 + 19 =
    // 95, 95 + 23 = 118, enough for 100 values.
    EXPECT_EQ(capacities, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(IntList, AssignCopiesValuesAndRules)
{
    TIntList source;
    fill(source, {4, 2, 8}, TDuplicates::Ignore);
    TIntList target;
    target.SetSorted(false);
    target.Add(99);
    target.Assign(source);
    EXPECT_EQ(target.Values(), (QList<std::int32_t>{2, 4, 8}));
    EXPECT_TRUE(target.Sorted());
    EXPECT_EQ(target.Duplicates(), TDuplicates::Ignore);
}

TEST(IntObjectList, OwningListReleasesObjectsPerEntry)
{
    struct Thing {
        bool* gone = nullptr;
        ~Thing()
        {
            if (gone)
                *gone = true;
        }
    };
    // The flags live outside the inner block because the destructors write to them as late as the
    // end of that block.
    bool ownedGone = false, sharedGone = false, rejectedGone = false;
    {
        TIntObjectList<Thing> list(true);
        list.SetDuplicates(TDuplicates::Ignore);
        list.AddObject(1, new Thing{&ownedGone});
        auto shared = std::make_shared<Thing>();
        shared->gone = &sharedGone;
        list.AddObject(2, shared);
        // Ignored duplicate: the list does not take the object.
        EXPECT_EQ(list.AddObject(1, new Thing{&rejectedGone}), 0);
        EXPECT_TRUE(rejectedGone);
        EXPECT_EQ(list.Count(), 2);

        // Remove takes the key and Delete the index: once key 2 is gone, key 1 is at index 0.
        list.Remove(2);
        EXPECT_FALSE(sharedGone);
        EXPECT_EQ(shared.use_count(), 1);
        list.Delete(0);
        EXPECT_TRUE(ownedGone);
    }
    EXPECT_TRUE(sharedGone);
}

TEST(IntObjectList, FindComparesKeysAndAssignSharesObjects)
{
    int a = 1, b = 2, c = 3;
    TIntObjectList<int> list;
    // The keys arrive out of order, so each object has to move together with its key.
    list.AddObject(30, &c);
    list.AddObject(10, &a);
    list.AddObject(20, &b);
    int position = -1;
    ASSERT_TRUE(list.Find(20, position));
    EXPECT_EQ(list.GetObject(position), &b);
    EXPECT_EQ(messageOf([&] { list.GetObject(3); }), QStringLiteral("Integer list index out of bounds (3)"));

    TIntObjectList<int> copy;
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetObject(0), &a);
    EXPECT_EQ(copy.Get(2), 30);

    TIntList plain;
    fill(plain, {7});
    copy.Assign(plain); // anything but another object list is ignored
    EXPECT_EQ(copy.Count(), 3);
}
