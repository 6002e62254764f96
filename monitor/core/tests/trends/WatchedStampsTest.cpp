// The stamps a trend database keeps between looks at its files: after each
// change of a file, of its folder or of a folder above it (written through
// its name or another one, replaced, removed, made again, moved away with
// its folders, its permissions changed; a link to it pointed elsewhere or
// its target changed) the kept stamp is the one a fresh stat gives, and a
// stamp is kept without a look only where the kernel tells of every such
// change. Through a database: days read after the set
// folder was replaced by another copy are the copy's.
#include "TrendTestSupport.h"

#include "monitor/trenddb/TrendFiles.h"
#include "monitor/trenddb/TrendTime.h"
#include "foundation/WatchedStamps.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace trendtest;

namespace watchedstampstest {
namespace {

// The default WriteOnly empties an existing file first, while ReadWrite keeps it and writes from
// its start, and Append adds at its end. A failed ASSERT in here leaves only this helper; the
// calling test is marked failed and goes on.
void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The members are public because the case table's functions reach them through a
// WatchedStampsTest&, which code in a class derived from the fixture could not do with protected
// members.
class WatchedStampsTest : public ::testing::Test {
public:
    // Runs more than once in a test: googletest calls it before the body, and the case loop calls
    // it again for each case. It must therefore work both on an empty home folder and over the
    // files it made itself.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = QDir::cleanPath(home.path()) + QStringLiteral("/base");
        set = base + QStringLiteral("/trends/FS1");
        ASSERT_TRUE(QDir().mkpath(set + QStringLiteral("/consolidated")));
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/elsewhere")));
        Write(Archive(), QByteArray(100, 'a'));
        Write(set + QStringLiteral("/consolidated/c.tcv"), QByteArray(50, 'c'));
    }
    QString Archive() const { return set + QStringLiteral("/trends.arc"); }
    QString Elsewhere(const QString& name) const { return home.path() + QStringLiteral("/elsewhere/") + name; }

    QTemporaryDir home;
    QString base, set;
};

// File times move in clock ticks: a change a tick after the look shows in them.
void NextTick() { QThread::msleep(30); }

// Each case takes a stamp, makes a change on disk and compares the kept stamp with one taken
// afresh. The files are built anew and the TWatchedStamps is a new one each time, so nothing
// carries over from one case to the next.
TEST_F(WatchedStampsTest, AKeptStampIsWhatAFreshStatGivesAfterEachChange)
{
    struct Case {
        const char* what;
        // The path looked at (relative to the fixture's fields) and whether
        // it is a folder.
        std::function<QString(WatchedStampsTest&)> path;
        // Picks FolderStamp or FileStamp for both the kept and the fresh look; the two sides must
        // use the same function for their bytes to be comparable.
        bool folder;
        // An ASSERT that fails in one of these functions ends only that function; the loop still
        // goes on to its checks.
        std::function<void(WatchedStampsTest&)> change;
        // Compared with Trusted() after the first looks. It is false only for the path that runs
        // through a link to a folder.
        bool trusted; // kept without a look before the change
        bool trustedAfter = true; // and after it
    };
    const auto archive = [](WatchedStampsTest& t) { return t.Archive(); };
    const auto consolidated = [](WatchedStampsTest& t) { return t.set + QStringLiteral("/consolidated/c.tcv"); };
    const auto setFolder = [](WatchedStampsTest& t) { return t.set; };
    const std::vector<Case> cases = {
        {"appended to", archive, false,
         [](auto& t) { Write(t.Archive(), "more", QIODevice::Append); }, true},
        {"written over in place, same size", archive, false,
         [](auto& t) { Write(t.Archive(), QByteArray(100, 'b'), QIODevice::ReadWrite); }, true},
        {"cut short", archive, false, [](auto& t) { ASSERT_EQ(::truncate(QFile::encodeName(t.Archive()), 10), 0); },
         true},
        {"its permissions changed", archive, false,
         [](auto& t) { ASSERT_EQ(::chmod(QFile::encodeName(t.Archive()), 0400), 0); }, true},
        {"replaced by another file moved over it", archive, false,
         [](auto& t) {
             // Made beside the archive and then renamed over it, so the name passes from the old
             // file to the new one with no moment at which it names nothing.
             Write(t.set + QStringLiteral("/new.tmp"), QByteArray(7, 'n'));
             ASSERT_EQ(::rename(QFile::encodeName(t.set + QStringLiteral("/new.tmp")), QFile::encodeName(t.Archive())), 0);
         },
         true},
        {"removed", archive, false, [](auto& t) { ASSERT_TRUE(QFile::remove(t.Archive())); }, true},
        {"removed and made again", archive, false,
         [](auto& t) {
             // The name is the same again afterwards, but it stands for a new file of 3 bytes in
             // place of 100.
             ASSERT_TRUE(QFile::remove(t.Archive()));
             Write(t.Archive(), QByteArray(3, 'r'));
         },
         true},
        {"written through a hard link in another folder", archive, false,
         [](auto& t) {
             // Making the link already alters the file's link count and status-change time. The
             // pause puts the write in a later tick, and the write then reaches the archive's data
             // without going through the set folder.
             ASSERT_EQ(::link(QFile::encodeName(t.Archive()), QFile::encodeName(t.Elsewhere(QStringLiteral("hard")))), 0);
             NextTick();
             Write(t.Elsewhere(QStringLiteral("hard")), "via the other name", QIODevice::Append);
         },
         true},
        {"moved away with its set folder, another folder made in its place", consolidated, false,
         [](auto& t) {
             // The old c.tcv is neither written nor removed: it moves along with the folder two
             // levels above it, and the path then leads to a new file of 9 bytes instead of 50.
             ASSERT_TRUE(QDir().rename(t.set, t.set + QStringLiteral(".old")));
             ASSERT_TRUE(QDir().mkpath(t.set + QStringLiteral("/consolidated")));
             Write(t.set + QStringLiteral("/consolidated/c.tcv"), QByteArray(9, 'x'));
         },
         true},
        {"its consolidated folder replaced", consolidated, false,
         [](auto& t) {
             ASSERT_TRUE(QDir(t.set + QStringLiteral("/consolidated")).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(t.set + QStringLiteral("/consolidated")));
             Write(t.set + QStringLiteral("/consolidated/c.tcv"), QByteArray(11, 'y'));
         },
         true},
        {"the base folder moved away and a copy put in its place", archive, false,
         [](auto& t) {
             // The exchange happens three folders above the archive, at base, and the archive
             // itself is not written.
             ASSERT_TRUE(QDir().rename(t.base, t.base + QStringLiteral(".old")));
             ASSERT_TRUE(QDir().mkpath(t.set));
             Write(t.Archive(), QByteArray(13, 'z'));
         },
         true},
        {"made where there was none", [](auto& t) { return t.set + QStringLiteral("/2009 6 4.TRD"); }, false,
         [](auto& t) { Write(t.set + QStringLiteral("/2009 6 4.TRD"), QByteArray(24, 'd')); }, true},
        {"a day file made in the set folder", setFolder, true,
         [](auto& t) { Write(t.set + QStringLiteral("/2009 6 5.TRD"), QByteArray(24, 'd')); }, true},
        {"a file removed from the set folder", setFolder, true,
         [](auto& t) { ASSERT_TRUE(QFile::remove(t.Archive())); }, true},
        {"the set folder's permissions changed", setFolder, true,
         [](auto& t) { ASSERT_EQ(::chmod(QFile::encodeName(t.set), 0500), 0); }, true},
        {"the set folder replaced by a link", setFolder, true,
         [](auto& t) {
             // The path stays the same but now names a symbolic link to the moved folder.
             // QFile::link is called on the target and takes the link's name second.
             ASSERT_TRUE(QDir().rename(t.set, t.Elsewhere(QStringLiteral("FS1"))));
             ASSERT_TRUE(QFile::link(t.Elsewhere(QStringLiteral("FS1")), t.set));
         },
         true},
        {"a link to a file elsewhere, the file written", archive, false,
         [](auto& t) { Write(t.Elsewhere(QStringLiteral("target")), "changed", QIODevice::Append); }, true},
        {"a link to a file elsewhere, the file replaced", archive, false,
         [](auto& t) {
             // The link in the set folder is not touched. The file it leads to is exchanged by a
             // rename in the other folder, 21 bytes for the 6 of "before".
             Write(t.Elsewhere(QStringLiteral("next")), QByteArray(21, 'n'));
             ASSERT_EQ(::rename(QFile::encodeName(t.Elsewhere(QStringLiteral("next"))),
                                QFile::encodeName(t.Elsewhere(QStringLiteral("target")))),
                       0);
         },
         true},
        {"a link to a file elsewhere, pointed at another", archive, false,
         [](auto& t) {
             Write(t.Elsewhere(QStringLiteral("other")), QByteArray(23, 'o'));
             ASSERT_TRUE(QFile::remove(t.Archive()));
             // A relative target is resolved from the folder that holds the link, so three steps
             // up from base/trends/FS1 reach the home folder and then elsewhere/other.
             ASSERT_EQ(::symlink("../../../elsewhere/other", QFile::encodeName(t.Archive()).constData()), 0);
         },
         true},
        {"a link to a link to a file, the file written", archive, false,
         [](auto& t) { Write(t.Elsewhere(QStringLiteral("second")), "changed", QIODevice::Append); }, true},
        {"a link to the set folder, a day file made in it", [](auto& t) { return t.home.path() + QStringLiteral("/setlink"); },
         false, [](auto& t) { Write(t.set + QStringLiteral("/2009 6 6.TRD"), QByteArray(24, 'd')); }, true},
        {"a link on the way, pointed elsewhere", [](auto& t) { return t.home.path() + QStringLiteral("/via/trends.arc"); },
         false,
         [](auto& t) {
             // The path looked at is via/trends.arc, so the link is one of its folders and not its
             // last part. Pointed at elsewhere, the same path names a file of 17 bytes instead of
             // the archive's 100.
             ASSERT_TRUE(QFile::remove(t.home.path() + QStringLiteral("/via")));
             Write(t.Elsewhere(QStringLiteral("trends.arc")), QByteArray(17, 'e'));
             ASSERT_TRUE(QFile::link(t.home.path() + QStringLiteral("/elsewhere"), t.home.path() + QStringLiteral("/via")));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round ended with an empty home folder. In the first round this repeats
        // googletest's own call; Write empties the files before filling them, so the outcome is
        // the same.
        SetUp();
        // The case's text also selects its preparation: rfind with position 0 matches only a text
        // that starts with the given words. Rewording one of these cases can therefore drop the
        // link it needs.
        if (std::string(c.what).rfind("a link to a file", 0) == 0) {
            Write(Elsewhere(QStringLiteral("target")), "before");
            ASSERT_TRUE(QFile::remove(Archive()));
            ASSERT_TRUE(QFile::link(Elsewhere(QStringLiteral("target")), Archive()));
        }
        if (std::string(c.what).rfind("a link to a link", 0) == 0) {
            Write(Elsewhere(QStringLiteral("second")), "before");
            // The archive's name points to first and first to second, so a write to second has to
            // be noticed through two links.
            ASSERT_EQ(::symlink("second", QFile::encodeName(Elsewhere(QStringLiteral("first"))).constData()), 0);
            ASSERT_TRUE(QFile::remove(Archive()));
            ASSERT_TRUE(QFile::link(Elsewhere(QStringLiteral("first")), Archive()));
        }
        if (std::string(c.what).rfind("a link to the set folder", 0) == 0)
            ASSERT_TRUE(QFile::link(set, home.path() + QStringLiteral("/setlink")));
        if (std::string(c.what).rfind("a link on the way", 0) == 0)
            ASSERT_TRUE(QFile::link(set, home.path() + QStringLiteral("/via")));
        const QString path = c.path(*this);
        const TWatchedStamps::StampOf stampOf = c.folder ? trendfiles::FolderStamp : trendfiles::FileStamp;
        const auto fresh = [&] { return stampOf(path); };
        TWatchedStamps stamps;
        // Refresh comes ahead of each Stamp, so that what changed since the last look can be taken
        // in before a kept stamp is handed out.
        const auto kept = [&] {
            stamps.Refresh();
            return stamps.Stamp(path, stampOf);
        };
        const QByteArray before = kept();
        EXPECT_EQ(before, fresh());
        EXPECT_EQ(kept(), before);
        EXPECT_EQ(stamps.Trusted(path), c.trusted);
        // Without the pause a change that keeps the size, such as 100 bytes of 'b' over 100 of
        // 'a', could fall in the same tick as the first write and leave the times equal.
        NextTick();
        c.change(*this);
        // Checked first because, if the change did not alter a fresh stamp, an outdated kept stamp
        // would pass the next comparison too.
        ASSERT_NE(fresh(), before) << "the change must show in a fresh stamp";
        EXPECT_EQ(kept(), fresh());
        // Kept again after the change, and still right.
        EXPECT_EQ(stamps.Trusted(path), c.trustedAfter);
        EXPECT_EQ(kept(), fresh());
        // A folder made read-only keeps the next case's set up from working.
        ::chmod(QFile::encodeName(set), 0700);
        ::chmod(QFile::encodeName(set + QStringLiteral(".old")), 0700);
        // Takes away what the case left, .old folders and links included, and makes the folder
        // again under the same path, which home.path() keeps returning.
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
    }
}

// A growing day file lies in the same folder as the archive. Looking at it after each append must
// not cost its neighbours their kept stamps.
TEST_F(WatchedStampsTest, StampsOfUnchangedFilesStayKeptBesideChangingOnes)
{
    TWatchedStamps stamps;
    const QString day = set + QStringLiteral("/2009 6 30.TRD");
    Write(day, QByteArray(24, 'd'));
    const QByteArray archive = stamps.Stamp(Archive(), trendfiles::FileStamp);
    const QByteArray folder = stamps.Stamp(set, trendfiles::FolderStamp);
    for (int minute = 0; minute < 3; ++minute) {
        NextTick();
        // The file grows by 24 bytes a round, from 24 to 96. Appending adds no name to the folder
        // and removes none, so the folder's stamp has to stay.
        Write(day, QByteArray(24, 'e'), QIODevice::Append);
        stamps.Refresh();
        EXPECT_EQ(stamps.Stamp(day, trendfiles::FileStamp), trendfiles::FileStamp(day));
        // Today's file grows; the archive and the folder's names stay.
        EXPECT_TRUE(stamps.Trusted(Archive()));
        EXPECT_TRUE(stamps.Trusted(set));
        EXPECT_EQ(stamps.Stamp(Archive(), trendfiles::FileStamp), archive);
        EXPECT_EQ(stamps.Stamp(set, trendfiles::FolderStamp), folder);
    }
}

class WatchedTrendDBTest : public TrendDBTest {};

// Two copies of one set, with the same days and different values, are exchanged under a single
// path while the database stays open. The reads after an exchange must give the values now on disk
// and none remembered from the other copy.
TEST_F(WatchedTrendDBTest, DaysReadAfterTheSetFolderWasReplacedByACopyAreTheCopys)
{
    const QString Set = QStringLiteral("FS1");
    const QString Counter = QStringLiteral("Server|Requests");
    const QDate first(2009, 6, 1);
    TFixedTrendClock clock;
    // The same days twice, with other values: a saved copy of the set.
    const auto plant = [&](qint32 value) {
        // Day d is sampled at noon, then the clock goes to 01:00 of the following day, so that the
        // day is over when it is flushed and archived. plant(500) leaves 500, 501 and 502 on the
        // three days.
        for (int d = 0; d < 3; ++d) {
            clock.Set(QDateTime(first.addDays(d), QTime(12, 0)));
            db->AddSample(Set, Counter, 0, 60, value + d);
            clock.Set(QDateTime(first.addDays(d + 1), QTime(1, 0)));
            db->Flush();
            db->ArchiveSet(Set, 0);
        }
    };
    plant(500);
    // Moves the 500s aside; the next plant then builds a new set folder with the 100s at the old
    // path.
    ASSERT_TRUE(QDir().rename(SetFolder(Set), home.path() + QStringLiteral("/saved")));
    plant(100);
    const std::vector<QByteArray> keys = {DayKey(first), DayKey(first.addDays(1)), DayKey(first.addDays(2))};
    // The days lie one after another in the order of keys, MinutesPerDay values each, so minute 30
    // of the second day is at MinutesPerDay + 30.
    std::vector<qint32> values(keys.size() * MinutesPerDay);
    // Asks for the days both as minutes and as consolidated hours, since either could be answered
    // from something kept earlier. Minute 30 lies in hour 0, so both must show the same number.
    const auto read = [&](qint32 expected) {
        db->ReadDays(Set, Counter, keys, values.data());
        for (size_t d = 0; d < keys.size(); ++d)
            EXPECT_EQ(values[d * MinutesPerDay + 30], expected + qint32(d)) << "day " << d;
        const TConsolidatedDays held = db->ReadConsolidated(Set, Counter, keys);
        // Ends the lambda before the loop can index past the end of held.days.
        ASSERT_EQ(held.days.size(), keys.size());
        for (size_t d = 0; d < keys.size(); ++d) {
            ASSERT_TRUE(held.days[d]) << "day " << d;
            EXPECT_EQ(held.days[d]->hours[0].maximum, expected + qint32(d)) << "day " << d;
        }
    };
    // The second read can meet what the first one left in memory and must agree with it.
    read(100);
    read(100);
    // The saved copy put back in the set folder's place, as a restore does.
    NextTick();
    // The two renames change no file's contents; only the folder that the path leads to is another
    // one.
    ASSERT_TRUE(QDir().rename(SetFolder(Set), home.path() + QStringLiteral("/replaced")));
    ASSERT_TRUE(QDir().rename(home.path() + QStringLiteral("/saved"), SetFolder(Set)));
    read(500);
    // Its archive written over in place by another copy's bytes.
    NextTick();
    // The set moved aside still holds the 100s, and its archive supplies the bytes.
    QFile copy(home.path() + QStringLiteral("/replaced/trends.arc"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    Write(SetFolder(Set) + QStringLiteral("/trends.arc"), copy.readAll(), QIODevice::WriteOnly | QIODevice::Truncate);
    // The consolidated files still come from the 500s and would contradict the archive just
    // written, so they go before the next read.
    ASSERT_TRUE(QDir(SetFolder(Set) + QStringLiteral("/consolidated")).removeRecursively());
    read(100);
}

} // namespace
} // namespace watchedstampstest
