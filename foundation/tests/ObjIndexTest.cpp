/*
 * Checks the sorted indexes TStrObjIndex and TIntObjIndex, which file object pointers under a key
 * that a callback reads from the object. The tests add items out of order, then compare positions,
 * counts and lookups by key (Find) and by identity (FindObject, Remove). Ownership is observed
 * from outside: an item raises a flag when it is destroyed, and shared pointers report their use
 * count. The last test fills one index from four threads and examines it only after they have
 * ended.
 */
#include "foundation/ObjIndex.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace {

// The destructor writes through the pointer, so the flag must outlive the item. A null pointer
// means that nobody is watching.
struct Item {
    QString name;
    std::int32_t number = 0;
    bool* destroyed = nullptr;
    ~Item()
    {
        if (destroyed)
            *destroyed = true;
    }
};

TStrObjIndex<Item> nameIndex(bool owns = false)
{
    return TStrObjIndex<Item>([](const Item& item) { return item.name; }, owns);
}

} // namespace

TEST(ObjIndex, FindOnAnEmptyIndexIsFalseAtPositionZero)
{
    TStrObjIndex<Item> index([](const Item& item) { return item.name; });
    Item a{QStringLiteral("a")};
    index.Add(&a);
    int position = -1;
    ASSERT_TRUE(index.Find(QStringLiteral("A"), position)); // last comparison: equal
    index.Clear();
    // With no entries there is nothing to compare, so the hit just before must not leak into this
    // answer.
    EXPECT_FALSE(index.Find(QStringLiteral("a"), position));
    EXPECT_EQ(position, 0);
}

TEST(ObjIndex, StringKeysSortAndCompareWithoutCaseUnlessAsked)
{
    TStrObjIndex<Item> index([](const Item& item) { return item.name; });
    Item b{QStringLiteral("beta")}, a{QStringLiteral("Alpha")}, c{QStringLiteral("gamma")};
    // Added as beta, gamma, Alpha, so the positions below can only come from sorting, not from
    // insertion order.
    index.Add(&b);
    index.Add(&c);
    index.Add(&a);
    ASSERT_EQ(index.Count(), 3);
    EXPECT_EQ(index.Items(0), &a);
    EXPECT_EQ(index.Items(1), &b);
    EXPECT_EQ(index.Items(2), &c);

    int position = -1;
    EXPECT_TRUE(index.Find(QStringLiteral("GAMMA"), position));
    EXPECT_EQ(position, 2);
    // A miss still sets the position to the insertion point: "delta" sorts after Alpha and beta,
    // so it gets 2, where gamma now stands.
    EXPECT_FALSE(index.Find(QStringLiteral("delta"), position));
    EXPECT_EQ(position, 2); // where it belongs

    // The mode changes while entries are present. Alpha, beta, gamma is also their order by
    // character code, so "GAMMA" misses because of its case alone.
    index.SetCaseSensitive(true);
    EXPECT_FALSE(index.Find(QStringLiteral("GAMMA"), position));
    EXPECT_TRUE(index.Find(QStringLiteral("gamma"), position));
}

// Equal keys are kept side by side; removing one removes that very object.
TEST(ObjIndex, RemoveTakesTheIdenticalObjectAmongEqualKeys)
{
    auto index = nameIndex();
    Item first{QStringLiteral("same")}, second{QStringLiteral("same")}, other{QStringLiteral("other")};
    index.Add(&first);
    index.Add(&other);
    index.Add(&second);
    ASSERT_EQ(index.Count(), 3);

    // The key "same" fits two entries, so the choice between them has to be made by address.
    EXPECT_TRUE(index.Remove(&second));
    ASSERT_EQ(index.Count(), 2);
    int position = -1;
    EXPECT_TRUE(index.FindObject(&first, position));
    EXPECT_EQ(index.Items(position), &first);
    EXPECT_FALSE(index.FindObject(&second, position));
    EXPECT_FALSE(index.Remove(&second));
}

TEST(ObjIndex, IntegerIndexRemovesTheIdenticalObjectAtAnySize)
{
    // The sizes lie just below, at and well above 100. With seven distinct keys, each key occurs
    // 14 to 22 times.
    for (const int size : {99, 100, 150}) {
        TIntObjIndex<Item> index([](const Item& item) { return item.number; });
        // The vector gets its full size first, because the index holds element addresses and
        // growth would move the elements. The braces still select the size constructor, as size_t
        // does not convert to Item.
        std::vector<Item> items{size_t(size)};
        for (int i = 0; i < size; ++i) {
            items[size_t(i)].number = i % 7; // many equal keys
            index.Add(&items[size_t(i)]);
        }
        // The victim is item 49, 50 or 75, with key 0, 1 or 5, so it has many neighbours with the
        // same key.
        Item& victim = items[size_t(size / 2)];
        EXPECT_TRUE(index.Remove(&victim)) << size;
        EXPECT_EQ(index.Count(), size - 1);
        int position = -1;
        EXPECT_FALSE(index.FindObject(&victim, position)) << size;
        // The count alone would not show that the wrong twin was removed; finding the other items
        // by address does.
        for (int i = 0; i < size; ++i) {
            if (&items[size_t(i)] == &victim)
                continue;
            EXPECT_TRUE(index.FindObject(&items[size_t(i)], position)) << size << " item " << i;
        }
    }
}

TEST(ObjIndex, IntegerKeysAtBothEndsOfTheRange)
{
    TIntObjIndex<Item> index([](const Item& item) { return item.number; });
    // INT_MAX - INT_MIN does not fit in an int, so ordering keys by a plain int subtraction would
    // put these in the wrong place.
    Item low{{}, INT_MIN}, high{{}, INT_MAX}, zero{{}, 0}, minusOne{{}, -1};
    index.Add(&high);
    index.Add(&zero);
    index.Add(&low);
    index.Add(&minusOne);
    EXPECT_EQ(index.Keys(0), INT_MIN);
    EXPECT_EQ(index.Keys(1), -1);
    EXPECT_EQ(index.Keys(2), 0);
    EXPECT_EQ(index.Keys(3), INT_MAX);
    int position = -1;
    EXPECT_TRUE(index.Find(INT_MIN, position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(index.Find(INT_MAX, position));
    EXPECT_EQ(position, 3);
}

TEST(ObjIndex, AddKeyedUsesTheGivenKey)
{
    TIntObjIndex<Item> index([](const Item& item) { return item.number; });
    Item item{{}, 5};
    // The entry is filed under 42, although the callback would return 5 for this item.
    index.AddKeyed(42, &item);
    int position = -1;
    EXPECT_TRUE(index.Find(42, position));
    EXPECT_FALSE(index.Find(5, position));
    EXPECT_TRUE(index.Remove(&item)); // found by identity although its own key differs
    EXPECT_EQ(index.Count(), 0);
}

// An owning index decides per entry: an adopted object is destroyed with its
// entry, a shared one only loses the index's reference.
TEST(ObjIndex, OwningIndexReleasesEachEntryAsItWasAdded)
{
    bool adoptedGone = false, sharedGone = false;
    auto index = nameIndex(true);
    index.Add(new Item{QStringLiteral("adopted"), 0, &adoptedGone}); // first entry: not shared
    auto shared = std::make_shared<Item>(Item{QStringLiteral("shared")});
    // Set only now, because make_shared copies from a temporary Item whose destructor would
    // otherwise raise the flag at once.
    shared->destroyed = &sharedGone;
    index.Add(shared);
    EXPECT_EQ(shared.use_count(), 2);

    int position = -1;
    ASSERT_TRUE(index.Find(QStringLiteral("shared"), position));
    index.Delete(position);
    EXPECT_FALSE(sharedGone); // we still hold it
    EXPECT_EQ(shared.use_count(), 1);

    // Only the adopted entry is left here, since Delete has already dropped the shared one.
    index.Clear();
    EXPECT_TRUE(adoptedGone);
    EXPECT_FALSE(sharedGone);
    shared.reset();
    EXPECT_TRUE(sharedGone);
}

TEST(ObjIndex, NonOwningIndexNeverDestroys)
{
    bool gone = false;
    {
        auto index = nameIndex(false);
        Item* item = new Item{QStringLiteral("x"), 0, &gone};
        index.Add(item);
        index.Clear();
        EXPECT_FALSE(gone);
        // The item still belongs to the test after Clear, so it has to be deleted here.
        delete item;
    }
    EXPECT_TRUE(gone);
}

TEST(ObjIndex, AssignListSortsAndAssignSharesTheObjects)
{
    auto index = nameIndex(true);
    std::vector<std::shared_ptr<Item>> items{std::make_shared<Item>(Item{QStringLiteral("c")}),
                                             std::make_shared<Item>(Item{QStringLiteral("a")}),
                                             std::make_shared<Item>(Item{QStringLiteral("b")})};
    index.AssignList(items);
    ASSERT_EQ(index.Count(), 3);
    EXPECT_EQ(index.Items(0)->name, QStringLiteral("a"));
    EXPECT_EQ(index.Items(2)->name, QStringLiteral("c"));

    auto copy = nameIndex(true);
    copy.Assign(index);
    EXPECT_EQ(copy.Items(1), index.Items(1));
    // items[2] is "b", which sorts to position 1 in both indexes.
    EXPECT_EQ(items[2].use_count(), 3); // ours, the index's and the copy's
}

TEST(ObjIndex, BadPositionsRaise)
{
    auto index = nameIndex();
    EXPECT_THROW(index.Delete(0), Exception);
    EXPECT_THROW(index.Items(-1), Exception);
    Item item{QStringLiteral("x")};
    // The index is empty, so position 2 lies beyond its end, not just at it.
    EXPECT_THROW(index.Insert(2, &item), Exception);
}

TEST(ObjIndex, ConcurrentAddsAndRemovesKeepTheIndexSorted)
{
    TIntObjIndex<Item> index([](const Item& item) { return item.number; });
    constexpr int perThread = 500;
    // Allocated before the threads start: the index stores addresses into these vectors, so they
    // must not be resized later.
    std::vector<std::vector<Item>> items(4, std::vector<Item>(perThread));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. The references stay valid
        // because the threads are joined before the locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // The number is set before Add, which reads it as the key. Thread 0 produces 0,
                // 31, 62, 93, 27 and so on: unsorted, and repeated within and across threads.
                items[size_t(t)][size_t(i)].number = (i * 31 + t) % 97;
                index.Add(&items[size_t(t)][size_t(i)]);
            }
            // Removes the even items, 250 per thread, while other threads may still be adding;
            // 1000 of 2000 entries remain.
            for (int i = 0; i < perThread; i += 2)
                index.Remove(&items[size_t(t)][size_t(i)]);
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(index.Count(), 4 * perThread / 2);
    // Neighbours may be equal, because only 97 different keys exist for 1000 entries.
    for (int i = 1; i < index.Count(); ++i)
        EXPECT_LE(index.Keys(i - 1), index.Keys(i));
}
