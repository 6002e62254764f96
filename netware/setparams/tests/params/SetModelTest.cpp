// The SET parameter model without a server: value texts of every type and
// their way back, the help text reader and what a parameter's help says,
// the command file's text, and the NCF line rules.
#include "foundation/Exception.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetCommandFile.h"
#include "netware/setparams/SetHelp.h"

#include <gtest/gtest.h>

namespace {

// Puts the lowest byte first, as the values arrive from the server: 5000 is 0x1388 and becomes 88
// 13 00 00.
QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// Help text lines, each ended with a zero byte.
QByteArray helpText(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + '\0';
    return out;
}

} // namespace

// Builds a TSetCmd from value bytes, checks what it shows, then types a new text into the same
// object and checks again. The second half therefore starts from the state the first half left,
// which matters for the text case, where RawValue must stay as it was.
TEST(SetValueText, EveryTypeFromTheServersBytesAndBack)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        QByteArray bytes;
        const char* shown;
        std::uint32_t raw;
        const char* typed; // then
        // May differ from typed, because SetValueText rewrites some types: " 750 " is stored
        // trimmed, "off" in upper case, and "90" seconds as a full time text.
        const char* stored;
        std::uint32_t rawAfter;
    };
    // Worked values: 8 units are 8 * 512 = 4096 bytes, and 8192 bytes are 16 units. "1 Days 2
    // Hours" is 86400 + 7200 = 93600 seconds, and -5400 is minus 1 hour 30 minutes. The raw value
    // of a text is its first four bytes, lowest first: "EST5" is 45 53 54 35, hence 0x35545345.
    // The length 12 is given explicitly so that the bytes after the embedded zero reach the
    // constructor.
    const Case cases[] = {
        {"number", settype::Number, le32(5000), "5000", 5000, " 750 ", "750", 750},
        {"on/off", settype::OnOff, QByteArray(1, '\1'), "ON", 1, "off", "OFF", 0},
        {"on typed in lower case", settype::OnOff, QByteArray(1, '\0'), "OFF", 0, "on", "ON", 1},
        {"anything but ON is OFF", settype::Trigger, QByteArray(1, '\0'), "OFF", 0, "yes", "YES", 0},
        {"ticks", settype::Ticks, le32(1092), "1 Min ", 1092, "1 Min", "1 Min", 1092},
        {"512-byte units in bytes", settype::Blocks, le32(8), "4096", 8, "8192", "8192", 16},
        {"time of day offset", settype::Time, le32(3600), "0 Days 1 Hours 0 Min 0 Sec ", 3600, "1 Days 2 Hours",
         "1 Days 2 Hours 0 Min 0 Sec ", 93600},
        {"negative offset", settype::Time, le32(std::uint32_t(-5400)), "-0 Days 1 Hours 30 Min 0 Sec ",
         std::uint32_t(-5400), "-0 Days 2 Hours 0 Min 0 Sec ", "-0 Days 2 Hours 0 Min 0 Sec ", std::uint32_t(-7200)},
        {"seconds typed plain", settype::Time, le32(0), "0 Days 0 Hours 0 Min 0 Sec ", 0, "90",
         "0 Days 0 Hours 1 Min 30 Sec ", 90},
        {"text", settype::Text, QByteArray("EST5EDT\0junk", 12), "EST5EDT", 0x35545345u,
         "CET", "CET", 0x35545345u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSetCmd cmd("P", c.type, 0, c.bytes);
        EXPECT_EQ(cmd.ValueText, c.shown);
        EXPECT_EQ(cmd.RawValue, c.raw);
        cmd.SetValueText(c.typed);
        EXPECT_EQ(cmd.ValueText, c.stored);
        EXPECT_EQ(cmd.RawValue, c.rawAfter);
    }
    // Types past 6 show nothing and take nothing.
    TSetCmd unknown("P", 7, 0, le32(9));
    // SetValueText does not throw for such a type; it leaves the empty text in place.
    EXPECT_EQ(unknown.ValueText, "");
    unknown.SetValueText("12");
    EXPECT_EQ(unknown.ValueText, "");
}

// Covers the promise that a refused text leaves the object as it was, so a caller can catch the
// Exception and go on using it.
TEST(SetValueText, TextsATypeCannotTakeAreRefusedAndChangeNothing)
{
    struct Case {
        std::uint8_t type;
        const char* typed;
    };
    // Reasons for refusal: 99999999999 is beyond 32 bits, 1000 is no multiple of 512, and -512 is
    // one but negative. 99999 Days are 8639913600 seconds, more than a signed 32-bit count holds,
    // and a lone "-" has no number after it.
    const Case cases[] = {
        {settype::Number, "12a"},   {settype::Number, ""},          {settype::Number, "99999999999"},
        {settype::Blocks, "1000"},  {settype::Blocks, "-512"},      {settype::Time, "1 Fortnight"},
        {settype::Time, "-"},       {settype::Time, "99999 Days"},  {settype::Ticks, "x Min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // All types start from the same four bytes, so RawValue is 8 in each case while the text
        // differs, "8" for a number and "4096" for blocks.
        TSetCmd cmd("P", c.type, 0, le32(8));
        const QString before = cmd.ValueText;
        EXPECT_THROW(cmd.SetValueText(c.typed), Exception);
        EXPECT_EQ(cmd.ValueText, before);
        EXPECT_EQ(cmd.RawValue, 8u);
    }
}

// One text walks through the ways an entry can end: by a repeated name, by another name, by a
// heading, and by nothing at all.
TEST(SetHelpText, EntriesCategoriesDuplicatesAndTheClosingLine)
{
    QStringList duplicates;
    // The empty string is skipped and does not close the entry. The second "Server Log File State"
    // does close the first, and its own lines are discarded when "Lonely" closes it in turn.
    auto table = ParseHelpText(helpText({".Error Handling", "Server Log File State", " What happens:  ",
                                         "   0 = take no action;", " 1 = delete the log file;", "",
                                         "Server Log File State", " a second text", "Lonely", ".Next", "Last",
                                         " never closed"}),
                               &duplicates);
    EXPECT_EQ(table.value("SERVERLOGFILESTATE"),
              (QStringList{"What happens:", "0 = take no action;", "1 = delete the log file;"}));
    EXPECT_EQ(duplicates, QStringList{"Server Log File State"});
    EXPECT_TRUE(table.contains("LONELY")); // closed by the heading
    EXPECT_TRUE(table.value("LONELY").isEmpty());
    EXPECT_FALSE(table.contains("LAST")); // no line after it
    EXPECT_FALSE(table.contains("NEXT"));
    // Just the log file entry and "Lonely" remain; the heading, the duplicate and the unclosed
    // entry add nothing.
    EXPECT_EQ(table.size(), 2);
}

// Feeds single help lines to FromLines, so each rule for values, limits and the startup remark is
// checked without the built-in text.
TEST(SetHelpText, WhatAParametersHelpSays)
{
    TSetDesc values = TSetDesc::FromLines({"0 = take no action;", "1 = delete the log file;", "(2 = rename it)."});
    // The opening bracket and the closing ";" or "." are dropped, but a bracket inside the text
    // stays, hence "rename it)".
    EXPECT_EQ(values.Values, (QStringList{"0 = take no action", "1 = delete the log file", "2 = rename it)"}));
    EXPECT_EQ(values.FindValue("1"), "1 = delete the log file");
    EXPECT_EQ(values.FindValue("7"), "");
    EXPECT_TRUE(TSetDesc::FromLines({"only 1 = one"}).Values.isEmpty()); // one value is no choice

    struct Limits {
        const char* line;
        bool has;
        qint64 low, high;
    };
    // Limits with time units come out in ticks, about 18.2 to the second: 0.5 Sec gives 9. A bound
    // in an unknown unit counts as 0 and the limits still hold, whereas a bound without a number
    // cancels them.
    const Limits limits[] = {
        {"Limits: 1 to 100000", true, 1, 100000},
        {"Limits: 0.5 Sec to 2 Min", true, 9, 2185},
        {"Limits: 0 Sec to 1 Hour", true, 0, 0}, // "Hour" is no keyword
        {"Limits: many Sec to few Sec", false, 0, 0}, // no integer in a time part
    };
    for (const Limits& l : limits) {
        SCOPED_TRACE(l.line);
        TSetDesc d = TSetDesc::FromLines({l.line});
        EXPECT_EQ(d.HasLimits, l.has);
        // MinValue and MaxValue are compared only where limits were found.
        if (l.has) {
            EXPECT_EQ(d.MinValue, l.low);
            EXPECT_EQ(d.MaxValue, l.high);
        }
    }
    EXPECT_TRUE(TSetDesc::FromLines({"(also settable in STARTUP.NCF)"}).StartupNcf);
    EXPECT_FALSE(TSetDesc::FromLines({"Limits: 1 to 2"}).StartupNcf);
}

// Works on the tables shared by the whole process, so the statistics text installed here stays in
// place for tests that run later in the same process.
TEST(SetHelpText, TheBuiltInHelpCoversTheStandardParameters)
{
    LoadSetDescriptions();
    LoadSetDescriptions(); // a second call reads nothing again
    EXPECT_EQ(NormalizeSetName(" Maximum Packet Receive Buffers "), "MAXIMUMPACKETRECEIVEBUFFERS");
    // The lower-case name finds its entry because look-ups normalise it, and the value text "1"
    // serves as the prefix that picks the matching meaning.
    TSetCmd cmd("server log file state", settype::Number, 0, le32(1));
    EXPECT_EQ(cmd.Desc().FindValue(cmd.ValueText), "1 = delete the log file");
    EXPECT_TRUE(TSetCmd("Maximum Packet Receive Buffers", 0, 0, {}).Desc().StartupNcf);
    EXPECT_TRUE(TSetCmd("Maximum Packet Receive Buffers", 0, 0, {}).Desc().HasLimits);
    // Type 2 is ticks, and the limit is in ticks as well: 9 is what 0.5 Sec gives in the limits
    // test above.
    EXPECT_EQ(TSetCmd("Directory Cache Allocation Wait Time", 2, 0, {}).Desc().MinValue, 9);
    EXPECT_TRUE(GetSetDescription("No Such Parameter").isEmpty());
    // The closing "END" is needed, or "File Reads" would stay open and be lost.
    SetStatHelpText(helpText({"File Reads", " Reads of files", "END"}));
    EXPECT_EQ(GetStatDescription("FILE READS"), QStringList{"Reads of files"});
    FreeSetDescriptions();
    EXPECT_FALSE(GetSetDescription("Time Zone").isEmpty()); // read again on use
}

TEST(SetCommandFile, HeaderCategoriesAndLines)
{
    QDateTime when(QDate(2026, 12, 16), QTime(8, 5, 9));
    // Listed with category 1 before category 0 on purpose: the output must follow the categories,
    // not the reads. "Empty" has an empty value text and must leave no line.
    QList<TSetRead> reads{{TSetCmd("Time Zone", settype::Text, 0, "CET\0"), 1},
                          {TSetCmd("Empty", settype::Text, 0, QByteArray(1, '\0')), 1},
                          {TSetCmd("Sound Bell For Alerts", settype::OnOff, 0, QByteArray(1, '\1')), 0}};
    QStringList lines = QString::fromLatin1(SetCommandsText("FS1", when, {"Misc", "Time"}, reads)).split("\r\n");
    // Three header lines, then three heading lines and one SET line for each of the two
    // categories, make 11; the split after the last CR LF adds an empty twelfth.
    ASSERT_EQ(lines.size(), 12);
    // Just the fixed start is compared, since date and time follow the locale of the machine.
    EXPECT_TRUE(lines[0].startsWith("# Commands stored by Kalmora "));
    EXPECT_EQ(lines[1], "# Server: FS1");
    EXPECT_EQ(lines[2], "# " + QString(57, '-'));
    EXPECT_EQ(lines.mid(3), (QStringList{"#", "# Misc", "#", "SET Sound Bell For Alerts = ON", "#", "# Time", "#",
                                         "SET Time Zone = CET"}) << "");
    // A server without parameters: the header and the three lines of each
    // category.
    QStringList bare = QString::fromLatin1(SetCommandsText("FS1", when, {"Misc"}, {})).split("\r\n");
    EXPECT_EQ(bare.mid(3), (QStringList{"#", "# Misc", "#", ""}));
}

// Shows that case and the number of blanks do not matter, and that a commented line never matches.
// A SET key must cover the whole name before the first "=", while another command may be followed
// by arguments, as "-q" shows, but must end where a word ends.
TEST(NcfLines, WhichLinesAKeyTakes)
{
    struct Case {
        const char* line;
        const char* key;
        bool matches;
    };
    const Case cases[] = {
        {"SET Auto Restart After Abend = 2", "set Auto Restart After Abend", true},
        {"set   auto restart   after abend=3", "SET Auto Restart After Abend", true},
        {"  SET AUTO RESTART AFTER ABEND", "set Auto Restart After Abend", true},
        {"SET Auto Restart After Abend Delay Time = 2", "set Auto Restart After Abend", false},
        {"#SET Auto Restart After Abend = 2", "set Auto Restart After Abend", false},
        {"# SET Auto Restart After Abend = 2", "set Auto Restart After Abend", false},
        {"SET Bindery Context = O=CORP", "Set Bindery Context", true},
        {"SEARCH ADD SYS:PUBLIC\\", "SEARCH ADD SYS:PUBLIC\\", true},
        {"search  add sys:public\\", "SEARCH ADD SYS:PUBLIC\\", true},
        {"SEARCH ADD SYS:PUBLIC\\UTIL\\", "SEARCH ADD SYS:PUBLIC\\", false},
        {"LOAD KLAGENT.NLM -q", "LOAD KLAGENT.NLM", true},
        {"LOAD KLAGENTX.NLM", "LOAD KLAGENT", false},
        {"", "LOAD X", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineMatchesKey(c.line, c.key), c.matches) << c.line << " / " << c.key;
}

TEST(NcfLines, EditingTheTextReplacesEveryMatchOrAppends)
{
    const QString line = "set Auto Restart After Abend = 1";
    // The first and last lines match; the longer name and the commented line must come through
    // unchanged. The first line ends with a bare LF, to show that the result has CR LF throughout.
    QByteArray file("SET auto restart after abend=3\nSET Auto Restart After Abend Delay Time = 2\r\n"
                    "#SET Auto Restart After Abend = 0\r\nset AUTO RESTART AFTER ABEND = 2\r\n");
    EXPECT_EQ(EditLines(file, "set Auto Restart After Abend", &line),
              "set Auto Restart After Abend = 1\r\nSET Auto Restart After Abend Delay Time = 2\r\n"
              "#SET Auto Restart After Abend = 0\r\nset Auto Restart After Abend = 1\r\n");
    // A null line removes the matches and appends nothing.
    EXPECT_EQ(EditLines(file, "SET Auto Restart After Abend", nullptr),
              "SET Auto Restart After Abend Delay Time = 2\r\n#SET Auto Restart After Abend = 0\r\n");
    // "LOAD Y" has no line end and must get one, or the appended line would run into it.
    EXPECT_EQ(EditLines("LOAD X\r\nLOAD Y", "set Auto Restart After Abend", &line),
              "LOAD X\r\nLOAD Y\r\nset Auto Restart After Abend = 1\r\n");
    EXPECT_EQ(EditLines("", "set Auto Restart After Abend", &line), "set Auto Restart After Abend = 1\r\n");
}
