// The registry template: a duplicate id refused with the registry's name
// and the id, the first entry kept, lookups, and the listing in id order.
#include "foundation/KeyedRegistry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message of the EDuplicateRegistration that action throws; empty when
// it throws nothing.
std::string refusalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDuplicateRegistration& e) {
        return e.what();
    }
    // The empty text differs from every expected message, so an id accepted twice shows up as a
    // failed comparison. An exception of another type is not caught here and fails the test by
    // itself.
    return {};
}

} // namespace

TEST(KeyedRegistry, DuplicateIdRefusedWithRegistryAndIdKeepingTheFirst)
{
    // The text given here opens the message of every refusal, which tells two registries with the
    // same id apart.
    TKeyedRegistry<int, QString> numbers(QStringLiteral("page registry"));
    TKeyedRegistry<QString, int> names(QStringLiteral("sub-page registry"));
    numbers.Add(7, QStringLiteral("first"));
    numbers.Add(-3, QStringLiteral("negative"));
    names.Add(QStringLiteral("General"), 1);
    struct Case {
        const char* what;
        // The second Add is kept as a function and runs only in the loop below. It refers to the
        // registries above, so they must outlive the table.
        std::function<void()> again;
        std::string message;
    };
    const Case cases[] = {
        {"number", [&] { numbers.Add(7, QStringLiteral("second")); }, "page registry: id 7 is registered twice"},
        {"negative number", [&] { numbers.Add(-3, QString()); }, "page registry: id -3 is registered twice"},
        {"name", [&] { names.Add(QStringLiteral("General"), 2); }, "sub-page registry: id General is registered twice"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.again), c.message) << c.what;
    // Find() gives null for an unknown id, so the pointer is checked before it is dereferenced.
    ASSERT_NE(numbers.Find(7), nullptr);
    EXPECT_EQ(*numbers.Find(7), QStringLiteral("first"));
    EXPECT_EQ(*names.Find(QStringLiteral("General")), 1);
    // -3 comes first although it was added after 7, and the refused second Adds left no extra ids.
    EXPECT_EQ(numbers.Ids(), QList<int>({-3, 7}));
    // A logic error to whoever catches those.
    EXPECT_THROW(names.Add(QStringLiteral("General"), 3), std::logic_error);
    // The id differs by case: another id.
    EXPECT_NO_THROW(names.Add(QStringLiteral("general"), 4));
}

TEST(KeyedRegistry, FindsWhatIsRegisteredAndListsInIdOrder)
{
    // An eight-bit id is a character type in C++. The refusal below must still write it as the
    // number 200, not as a character.
    TKeyedRegistry<std::uint8_t, QString> pages(QStringLiteral("pages"));
    EXPECT_EQ(pages.Find(1), nullptr);
    EXPECT_TRUE(pages.Entries().isEmpty());
    // Added out of order on purpose, so a listing in order of insertion would fail.
    for (std::uint8_t id : {std::uint8_t(9), std::uint8_t(2), std::uint8_t(200), std::uint8_t(5)})
        pages.Add(id, QString::number(id));
    // 200 stands last because ids are compared as numbers; ordered as text, "200" would come right
    // after "2".
    EXPECT_EQ(pages.Entries(), QStringList({"2", "5", "9", "200"}));
    EXPECT_EQ(pages.Ids(), QList<std::uint8_t>({2, 5, 9, 200}));
    ASSERT_NE(pages.Find(200), nullptr);
    EXPECT_EQ(*pages.Find(200), "200");
    EXPECT_TRUE(pages.Contains(5));
    EXPECT_FALSE(pages.Contains(6));
    EXPECT_EQ(pages.Find(6), nullptr);
    EXPECT_EQ(refusalOf([&] { pages.Add(200, {}); }), "pages: id 200 is registered twice");

    TKeyedRegistry<QString, int> kinds(QStringLiteral("kinds"));
    for (const char* kind : {"Statistics", "Devices", "LogViewer", "General"})
        kinds.Add(QString::fromLatin1(kind), 0);
    // Text ids are listed alphabetically, whatever the order in which they were added.
    EXPECT_EQ(kinds.Ids(), QStringList({"Devices", "General", "LogViewer", "Statistics"}));
}

TEST(KeyedRegistry, RemovedOrClearedIdMayBeRegisteredAgain)
{
    TKeyedRegistry<QString, int> kinds(QStringLiteral("kinds"));
    kinds.Add(QStringLiteral("Scripts"), 1);
    kinds.Add(QStringLiteral("Scheduler"), 2);
    EXPECT_TRUE(kinds.Remove(QStringLiteral("Scripts")));
    // The result tells whether there was an entry to remove, so removing the same id again is
    // harmless and gives false.
    EXPECT_FALSE(kinds.Remove(QStringLiteral("Scripts")));
    EXPECT_EQ(kinds.Find(QStringLiteral("Scripts")), nullptr);
    // Removal frees the id completely: the new entry is accepted and its value 3 replaces the
    // former 1.
    EXPECT_NO_THROW(kinds.Add(QStringLiteral("Scripts"), 3));
    EXPECT_EQ(*kinds.Find(QStringLiteral("Scripts")), 3);
    EXPECT_EQ(*kinds.Find(QStringLiteral("Scheduler")), 2); // the other untouched
    kinds.Clear();
    EXPECT_TRUE(kinds.Ids().isEmpty());
    EXPECT_NO_THROW(kinds.Add(QStringLiteral("Scheduler"), 4));
    // Only the entry added after Clear() is listed; the earlier values 2 and 3 are gone.
    EXPECT_EQ(kinds.Entries(), QList<int>({4}));
}
