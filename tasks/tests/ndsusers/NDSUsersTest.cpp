// The users of a directory container and its sub-containers, against the
// real simulator with a tree whose sub-container holds an alias of its
// parent and an alias of a user.
#include "netware/client/NWClient.h"
#include "tasks/NDSUsers.h"
#include "testsupport/SimEnvironment.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

TEST(NDSUsers, EveryUserBelowAContainerOnceAndAnAliasOfTheParentNeverLoops)
{
    ConnRef ref = 0;
    ASSERT_EQ(nwclient::AttachToServer("TS1", "admin.acme", ref), 0);
    TNDSUsers users;
    users.SetServer(ref);
    EXPECT_EQ(users.TreeName(), "TASK_TREE");

    struct Case {
        const char* container;
        QStringList expected;
    };
    const Case cases[] = {
        {".sales.acme", {"amiller.sales.acme", "jdoe.sales.acme", "bkim.east.sales.acme"}},
        {".east.sales.acme", {"bkim.east.sales.acme"}},
        {".acme", {"admin.acme", "amiller.sales.acme", "jdoe.sales.acme", "bkim.east.sales.acme"}},
        {"", {"admin.acme", "amiller.sales.acme", "jdoe.sales.acme", "bkim.east.sales.acme"}},
        {".nosuch.acme", {}},
    };
    for (const Case& c : cases) {
        QStringList list{"left over"};
        users.GetContainerUsers(QString::fromLatin1(c.container), list);
        QStringList sorted = list;
        sorted.sort(Qt::CaseInsensitive);
        QStringList expected = c.expected;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(sorted, expected) << c.container << ": " << list.join(',').toStdString();
    }
    // Without a connection there is no tree and nothing to list.
    TNDSUsers none;
    none.SetServer(0);
    QStringList list{"x"};
    none.GetContainerUsers(".sales.acme", list);
    EXPECT_TRUE(list.isEmpty());
}

} // namespace
