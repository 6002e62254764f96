// The tick conversions and the date and time dialog.
#include "console/pages/sets/DateTimeDlg.h"
#include "foundation/Exception.h"
#include "netware/TickUtils.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

TEST(TickConversions, EdgeCasesOfAllThree)
{
    const std::pair<qint32, const char*> texts[] = {
        {0, "0"},
        {17, "0.9 Sec "},      // the largest rest kept
        {18, "1 Sec "},        // a rest above 17 is a whole second
        {100, "5.4 Sec "},
        {10000, "9 Min 9.3 Sec "},
        {1091, "59.9 Sec "},
        {1092, "1 Min "},      // 18 ticks of rest carry through the seconds
        {65537, "1 Hours "},   // through seconds and minutes
        {1572912, "1 Days "},
        {-1, "0"},
        {-1572912, "0"},
        {1647, "1 Min 30.4 Sec "}, // the text reads back as 1647 all the same
    };
    for (const auto& [ticks, text] : texts) {
        EXPECT_EQ(TicksToText(ticks), QString::fromLatin1(text)) << ticks;
        EXPECT_EQ(FormatTicks(ticks, false), QString::fromLatin1(text)) << ticks;
    }

    const std::pair<const char*, qint32> back[] = {
        {"1 Min 30.5 Sec ", 1647}, {"1.5 Sec", 27}, {"2 Min", 2185}, {"10 Sec", 182}, {"1 Hour", 0},
        {"1 days 2 hours", 1572912 + 131076}, {"", 0}, {"0", 0},
    };
    for (const auto& [text, ticks] : back)
        EXPECT_EQ(TextToTicks(QString::fromLatin1(text)), ticks) << text;
    EXPECT_THROW(TextToTicks(QStringLiteral("x Min")), Exception);

    // Halves go to the even neighbour; 1000 / 18.2 is never exactly half.
    const std::pair<quint32, qint64> ms[] = {{1, 55}, {18, 989}, {91, 5000}, {0, 0}, {182, 10000}};
    for (const auto& [ticks, expected] : ms)
        EXPECT_EQ(TicksToMs(ticks), expected) << ticks;
}

TEST(DateTimeDialog, TimeChangedOnlyWhenTheTimeWasTouched)
{
    const TServerDateTime start{126, 12, 16, 8, 30, 15};
    {
        TDateTimeDlg dialog;
        dialog.Fill(start);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change date and time"));
        dialog.DateEdit()->setDate(QDate(2027, 1, 2)); // the date alone
        dialog.accept();
        EXPECT_FALSE(dialog.TimeChanged());
        const TServerDateTime v = dialog.Result();
        EXPECT_EQ(v.Year, 127);
        EXPECT_EQ(v.Month, 1);
        EXPECT_EQ(v.Day, 2);
        EXPECT_EQ(v.Hour, 8);
        EXPECT_EQ(v.Minute, 30);
        EXPECT_EQ(v.Second, 15);
    }
    {
        TDateTimeDlg dialog;
        dialog.Fill(start);
        dialog.TimeEdit()->setTime(QTime(9, 0, 0));
        dialog.accept();
        EXPECT_TRUE(dialog.TimeChanged());
        EXPECT_EQ(dialog.Result().Hour, 9);
    }
    {
        // "Set to current" takes the clock at OK, and disables the edits.
        TDateTimeDlg dialog;
        QDateTime clock(QDate(2030, 6, 1), QTime(12, 0, 0));
        dialog.Now = [&] { return clock; };
        dialog.Fill(start);
        dialog.SetCurrentBox()->setChecked(true);
        EXPECT_FALSE(dialog.DateEdit()->isEnabled());
        EXPECT_FALSE(dialog.TimeEdit()->isEnabled());
        clock = clock.addSecs(5);
        dialog.accept();
        EXPECT_TRUE(dialog.TimeChanged());
        const TServerDateTime v = dialog.Result();
        EXPECT_EQ(v.Year, 130);
        EXPECT_EQ(v.Second, 5);
    }
}

} // namespace
