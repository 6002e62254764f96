// The scheduler's event file read and written byte for byte.
#include "netware/schedformat/ZelmData.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zelm;

namespace {

// The seconds are not zero on purpose: they show that a start stamp drops them.
const QDateTime Fixed(QDate(2026, 12, 16), QTime(9, 5, 42));

QByteArray Golden()
{
    QFile f(QStringLiteral(KAL_SOURCE_DIR "/netware/schedformat/tests/data/three-new-events.dat"));
    // EXPECT is used because ASSERT cannot return from a function with a result. If the file does
    // not open, the comparison with the empty bytes fails as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Builds a header whose count need not match any records. The signature must have four characters
// to keep the length at 66.
QByteArray Header(std::uint32_t count, const char* signature = "TOVK")
{
    TSchEventObj h;
    h.record = QByteArray(HeaderSize, '\0');
    h.record.replace(0, 4, signature);
    h.SetU32(12, count);
    return h.record;
}

} // namespace

TEST(ZelmData, ThreeNewEventsAreTheGoldenBytes)
{
    TEventsData data;
    // The first entry spells out std::pair so that the list's type can be deduced; the bare braces
    // then convert to it.
    for (auto [desc, cmd] : {std::pair{"Backup", "LOAD TSAFS"}, {"Nightly", "SYS:SYSTEM\\NIGHT.NCF"}, {"", ""}}) {
        TSchEventObj e(Fixed);
        e.SetDescription(QString::fromLatin1(desc));
        e.SetCommand(QString::fromLatin1(cmd));
        data.events << e;
    }
    const QByteArray bytes = data.ToBytes(0x5A8F6B20);
    // 66 bytes of header and 3 * 410 of records.
    EXPECT_EQ(bytes.size(), 1296);
    EXPECT_EQ(bytes, Golden());

    TEventsData back = TEventsData::Parse(bytes);
    ASSERT_EQ(back.events.size(), 3);
    EXPECT_EQ(back.savedAt, 0x5A8F6B20u);
    EXPECT_EQ(back.events[1].Command(), QStringLiteral("SYS:SYSTEM\\NIGHT.NCF"));
    EXPECT_EQ(back.events[0].Stamp(at::Start), QDateTime(Fixed.date(), QTime(9, 5)));
    // A new event has no next run: its zero bytes read as year 0, which gives a null stamp.
    EXPECT_FALSE(back.events[0].Stamp(at::NextRun).isValid());
    EXPECT_FALSE(back.events[0].HasEndDate());
}

TEST(ZelmData, HeadersAndDamagedFiles)
{
    // A header alone is a valid file without events.
    EXPECT_TRUE(TEventsData::Parse(Header(0)).events.isEmpty());

    // A wrong signature, a right one in a file too short for a header, and no bytes at all must
    // fail in the same way.
    for (const QByteArray& bad : {Header(0, "TOVX"), QByteArray("TOVK"), QByteArray()}) {
        try {
            TEventsData::Parse(bad);
            // Reached only when Parse did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "accepted " << bad.toHex().toStdString();
        } catch (const FormatError& e) {
            EXPECT_EQ(e.text, QStringLiteral("Invalid data file format"));
        }
    }

    // A count far beyond the bytes reads what is there, without making room
    // for two thousand million records.
    TSchEventObj one(Fixed);
    one.SetDescription(QStringLiteral("only"));
    TEventsData huge = TEventsData::Parse(Header(0x80000000u) + one.record);
    ASSERT_EQ(huge.events.size(), 1);
    EXPECT_EQ(huge.events[0].Description(), QStringLiteral("only"));

    // A record cut short keeps the defaults of a new event after its end.
    TEventsData cut = TEventsData::Parse(Header(2) + one.record + one.record.left(100));
    ASSERT_EQ(cut.events.size(), 2);
    EXPECT_EQ(cut.events[1].Description(), QStringLiteral("only"));
    EXPECT_EQ(cut.events[1].U8(at::WeekDays), 127);
    EXPECT_EQ(cut.events[1].U32(at::Interval), 1u);
    EXPECT_EQ(cut.events[1].U32(at::Reserved), 0xFFFFFFFFu);
}

TEST(ZelmData, ReservedTailIsKept)
{
    QByteArray bytes = Header(0);
    // Gives each reserved byte its own value, so a tail that was shifted or cut would show.
    for (int i = 16; i < HeaderSize; ++i)
        bytes[i] = char(i);
    TEventsData data = TEventsData::Parse(bytes);
    data.events << TSchEventObj(Fixed);
    const QByteArray saved = data.ToBytes(7);
    EXPECT_EQ(saved.mid(16, TailSize), bytes.mid(16, TailSize));
    // The loaded header said 0 records; the saved count comes from the list, which now holds one.
    EXPECT_EQ(TSchEventObj::FromBytes(saved.left(HeaderSize)).U32(12), 1u);
    EXPECT_EQ(TSchEventObj::FromBytes(saved.left(HeaderSize)).U32(4), 7u);
}

TEST(ZelmData, StampsThatAreNoDates)
{
    TSchEventObj e(Fixed);
    // 2007 is not a leap year, so each byte is plausible alone and only the whole date fails.
    e.SetU32(at::Start, 2007);
    e.SetU8(at::Start + 4, 2);
    e.SetU8(at::Start + 5, 29);
    StampProblem problem;
    EXPECT_FALSE(e.Stamp(at::Start, &problem).isValid());
    EXPECT_EQ(problem.text, QStringLiteral("Invalid date: 2007-2-29"));
    // The first problem is kept for the one message of a load.
    e.SetU32(at::LastRun, 2008);
    e.SetU8(at::LastRun + 4, 13);
    e.Stamp(at::LastRun, &problem);
    EXPECT_EQ(problem.text, QStringLiteral("Invalid date: 2007-2-29"));

    // Hour 24 is the first value out of range; the minute is still 0 from the new event.
    e.SetU8(at::RepeatEnd, 24);
    StampProblem timeProblem;
    EXPECT_FALSE(e.RepeatEnd(&timeProblem).isValid());
    EXPECT_FALSE(timeProblem.text.isEmpty());
    e.SetRepeatEnd(QTime(17, 30));
    EXPECT_EQ(e.U16(at::RepeatEnd), 17 | (30 << 8));
}

TEST(ZelmData, TextsKeepTheirNul)
{
    TSchEventObj e(Fixed);
    // Both texts are longer than their fields. If the cut failed, they would run into the next
    // field or lengthen the record, which the size check at the end would catch.
    e.SetDescription(QString(200, QLatin1Char('d')));
    e.SetCommand(QString(300, QLatin1Char('c')));
    EXPECT_EQ(e.Description().size(), MaxDescription);
    EXPECT_EQ(e.Command().size(), MaxCommand);
    EXPECT_EQ(e.record[at::Description + MaxDescription], '\0');
    EXPECT_EQ(e.record[at::Command + MaxCommand], '\0');
    EXPECT_EQ(e.record.size(), RecordSize);
}

TEST(ZelmData, SameScheduleLeavesOutTheModulesFields)
{
    TSchEventObj a(Fixed);
    a.SetDescription(QStringLiteral("x"));
    TSchEventObj b = a;
    // Changes each of the three fields that the comparison leaves out; the command set afterwards
    // is one that counts.
    b.SetStamp(at::LastRun, Fixed);
    b.SetStamp(at::NextRun, Fixed.addDays(1));
    b.SetU8(at::State, StateExpired);
    EXPECT_TRUE(a.SameSchedule(b));
    b.SetCommand(QStringLiteral("y"));
    EXPECT_FALSE(a.SameSchedule(b));
}
