// The page's rules without a server: rescans and details on a test clock,
// header and type texts, Clear's targets and its confirmations, the
// dialogs' rules.
#include "ConnTestSupport.h"

#include "console/pages/connections/ConnDetails.h"
#include "console/pages/connections/ConnDialogs.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/DiskLimitsDlg.h"
#include "console/pages/connections/NWConnView.h"
#include "console/pages/connections/RescanGate.h"
#include "console/widgets/RadioGroup.h"
#include "ui/GridView.h"

#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

using conntest::ApplyScan;
using conntest::Record;

TEST(ConnPage, RescanGateOnATestClock)
{
    // A new gate remembers 0 as the last start, so at 1000 with a duration of 0 the test is 1000 >
    // 0. The start at 1000 is what the next calls measure from.
    TRescanGate gate;
    // The first periodic refresh scans (no scan took any time yet).
    ASSERT_TRUE(gate.Decide(false, false, 1000, 0));
    // That scan took 4 s: periodic refreshes wait until 12 s have passed
    // since it began.
    const std::uint32_t lastScan = 4000;
    // 5000 - 1000 = 4000, well below 3 * 4000.
    EXPECT_FALSE(gate.Decide(false, false, 5000, lastScan));
    // Exactly 12000 ms have passed; the comparison is strict, so the limit itself still waits.
    EXPECT_FALSE(gate.Decide(false, false, 13000, lastScan));
    // While a scan runs nothing starts, forced or not.
    EXPECT_FALSE(gate.Decide(true, true, 20000, lastScan));
    // 12001 ms after the start at 1000. The refused call at 20000 must not have moved that start,
    // or this difference would wrap to a huge value.
    EXPECT_TRUE(gate.Decide(false, false, 13001, lastScan));
    EXPECT_EQ(gate.LastStart(), 13001u);
    // The user's refresh at once.
    EXPECT_TRUE(gate.Decide(true, false, 13002, lastScan));
    // Across the counter's wrap.
    TRescanGate wrap;
    // Begins 0x1000 ms before the counter wraps to 0.
    ASSERT_TRUE(wrap.Decide(true, false, 0xFFFFF000u, 0));
    // The unsigned difference is 0x2000 = 8192 ms, below 12000; a signed or wider subtraction
    // would go negative here.
    EXPECT_FALSE(wrap.Decide(false, false, 0x1000u, 4000)); // 8 s later
    // 0x3000 = 12288 ms, just over the 12000. The refusal before it left the start where it was.
    EXPECT_TRUE(wrap.Decide(false, false, 0x2000u, 4000)); // 12.3 s later
}

TEST(ConnPage, DetailsThrottleAndChartReset)
{
    // ShouldRead only asks; the connection and time change when Read is called, so a caller has to
    // pair the two.
    TDetailsThrottle throttle;
    // No connection is remembered yet (-1), so number 5 counts as another one although only 100 ms
    // are on the clock.
    EXPECT_TRUE(throttle.ShouldRead(5, 100));
    throttle.Read(5, 100);
    // 5100 - 100 is exactly IntervalMs and still too early; one millisecond more is enough.
    EXPECT_FALSE(throttle.ShouldRead(5, 5100));
    EXPECT_TRUE(throttle.ShouldRead(5, 5101));
    EXPECT_TRUE(throttle.ShouldRead(6, 200)); // another connection at once

    // Add returns false when there is no earlier sample of the same connection to compare with; it
    // then only remembers the totals and the time.
    TActivitySampler sampler;
    TConnDetails d;
    d.connNo = 5;
    d.bytesRead = 1000;
    d.requests = 10;
    double bytes = -1, requests = -1;
    // A new connection starts both charts over.
    EXPECT_FALSE(sampler.Add(d, 10'000, bytes, requests));
    d.bytesRead = 3000;
    d.bytesWritten = 1000;
    d.requests = 30;
    ASSERT_TRUE(sampler.Add(d, 12'000, bytes, requests));
    // Read and written bytes go into one chart: (3000 - 1000) + (1000 - 0) = 3000 over 2000 ms.
    EXPECT_DOUBLE_EQ(bytes, 1500); // 3000 bytes in 2 s
    // 30 - 10 = 20 requests over the same 2 s.
    EXPECT_DOUBLE_EQ(requests, 10);
    // Totals that went down (the number was reused): 0, never negative.
    d.bytesRead = 10;
    d.bytesWritten = 0;
    d.requests = 1;
    ASSERT_TRUE(sampler.Add(d, 13'000, bytes, requests));
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(requests, 0);
    // No time passed: counted as a second, still per second.
    d.bytesRead = 510;
    ASSERT_TRUE(sampler.Add(d, 13'000, bytes, requests));
    // The lowered totals became the new base: 510 - 10 = 500, divided by one second instead of by
    // zero.
    EXPECT_DOUBLE_EQ(bytes, 500);
    d.connNo = 6;
    // The totals are unchanged, but another number makes them a first sample again, and the
    // sampler follows that connection from here on.
    EXPECT_FALSE(sampler.Add(d, 14'000, bytes, requests));
    EXPECT_EQ(sampler.Connection(), 6);
}

TEST(ConnPage, HeaderAndTypeTexts)
{
    struct TypeCase {
        std::uint16_t type;
        const char* text;
    };
    // A type without a name is shown as four hex digits, as 0x1F becomes "001F".
    for (const TypeCase& c : std::vector<TypeCase>{{2, "NCP"}, {3, "NLM"}, {4, "AFP"}, {5, "FTAM"}, {6, "ANCP"},
                                                   {11, "NCPIP"}, {0, "INT"}, {0x1F, "001F"}})
        EXPECT_EQ(ConnTypeText(c.type), QString::fromLatin1(c.text)) << c.type;

    TConnDetails d;
    d.serverVersion = 650;
    d.userName = "ADMIN";
    // The expected text shows the order: 124 counts from 1900 and gives 2024, then month 5, day 6,
    // 07:45:02. The seventh byte does not appear in it.
    const std::uint8_t login[7] = {124, 5, 6, 7, 45, 2, 0};
    std::memcpy(d.loginTime, login, 7);
    struct Case {
        std::int32_t code;
        std::uint16_t status;
        const char* logged;
        const char* type;
        const char* user;
        bool tabs;
    };
    // With code 0 the status decides: 3 hides the user and the login time but keeps the type. A
    // code other than 0 hides the tabs and empties the type although connType is 11; 0x89C6 leaves
    // the login text empty too, and a code without a text of its own is shown in hex.
    for (const Case& c : std::vector<Case>{{0, 1, "06-05-2024 07:45:02", "NCPIP", "ADMIN", true},
                                           {0, 0x12, "06-05-2024 07:45:02", "NCPIP", "ADMIN", true},
                                           {0, 3, "Not logged in", "NCPIP", "", true},
                                           {0x897D, 0, "Not a licensed connection", "", "ADMIN", false},
                                           {0x89C6, 0, "", "", "ADMIN", false},
                                           {0x89FD, 0, "Error: 89FD", "", "ADMIN", false}}) {
        // One record serves all cases, so each field a case depends on is set anew; user name and
        // login time stay the same.
        d.code = c.code;
        d.status = c.status;
        d.connType = 11;
        const TDetailsHeader h = DetailsHeaderOf(d);
        EXPECT_EQ(h.logged, QString::fromLatin1(c.logged)) << c.code << " " << c.status;
        EXPECT_EQ(h.type, QString::fromLatin1(c.type)) << c.code;
        EXPECT_EQ(h.user, QString::fromLatin1(c.user)) << c.code;
        EXPECT_EQ(h.tabsVisible, c.tabs) << c.code;
    }
    // A NetWare 3 server: "NCP" and the login time of the connection
    // information.
    d.serverVersion = 312;
    // The last case left an error code behind, which would hide the login time. The status stays 0
    // from that case.
    d.code = 0;
    d.connType = 0;
    const TDetailsHeader old = DetailsHeaderOf(d);
    // Type 0 alone would read "INT"; the old server version is what makes it "NCP".
    EXPECT_EQ(old.type, "NCP");
    EXPECT_EQ(old.logged, "06-05-2024 07:45:02");
}

TEST(ConnPage, ClearTargetsAndConfirmations)
{
    // The test keeps its own pointer so that it can take the console rights away later while the
    // page holds the same object. The name matches the server ApplyScan uses by default.
    auto connection = std::make_shared<conntest::TFakeConnection>(0, "FS1");
    TConnsForm page(nullptr, nullptr, connection);
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(page.GroupBy()->ItemIndex() == 2); // never stored: by user
    TNWConnView& view = *page.ConnView();
    // a and b share the user, a and c the address, so both groupings used below have a group of
    // two rows.
    TConnScanRecord a = Record(1, "ADMIN", 1);
    TConnScanRecord b = Record(2, "ADMIN", 1);
    TConnScanRecord c = Record(3, "JSMITH", 2);
    conntest::SetIp(a.info, 127, 0, 0, 1);
    conntest::SetIp(b.info, 127, 0, 0, 2);
    conntest::SetIp(c.info, 127, 0, 0, 1);
    ApplyScan(*view.List(), {a, b, c});
    TGridView& grid = *view.Grid();

    // Grouped by user, a focused user row clears all of that user's
    // connections.
    const QModelIndex admin = grid.GroupModel()->index(0, 0);
    ASSERT_TRUE(grid.GroupModel()->IsGroupRow(admin));
    // Focus and selection are set directly in the selection model; UpdateActions is then called by
    // hand so that the action states are current.
    grid.selectionModel()->setCurrentIndex(admin, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page.UpdateActions();
    EXPECT_TRUE(page.Action("AClear")->isEnabled());
    bool users = false;
    // Two connections of ADMIN give one target, the user name, and the flag set to true tells that
    // the targets are users and not connections.
    EXPECT_EQ(page.Targets(users), QStringList{"ADMIN"});
    EXPECT_TRUE(users);

    // Grouped by address, a group row (an address) cannot be cleared.
    page.GroupBy()->SetItemIndex(1);
    // Regrouping changes the rows of the group model, so the index is fetched again instead of
    // reusing the one from before.
    const QModelIndex address = grid.GroupModel()->index(0, 0);
    ASSERT_TRUE(grid.GroupModel()->IsGroupRow(address));
    grid.selectionModel()->setCurrentIndex(address, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page.UpdateActions();
    EXPECT_FALSE(page.Action("AClear")->isEnabled());
    // Moves the focus from the group row to a connection, which can be cleared under any grouping.
    ASSERT_TRUE(view.FocusConnection(3));
    page.UpdateActions();
    EXPECT_TRUE(page.Action("AClear")->isEnabled());
    EXPECT_TRUE(page.Action("ASend")->isEnabled());
    // Without console rights nothing is cleared.
    connection->console = false;
    // The fake now denies both kinds of rights, but the action keeps its old state until it is
    // updated.
    page.UpdateActions();
    EXPECT_FALSE(page.Action("AClear")->isEnabled());

    // A single target is named after a carriage return; with several, the text speaks only of the
    // selection.
    EXPECT_EQ(TConnsForm::ClearConfirmText({"3: JSMITH - 127.0.0.1"}, false),
              "Do you want to clear connection:\r3: JSMITH - 127.0.0.1");
    EXPECT_EQ(TConnsForm::ClearConfirmText({"ADMIN"}, true),
              "Are you sure you want to clear all connections of user:\rADMIN");
    EXPECT_EQ(TConnsForm::ClearConfirmText({"1: A - x", "2: B - y"}, false), "Do you want to clear selected connections");
    EXPECT_EQ(TConnsForm::ClearConfirmText({"A", "B"}, true),
              "Are you sure you want to clear all connections of selected users.");
    EXPECT_EQ(InactiveClearedText(0), "No connection to clear");
    EXPECT_EQ(InactiveClearedText(-1), "No connection to clear");
    EXPECT_EQ(InactiveClearedText(3), "Server cleared 3 connections");
}

TEST(ConnPage, DiskLimitEntries)
{
    struct Case {
        const char* text;
        bool accepted;
        bool noLimit;
        qint64 limitKb;
        const char* message;
    };
    const char* zeroMessage = "A limit of 0 leaves the user no space at all. Leave the limit empty for no limit.";
    // Limits are rounded down to whole 4 KB blocks: 5000001 becomes 5000000, and 3 becomes 0 and
    // is refused like a typed 0. Too large a value is still accepted but cut to 1073741820 KB, the
    // last multiple of 4 below 2^30, so a message does not by itself mean a refusal.
    for (const Case& c : std::vector<Case>{
             {"5000001", true, false, 5000000, ""},
             {"2000000000", true, false, 1073741820, "Limit value to large"},
             {"", true, true, 0, ""},
             {"  ", true, true, 0, ""},
             {"0", false, false, 0, zeroMessage},
             {"3", false, false, 0, zeroMessage},
             {"abc", false, false, 0, "Invalid limit value (abc)"},
             {"(40)", false, false, 0, "Invalid limit value ((40))"},
             {"4096", true, false, 4096, ""}}) {
        const TLimitEntry entry = ParseLimitKb(QString::fromLatin1(c.text));
        EXPECT_EQ(entry.accepted, c.accepted) << c.text;
        EXPECT_EQ(entry.noLimit, c.noLimit) << c.text;
        // Entries are in KB, the result in bytes. The largest limit exceeds 32 bits once
        // multiplied, hence qint64 on both sides.
        EXPECT_EQ(entry.limitBytes, c.limitKb * 1024) << c.text;
        EXPECT_EQ(entry.message, QString::fromLatin1(c.message)) << c.text;
    }
}
