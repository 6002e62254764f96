// The date-time columns' own parser.
#include "console/pages/logs/analyzer/LogDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Month-day-year with "-" and lower-case AM/PM texts, as the system error log.
TLogFormatSettings MonthDayYear()
{
    // Fields not assigned here keep the defaults of TLogFormatSettings. The tests copy this object
    // and change a few fields, so a change here reaches nearly every row of both tables.
    TLogFormatSettings mdy;
    mdy.DateSeparator = QLatin1Char('-');
    mdy.ShortDateFormat = QStringLiteral("m-d-yyyy");
    mdy.TimeAMString = QStringLiteral("am");
    mdy.TimePMString = QStringLiteral("pm");
    return mdy;
}

} // namespace

// Each row goes through the text parser and, when its text is plain ASCII, through the byte parser
// as well. Both must give the same verdict, date and time, so a rule changed in one parser has to
// be changed in the other.
TEST(LogDateTime, ParsesByTheSettings)
{
    const TLogFormatSettings mdy = MonthDayYear();
    // The variants start as copies of mdy, so dmy and ymd still use "am" and "pm", while custom,
    // greek and digits keep the order month, day, year.
    TLogFormatSettings dmy = mdy;
    dmy.ShortDateFormat = QStringLiteral("dd.mm.yy");
    dmy.DateSeparator = QLatin1Char('.');
    TLogFormatSettings ymd = mdy;
    ymd.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    ymd.DateSeparator = QLatin1Char('/');
    TLogFormatSettings custom = mdy;
    custom.TimeAMString = QStringLiteral("vorm.");
    custom.TimePMString = QStringLiteral("nachm.");
    TLogFormatSettings greek = mdy;
    greek.TimeAMString = QStringLiteral("π.μ.");
    greek.TimePMString = QStringLiteral("μ.μ.");
    TLogFormatSettings digits = mdy; // texts that begin as the hours do
    digits.TimeAMString = QStringLiteral("0v");
    digits.TimePMString = QStringLiteral("1n");

    struct Case {
        const char* text;
        const TLogFormatSettings* settings;
        // When this is false the row's date and time are empty and are not compared: a refused
        // text promises nothing about the result object.
        bool ok;
        QDate date;
        QTime time;
    };
    // Given to the parsers as the current year, so the expected dates do not depend on the day the
    // test runs. The row "3-4" names no year and must come out as 4 March 2026.
    const int year = 2026;
    // An hour with a PM text gains twelve, except 12 itself: 1:05:09 pm is 13:05:09 and 12:30 pm
    // stays 12:30, while 12:00:00 AM is 0:00. With such a text the hour must lie in 1 to 12, so
    // "13:00 pm" and "0:05:09 am" fail. A fraction is decimal, not a count of milliseconds: ".5"
    // is 500 and ".25" is 250. A time without a date gets 30 December 1899, and a date without a
    // time gets midnight.
    const std::vector<Case> cases = {
        {"4-15-2024  1:05:09 pm", &mdy, true, QDate(2024, 4, 15), QTime(13, 5, 9)},
        {"  12-31-1999 12:00:00 AM ", &mdy, true, QDate(1999, 12, 31), QTime(0, 0)},
        {"1-2-2003 12:30 pm", &mdy, true, QDate(2003, 1, 2), QTime(12, 30)},
        {"1-2-2003 p 1:30", &mdy, true, QDate(2003, 1, 2), QTime(13, 30)},
        {"1-2-03", &mdy, true, QDate(2003, 1, 2), QTime(0, 0)},
        {"3-4", &mdy, true, QDate(year, 3, 4), QTime(0, 0)},
        {"15.04.24 23:59:58.5", &dmy, true, QDate(2024, 4, 15), QTime(23, 59, 58, 500)},
        {"2024/04/15 07:08", &ymd, true, QDate(2024, 4, 15), QTime(7, 8)},
        {"13:14:15", &mdy, true, QDate(1899, 12, 30), QTime(13, 14, 15)},
        {"1-2-2003 3:04 nachm.", &custom, true, QDate(2003, 1, 2), QTime(15, 4)},
        {"1-2-2003 3:04 NACHM.", &custom, true, QDate(2003, 1, 2), QTime(15, 4)},
        {"1-2-2003 3:04 nachn.", &custom, false, {}, {}},
        {"1-2-2003 3:04 Μ.Μ.", &greek, true, QDate(2003, 1, 2), QTime(15, 4)},
        {"1-2-2003 3:04 Π.Μ.", &greek, true, QDate(2003, 1, 2), QTime(3, 4)},
        {"1-2-2003 1n 3:04", &digits, true, QDate(2003, 1, 2), QTime(15, 4)},
        {"1-2-2003 10:04 0v", &digits, true, QDate(2003, 1, 2), QTime(10, 4)},
        {"13-1-2003", &mdy, false, {}, {}},
        {"1-2-2003 13:00 pm", &mdy, false, {}, {}},
        {"1-2-2003 junk", &mdy, false, {}, {}},
        {"1-2-2003 23:59:59.999", &mdy, true, QDate(2003, 1, 2), QTime(23, 59, 59, 999)},
        {"1-2-2003 24:00", &mdy, false, {}, {}},
        {"1-2-2003 23:60", &mdy, false, {}, {}},
        {"1-2-2003 23:59:60", &mdy, false, {}, {}},
        {"", &mdy, false, {}, {}},
        {"7", &mdy, false, {}, {}},
        // The calendar's own rules.
        {"2-29-2024", &mdy, true, QDate(2024, 2, 29), QTime(0, 0)},
        {"2-29-2000", &mdy, true, QDate(2000, 2, 29), QTime(0, 0)},
        {"2-29-2023", &mdy, false, {}, {}},
        {"2-29-1900", &mdy, false, {}, {}},
        {"4-31-2024", &mdy, false, {}, {}},
        {"0-1-2024", &mdy, false, {}, {}},
        {"1-0-2024", &mdy, false, {}, {}},
        {"1-1-0000", &mdy, false, {}, {}},
        {"1-1-0001", &mdy, true, QDate(1, 1, 1), QTime(0, 0)},
        {"12-31-9999", &mdy, true, QDate(9999, 12, 31), QTime(0, 0)},
        {"3-1-123456", &mdy, true, QDate(123456, 3, 1), QTime(0, 0)},
        {"1-2-0000002024", &mdy, true, QDate(202, 1, 2), QTime(0, 0)}, // nine digits make a number
        {"1-2-2003\t10:04\r\n", &mdy, true, QDate(2003, 1, 2), QTime(10, 4)},
        {"1-2-2003 10:04 pM", &mdy, true, QDate(2003, 1, 2), QTime(22, 4)},
        {"1-2-2003 10:04 p", &mdy, true, QDate(2003, 1, 2), QTime(22, 4)},
        {"1-2-2003 10:04 pmx", &mdy, false, {}, {}},
        // Times of the usual shape beside the ones that only look like it.
        {"1-2-2003 1:05:09pm", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9)},
        {"1-2-2003 01:05:09 PM ", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9)},
        {"1-2-2003 12:05:09 am", &mdy, true, QDate(2003, 1, 2), QTime(0, 5, 9)},
        {"1-2-2003 12:05:09 pm", &mdy, true, QDate(2003, 1, 2), QTime(12, 5, 9)},
        {"1-2-2003 23:05:09", &mdy, true, QDate(2003, 1, 2), QTime(23, 5, 9)},
        {"1-2-2003 1:05:09 a", &mdy, true, QDate(2003, 1, 2), QTime(1, 5, 9)},
        {"1-2-2003 1:05:09.25 pm", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9, 250)},
        {"1-2-2003 1:5:09 pm", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9)},
        {"1-2-2003 1:05:9 pm", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9)},
        {"1-2-2003 1:05:090 pm", &mdy, false, {}, {}},
        {"1-2-2003 1:05:009 pm", &mdy, true, QDate(2003, 1, 2), QTime(13, 5, 9)},
        {"1-2-2003 123:05:09", &mdy, false, {}, {}},
        {"1-2-2003 0:05:09 am", &mdy, false, {}, {}},
        {"1-2-2003 13:05:09 pm", &mdy, false, {}, {}},
        {"1-2-2003 1:05:09 am pm", &mdy, false, {}, {}},
        {"1-2-2003 1:05:09 amx", &mdy, false, {}, {}},
        {"1-2-2003 1:05:60 pm", &mdy, false, {}, {}},
        {"1-2-2003 10:04:05 0v", &digits, true, QDate(2003, 1, 2), QTime(10, 4, 5)},
        {"1-2-2003 3:04:05 nachm.", &custom, true, QDate(2003, 1, 2), QTime(15, 4, 5)},
    };
    for (const Case& c : cases) {
        // Names the row in the failure output. It matters because the ASSERT lines below leave the
        // whole test at the first wrong verdict, and the later rows do not run.
        SCOPED_TRACE(c.text);
        TLogDateTime result;
        // The table's texts are UTF-8, which the Greek rows need; a Latin-1 conversion would turn
        // each Greek letter into two characters.
        ASSERT_EQ(ParseLogDateTime(QString::fromUtf8(c.text), *c.settings, result, year), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.Date, c.date);
            EXPECT_EQ(result.Time, c.time);
        }
        // The same text read as bytes, as a column reads its ASCII values.
        const std::string_view bytes(c.text);
        // The cast is needed where char is signed: the byte 0xCE, which begins a Greek letter in
        // UTF-8, would be -50 there and pass as less than 0x80. The empty text passes this check
        // too, since all_of is true for an empty range, so the byte parser must refuse it as well.
        if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
            TLogDateTime fromBytes;
            ASSERT_EQ(ParseAsciiLogDateTime(bytes, *c.settings, fromBytes, year), c.ok);
            if (c.ok) {
                EXPECT_EQ(fromBytes.Date, c.date);
                EXPECT_EQ(fromBytes.Time, c.time);
            }
        }
    }
}

// Every step is parsed twice, once without a memo and once with the shared one. The expected value
// is the fresh parse itself, so this test shows that the memo changes nothing, not that the parse
// is right.
TEST(LogDateTime, AMemoOfTheLastDateReadsAsAFreshParse)
{
    const TLogFormatSettings mdy = MonthDayYear();
    TLogFormatSettings dmy = mdy;
    // Swaps day and month but keeps the separator, so "4-1-2024" is valid under both settings and
    // means 1 April under mdy and 4 January under dmy. Only the settings can tell the two apart.
    dmy.ShortDateFormat = QStringLiteral("d-m-yyyy");

    struct Step {
        const char* text;
        const TLogFormatSettings* settings;
        // A memo kept for one current year must not answer for another: "1-2-03 1:00" comes first
        // with 2026 and then, byte for byte the same, with 2126.
        int currentYear;
    };
    // One column's values in turn: the memo is made, used, and must not be
    // used where the bytes, what follows them or the settings differ.
    const std::vector<Step> steps = {
        {"4-15-2024  1:05:09 pm", &mdy, 2026},
        {"4-15-2024  1:05:10 pm", &mdy, 2026},
        {"4-15-2024", &mdy, 2026},
        {"4-15-20245 1:00", &mdy, 2026},
        {"4-15-2024x", &mdy, 2026},
        {"4-15-2024\t13:00", &mdy, 2026},
        {"4-15-2024 25:00", &mdy, 2026},
        {"4-1-2024 1:00", &mdy, 2026},
        {"4-1-2024 1:00", &dmy, 2026},
        {"4-1-2024 1:00", &mdy, 2026},
        {"1-2-03 1:00", &mdy, 2026},
        {"1-2-03 1:00", &mdy, 2126},
        {"13:14:15", &mdy, 2026},
        {" 4-15-2024 1:00", &mdy, 2026},
        {"4-15-2024 1:00", &mdy, 2026},
    };
    // One memo for all steps. Declared inside the loop it would be new each time, and no step
    // could meet a remembered date.
    TLogDateMemo memo;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        TLogDateTime fresh, remembered;
        const bool expected = ParseAsciiLogDateTime(step.text, *step.settings, fresh, step.currentYear);
        ASSERT_EQ(ParseAsciiLogDateTime(step.text, *step.settings, remembered, step.currentYear, &memo), expected);
        // Both results are compared only after a successful parse; for a refused text the equal
        // verdict is all that is asked.
        if (expected) {
            EXPECT_EQ(remembered.Date, fresh.Date);
            EXPECT_EQ(remembered.Time, fresh.Time);
        }
    }
}
