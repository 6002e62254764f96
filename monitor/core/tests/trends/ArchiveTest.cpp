// The trend archive: pages, the page estimate, re-added days, compaction,
// the old form, and damaged files read without a crash.
#include "TrendTestSupport.h"

#include "foundation/Exception.h"
#include "monitor/trenddb/ArchiveFile.h"
#include "platform/DelphiDateTime.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <random>

using namespace trendtest;

namespace {

// Writes trend archives into a temporary folder, closes them and opens them again to check that
// the days of each counter come back value for value. Test days are made from their date, so the
// checks can make the expected values again. The layout relied on is a 59-byte header, the pages,
// then a directory whose offset stands at byte 24 of the header. Some tests look at the pages in
// memory; others build or damage the bytes by hand to reach the old form and the error paths.
const QString Counter = QStringLiteral("Server|% Utilization");

// A day of values that compresses to roughly 1 KB.
std::vector<qint32> NoisyDay(int seed)
{
    std::mt19937 random(seed);
    std::vector<qint32> values(MinutesPerDay);
    // Each value is one of 32, so it carries 5 bits of noise: 1440 minutes make 7200 bits or 900
    // bytes, which compression cannot get much below. The generator's sequence is fixed by the C++
    // standard, so a seed gives the same day everywhere.
    for (auto& value : values)
        value = qint32(random() % 32);
    return values;
}

std::vector<qint32> Read(TArchiveFile& archive, const QString& counter, const QDate& day, bool* found = nullptr)
{
    std::vector<qint32> values(MinutesPerDay);
    const bool ok = archive.ReadDay(counter, DayKey(day), values.data());
    if (found)
        *found = ok;
    return values;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        path = home.filePath(QStringLiteral("trends.arc"));
    }
    void AddDays(TArchiveFile& archive, const QString& counter, const QDate& first, int days)
    {
        for (int n = 0; n < days; ++n) {
            // The seed is the Julian day of the date itself, since first's day plus n is the day
            // of first.addDays(n). A date therefore has the same values whatever day a run starts
            // at, and ExpectDays can check any part of a longer run.
            const auto values = NoisyDay(n + int(first.toJulianDay()));
            ASSERT_TRUE(archive.AddDay(counter, DayKey(first.addDays(n)), values.data()));
        }
    }
    void ExpectDays(TArchiveFile& archive, const QString& counter, const QDate& first, int days)
    {
        for (int n = 0; n < days; ++n) {
            bool found = false;
            const auto values = Read(archive, counter, first.addDays(n), &found);
            EXPECT_TRUE(found) << counter.toStdString() << " day " << n;
            EXPECT_EQ(values, NoisyDay(n + int(first.toJulianDay()))) << "day " << n;
        }
    }

    QTemporaryDir home;
    QString path;
    FixedClock clock{At(2009, 6, 30, 12, 0)};
};

TEST_F(ArchiveTest, TheFirstDayMakesA12000BytePageAt59)
{
    {
        TArchiveFile archive(path, false);
        AddDays(archive, Counter, QDate(2009, 6, 1), 1);
        const TArchivePage& page = *archive.Counters().at(0)->pages.at(0);
        EXPECT_EQ(page.offset, 59);
        EXPECT_EQ(page.size, 12000);
        archive.Close();
    }
    TArchiveFile archive(path, true);
    EXPECT_EQ(archive.DirectoryOffset(), 59 + 12000);
    EXPECT_EQ(archive.Version(), 0x1002);
    ExpectDays(archive, Counter, QDate(2009, 6, 1), 1);

    // The header as written: signature, zeros, the short keys' unused bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.left(21), QByteArray("\x14TOVIK TRENDS ARCHIVE"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 32), 12000);
    // The page starts with a 4-byte count, so the first key is at 63: a length byte and eight
    // characters. The literal is split because the digit 2 would otherwise belong to the hex
    // escape.
    EXPECT_EQ(bytes.mid(59 + 4, 9), QByteArray("\x08" "2009 6 1"));
    const QByteArray shortKey = EncodeShortKey("ab");
    // Length 2, two characters and six zero bytes make the fixed 9. The size is passed because a
    // literal without one would end at the first zero.
    EXPECT_EQ(shortKey, QByteArray("\x02" "ab\0\0\0\0\0\0", 9));
}

TEST_F(ArchiveTest, FifteenDaysSpillIntoASecondPageSizedByTheEstimate)
{
    const QDate first(2009, 6, 1);
    {
        TArchiveFile archive(path, false);
        AddDays(archive, Counter, first, 15);
        const auto& pages = archive.Counters().at(0)->pages;
        ASSERT_EQ(pages.size(), 2u);
        const TArchivePage& one = *pages[0];
        EXPECT_EQ(one.size, 12000);
        EXPECT_LT(one.free, pages[1]->blocks.front()->FileSize()) << "the first page takes days while they fit";
        EXPECT_EQ(one.blocks.size() + pages[1]->blocks.size(), 15u);
        // Fourteen blocks of the first page's average size, held between 6000 and 16000: an
        // average of 1000 gives 14000, 400 gives 6000 and 1200 gives 16000.
        const qint32 estimate = std::clamp(one.AverageBlockSize() * 14, 6000, 16000);
        EXPECT_EQ(pages[1]->size, estimate);
        // A day not after the first day of the last page, that the counter
        // does not hold, is refused.
        const auto values = NoisyDay(0);
        try {
            archive.AddDay(Counter, DayKey(QDate(2009, 5, 1)), values.data());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can't add data for day 2009 5 1"));
        }
        // A day it holds is replaced.
        const std::vector<qint32> other(MinutesPerDay, 77);
        // The day lies in the first page, not the last, and is still accepted because the counter
        // holds it. Equal values compress far better than the noise they replace, so the new block
        // fits in the old one's page.
        ASSERT_TRUE(archive.AddDay(Counter, DayKey(first.addDays(2)), other.data()));
        archive.Close();
    }
    TArchiveFile archive(path, true);
    EXPECT_EQ(Read(archive, Counter, first.addDays(2)), std::vector<qint32>(MinutesPerDay, 77));
    ExpectDays(archive, Counter, first, 2);
    ExpectDays(archive, Counter, first.addDays(3), 12);
}

// Every page but a counter's last is full, none holds more than 14 days.
void ExpectCompactedPages(TArchiveFile& archive)
{
    // Blocks are counted only in loaded pages, so every day must have been read before this is
    // called. 120 days make eight pages of 14 and a last one of 8; 89 days make six of 14 and a
    // last one of 5.
    for (const auto& counter : archive.Counters()) {
        ASSERT_FALSE(counter->pages.empty());
        EXPECT_EQ(counter->pages.front()->offset >= 59, true);
        for (size_t n = 0; n < counter->pages.size(); ++n) {
            const TArchivePage& page = *counter->pages[n];
            EXPECT_TRUE(page.loaded) << "every day was read";
            EXPECT_LE(page.blocks.size(), 14u);
            if (n + 1 < counter->pages.size()) {
                EXPECT_EQ(page.free, 0) << "page " << n;
                EXPECT_EQ(page.blocks.size(), 14u) << "page " << n;
            }
        }
    }
}

TEST_F(ArchiveTest, CompactionKeepsEveryDayOrTheLastNinetyInFullPages)
{
    const QDate today = clock.Now().date();
    // The days run from 2 March to 29 June; today, 30 June, has none.
    const QDate first = today.addDays(-120);
    const QString other = QStringLiteral("Other");
    for (const int keepDays : {0, 90}) {
        QFile::remove(path);
        {
            TArchiveFile archive(path, false);
            AddDays(archive, Counter, first, 120);
            AddDays(archive, other, first.addDays(100), 20);
            archive.Compact(keepDays);
            // Compaction closes the archive, so the result is read through a new object.
            EXPECT_FALSE(archive.IsOpen());
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("trends.tmp"))));
        TArchiveFile archive(path, true);
        // The date counts in days, so 1e-6 allows about 0.09 seconds of rounding.
        EXPECT_NEAR(archive.Date(), platform::toDelphiDateTime(clock.Now()), 1e-6);
        // Counted from 0, day 30 of the run is today - 90 and goes, day 31 is today - 89 and
        // stays. That drops 31 days and keeps 89, not 90, as today has no data.
        const int dropped = keepDays == 0 ? 0 : 120 - 89; // keys up to today - 90 go
        ExpectDays(archive, Counter, first.addDays(dropped), 120 - dropped);
        ExpectDays(archive, other, first.addDays(100), 20);
        if (dropped > 0) {
            bool found = true;
            Read(archive, Counter, first.addDays(dropped - 1), &found);
            EXPECT_FALSE(found) << "the day 90 days back is dropped";
        }
        ExpectCompactedPages(archive);
    }
}

TEST_F(ArchiveTest, AnOldFormFileIsReadAndWrittenBackInTheCurrentForm)
{
    // Version 0x1000: 32000-byte pages, page entries without room figures.
    const QDate first(2009, 6, 1);
    // A page is a 4-byte block count, then for each block a 9-byte key, a 4-byte length and the
    // compressed bytes, with zeros up to the page size.
    QByteArray page(4, '\0');
    qToLittleEndian<qint32>(2, page.data());
    for (int n = 0; n < 2; ++n) {
        auto block = TDayData::Compress(DayKey(first.addDays(n)), NoisyDay(n + int(first.toJulianDay())).data());
        page += EncodeShortKey(block->key);
        QByteArray length(4, '\0');
        qToLittleEndian<qint32>(qint32(block->data.size()), length.data());
        page += length + block->data;
    }
    page.append(QByteArray(32000 - page.size(), '\0'));
    // The directory: one counter, the length 3 and the name, one page, then that page's offset 59
    // and its first and last day.
    QByteArray directory(4, '\0');
    qToLittleEndian<qint32>(1, directory.data());
    QByteArray field(4, '\0');
    qToLittleEndian<qint32>(3, field.data());
    directory += field + "old";
    qToLittleEndian<qint32>(1, field.data());
    directory += field;
    qToLittleEndian<qint32>(59, field.data());
    directory += field + EncodeShortKey(DayKey(first)) + EncodeShortKey(DayKey(first.addDays(1)));
    QByteArray header(59, '\0');
    header[0] = 20;
    std::memcpy(header.data() + 1, "TOVIK TRENDS ARCHIVE", 20);
    // The directory offset, 32059, goes to byte 24 and the 16-bit version to byte 28; the rest of
    // the header stays zero.
    qToLittleEndian<qint32>(59 + 32000, header.data() + 24);
    qToLittleEndian<quint16>(0x1000, header.data() + 28);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header + page + directory);
    }
    {
        TArchiveFile archive(path, false);
        EXPECT_EQ(archive.Version(), 0x1000);
        EXPECT_EQ(archive.DefaultPageSize(), 32000);
        // Stored as old and asked for as OLD: counter names are found whatever their case.
        ExpectDays(archive, QStringLiteral("OLD"), first, 2);
        AddDays(archive, QStringLiteral("old"), first.addDays(2), 1);
        archive.Close();
    }
    {
        TArchiveFile archive(path, true);
        EXPECT_EQ(archive.Version(), 0x1002);
        // Writing back changes the version but keeps the 32000-byte pages; the compaction below
        // brings them to 12000.
        EXPECT_EQ(archive.DefaultPageSize(), 32000);
        ExpectDays(archive, QStringLiteral("old"), first, 3);
    }
    // Compaction writes a file of the current form: 12000-byte pages.
    {
        TArchiveFile archive(path, false);
        archive.Compact(0);
    }
    TArchiveFile compacted(path, true);
    EXPECT_EQ(compacted.Version(), 0x1002);
    EXPECT_EQ(compacted.DefaultPageSize(), 12000);
    ExpectDays(compacted, QStringLiteral("old"), first, 3);
}

class DamagedArchiveTest : public ArchiveTest {
protected:
    // An archive of one counter with two days, and the file's bytes.
    QByteArray MakeArchive()
    {
        {
            TArchiveFile archive(path, false);
            AddDays(archive, Counter, QDate(2009, 6, 1), 2);
            archive.Close();
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    void Write(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    LogCapture log;
};

TEST_F(DamagedArchiveTest, ADamagedDirectoryReadsAsAnEmptyArchive)
{
    const QByteArray good = MakeArchive();
    const qint32 directory = qFromLittleEndian<qint32>(good.constData() + 24);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // The directory holds the counter count, then at + 4 the name's length. The only page's entry
    // is the last thing in the file, and its offset stands 30 bytes before the end. Moved to
    // directory - 100, the 12000-byte page would run over the directory. The cut at 200 falls
    // inside the page, which starts at 59.
    const Case cases[] = {
        {"huge counter count", [&](QByteArray& b) { qToLittleEndian<qint32>(0x7FFFFFFF, b.data() + directory); }},
        {"huge name length", [&](QByteArray& b) { qToLittleEndian<qint32>(0x7FFFFFF0, b.data() + directory + 4); }},
        {"directory past the end", [&](QByteArray& b) { qToLittleEndian<qint32>(b.size() + 10, b.data() + 24); }},
        {"directory in the header", [&](QByteArray& b) { qToLittleEndian<qint32>(3, b.data() + 24); }},
        {"cut in the directory", [&](QByteArray& b) { b.truncate(directory + 10); }},
        {"cut in the page", [&](QByteArray& b) { b.truncate(200); }},
        {"page beyond the directory",
         [&](QByteArray& b) { qToLittleEndian<qint32>(directory - 100, b.data() + b.size() - 30); }},
        {"no signature", [&](QByteArray& b) { b[5] = 'x'; }},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        Write(bytes);
        // Opened read-only, a damaged file raises nothing: it has no counters and finds no day.
        TArchiveFile archive(path, true);
        EXPECT_TRUE(archive.GetCounterNames().isEmpty()) << c.what;
        bool found = true;
        ExpectMinutes(Read(archive, Counter, QDate(2009, 6, 1), &found), 1, 0, 0, c.what);
        EXPECT_FALSE(found) << c.what;
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("is damaged")));

    // Writing sets the damaged file aside and starts anew.
    TArchiveFile archive(path, false);
    // The file on disk is still the one from the last case, without its signature.
    AddDays(archive, Counter, QDate(2009, 6, 3), 1);
    archive.Close();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".bad")));
    {
        TArchiveFile reread(path, true);
        ExpectDays(reread, Counter, QDate(2009, 6, 3), 1);
    }

    // A second damaged file goes beside the first copy, never over it.
    QFile first(path + QStringLiteral(".bad"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstCopy = first.readAll();
    first.close();
    // 69 bytes, more than the 59 of a header, so it is refused for its content and not its length.
    Write(QByteArray("not an archive at all, but long enough to be looked at as one........"));
    {
        TArchiveFile again(path, false);
        AddDays(again, Counter, QDate(2009, 6, 4), 1);
        again.Close();
    }
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstCopy);
    QFile second(path + QStringLiteral(".bad-2"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll().startsWith("not an archive"));
}

TEST_F(DamagedArchiveTest, ADamagedPageOrBlockReadsAsADayWithoutValues)
{
    QByteArray bytes = MakeArchive();
    qint64 pageOffset = 0;
    {
        TArchiveFile archive(path, true);
        pageOffset = archive.Counters().at(0)->pages.at(0)->offset;
    }
    // The second block's length reaches past the page's content.
    const qint32 firstLength = qFromLittleEndian<qint32>(bytes.constData() + pageOffset + 4 + 9);
    const qsizetype second = pageOffset + 4 + 13 + firstLength;
    qToLittleEndian<qint32>(100000, bytes.data() + second + 9);
    Write(bytes);
    {
        TArchiveFile archive(path, true);
        bool found = true;
        ExpectMinutes(Read(archive, Counter, QDate(2009, 6, 2), &found), 1, 0, 0, "cut page");
        EXPECT_FALSE(found);
        // The directory is whole, so the counter is still listed; the loss stays within the page.
        EXPECT_EQ(archive.GetCounterNames(), QStringList({Counter}));
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("is damaged")));

    // Blocks that inflate to one byte less or more than a day.
    QFile::remove(path);
    // A day is 1440 values of 4 bytes, 5760 in all. These streams inflate without an error, so
    // only the size tells that they are wrong.
    for (const int size : {5759, 5761}) {
        QByteArray raw(size, '\x01');
        uLongf length = compressBound(uLong(size));
        auto block = std::make_unique<TDayData>();
        block->key = DayKey(QDate(2009, 6, 10));
        block->data.resize(qsizetype(length));
        compress2(reinterpret_cast<Bytef*>(block->data.data()), &length, reinterpret_cast<const Bytef*>(raw.constData()),
                  uLong(size), Z_DEFAULT_COMPRESSION);
        block->data.truncate(qsizetype(length));
        const QString counter = QStringLiteral("size %1").arg(size);
        {
            TArchiveFile archive(path, false);
            // Takes the block as it is, without the compression step of AddDay, which is how a
            // wrong size gets into the file. The block's ownership moves into the call.
            ASSERT_TRUE(archive.AddDayData(counter, std::move(block)));
            archive.Close();
        }
        TArchiveFile archive(path, true);
        bool found = true;
        ExpectMinutes(Read(archive, counter, QDate(2009, 6, 10), &found), 1, 0, 0, "wrong size");
        EXPECT_FALSE(found) << size;
    }
}

// A block's checksum is worked out once, and a day replaced in place is
// summed again from its new bytes.
TEST_F(ArchiveTest, ABlocksChecksumFollowsItsBytesWhenTheDayIsReplaced)
{
    const QDate day(2009, 6, 12);
    const auto sumOf = [](const QByteArray& bytes) {
        return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    };
    TArchiveFile archive(path, false);
    AddDays(archive, Counter, day, 1);
    const TDayData* block = archive.FindDay(Counter, DayKey(day));
    ASSERT_NE(block, nullptr);
    // Asked before the day is replaced, so that a sum kept from the old bytes would be noticed
    // below.
    const quint32 first = block->Checksum();
    EXPECT_EQ(first, sumOf(block->data));
    EXPECT_EQ(block->Checksum(), first) << "asked again";
    const auto other = NoisyDay(99);
    ASSERT_TRUE(archive.AddDay(Counter, DayKey(day), other.data()));
    // Looked up again, because the earlier pointer belongs to the block before the replacement and
    // may no longer be valid.
    const TDayData* replaced = archive.FindDay(Counter, DayKey(day));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->Checksum(), sumOf(replaced->data));
    EXPECT_NE(replaced->Checksum(), first);
    EXPECT_EQ(Read(archive, Counter, day), other);
}

TEST_F(ArchiveTest, ReadOnlyAndClosedArchivesRefuseWrites)
{
    const auto values = NoisyDay(1);
    TArchiveFile missing(path, true);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(path)) << "reading creates nothing";
    const std::pair<QString, QString> cases[] = {
        {path, QStringLiteral("Can't write to archive opened in read-only mode!")},
        {home.filePath(QStringLiteral("no/such/folder/trends.arc")), QStringLiteral("Can't write to closed archive!")},
    };
    for (const auto& [file, message] : cases) {
        // Only the first case is opened read-only. Its file does not exist either, and the
        // read-only message still comes, not the one for a closed archive.
        TArchiveFile archive(file, file == path);
        try {
            archive.AddDay(Counter, DayKey(QDate(2009, 6, 1)), values.data());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

} // namespace
