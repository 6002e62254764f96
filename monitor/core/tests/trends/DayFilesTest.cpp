// Day files, the midnight split, the counter index and set names.
#include "TrendTestSupport.h"

#include "foundation/Exception.h"

#include <QFileInfo>
#include <QThread>

using namespace trendtest;

namespace {

// Drives the trend database through its sample, read, archive and delete calls, then checks the
// day files, the counter index and the archive it leaves on disk. A fixed clock is set before
// samples are added, because the day a sample is stored under depends on the time of the call as
// well as on its start minute. Tests that open a file themselves flush first, while reads through
// the database also show samples that are still buffered. Minutes are numbered from 0 to 1439
// within a day, and a minute without a sample reads as NoTrendValue.
const QString Set = QStringLiteral("FS1");
const QDate June5(2009, 6, 5);
const QDate June4(2009, 6, 4);

// A key is four characters of year, two of month and two of day, padded with blanks on the left. A
// blank sorts below any digit, so comparing bytes compares dates: "2009 930" comes before "200910
// 1" because the fifth byte is a blank against a 1.
TEST(DayKeyTest, KeysPadWithBlanksAndSortInDateOrder)
{
    EXPECT_EQ(DayKey(June5), QByteArray("2009 6 5"));
    EXPECT_EQ(DayKey(QDate(2009, 9, 30)), QByteArray("2009 930"));
    EXPECT_EQ(DayKey(QDate(2009, 10, 1)), QByteArray("200910 1"));
    EXPECT_EQ(DayKey(QDate(2009, 12, 15)), QByteArray("20091215"));
    EXPECT_LT(DayKey(June5), DayKey(QDate(2009, 9, 30)));
    EXPECT_LT(DayKey(QDate(2009, 9, 30)), DayKey(QDate(2009, 10, 1)));
    EXPECT_EQ(DayKeyDate("2009 6 5"), June5);
    EXPECT_EQ(DayKeyDate("200910 1"), QDate(2009, 10, 1));
    // Text that is no date comes back as 1 January 1900, not as an invalid QDate, so callers get a
    // usable date in either case.
    EXPECT_EQ(DayKeyDate("abcdefgh"), QDate(1900, 1, 1));
}

TEST(DayKeyTest, EveryDayOfTwoCenturiesHasItsPaddedKeyAndComesBack)
{
    // The printf widths serve as an independent reference for the key format. The assertions stop
    // at the first wrong day, which keeps a broken key from reporting some 73000 failures.
    for (QDate day(1900, 1, 1); day < QDate(2100, 1, 1); day = day.addDays(1)) {
        const QByteArray expected = QString::asprintf("%4d%2d%2d", day.year(), day.month(), day.day()).toLatin1();
        ASSERT_EQ(DayKey(day), expected);
        ASSERT_EQ(DayKeyDate(expected), day);
    }
    // Years without four digits keep the widths they print with.
    EXPECT_EQ(DayKey(QDate(999, 3, 7)), QByteArray(" 999 3 7"));
    // The width is a minimum: a five-digit year makes the key nine bytes long, and no digit is cut
    // off.
    EXPECT_EQ(DayKey(QDate(10000, 11, 20)), QByteArray("100001120"));
}

TEST_F(TrendDBTest, ASampleStartingLateInTheFirstHourIsSplitAtMidnight)
{
    // At 00:10 a sample that starts before minute 1380 must have begun yesterday. For "split",
    // 1200 + 300 = 1500 runs 60 minutes past midnight, so today gets a second record for minutes 0
    // to 59.
    FixedClock clock(At(2009, 6, 5, 0, 10));
    db->AddSample(Set, QStringLiteral("split"), 1200, 300, 7);
    db->AddSample(Set, QStringLiteral("late"), 1400, 10, 8);
    // This one ends at 1200 + 100 = 1300, before midnight, so nothing is left over for today.
    db->AddSample(Set, QStringLiteral("short"), 1200, 100, 9);
    db->Flush();

    const auto yesterday = RecordsOf(DayFile(Set, June4));
    ASSERT_EQ(yesterday.size(), 2u);
    EXPECT_EQ(yesterday[0].start, 1200);
    // The count stays at the full 300 although only 240 minutes are left in that day. Reading cuts
    // the record at minute 1439, as the check of "split" for 4 June shows below.
    EXPECT_EQ(yesterday[0].count, 300);
    EXPECT_EQ(yesterday[1].start, 1200);
    EXPECT_EQ(yesterday[1].count, 100) << "a rest below 1 minute stores yesterday's record only";
    const auto today = RecordsOf(DayFile(Set, June5));
    ASSERT_EQ(today.size(), 2u);
    EXPECT_EQ(today[0].start, 0);
    EXPECT_EQ(today[0].count, 60);
    EXPECT_EQ(today[1].start, 1400) << "a start of 1380 or more stays today";

    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("split"), June4), 1200, 1439, 7, "yesterday");
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("split"), June5), 0, 59, 7, "today");
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("late"), June5), 1400, 1409, 8, "late");
}

TEST_F(TrendDBTest, TheLastMinuteOfADayGoesToTheDayItsCallBelongsTo)
{
    FixedClock clock(At(2009, 6, 4, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 720, 1, 1); // leaves the stream on 4 June
    db->Flush();
    // At 00:00 the stream has no day open: the 23:59 sample is yesterday's.
    clock.Set(At(2009, 6, 5, 0, 0));
    // One minute after the sample's minute, 1439 can only mean the day that has just ended, so the
    // value has to land in the file of 4 June.
    db->AddSample(Set, QStringLiteral("c"), 1439, 1, 5);
    db->Flush();
    EXPECT_EQ(ReadDay(*db, Set, QStringLiteral("c"), June4)[720], 1);
    EXPECT_EQ(ReadDay(*db, Set, QStringLiteral("c"), June4)[1439], 5);
    EXPECT_EQ(ReadDay(*db, Set, QStringLiteral("c"), June5)[1439], NoTrendValue);

    // At 15:00 it is today's, although the stream still has 4 June open.
    clock.Set(At(2009, 6, 4, 23, 0));
    // No flush follows this sample, so 4 June is still the stream's day when the 15:00 call comes
    // in. The day must then follow from the clock and not from the file that happens to be open.
    db->AddSample(Set, QStringLiteral("c"), 1380, 1, 2);
    clock.Set(At(2009, 6, 5, 15, 0));
    db->AddSample(Set, QStringLiteral("c"), 1439, 1, 6);
    db->Flush();
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("c"), June5), 1439, 1439, 6, "today");
    // The 5 from the midnight call has to survive. A 6 here would mean that the afternoon sample
    // went to the day still open.
    EXPECT_EQ(ReadDay(*db, Set, QStringLiteral("c"), June4)[1439], 5);
}

TEST_F(TrendDBTest, RecordsOutsideTheDayFillNothing)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    struct Case {
        const char* counter;
        qint32 start, count;
        int first, last; // filled minutes; first > last: none
    };
    // The record 1430+20 would end at 1449 and is cut at 1439. A start outside 0 to 1439 drops the
    // whole record, even where part of it would reach into the day, as with start -1 and count 5.
    const Case cases[] = {
        {"count 0", 100, 0, 1, 0},       {"count -1", 100, -1, 1, 0},   {"start -1", -1, 5, 1, 0},
        {"start 1440", 1440, 5, 1, 0},   {"1430+20", 1430, 20, 1430, 1439}, {"one minute", 0, 1, 0, 0},
    };
    // Each case has a counter of its own, so a minute filled wrongly can be traced to one record.
    // Nothing is flushed before the reads, which therefore have to include buffered samples.
    for (const Case& c : cases)
        db->AddSample(Set, QString::fromUtf8(c.counter), c.start, c.count, 42);
    for (const Case& c : cases)
        ExpectMinutes(ReadDay(*db, Set, QString::fromUtf8(c.counter), June5), c.first, c.last, 42, c.counter);

    // The later of two records for the same minute wins.
    db->AddSample(Set, QStringLiteral("twice"), 10, 5, 1);
    // Minutes 10 to 14 hold 1 and this record covers minute 12 alone, so its neighbours 11 and 13
    // must keep the earlier value.
    db->AddSample(Set, QStringLiteral("twice"), 12, 1, 2);
    const auto values = ReadDay(*db, Set, QStringLiteral("twice"), June5);
    EXPECT_EQ(values[11], 1);
    EXPECT_EQ(values[12], 2);
    EXPECT_EQ(values[13], 1);
}

TEST_F(TrendDBTest, ARecordCutShortByACrashIsDroppedBeforeTheNextAppend)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 1, 1, 11);
    db->AddSample(Set, QStringLiteral("c"), 2, 1, 12);
    db->Flush();
    {
        QFile file(DayFile(Set, June5));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The length is passed because the bytes contain zeros, at which a plain C string would
        // end. Seven bytes are less than one record of 16, like a write that was broken off.
        file.write("\x01\x00\x00\x00\x05\x00\x00", 7);
    }
    auto values = ReadDay(*db, Set, QStringLiteral("c"), June5);
    EXPECT_EQ(values[1], 11);
    EXPECT_EQ(values[2], 12);
    db->AddSample(Set, QStringLiteral("c"), 3, 1, 13);
    db->Flush();
    // Three whole records of 16 bytes make 48. Had the torn bytes stayed, the file would hold 55
    // and the third record would start in the middle of a 16-byte slot.
    EXPECT_EQ(QFileInfo(DayFile(Set, June5)).size(), 48);
    values = ReadDay(*db, Set, QStringLiteral("c"), June5);
    EXPECT_EQ(values[3], 13);
}

TEST_F(TrendDBTest, CounterNamesRoundTripAndABadLineKeepsLaterIds)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    const QString tab = QStringLiteral("Server|Tab\there");
    const QString commas = QStringLiteral("LAN|Tx|0,1,2");
    db->AddSample(Set, tab, 1, 1, 1);
    db->AddSample(Set, commas, 1, 1, 2);
    db->Flush();
    QFile index(base + QStringLiteral("counters.idx"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // A name with a control character is written in hex and marked by a # after its id, so the
    // file keeps one line per counter. Commas need no such form, since the first comma of a line
    // ends the id and the rest is the name.
    EXPECT_EQ(index.readAll(), QByteArray("1#,5365727665727C5461620968657265\r\n2,LAN|Tx|0,1,2\r\n"));
    index.close();
    // Releasing the handle and closing all databases makes the next open read the names from the
    // index file instead of from memory.
    ReleaseTrendDB(db);
    CloseAllTrendDBs();
    db = OpenTrendDB(base);
    EXPECT_EQ(db->GetAllCounters(), QStringList({tab, commas}));
    EXPECT_EQ(ReadDay(*db, Set, tab, June5)[1], 1);
    ReleaseTrendDB(db);
    CloseAllTrendDBs();

    // Lines 1 and 2 (from 0) do not parse; the last one was cut by a crash.
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The last line has no line end, which is how a cut line is told from a whole one. 7,E would
    // parse, yet E must not appear among the counters.
    index.write("1,A\r\nabc,B\r\n,C\r\n4,D\r\n7,E");
    index.close();
    LogCapture log;
    db = OpenTrendDB(base);
    EXPECT_EQ(db->GetAllCounters(), QStringList({QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_TRUE(log.Contains(QStringLiteral("Invalid counter index definition. Line 1")));
    EXPECT_TRUE(log.Contains(QStringLiteral("Invalid counter index definition. Line 2")));
    EXPECT_FALSE(log.Contains(QStringLiteral("Line 3")));
    // A set without earlier samples gets a day file that holds just the two records added here, so
    // they can be checked by position.
    const QString other = QStringLiteral("FS9");
    db->AddSample(other, QStringLiteral("D"), 5, 1, 40);
    db->AddSample(other, QStringLiteral("F"), 6, 1, 50);
    db->Flush();
    const auto records = RecordsOf(DayFile(other, June5));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].counterId, 4) << "D keeps the id its line carries";
    // The highest id on a whole line is 4, so F gets 5. The 7 of the cut line does not count.
    EXPECT_EQ(records[1].counterId, 5) << "a new counter gets the highest id + 1";
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The new line follows 4,D directly: the remains of 7,E were removed before the append,
    // otherwise both would have run together into one line.
    EXPECT_TRUE(index.readAll().endsWith("\r\n4,D\r\n5,F\r\n"));
}

TEST_F(TrendDBTest, ReadingOrListingAnUnknownCounterAddsNothing)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, QStringLiteral("known"), 1, 1, 1);
    // A range that starts at 1 and ends at 0 means that no minute may be filled.
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("never"), June5), 1, 0, 0, "unknown counter");
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("known"), QDate(2001, 1, 1)), 1, 0, 0, "day without data");
    EXPECT_TRUE(db->GetCounterSets(QStringLiteral("never")).isEmpty());
    // Looking a name up must not give it an id, so "never" is still missing here after a read and
    // a listing that both used it.
    EXPECT_EQ(db->GetAllCounters(), QStringList({QStringLiteral("known")}));
    // Counter names are found regardless of case, and the set comes back in the spelling it was
    // written with.
    EXPECT_EQ(db->GetCounterSets(QStringLiteral("KNOWN")), QStringList({Set}));
}

TEST_F(TrendDBTest, ArchivingMovesFinishedDaysOfAnyCaseAndKeepsToday)
{
    FixedClock clock(At(2009, 6, 3, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 100, 10, 3);
    clock.Set(At(2009, 6, 4, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 100, 10, 4);
    clock.Set(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 100, 10, 5);
    db->Flush();
    // One finished day with its extension in lower case.
    const QString june3 = DayFile(Set, QDate(2009, 6, 3));
    // Cuts the four characters of the extension and puts the lower-case one in their place, so
    // archiving has to match extensions without regard to case.
    ASSERT_TRUE(QFile::rename(june3, june3.left(june3.size() - 4) + QStringLiteral(".trd")));

    // The set was written as FS1; the lower-case name has to find the same folder.
    db->ArchiveSet(QStringLiteral("fs1"), 0);
    const QStringList left = QDir(SetFolder(Set)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, QStringList({QStringLiteral("2009 6 5.TRD"), QStringLiteral("trends.arc")}));
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("c"), QDate(2009, 6, 3)), 100, 109, 3, "3 June");
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("c"), June4), 100, 109, 4, "4 June");
    ExpectMinutes(ReadDay(*db, Set, QStringLiteral("c"), June5), 100, 109, 5, "today");
    EXPECT_EQ(db->GetSetCounters(Set), QStringList({QStringLiteral("c")}));
}

TEST_F(TrendDBTest, ReadingSeveralDaysAtOnceGivesWhatEachDayGives)
{
    // Archived days, a day file written after its day was archived, today
    // in the open day file, a day without data and one the set never saw.
    const QString c = QStringLiteral("c");
    FixedClock clock(At(2009, 6, 3, 12, 0));
    db->AddSample(Set, c, 100, 10, 3);
    clock.Set(At(2009, 6, 4, 12, 0));
    db->AddSample(Set, c, 200, 10, 4);
    clock.Set(At(2009, 6, 5, 12, 0));
    db->Flush();
    db->ArchiveSet(Set, 0);
    clock.Set(At(2009, 6, 4, 23, 0));
    // The clock went back to 4 June after that day was archived, so the day now has minutes in the
    // archive and in a new day file. A read has to merge both.
    db->AddSample(Set, c, 300, 5, 44);
    db->AddSample(Set, QStringLiteral("other"), 300, 5, 9);
    clock.Set(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, c, 400, 10, 5);

    std::vector<QByteArray> keys;
    // Of these six days, 3 June is archived, 4 June lies in both places, 5 June is still being
    // written, and 2, 6 and 7 June have no data.
    for (int day = 2; day <= 7; ++day)
        keys.push_back(DayKey(QDate(2009, 6, day)));
    for (const QString& counter : {c, QStringLiteral("other"), QStringLiteral("never")}) {
        // The buffer starts with 7 and the single-day buffer below with 0, so a day that neither
        // call fills would show up as a difference.
        std::vector<qint32> together(keys.size() * MinutesPerDay, 7);
        const std::vector<bool> read = db->ReadDays(Set, counter, keys, together.data());
        ASSERT_EQ(read.size(), keys.size());
        for (size_t d = 0; d < keys.size(); ++d) {
            std::vector<qint32> alone(MinutesPerDay);
            db->ReadDay(Set, counter, keys[d], alone.data());
            EXPECT_TRUE(read[d]);
            // The result holds MinutesPerDay values for each key, in the order of the keys, so day
            // d starts at d * MinutesPerDay.
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), together.begin() + qsizetype(d) * MinutesPerDay))
                << qPrintable(counter) << ", day " << keys[d].constData();
        }
    }
    std::vector<qint32> june4(MinutesPerDay);
    db->ReadDays(Set, c, {DayKey(June4)}, june4.data());
    EXPECT_EQ(june4[200], 4) << "from the archive";
    EXPECT_EQ(june4[300], 44) << "from the day file written after archiving";

    // An unknown set reads as days without values.
    std::vector<qint32> none(MinutesPerDay, 7);
    db->ReadDays(QStringLiteral("NOSET"), c, {DayKey(June4)}, none.data());
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](qint32 v) { return v == NoTrendValue; }));
}

// Today's minutes are kept between queries while the day file stays as it
// was; each write, buffered or written, shows in the next query, and every
// counter keeps its own minutes.
TEST_F(TrendDBTest, TodaysMinutesFollowEveryWriteBetweenQueries)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool settleFirst;
    };
    const std::vector<Step> steps = {
        {"first sample", [&] { db->AddSample(Set, a, 100, 10, 5); }, false},
        {"nothing changed, the file settled", [] {}, true},
        {"a sample right after the settled read", [&] { db->AddSample(Set, a, 200, 5, 6); }, false},
        {"another counter's sample", [&] { db->AddSample(Set, b, 300, 5, 7); }, true},
        {"a sample flushed to the file", [&] { db->AddSample(Set, a, 100, 2, 8), db->Flush(); }, true},
        {"nothing changed again", [] {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.settleFirst) {
            // Longer than a tick of the clock that stamps file times.
            QThread::msleep(120);
            std::vector<qint32> before(MinutesPerDay);
            // The values are not looked at. This read after the pause gives the database the
            // chance to keep today's minutes, which the change that follows must then make stale.
            db->ReadDays(Set, a, {DayKey(June5)}, before.data());
        }
        step.change();
        for (const QString& counter : {a, b}) {
            std::vector<qint32> kept(MinutesPerDay, 7);
            ASSERT_EQ(db->ReadDays(Set, counter, {DayKey(June5)}, kept.data()), std::vector<bool>{true});
            // ReadDay is the reference here: whatever ReadDays has kept must equal what the
            // single-day read returns at this moment.
            const std::vector<qint32> fresh = ReadDay(*db, Set, counter, June5);
            EXPECT_EQ(kept, fresh) << qPrintable(counter);
            // Today's consolidated values are those of the same minutes.
            const TConsolidatedDays summaries = db->ReadConsolidated(Set, counter, {DayKey(June5)});
            ASSERT_EQ(summaries.days.size(), 1u);
            ASSERT_TRUE(summaries.days[0]) << qPrintable(counter);
            EXPECT_EQ(*summaries.days[0], TConsolidatedDay::FromMinutes(fresh.data(), false)) << qPrintable(counter);
        }
    }
    std::vector<qint32> last(MinutesPerDay);
    db->ReadDays(Set, a, {DayKey(June5)}, last.data());
    // Both edges of each range are tested. Counter a got 5 for 100 to 109, then 8 over 100 and
    // 101, and 6 for 200 to 204, so 99 and 110 stay empty.
    const std::pair<int, qint32> minutes[] = {{99, NoTrendValue}, {100, 8}, {101, 8}, {102, 5},
                                               {109, 5}, {110, NoTrendValue}, {200, 6}, {204, 6}};
    for (const auto& [minute, value] : minutes)
        EXPECT_EQ(last[size_t(minute)], value) << "minute " << minute;
}

TEST_F(TrendDBTest, ADayTheWriterStillHasOpenIsNotArchived)
{
    FixedClock clock(At(2009, 6, 5, 0, 30));
    db->AddSample(Set, QStringLiteral("c"), 1300, 10, 9); // yesterday's file is open now
    // By the clock 4 June is over, but its file is still being written. Archiving it now would
    // take the file away from under the next sample, which goes to the same day.
    db->ArchiveSet(Set, 0);
    EXPECT_TRUE(QFileInfo::exists(DayFile(Set, June4)));
    db->AddSample(Set, QStringLiteral("c"), 1310, 10, 10);
    clock.Set(At(2009, 6, 5, 1, 30));
    db->AddSample(Set, QStringLiteral("c"), 90, 1, 1); // the stream moves to today
    db->ArchiveSet(Set, 0);
    EXPECT_FALSE(QFileInfo::exists(DayFile(Set, June4)));
    const auto values = ReadDay(*db, Set, QStringLiteral("c"), June4);
    EXPECT_EQ(values[1300], 9);
    // The second sample covers 1310 to 1319, so its last minute shows that what was written after
    // the refused archiving reached the archive too.
    EXPECT_EQ(values[1319], 10);
}

TEST_F(TrendDBTest, SetNamesThatAreNoPlainNamesAreRefused)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    const char* names[] = {"", ".", "..", "a/b", "a\\b", "..\\x", "tab\there", "nl\n"};
    std::vector<qint32> values(MinutesPerDay);
    for (const char* name : names) {
        const QString set = QString::fromUtf8(name);
        // These calls take the set name from the caller, and each has to check it before touching
        // the disk, since a name with a separator or dots would lead out of the trends folder.
        const std::function<void()> calls[] = {
            [&] { db->AddSample(set, QStringLiteral("c"), 1, 1, 1); },
            [&] { db->ReadDay(set, QStringLiteral("c"), DayKey(June5), values.data()); },
            [&] { db->ArchiveSet(set, 0); },
            [&] { db->GetSetCounters(set); },
            [&] { db->DeleteSet(set); },
        };
        for (const auto& call : calls) {
            try {
                call();
                // Reached when a call returns normally, which would mean that the name was
                // accepted.
                ADD_FAILURE() << "accepted \"" << name << "\"";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid trend set name")) << name;
            }
        }
    }
    // The refusals must come before any folder is made, so not even the trends folder may exist.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("trends")));
}

TEST_F(TrendDBTest, DeletingASetRemovesOnlyARealFolderAndFollowsNoLink)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, QStringLiteral("c"), 1, 1, 1);
    db->AddSample(QStringLiteral("FS2"), QStringLiteral("c"), 1, 1, 1);
    db->Flush();
    QDir outside(home.path() + QStringLiteral("/outside"));
    ASSERT_TRUE(outside.mkpath(QStringLiteral(".")));
    QFile keep(outside.filePath(QStringLiteral("keep.TRD")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // One link stands in the place of a set, the next lies inside a real set. Both lead to the
    // folder with keep.TRD, which must outlive both deletions.
    ASSERT_TRUE(QFile::link(outside.path(), SetFolder(QStringLiteral("LINK"))));
    ASSERT_TRUE(QFile::link(outside.path(), SetFolder(Set) + QStringLiteral("/inner")));

    db->DeleteSet(QStringLiteral("LINK"));
    db->DeleteSet(QStringLiteral("fs1"));
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));
    EXPECT_FALSE(QFileInfo::exists(SetFolder(Set)));
    EXPECT_TRUE(QFileInfo::exists(SetFolder(QStringLiteral("FS2"))));
    // The link itself stays as well: a set that is a link is left alone, not unlinked.
    EXPECT_TRUE(QFileInfo(SetFolder(QStringLiteral("LINK"))).isSymLink());
}

} // namespace
