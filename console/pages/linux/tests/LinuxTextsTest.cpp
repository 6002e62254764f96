// The Linux pages' texts: sizes, durations, descriptor, state and protocol
// names, and the filters they send with the quote rules for user names.
#include "console/pages/linux/LinuxFilters.h"
#include "console/pages/linux/LinuxTexts.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "RecordingLists.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Switches the default QLocale for one block, so that expected texts with separators do not depend
// on the machine's settings. Scopes nest: each restores what it found.
struct LocaleScope {
    // The initialiser reads the current default before the body replaces it; the other order would
    // save the new locale and restore nothing.
    explicit LocaleScope(const QLocale& locale) : saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST(LinuxTexts, SizesDurationsDescriptorsStatesProtocols)
{
    const LocaleScope c(QLocale::c());
    struct Size {
        // big and small are how many of the value's own units make one M and one K. With 1024 and
        // 1 the value counts K, so 1536 / 1024 gives "1.5 M"; with 1048576 and 1024 it counts
        // bytes, so 1536 / 1024 gives "1.5 K". Values below small, zero and negatives come out as
        // plain numbers.
        qint64 big, small, value;
        const char* text;
    };
    for (const Size& s : {Size{1024, 1, 1536, "1.5 M"}, Size{1024, 1, 800, "800.0 K"}, Size{1024, 1, 0, "0"},
                          Size{1048576, 1024, 1023, "1023"}, Size{1048576, 1024, 1024, "1.0 K"},
                          Size{1048576, 1024, 1536, "1.5 K"}, Size{1048576, 1024, 3145728, "3.0 M"},
                          // group separators only before the last four characters
                          Size{1048576, 1024, 1048000, "1,023.4 K"}, Size{1024, 1, 4194304000LL, "4,096,000.0 M"},
                          // a unit below 1 is taken as 1, never a division by zero
                          Size{0, 0, 5, "5.0 M"}, Size{1024, 1, -7, "-7"}})
        EXPECT_EQ(FormatSizeText(s.big, s.small, s.value), QLatin1String(s.text)) << s.value;
    {
        // Same value as above, 1048000 / 1024 = 1023.4, now with the German separators. When the
        // block ends the default returns to the C locale.
        const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatSizeText(1048576, 1024, 1048000), QStringLiteral("1.023,4 K"));
    }

    // FormatDurationText takes days, so one second is 1/86400 of its unit.
    const double second = 1.0 / 86400;
    struct Span {
        double days;
        const char* text;
    };
    // Leading zero units are dropped, but zeros after the first shown unit stay: 3601 seconds read
    // "1 hours 0 min 1 sec". Negative and NaN input give "0 sec". A huge input is capped:
    // 104166666666 days and 16 hours are 2.5e12 hours, or 9e15 seconds.
    for (const Span& s : {Span{1 + (2 * 3600 + 3 * 60 + 4) * second, "1 days 2 hours 3 min 4 sec"},
                          Span{59 * second, "59 sec"}, Span{(3600 + 1) * second, "1 hours 0 min 1 sec"},
                          Span{61 * second, "1 min 1 sec"}, Span{0, "0 sec"}, Span{-5, "0 sec"},
                          Span{std::nan(""), "0 sec"}, Span{1e300, "104166666666 days 16 hours 0 min 0 sec"}})
        EXPECT_EQ(FormatDurationText(s.days), QLatin1String(s.text)) << s.days;

    // Listed in the order of the codes from -3 down to -11, so the index is -3 - code: code -6
    // gives index 3, "Memory Mapped File". Reordering the entries breaks that mapping.
    const char* const descriptors[] = {"Current Directory", "Root Directory", "Executable", "Memory Mapped File",
                                       "Jail Directory", "Shared Library", "Memory Mapped Device",
                                       "Parent Directory", "Kernel Trace File"};
    for (int code = -3; code >= -11; --code)
        EXPECT_EQ(FileDescriptorText(code), QLatin1String(descriptors[-3 - code])) << code;
    EXPECT_EQ(FileDescriptorText(-12), QStringLiteral("Unknown"));
    EXPECT_EQ(FileDescriptorText(-1), QStringLiteral("Unknown"));
    // From zero up the code is a real descriptor number and is shown as digits.
    EXPECT_EQ(FileDescriptorText(7), QStringLiteral("7"));
    EXPECT_EQ(FileDescriptorText(0), QStringLiteral("0"));

    // The position in the array is the state's number, so 1 is LISTENING and 4 is ESTABLISHED.
    const char* const states[] = {"CLOSED", "LISTENING", "SYN_SENT", "SYN_RECVD", "ESTABLISHED", "TCP_FIN_WAIT_1",
                                  "TCP_FIN_WAIT_2", "CLOSE_WAIT", "CLOSING", "LAST_ACK", "TIME_WAIT"};
    for (int state = 0; state <= 10; ++state)
        EXPECT_EQ(ConnectionStateText(state), QLatin1String(states[state])) << state;
    EXPECT_EQ(ConnectionStateText(11), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(ConnectionStateText(-1), QStringLiteral("UNKNOWN"));

    EXPECT_EQ(ProtocolText(0), QStringLiteral("TCP"));
    EXPECT_EQ(ProtocolText(1), QStringLiteral("UDP"));
    EXPECT_EQ(ProtocolText(2), QStringLiteral("Unknown"));

    EXPECT_EQ(ProcessCaptionText(QStringLiteral("sshd"), 812), QStringLiteral("sshd (PID: 812)"));
    // Captions are cut at 20 characters: "kthreadd" takes 8 and " (PID: " 7, which leaves room for
    // five digits and loses "67)".
    EXPECT_EQ(ProcessCaptionText(QStringLiteral("kthreadd"), 1234567), QStringLiteral("kthreadd (PID: 12345"));
}

TEST(LinuxFilters, EveryKindWithAndWithoutOwnedByMeAndTheQuoteRules)
{
    struct Case {
        TOpenFilesShow show;
        bool owned;
        const char* filter;
    };
    const Case cases[] = {
        {TOpenFilesShow::All, false, ""},
        {TOpenFilesShow::All, true, R"(Select * where (UpCase(User) = "ALICE"))"},
        {TOpenFilesShow::Regular, false, R"(Select * where (FileType = "REG") && (FileDescriptor >= 0))"},
        {TOpenFilesShow::Regular, true,
         R"(Select * where (FileType = "REG") && (FileDescriptor >= 0) && (UpCase(User) = "ALICE"))"},
        {TOpenFilesShow::MemoryMapped, false, R"(Select * where (FileType = "REG") && (FileDescriptor = -6))"},
        {TOpenFilesShow::MemoryMapped, true,
         R"(Select * where (FileType = "REG") && (FileDescriptor = -6) && (UpCase(User) = "ALICE"))"},
        {TOpenFilesShow::IpSockets, false,
         R"(Select * where (UpCase(FileType) = "IPV4") || (UpCase(FileType) = "IPV6"))"},
        // bracketed as a whole, so the user's condition holds for both kinds
        {TOpenFilesShow::IpSockets, true,
         R"(Select * where ((UpCase(FileType) = "IPV4") || (UpCase(FileType) = "IPV6")) && (UpCase(User) = "ALICE"))"},
    };
    for (const Case& c : cases) {
        // Starts with leftover text, so the case that expects an empty filter proves that the
        // output is overwritten rather than left alone.
        QString filter = QStringLiteral("stale");
        EXPECT_TRUE(OpenFilesFilter(c.show, c.owned, QStringLiteral("alice"), filter));
        EXPECT_EQ(filter, QLatin1String(c.filter)) << int(c.show) << c.owned;
    }

    // The quote the name does not hold; a name with both is refused.
    QString filter;
    EXPECT_TRUE(OpenFilesFilter(TOpenFilesShow::All, true, QStringLiteral("o\"neil"), filter));
    EXPECT_EQ(filter, QStringLiteral("Select * where (UpCase(User) = 'O\"NEIL')"));
    EXPECT_TRUE(OpenFilesFilter(TOpenFilesShow::All, true, QStringLiteral("o'neil"), filter));
    EXPECT_EQ(filter, QStringLiteral("Select * where (UpCase(User) = \"O'NEIL\")"));
    // A refusal returns false and also empties the output, which still held the filter for o'neil
    // from the step before.
    EXPECT_FALSE(OpenFilesFilter(TOpenFilesShow::Regular, true, QStringLiteral("a'b\"c"), filter));
    EXPECT_TRUE(filter.isEmpty());
    // Without "Owned by me" the name does not matter.
    EXPECT_TRUE(OpenFilesFilter(TOpenFilesShow::All, false, QStringLiteral("a'b\"c"), filter));

    EXPECT_EQ(ProcessUserFilter(QStringLiteral("alice")), QStringLiteral("Select * where UpCase(User) = \"ALICE\""));
    EXPECT_EQ(ProcessUserFilter(QStringLiteral("x\"y")), QStringLiteral("Select * where UpCase(User) = 'X\"Y'"));
    // There is no success flag here: an empty result is the refusal. An empty user name differs
    // from that, as it still yields a filter.
    EXPECT_EQ(ProcessUserFilter(QStringLiteral("x\"y'z")), QString());
    // A failed "GetUserName" compares with an empty name.
    EXPECT_EQ(ProcessUserFilter(QString()), QStringLiteral("Select * where UpCase(User) = \"\""));

    EXPECT_EQ(ProcessFilesFilter(42),
              QStringLiteral("Select * where (ProcessID = 42) && (FileType = \"REG\") && (FileDescriptor >= 0)"));
    // The two socket types are bracketed together, so the process condition applies to both;
    // without the brackets the IPV6 part would stand apart from the ProcessID test.
    EXPECT_EQ(ProcessSocketsFilter(42), QStringLiteral("Select * where (ProcessID = 42) && ((UpCase(FileType) = "
                                                       "\"IPV4\") || (UpCase(FileType) = \"IPV6\"))"));
}

} // namespace
