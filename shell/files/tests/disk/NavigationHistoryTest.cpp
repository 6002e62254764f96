#include "shell/files/NavigationHistory.h"

#include <gtest/gtest.h>

namespace {

// Visits paths the way the page does: only when they differ from the newest.
void Visit(TNavigationHistoryList& history, const QString& path, bool newVisit = true)
{
    if (path != history.GetLast())
        history.Add(path, newVisit);
}

} // namespace

TEST(NavigationHistory, BackThenANewVisitAppendsBehindTheRest)
{
    TNavigationHistoryList history(10);
    // Empty: at both ends, nothing to list.
    EXPECT_TRUE(history.IsAtFirst());
    EXPECT_TRUE(history.IsAtLast());
    EXPECT_EQ(history.GetLast(), QString());
    EXPECT_TRUE(history.GetBackList().isEmpty());
    EXPECT_TRUE(history.GetForwardList().isEmpty());
    EXPECT_EQ(history.Current(), 0);

    for (const char* p : {"SYS:A", "SYS:B", "SYS:C"})
        Visit(history, p);
    Visit(history, "SYS:C"); // the newest again: nothing added
    EXPECT_EQ(history.Items(), (QStringList{"SYS:A", "SYS:B", "SYS:C"}));

    history.Add("SYS:A", false); // picked from the "Back" list
    EXPECT_EQ(history.Current(), 0);
    EXPECT_TRUE(history.IsAtFirst());
    EXPECT_FALSE(history.IsAtLast());
    EXPECT_EQ(history.GetForwardList(), (QStringList{"SYS:B", "SYS:C"}));

    Visit(history, "SYS:D");
    EXPECT_EQ(history.Items(), (QStringList{"SYS:A", "SYS:B", "SYS:C", "SYS:D"}));
    EXPECT_EQ(history.Current(), 3);
    EXPECT_EQ(history.GetBackList(), (QStringList{"SYS:C", "SYS:B", "SYS:A"}));
    EXPECT_TRUE(history.GetForwardList().isEmpty());

    // A move differing only in case lands on the listed entry.
    history.Add("sys:b", false);
    EXPECT_EQ(history.Current(), 1);
    EXPECT_EQ(history.Items().size(), 4);
    // A new visit of a listed (not newest) path appends it once more.
    Visit(history, "SYS:B");
    EXPECT_EQ(history.Items(), (QStringList{"SYS:A", "SYS:B", "SYS:C", "SYS:D", "SYS:B"}));
    EXPECT_EQ(history.Current(), 4);
    // A move to a path no longer listed is a visit.
    history.Add("SYS:GONE", false);
    EXPECT_EQ(history.GetLast(), QStringLiteral("SYS:GONE"));
    EXPECT_EQ(history.Current(), 5);
}

TEST(NavigationHistory, TheEleventhVisitDropsTheOldest)
{
    TNavigationHistoryList history(10);
    for (int i = 1; i <= 11; ++i)
        Visit(history, QStringLiteral("SYS:D%1").arg(i));
    ASSERT_EQ(history.Items().size(), 10);
    EXPECT_EQ(history.Items().first(), QStringLiteral("SYS:D2"));
    EXPECT_EQ(history.GetLast(), QStringLiteral("SYS:D11"));
    EXPECT_EQ(history.Current(), 9);
    EXPECT_TRUE(history.IsAtLast());
    EXPECT_EQ(history.GetBackList().size(), 9);
}
