// The day files of set folders kept in memory: after each change of a set
// folder (a day file made or removed at once or later, the folder removed,
// made again under another spelling or replaced by a link) the index
// answers what the folder holds, as a fresh listing of it does.
#include "monitor/trenddb/SetFolderIndex.h"
#include "monitor/trenddb/TrendFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <vector>

namespace setfolderindextest {
namespace {

const QString Set = QStringLiteral("FS1");

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

class SetFolderIndexTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        trends = home.path() + QStringLiteral("/trends");
        ASSERT_TRUE(QDir().mkpath(trends + QLatin1Char('/') + Set));
        Touch(SetFile(QStringLiteral("2009 6 4.TRD")));
    }
    QString SetFile(const QString& name) const { return trends + QLatin1Char('/') + Set + QLatin1Char('/') + name; }

    QTemporaryDir home;
    QString trends;
};

// What a fresh listing of the set's folder finds, as the index gives it.
TSetFolderIndex::Listing Fresh(const QString& trends, const QString& set)
{
    TSetFolderIndex fresh(trends);
    return fresh.Find(set);
}

TEST_F(SetFolderIndexTest, AnswersWhatTheFolderHoldsAfterEachChange)
{
    struct Case {
        const char* what;
        bool settleFirst; // the folder older than a clock tick when listed
        std::function<void(SetFolderIndexTest&)> change;
        QByteArray dayKey; // a day the change is about
        bool held;
    };
    const std::vector<Case> cases = {
        {"a day file made at once", false, [](auto& t) { Touch(t.SetFile(QStringLiteral("2009 6 5.TRD"))); },
         "2009 6 5", true},
        {"a day file made later", true, [](auto& t) { Touch(t.SetFile(QStringLiteral("2009 6 6.trd"))); },
         "2009 6 6", true},
        {"a day file removed later", true, [](auto& t) { QFile::remove(t.SetFile(QStringLiteral("2009 6 4.TRD"))); },
         "2009 6 4", false},
        {"a file of another kind made", true, [](auto& t) { Touch(t.SetFile(QStringLiteral("2009 6 7.txt"))); },
         "2009 6 7", false},
        {"a folder of a day file's name made", true,
         [](auto& t) { QDir().mkpath(t.SetFile(QStringLiteral("2009 6 8.TRD"))); }, "2009 6 8", false},
        {"the set folder removed", true,
         [](auto& t) { QDir(t.trends + QLatin1Char('/') + Set).removeRecursively(); }, "2009 6 5", false},
        {"made again under another spelling", true,
         [](auto& t) {
             QDir().mkpath(t.trends + QStringLiteral("/fs1"));
             Touch(t.trends + QStringLiteral("/fs1/2009 6 9.TRD"));
         },
         "2009 6 9", true},
        {"the exact name made as a link to another folder", true,
         [](auto& t) {
             QDir().mkpath(t.home.path() + QStringLiteral("/elsewhere"));
             Touch(t.home.path() + QStringLiteral("/elsewhere/2009 610.TRD"));
             QFile::link(t.home.path() + QStringLiteral("/elsewhere"), t.trends + QLatin1Char('/') + Set);
         },
         "2009 610", false},
    };
    TSetFolderIndex index(trends);
    ASSERT_TRUE(index.Find(Set).HasDayFile("2009 6 4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.settleFirst) {
            // Longer than a tick of the clock that stamps file times.
            QThread::msleep(120);
            index.Find(Set);
        }
        c.change(*this);
        const TSetFolderIndex::Listing listing = index.Find(Set);
        EXPECT_EQ(listing.HasDayFile(c.dayKey), c.held);
        const TSetFolderIndex::Listing fresh = Fresh(trends, Set);
        EXPECT_EQ(listing.folder, fresh.folder) << "the set's folder";
        EXPECT_EQ(listing.dayFiles, fresh.dayFiles) << "the day files";
        EXPECT_EQ(index.Find(Set).dayFiles, fresh.dayFiles) << "asked again";
    }
}

TEST_F(SetFolderIndexTest, DayFilesAreFoundByTheirKeyWhateverTheLetterCaseOfTheSuffix)
{
    Touch(SetFile(QStringLiteral("2009 6 5.trd")));
    Touch(SetFile(QStringLiteral("2009 6 6.Trd")));
    TSetFolderIndex index(trends);
    const TSetFolderIndex::Listing& listing = index.Find(Set);
    EXPECT_EQ(listing.folder, trends + QLatin1Char('/') + Set);
    EXPECT_EQ(listing.DayFile("2009 6 4"), QStringLiteral("2009 6 4.TRD"));
    EXPECT_EQ(listing.DayFile("2009 6 5"), QStringLiteral("2009 6 5.trd"));
    EXPECT_EQ(listing.DayFile("2009 6 6"), QStringLiteral("2009 6 6.Trd"));
    EXPECT_TRUE(listing.DayFile("2009 6 7").isEmpty());
    EXPECT_TRUE(index.Find(QStringLiteral("NOSET")).folder.isEmpty());
}

} // namespace
} // namespace setfolderindextest
