// The date-time columns' own parser.
#include "console/pages/logs/analyzer/LogDateTime.h"

#include <gtest/gtest.h>

TEST(LogDateTime, ParsesByTheSettings)
{
    TLogFormatSettings mdy;
    mdy.DateSeparator = QLatin1Char('-');
    mdy.ShortDateFormat = QStringLiteral("m-d-yyyy");
    mdy.TimeAMString = QStringLiteral("am");
    mdy.TimePMString = QStringLiteral("pm");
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
        bool ok;
        QDate date;
        QTime time;
    };
    const int year = 2026;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TLogDateTime result;
        ASSERT_EQ(ParseLogDateTime(QString::fromUtf8(c.text), *c.settings, result, year), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.Date, c.date);
            EXPECT_EQ(result.Time, c.time);
        }
    }
}
