// The rows of the connection grid: what a record becomes, session texts,
// rates between two samples.
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

using conntest::Record;

TEST(ConnRows, RecordToRow)
{
    // fill changes only what a case is about; the rest of the record is the same for all cases.
    struct Case {
        const char* what;
        std::function<void(TConnInfoRec&)> fill;
        const char* address;
        bool hasLogin;
    };
    const std::vector<Case> cases{
        {"IP address",
         [](TConnInfoRec& r) {
             // SetIp also sets the byte that marks the address as IP, which is why it is printed
             // with dots.
             conntest::SetIp(r, 127, 0, 0, 31);
             const std::uint8_t login[7] = {124, 5, 6, 7, 45, 12, 0};
             std::memcpy(r.loginTime, login, 7);
         },
         "127.0.0.31", true},
        {"IPX address",
         [](TConnInfoRec& r) {
             // Without that mark the ten bytes are printed in hex, four before the colon and six
             // after it.
             const std::uint8_t ipx[10] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
             std::memcpy(r.address.bytes, ipx, 10);
             const std::uint8_t login[7] = {124, 5, 6, 7, 45, 12, 0};
             std::memcpy(r.loginTime, login, 7);
         },
         "01020304:0000A1B2C3D4", true},
        {"all-zero IPX address", [](TConnInfoRec&) {}, "", false},
        {"year byte 0", [](TConnInfoRec& r) { r.loginTime[1] = 5; r.loginTime[2] = 6; }, "", false},
        {"impossible date", [](TConnInfoRec& r) { r.loginTime[0] = 124; r.loginTime[1] = 13; r.loginTime[2] = 40; },
         "", false},
    };
    for (const Case& c : cases) {
        // The object id must not be 0 here, or no login time would be taken over in any case.
        TConnScanRecord record = Record(4, "JSMITH", 0x1234);
        // Wider than 32 bits, so a total cut to 32 bits on its way into the row would show.
        record.info.bytesRead = 0x123456789ABCull;
        record.info.openFiles = 3;
        record.info.inactivity = 12;
        record.info.diskUsage = 10;
        record.info.diskUsageDelta = -2;
        c.fill(record.info);
        TNWConnObject row;
        // Both shares are set before Assign to see which of them it resets.
        row.Utilization = 40;
        row.TotalUtilization = 50;
        row.Assign(record);
        EXPECT_EQ(row.Address, QString::fromLatin1(c.address)) << c.what;
        // With year byte 0, month 5 and day 6 could still form a date; the zero year alone has to
        // refuse it.
        EXPECT_EQ(row.LoginTime.isValid(), c.hasLogin) << c.what;
        EXPECT_EQ(row.ConnNo, 4);
        EXPECT_EQ(row.ObjectName, "JSMITH");
        EXPECT_TRUE(row.Logged);
        EXPECT_EQ(row.OpenFiles, 3);
        EXPECT_EQ(row.Inactive, 12);
        EXPECT_EQ(row.totalBytesRead, 0x123456789ABCll);
        // Disk usage comes in blocks of 4096 bytes: 10 * 4096 = 40960. The change is signed and
        // keeps its sign.
        EXPECT_EQ(row.diskUsage, 40960);
        EXPECT_EQ(row.diskUsageDelta, -8192);
        // The shares wait for the completion; the total share keeps its value.
        EXPECT_EQ(row.Utilization, 0);
        EXPECT_EQ(row.TotalUtilization, 50);
    }
    // Without an object nobody's login time counts.
    TConnScanRecord nobody = Record(5, "NOT LOGGED IN", 0);
    // The same valid date as above, so only the missing object can make the login time invalid.
    const std::uint8_t login[7] = {124, 5, 6, 7, 45, 12, 0};
    std::memcpy(nobody.info.loginTime, login, 7);
    TNWConnObject row;
    row.Assign(nobody);
    EXPECT_FALSE(row.LoginTime.isValid());
    EXPECT_EQ(row.SessionTime(), QString());
}

TEST(ConnRows, SessionTexts)
{
    // A fixed login time and an end passed to SessionTime keep the texts independent of the clock.
    const QDateTime login(QDate(2026, 3, 1), QTime(8, 0, 0));
    struct Case {
        qint64 seconds;
        const char* text;
    };
    // Seconds are dropped as soon as there is a larger unit: 3659 s gives "1 hour 0 min." and 125
    // s gives "2 min.". Below a minute only the seconds are shown, and 0 gives no text. The unit
    // is singular for 1 only.
    for (const Case& c : std::vector<Case>{{86400 + 3600, "1 day 1 hour 0 min."},
                                           {2 * 86400 + 2 * 3600 + 5 * 60 + 7, "2 days 2 hours 5 min."},
                                           {3600 + 59, "1 hour 0 min."},
                                           {5 * 3600 + 60, "5 hours 1 min."},
                                           {125, "2 min."},
                                           {45, "45 sec."},
                                           {0, ""}}) {
        TNWConnObject row;
        row.LoginTime = login;
        EXPECT_EQ(row.SessionTime(login.addSecs(c.seconds)), QString::fromLatin1(c.text)) << c.seconds;
    }
    TNWConnObject unknown;
    EXPECT_EQ(unknown.SessionTime(), QString());
}

TEST(ConnRows, RatesBetweenSamples)
{
    // Every sample is of connection 9 with the same login time, so the object id is what tells a
    // new owner from the old one.
    auto sample = [](std::uint32_t ms, quint64 read, quint64 written, std::uint32_t requests,
                     std::uint32_t objectId = 77) {
        TConnScanRecord r = Record(9, "JSMITH", objectId, ms);
        r.info.bytesRead = read;
        r.info.bytesWritten = written;
        r.info.totalRequests = requests;
        const std::uint8_t login[7] = {124, 5, 6, 7, 45, 12, 0};
        std::memcpy(r.info.loginTime, login, 7);
        return r;
    };
    TNWConnObject row;
    // The first record has nothing to compare with.
    row.Assign(sample(10000, 5000, 100, 50));
    EXPECT_EQ(row.BytesReadPerSec, 0);
    // Two seconds later.
    row.Assign(sample(12000, 9000, 300, 70));
    // 9000 - 5000 = 4000 bytes over 2000 ms; likewise 200 bytes written and 20 requests are
    // halved.
    EXPECT_EQ(row.BytesReadPerSec, 2000);
    EXPECT_EQ(row.BytesWritePerSec, 100);
    EXPECT_EQ(row.requestsPerSec, 10);
    // The same sample time, then an older one: no time passed, no rates.
    for (std::uint32_t ms : {12000u, 11000u}) {
        // The first round does raise the read total by 500, so its rate of 0 comes from the time
        // and not from equal totals.
        row.Assign(sample(ms, 9500, 300, 70));
        EXPECT_EQ(row.BytesReadPerSec, 0) << ms;
        EXPECT_EQ(row.requestsPerSec, 0) << ms;
    }
    // The older sample is the one compared with next: 1000 bytes in 2 s.
    row.Assign(sample(13000, 10500, 300, 71));
    // 10500 - 9500 over 13000 - 11000 ms. Measured from the sample at 12000 it would have been
    // 1000.
    EXPECT_EQ(row.BytesReadPerSec, 500);
    // A total below the last one (counters started over): 0, not negative.
    row.Assign(sample(14000, 200, 300, 72));
    EXPECT_EQ(row.BytesReadPerSec, 0);
    // Requests rose from 71 to 72, yet their rate is 0 too: one total that falls voids the rates
    // of the whole sample.
    EXPECT_EQ(row.requestsPerSec, 0);
    row.Assign(sample(15000, 1200, 300, 73));
    // 1200 - 200 in one second; the lowered total was kept as the new base.
    EXPECT_EQ(row.BytesReadPerSec, 1000);
    // The number now belongs to someone else: the rates start over.
    row.Assign(sample(16000, 900000, 900000, 9000, 78));
    // Without the check of the owner this would be 900000 - 1200 bytes in one second.
    EXPECT_EQ(row.BytesReadPerSec, 0);
    EXPECT_EQ(row.BytesWritePerSec, 0);
    EXPECT_EQ(row.requestsPerSec, 0);
    row.Assign(sample(17000, 901000, 900000, 9000, 78));
    EXPECT_EQ(row.BytesReadPerSec, 1000);
}

TEST(ConnRows, ScannerTimes)
{
    // A tick is 1/18.2 s, so 182 ticks are 10 s; a flat 55 ms per tick would give 10010.
    EXPECT_EQ(TNWConnScanner::TicksToMs(182), 10000u);
    // 54.9 ms, rounded and not cut off.
    EXPECT_EQ(TNWConnScanner::TicksToMs(1), 55u);
    // The start comes first, the end second; the difference is unsigned, which is what carries it
    // across the wrap.
    EXPECT_EQ(TNWConnScanner::ElapsedMs(1000, 5000), 4000u);
    // Across the counter's wrap.
    EXPECT_EQ(TNWConnScanner::ElapsedMs(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(TNWConnScanner::ElapsedMs(7, 7), 0u);
}
