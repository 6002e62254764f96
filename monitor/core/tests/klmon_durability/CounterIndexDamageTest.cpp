// A counters.idx that lost lines never hands a lost id to a new counter,
// and a trend set whose samples cannot be written says why until writing
// works again. Real files in a private base folder.
#include "../trends/TrendTestSupport.h"

#include "monitor/trenddb/TrendRecordingStatus.h"

#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

using namespace trendtest;

namespace {

const QString Set = QStringLiteral("FS1");
const QDate June5(2009, 6, 5);
const QString Memory = QStringLiteral("Memory|% Used");
const QString Requests = QStringLiteral("Server|NumOfNCPRequests/sec");
const QString Utilization = QStringLiteral("Server|% Utilization");

// One way to harm the index. The name labels failures and also selects the extra check at the end
// of the loop.
struct TDamage {
    const char* name;
    std::function<void(const QString& index)> damage;
};

} // namespace

// Each round records two counters, closes the database, damages the index and then adds a third
// counter. The day file still holds records under ids 1 and 2, so reusing either would give the
// new counter someone else's history.
TEST_F(TrendDBTest, ALostCounterIdIsNeverGivenToANewCounter)
{
    const TDamage damages[] = {
        {"emptied",
         [](const QString& index) {
             QFile file(index);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         }},
        {"cut in its last line",
         [](const QString& index) {
             QFile file(index);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const QByteArray text = file.readAll();
             // "1,Memory|% Used\r\n2,Serv" : the second line is cut.
             ASSERT_TRUE(file.resize(text.indexOf('\n') + 7));
         }},
        {"removed", [](const QString& index) { ASSERT_TRUE(QFile::remove(index)); }},
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.name);
        // The database has to be released and closed before its folder is removed, so that the
        // next open starts from the disk and not from an instance still in memory.
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        ASSERT_TRUE(QDir(base).removeRecursively());
        db = OpenTrendDB(base);
        FixedClock clock(At(2009, 6, 5, 12, 0));
        db->AddSample(Set, Memory, 10, 1, 55);   // id 1
        db->AddSample(Set, Requests, 11, 1, 7);  // id 2
        db->Flush();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();

        d.damage(base + QStringLiteral("counters.idx"));
        // Starts after the damage and before the reopening, so the reports counted below belong to
        // this round.
        LogCapture log;
        db = OpenTrendDB(base);
        // A counter the index has never listed, so it needs a new id. Numbering from the lines
        // left in an emptied file would give it 1, and the 55 at minute 10 would then show up as
        // its value.
        db->AddSample(Set, Utilization, 12, 1, 42);
        db->Flush();
        // The memory percentage recorded under a lost id is not the new
        // counter's history.
        ExpectMinutes(ReadDay(*db, Set, Utilization, June5), 12, 12, 42, d.name);
        for (const TDayRecord& record : RecordsOf(DayFile(Set, June5)))
            if (record.value == 42)
                EXPECT_GT(record.counterId, 2) << "a lost id was handed out again";
        int reports = 0;
        for (const auto& entry : log.Entries())
            reports += entry.level == tmsError && entry.text.contains(QStringLiteral("counter index"));
        // Neither opening the database nor adding and flushing the sample may repeat the report.
        EXPECT_EQ(reports, 1) << "the damage is reported once";
        // What the file still lists keeps its id.
        if (QByteArrayView(d.name) == "cut in its last line")
            ExpectMinutes(ReadDay(*db, Set, Memory, June5), 10, 10, 55, "the kept line");
    }
}

// Both cases put something of the wrong kind where the database needs a file or a folder. That
// fails for any user, unlike withdrawn permissions, which root ignores.
TEST_F(TrendDBTest, ASetThatCannotBeWrittenSaysWhyUntilItIsRepaired)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    const struct {
        const char* name;
        QString path;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"counters.idx is a folder", base + QStringLiteral("counters.idx"),
         [](const QString& path) {
             // A folder cannot take the place of an existing file, so the file goes first.
             QFile::remove(path);
             ASSERT_TRUE(QDir().mkpath(path));
         }},
        {"the set folder is a file", SetFolder(Set),
         [](const QString& path) {
             QDir(path).removeRecursively();
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        ASSERT_TRUE(QDir(base).removeRecursively());
        // The second case creates a file inside this folder, which must therefore exist before the
        // damage is done.
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("trends")));
        c.damage(c.path);
        db = OpenTrendDB(base);
        ASSERT_TRUE(db);
        db->AddSample(Set, Utilization, 12, 1, 42);
        db->AddSample(Set, Utilization, 13, 1, 43); // reported once, not per sample
        db->Flush();
        // The problem is kept per set and is read here without going through the database object.
        const QString shown = trendstatus::ProblemText(Set);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Trends not recorded: "))) << shown.toStdString();

        // Repaired: the next sample reaches its file and the notice goes.
        QFileInfo(c.path).isDir() ? void(QDir(c.path).removeRecursively()) : void(QFile::remove(c.path));
        // The same open database has to recover; it is not reopened after the repair.
        db->AddSample(Set, Utilization, 14, 1, 44);
        db->Flush();
        // An empty text means that there is no problem.
        EXPECT_EQ(trendstatus::ProblemText(Set), QString());
        EXPECT_EQ(ReadDay(*db, Set, Utilization, June5)[14], 44);
    }
}

TEST_F(TrendDBTest, TrendFilesAndFoldersAreTheUsersAlone)
{
    FixedClock clock(At(2009, 6, 5, 12, 0));
    db->AddSample(Set, Utilization, 12, 1, 42);
    db->Flush();
    // Gives only the permission bits, without the file type. A path that cannot be read gives -1,
    // which matches no mode, so a missing file fails the test.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    for (const QString& file : {base + QStringLiteral("counters.idx"), DayFile(Set, June5)})
        EXPECT_EQ(mode(file), 0600) << file.toStdString();
    for (const QString& folder : {base, base + QStringLiteral("trends"), SetFolder(Set)})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
}
