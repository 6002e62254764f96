// The navigator: activation refused for greyed, hidden and unknown groups,
// one change signal per real change, the header naming the active group.
#include "shell/NavBar.h"

#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

// Group handles are the indices AddGroup returns, and tags (1, 7, 4) are separate numbers looked
// up with FindGroupByTag. config is made active before the refusals, so a refused call can be seen
// to leave it in place.
TEST(NavBar, ActivationIsRefusedForGreyedHiddenAndUnknownGroups)
{
    TKLNavBar bar;
    const int config = bar.AddGroup(QStringLiteral("gConfig"), QStringLiteral("Configuration"), 1);
    const int hidden = bar.AddGroup(QStringLiteral("gProcesses"), QStringLiteral("Processes"), 7, true, false);
    const int nlm = bar.AddGroup(QStringLiteral("gNLM"), QStringLiteral("Running NLM List"), 4, false);
    // Attached after the groups are added, so the count covers only what the activations below
    // cause.
    QSignalSpy changes(&bar, &TKLNavBar::activeGroupChanged);

    EXPECT_TRUE(bar.SetActiveGroup(config));
    EXPECT_TRUE(bar.SetActiveGroup(config));
    EXPECT_EQ(changes.count(), 1) << "activating the active group again changes nothing";
    EXPECT_EQ(bar.Header()->Caption(), QStringLiteral("Configuration"));

    bar.SetGroupGreyed(nlm, true);
    struct Case {
        int group;
        const char* why;
    };
    // The three AddGroup calls never handed out 42. -1 is also what FindGroupByTag gives for a tag
    // no group has, so a failed lookup passed straight on is refused too.
    for (const Case& c : {Case{nlm, "greyed"}, Case{hidden, "hidden"}, Case{42, "unknown"}, Case{-1, "none"}}) {
        EXPECT_FALSE(bar.SetActiveGroup(c.group)) << c.why;
        EXPECT_EQ(bar.ActiveGroup(), config) << c.why;
    }
    // A click on the greyed group's button is refused the same way.
    bar.findChild<QToolButton*>(QStringLiteral("gNLM"))->click();
    EXPECT_EQ(bar.ActiveGroup(), config);
    EXPECT_EQ(changes.count(), 1);

    // Ungreying and activating together raise the count by one, from 1 to 2.
    bar.SetGroupGreyed(nlm, false);
    EXPECT_TRUE(bar.SetActiveGroup(nlm));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.last().at(0).toInt(), nlm);
    EXPECT_EQ(bar.FindGroupByTag(4), nlm);
    EXPECT_EQ(bar.FindGroupByTag(9), -1);
}

TEST(NavBar, OnlyExpandableGroupsChangeTheirExpansion)
{
    TKLNavBar bar;
    const int config = bar.AddGroup(QStringLiteral("gConfig"), QStringLiteral("Configuration"), 1);
    const int nlm = bar.AddGroup(QStringLiteral("gNLM"), QStringLiteral("Running NLM List"), 4, false);
    bar.SetGroupExpanded(config, false);
    // AddGroup's fourth argument was false for this group, so the call is ignored and the group
    // stays expanded.
    bar.SetGroupExpanded(nlm, false);
    EXPECT_FALSE(bar.GroupExpanded(config));
    EXPECT_TRUE(bar.GroupExpanded(nlm));
    EXPECT_FALSE(bar.GroupExpandable(nlm));
}
