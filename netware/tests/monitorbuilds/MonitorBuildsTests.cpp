// The monitor's own NetWare routines: the server's clock read in one call,
// the IPv4 text parser and the echo request.
#include "netware/IPAddress.h"
#include "netware/Ping.h"
#include "netware/ServerDateTime.h"
#include "netware/tests/SimTestSupport.h"
#include "netware/client/ConnectionServices.h"
#include "testsupport/SimEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>

using nwclient::Role;

namespace {
// The environment is registered while static variables are initialised, which is before the tests
// run. The variable exists just to carry that call, and the test framework owns the object
// afterwards.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);
} // namespace

TEST(ServerDateTime, TheYearByteAlwaysCountsFrom1900)
{
    struct Case {
        std::uint8_t bytes[7];
        QDateTime expected;
    };
    // The year byte has no pivot: 109 gives 2009, but 9 gives 1909 and not 2009. An impossible
    // date or an hour of 24 has to come out as an invalid QDateTime, not as a date rolled over to
    // the next day.
    const Case cases[] = {
        {{109, 12, 31, 23, 59, 59, 4}, QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59, 0))},
        {{9, 12, 31, 23, 59, 59, 5}, QDateTime(QDate(1909, 12, 31), QTime(23, 59, 59, 0))},
        {{126, 2, 29, 0, 0, 0, 0}, QDateTime()}, // no 29 February in 2026
        {{126, 1, 1, 24, 0, 0, 4}, QDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeServerDateTime(c.bytes), c.expected) << int(c.bytes[0]);
}

TEST(ServerDateTime, ReadsTheClockOfALiveConnectionAndReportsALostOne)
{
    const ConnRef fs1 = simtest::connectionTo(QStringLiteral("FS1"));
    ASSERT_NE(fs1, 0u);
    // Both values start at 7 so that a call which leaves them alone cannot pass the checks below.
    std::uint32_t value1 = 7, value2 = 7;
    QDateTime time;
    ASSERT_EQ(GetServerDateTime(fs1, value1, value2, time), 0);
    EXPECT_EQ(value1, 650u); // FS1 is a 6.50
    EXPECT_GE(value2, 1u);
    ASSERT_TRUE(time.isValid());
    EXPECT_LE(std::abs(time.secsTo(QDateTime::currentDateTime())), 2);

    // No connection: the client's code, nothing touched.
    const QDateTime before(QDate(2001, 2, 3), QTime(4, 5, 6));
    time = before;
    EXPECT_NE(GetServerDateTime(0, value1, value2, time), 0);
    // With connection 0 the two values are expected to be cleared, while the time keeps what the
    // caller had in it.
    EXPECT_EQ(value1, 0u);
    EXPECT_EQ(value2, 0u);
    EXPECT_EQ(time, before);

    // The link drops while the clock is read: 0x8819, the time untouched.
    ASSERT_EQ(nwclient::SimSetFault(Role::ServerDateTime, 0, 0, true, 1), 0);
    time = before;
    EXPECT_EQ(GetServerDateTime(fs1, value1, value2, time), 0x8819);
    EXPECT_EQ(time, before);
    // The simulator is shared by the tests of this process, so the fault is taken away before
    // another test reads a clock.
    nwclient::SimClearFaults();
}

TEST(IPAddressText, TheTable)
{
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"192.168.1.10", true, 0xC0A8010A},
        {" 10 . 0 .\t0 . 1 ", true, 0x0A000001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1..3.4", false, 0},
        {"1.2.3.", false, 0},
        {"1.2.256.4", false, 0},
        {"1.2.a.4", false, 0},
        {"-1.2.3.4", false, 0},
        {"1 2.3.4.5", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(TryStrToIPAddress(text), c.value) << c.text;
        EXPECT_EQ(IsIPAddressText(text), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(StrToIPAddress(text, true), c.value) << c.text;
            continue;
        }
        try {
            StrToIPAddress(text, true);
            // This line is reached when StrToIPAddress accepted a bad text.
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const EInvalidIPAddress& e) {
            EXPECT_EQ(e.message(), text.isEmpty() ? QStringLiteral("IP address cannot be empty")
                                                  : QStringLiteral("Invalid IP address format"))
                << c.text;
        }
    }
}

TEST(Ping, TheLoopbackAnswersAndNoTextIsNoRequest)
{
    TPingReply reply;
    Ping(QStringLiteral("127.0.0.1"), 3000, reply);
    EXPECT_EQ(reply.ReplyCount, 1);
    EXPECT_EQ(reply.Address, 0x7F000001u);
    if (reply.ViaIcmp)
        EXPECT_EQ(reply.DataSize, PingPayloadSize);
    else
        std::fprintf(stderr, "note: ICMP datagram sockets are not allowed here; the TCP probe answered\n");

    // The reply is reused with a count of 9 in it, to show that Ping resets the fields even when
    // the text is a host name and not an address.
    reply.ReplyCount = 9;
    Ping(QStringLiteral("fs1.example"), 3000, reply);
    EXPECT_EQ(reply.ReplyCount, 0);
    EXPECT_EQ(reply.Address, 0u);
}
