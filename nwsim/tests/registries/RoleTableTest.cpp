// The simulator's role table refuses a role claimed twice as the suite's
// registries refuse a duplicate id: a logic error naming the table and the
// role, the first module keeping it.
#include "nwsim/RoleTable.h"
#include "nwsim/SimState.h"

#include <gtest/gtest.h>

namespace {

struct TClaims : nwsim::SimModule {
    TClaims(nwsim::SimState& state, QList<nwsim::RoleRange> ranges) : SimModule(state), ranges_(std::move(ranges)) {}
    QList<nwsim::RoleRange> roles() const override { return ranges_; }
    std::int32_t handle(std::uint16_t, nwwire::Reader&, nwwire::Writer&, nwsim::Session&) override { return 0; }
    QList<nwsim::RoleRange> ranges_;
};

} // namespace

TEST(RoleTableRegistry, RoleClaimedTwiceRefusedWithTableAndRole)
{
    nwsim::SimState state = nwsim::SimState::fromScenario({});
    TClaims volumes(state, {{0x0501, 0x057F}});
    struct Case {
        const char* what;
        QList<nwsim::RoleRange> claims;
        std::string message;
    };
    const Case cases[] = {
        {"one role again", {{0x0520, 0x0520}}, "role table: id 0x0520 is registered twice"},
        {"overlapping the end", {{0x0570, 0x0590}}, "role table: id 0x0570 is registered twice"},
        {"the wire server's own", {{0x0001, 0x0001}}, "role table: id 0x0001 is registered twice"},
    };
    nwsim::RoleTable table;
    table.reserve({0x0000, 0x00FF});
    table.add(volumes);
    for (const Case& c : cases) {
        TClaims again(state, c.claims);
        std::string message;
        try {
            table.add(again);
        } catch (const std::logic_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_EQ(table.find(0x0520).module, &volumes);
    EXPECT_EQ(table.find(0x057F).module, &volumes);
    EXPECT_EQ(table.find(0x0001).module, nullptr); // reserved, kept by the server
    EXPECT_EQ(table.find(0x0580).module, nullptr);
}
