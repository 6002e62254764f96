/*
 * Counts how often a look-up has to ask its source, with and without a TLookupMemo in scope. The
 * look-ups are static calls that take a callback, and the callback runs only when no remembered
 * answer applies. An answer is remembered only while a memo lives on the calling thread and only
 * for handles passed to Keep.
 */
#include "netware/LookupMemo.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// How often each look-up went to the "server".
struct Asker {
    int nameSpaceAsks = 0;
    int objectAsks = 0;
    // Empty stands for a look-up that failed, as opposed to one that answered no.
    std::optional<bool> nameSpaceAnswer = true;

    bool nameSpace(nwclient::ConnHandle handle, const QString& volume)
    {
        return TLookupMemo::NameSpaceLoaded(handle, volume, 4, [this] {
            ++nameSpaceAsks;
            return nameSpaceAnswer;
        });
    }
    bool object(nwclient::ConnHandle handle, std::uint32_t id)
    {
        return TLookupMemo::ObjectExists(handle, id, [this, id] {
            ++objectAsks;
            return id != 7;
        });
    }
};

} // namespace

TEST(LookupMemo, KeptHandlesAskOncePerFactOthersEveryTime)
{
    Asker a;
    EXPECT_TRUE(a.nameSpace(1, "SYS"));
    EXPECT_TRUE(a.nameSpace(1, "SYS"));
    EXPECT_EQ(a.nameSpaceAsks, 2) << "no memo: every call asks";
    {
        TLookupMemo memo;
        memo.Keep(1);
        // Starts the counters again, so the two calls made without a memo don't count below.
        a = Asker{};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(a.nameSpace(1, "SYS"));
            EXPECT_TRUE(a.nameSpace(1, "sys"));
            EXPECT_TRUE(a.nameSpace(1, "DATA"));
            EXPECT_TRUE(a.nameSpace(2, "SYS")); // not kept: its number may stand for another server later
            EXPECT_TRUE(a.object(1, 5));
            EXPECT_FALSE(a.object(1, 7));
        }
        // Handle 1 asks once for SYS, which "sys" shares, and once for DATA. Handle 2 asks in each
        // of the three rounds.
        EXPECT_EQ(a.nameSpaceAsks, 2 + 3);
        // Both answers are remembered, the "no" for id 7 as well as the "yes" for id 5.
        EXPECT_EQ(a.objectAsks, 2);
        // The memo belongs to its thread.
        Asker other;
        // The join makes the counter final before it is read, and keeps the captured reference
        // valid while the thread runs.
        std::thread([&] {
            other.nameSpace(1, "SYS");
            other.nameSpace(1, "SYS");
        }).join();
        EXPECT_EQ(other.nameSpaceAsks, 2);
    }
    a = Asker{};
    a.nameSpace(1, "SYS");
    EXPECT_EQ(a.nameSpaceAsks, 1) << "the memo ended with its scope";
}

TEST(LookupMemo, AFailedNameSpaceLookupIsAskedAgain)
{
    TLookupMemo memo;
    memo.Keep(1);
    Asker a;
    a.nameSpaceAnswer = std::nullopt;
    EXPECT_FALSE(a.nameSpace(1, "SYS"));
    a.nameSpaceAnswer = true;
    EXPECT_TRUE(a.nameSpace(1, "SYS"));
    EXPECT_TRUE(a.nameSpace(1, "SYS"));
    // The failed call and the first good one ask; the third call uses the remembered answer.
    EXPECT_EQ(a.nameSpaceAsks, 2);
}
