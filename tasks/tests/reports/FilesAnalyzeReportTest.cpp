// The files-analyze report: its task file, its groups and its XML body,
// run against the real simulator on a tree with nested containers and two
// volumes whose files carry owners, sizes and creation dates of their own.
#include "netware/client/NWClient.h"
#include "platform/nwwire/DosDateTime.h"
#include "tasks/ReportFilesAnalyze.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskFields.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"
#include "testsupport/SimEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the files-analyze report from stored task to finished XML. One path saves a task with two
// searches through the task store, loads it back and compares the fields; the other fills a report
// in memory, runs it against the simulator and compares the lines it wrote. The fixture gives each
// test its own home folder and a connection, which both the store and the run depend on. Expected
// sizes and counts rest on the simulator's fixed files, so changing those files means recomputing
// the numbers here. The variable exists only so that the simulator is registered during static
// initialization, before the tests run.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Puts the DOS date in the high 16 bits and the time in the low 16, so packed values order
// chronologically when compared unsigned. The year counts from 1980 in the top seven bits: 1
// January 2044 gives date 0x8021 and packed 0x80210000, which a signed 32-bit reading would turn
// negative.
std::uint32_t Packed(int year, int month, int day)
{
    const auto stamp = nwwire::dosdate::fromDateTime(QDateTime(QDate(year, month, day), QTime(0, 0)));
    return (std::uint32_t(stamp.date) << 16) | stamp.time;
}

QString Hex(std::uint32_t value)
{
    return QString::number(value, 16).toUpper();
}

// Takes packed bounds but prints only their date halves, because the report's attributes carry no
// time of day.
QString DateGroup(std::uint32_t first, std::uint32_t last)
{
    return QString(R"(type="creationtimes" timestart="$%1" timeend="$%2")").arg(Hex(first >> 16), Hex(last >> 16));
}

class FilesAnalyzeReport : public ::testing::Test {
protected:
    // The home variable is set before anything else touches the task code, so files land in this
    // test's temporary folder. A failed assertion here keeps the test body from running with an
    // unusable folder or connection.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("KALMORA_HOME", home.path().toUtf8());
        RegisterTaskKinds();
        ASSERT_EQ(nwclient::AttachToServer("FA1", "admin.acme", ref), 0);
    }

    // Runs the report as the executor does and returns the body's lines.
    QStringList Run(TReportFilesAnalyze& report, QStringList* lines = nullptr)
    {
        report.SetName(QStringLiteral("Analyze"));
        report.OnReportLine = [lines](const QString& text) {
            if (lines)
                *lines << text;
        };
        // The qualified call runs the base class step alone, even if a derived class overrides it.
        // It has to come before Execute, since the temporary file's name is checked right after it
        // and read back later.
        report.TTaskReport::RunOnServer(QStringLiteral("FA1"), nullptr);
        EXPECT_TRUE(QFileInfo(report.TempFile()).fileName().startsWith("REP")) << report.TempFile().toStdString();
        report.Execute(ref);
        QFile file(report.TempFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the piece after the final line break, and turns an empty file
        // into an empty list instead of a list with one empty string.
        QStringList body = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        file.close();
        QFile::remove(report.TempFile());
        return body;
    }

    // Sets only the path and the descent into subfolders. The other fields keep their constructor
    // values, which filter nothing, so every file below the path counts.
    static std::unique_ptr<TSearchCtrlObject> Search(const QString& path)
    {
        auto search = std::make_unique<TSearchCtrlObject>();
        search->Ctrl.Path = path;
        search->Ctrl.SubDirs = 1;
        return search;
    }

    QTemporaryDir home;
    ConnRef ref = 0;
};

TEST(SearchCtrlObject, ANewSearchTestsNothingAndIsStampedNow)
{
    const auto before = nwwire::dosdate::fromDateTime(QDateTime::currentDateTime());
    TSearchCtrlObject search;
    EXPECT_TRUE(search.Ctrl.Masks.isEmpty());
    EXPECT_TRUE(search.Ctrl.ExcludeMasks.isEmpty());
    // Only the date half is compared, since the clock may move on between the two stamps. Both
    // dates of the search must still be equal, time included.
    EXPECT_EQ(search.Ctrl.Date1 >> 16, before.date);
    EXPECT_EQ(search.Ctrl.Date1, search.Ctrl.Date2);
    EXPECT_EQ(search.Ctrl.OwnerKind, 255);
    EXPECT_EQ(search.Ctrl.OwnerRelation, 2);
    EXPECT_EQ(search.Ctrl.DateKind, 255);
    EXPECT_EQ(search.Ctrl.AttrMask, 0u);
    EXPECT_EQ(search.Ctrl.AttrRelation, 2);
    EXPECT_EQ(search.Ctrl.DateRelation, 255);
    EXPECT_EQ(search.Ctrl.SizeRelation, 255);
}

TEST_F(FilesAnalyzeReport, TwoSearchesRoundTripEveryFieldThroughTheStore)
{
    TTaskBase store(home.filePath("TASKS"));
    TReportFilesAnalyze report;
    report.SetName("Two searches");
    report.Incremental = true;
    report.ReportFile = "Two searches 000000.xml";
    report.GroupKind = 2;
    report.GroupDefinitions = {"0:1023", "1000:99999"};
    auto first = Search("DATA:DOCS");
    // The reference stays usable after the pointer is moved into the report, because only
    // ownership changes hands and the object stays where it is. The byte checks further down read
    // it again.
    TSearchCtrl& a = first->Ctrl;
    a.Text = "budget";
    a.Masks = QStringList{"*.DOC", "*.XLS"};
    a.ExcludeMasks = QStringList{"~*"};
    a.SpareFlag1 = 7;
    a.LegacyServer = 1;
    a.EntryKinds = 3;
    a.CaseSensitive = 1;
    a.SpareFlag2 = 9;
    a.OwnerKind = 1;
    a.OwnerRelation = 0;
    a.OwnerName = "jdoe.sales.acme";
    a.AttrValue = 0x21;
    a.AttrMask = 0x23;
    a.AttrRelation = 1;
    a.DateKind = 3;
    a.DateRelation = 3;
    // From 2044 on the packed date has its top bit set, as does the second size below, so a signed
    // conversion on the way to disk or back would show up.
    a.Date1 = Packed(2044, 2, 1);
    a.Date2 = Packed(2050, 7, 4);
    a.SizeRelation = 3;
    a.Size1 = 10;
    a.Size2 = 0xFFFFFFF0u;
    report.AddSearchControl(std::move(first));
    // A second search left at its defaults shows that the reader stops exactly at the end of the
    // first record and that empty lists and texts survive.
    report.AddSearchControl(Search("SYS:"));
    store.SaveTask(report);
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath("Reports/Two searches")).isDir()) << "saving makes the folder";

    auto loaded = store.LoadTask("Two searches");
    auto* back = dynamic_cast<TReportFilesAnalyze*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->KindCaption(), "Files analyze report");
    EXPECT_TRUE(back->Incremental);
    EXPECT_EQ(back->ReportFile, report.ReportFile);
    EXPECT_EQ(back->GroupKind, 2);
    EXPECT_EQ(back->GroupDefinitions, report.GroupDefinitions);
    ASSERT_EQ(back->SearchControlCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TSearchCtrl& x = report.GetSearchControl(i).Ctrl;
        const TSearchCtrl& y = back->GetSearchControl(i).Ctrl;
        EXPECT_EQ(std::tie(x.Path, x.Text, x.Masks, x.ExcludeMasks, x.OwnerName),
                  std::tie(y.Path, y.Text, y.Masks, y.ExcludeMasks, y.OwnerName));
        EXPECT_EQ(std::tie(x.SubDirs, x.SpareFlag1, x.LegacyServer, x.EntryKinds, x.CaseSensitive, x.SpareFlag2,
                           x.OwnerKind, x.OwnerRelation, x.AttrRelation, x.DateKind, x.DateRelation, x.SizeRelation),
                  std::tie(y.SubDirs, y.SpareFlag1, y.LegacyServer, y.EntryKinds, y.CaseSensitive, y.SpareFlag2,
                           y.OwnerKind, y.OwnerRelation, y.AttrRelation, y.DateKind, y.DateRelation, y.SizeRelation));
        EXPECT_EQ(std::tie(x.AttrValue, x.AttrMask, x.Date1, x.Date2, x.Size1, x.Size2),
                  std::tie(y.AttrValue, y.AttrMask, y.Date1, y.Date2, y.Size1, y.Size2));
    }

    // The record keeps DateKind right after AttrRelation: both bytes sit
    // before DateRelation and the two dates.
    TTaskWriter writer;
    TSearchCtrlObject::Fields().Write(report.GetSearchControl(0), writer);
    const QByteArray bytes = writer.Data();
    // The fields after the variable-length ones have fixed widths, so they are located from the
    // end: 20 bytes in total, with AttrRelation at size - 20, DateKind at size - 19 and
    // DateRelation at size - 18. A field added at the end of the record changes this sum.
    const qsizetype tail = 1 + 1 + 1 + 4 + 4 + 1 + 4 + 4; // AttrRelation .. Size2
    ASSERT_GT(bytes.size(), tail);
    const qsizetype at = bytes.size() - tail;
    EXPECT_EQ(std::uint8_t(bytes[at]), a.AttrRelation);
    EXPECT_EQ(std::uint8_t(bytes[at + 1]), a.DateKind);
    EXPECT_EQ(std::uint8_t(bytes[at + 2]), a.DateRelation);

    // A record cut short is a damaged file, never a crash.
    QFile file(TTaskBase::MakeTaskFileName(store.Folder(), "Two searches"));
    // Opening for writing alone would empty the file; read and write together keep its content so
    // that only the tail is cut.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() - 28)); // into the last Size2
    file.close();
    EXPECT_THROW(store.LoadTask("Two searches"), Exception);
}

TEST_F(FilesAnalyzeReport, GroupsOfEveryKindOverTheStoredSearches)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        QStringList definitions;
        QStringList searches;
        QStringList groupLines; // the reportgroup lines, without size and count
        // Size in bytes and file count expected for each group, in the order of the definitions.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> numbers;
    };
    const std::uint32_t from2044 = Packed(2044, 1, 1), to2060 = Packed(2060, 12, 31);
    const std::uint32_t from2019 = Packed(2019, 1, 1), to2021 = Packed(2021, 12, 31);
    // The sizes follow from five files on DATA: of 0, 500, 1023, 1024 and 70000 bytes, 72547 in
    // all. The 1023-byte file fits both 0 to 1023 and 1000 to 2000, so the groups add up to 73570
    // while the total stays 72547. In the owner case the groups hold five of the six files; the
    // empty one belongs to no listed owner but still counts in the totals. Owner definitions are
    // printed as typed, type patterns are trimmed, and an empty pattern list matches nothing and
    // loses its attribute.
    const Case cases[] = {
        {"overlapping sizes count in both, once in the totals", 2, {"0:1023", "1000::2000", "5000:4294967295"},
         {"DATA:"},
         {R"(type="filesizes" sizelo="$00" sizehi="$3FF")", R"(type="filesizes" sizelo="$3E8" sizehi="$7D0")",
          R"(type="filesizes" sizelo="$1388" sizehi="$FFFFFFFF")"},
         {{1523, 3}, {2047, 2}, {70000, 1}}},
        {"a container and a user, each user once", 0,
         {"*.sales.acme; jdoe.sales.acme", " admin.acme ;", "nobody.acme"}, {"DATA:", "SYS:"},
         {R"(type="owners" users="*.sales.acme; jdoe.sales.acme")", R"(type="owners" users=" admin.acme ;")",
          R"(type="owners" users="nobody.acme")"},
         {{2547, 3}, {72048, 2}, {0, 0}}},
        {"trimmed patterns, joined with a blank", 1, {"*.DOC;*.XLS ", " *.TXT", ""}, {"DATA:DOCS"},
         {R"(type="filetypes" filetypes="*.DOC; *.XLS")", R"(type="filetypes" filetypes="*.TXT")",
          R"(type="filetypes")"},
         {{1523, 2}, {1024, 1}, {0, 0}}},
        {"creation dates from 2044 on read unsigned", 3,
         {QString("%1:%2").arg(from2044).arg(to2060), QString("%1:%2").arg(from2019).arg(to2021)}, {"DATA:"},
         {DateGroup(from2044, to2060), DateGroup(from2019, to2021)},
         {{71024, 2}, {1523, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportFilesAnalyze report;
        report.GroupKind = c.kind;
        report.GroupDefinitions = c.definitions;
        for (const QString& path : c.searches)
            report.AddSearchControl(Search(path));
        QStringList lines;
        const QStringList body = Run(report, &lines);
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        // XML declaration, server element, totals, one line per definition, closing tag.
        ASSERT_EQ(body.size(), 1 + 1 + 1 + int(c.definitions.size()) + 1) << body.join('\n').toStdString();
        EXPECT_EQ(body[0], R"(<?xml version="1.0" encoding="UTF-8"?>)");
        EXPECT_EQ(body[1], R"(<server system="NETWARE" version="650" name="FA1">)");
        std::uint64_t totalSize = 0, totalCount = 0;
        for (const QString& path : c.searches) {
            // Totals add up over the searches whatever the groups match: DATA: with SYS: gives
            // 72547 + 2048 = 74595 bytes in 6 files.
            totalSize += path.startsWith("SYS") ? 2048 : path == "DATA:DOCS" ? 2547 : 72547;
            totalCount += path.startsWith("SYS") ? 1 : path == "DATA:DOCS" ? 3 : 5;
        }
        EXPECT_EQ(body[2], QString(R"(  <reporttotal size="%1" filescount="%2"/>)").arg(totalSize).arg(totalCount));
        for (int i = 0; i < int(c.definitions.size()); ++i)
            EXPECT_EQ(body[3 + i], QString(R"(  <reportgroup %1 size="%2" filescount="%3"/>)")
                                       .arg(c.groupLines[i])
                                       .arg(c.numbers[i].first)
                                       .arg(c.numbers[i].second));
        EXPECT_EQ(body.last(), "</server>");
    }
}

TEST_F(FilesAnalyzeReport, WithoutSearchesEveryVolumeIsSearchedFromItsRoot)
{
    TReportFilesAnalyze report;
    report.GroupKind = 2;
    // Equal bounds show that both ends are inclusive: exactly the one 2048-byte file matches.
    report.GroupDefinitions = {"2048:2048"};
    const QStringList body = Run(report);
    ASSERT_GE(body.size(), 4);
    EXPECT_EQ(body[3], R"(  <reportgroup type="filesizes" sizelo="$800" sizehi="$800" size="2048" filescount="1"/>)");
    // Both volumes' files are in the totals; the searches made for the run
    // are gone afterwards.
    EXPECT_GE(report.Groups()->TotalCount(), 6u);
    // 74595 is 72547 from DATA: plus 2048 from SYS:. These are lower bounds, so further files on
    // the server do not break the test.
    EXPECT_GE(report.Groups()->TotalSize(), 74595u);
    EXPECT_EQ(report.SearchControlCount(), 0);
}

TEST_F(FilesAnalyzeReport, AnAbortedOrFailedRunStillWritesAClosedReport)
{
    {
        SCOPED_TRACE("aborted");
        TReportFilesAnalyze report;
        report.GroupKind = 2;
        report.GroupDefinitions = {"0:10"};
        report.AddSearchControl(Search("DATA:"));
        // Aborting before the run shows that starting it does not clear the request.
        report.Abort();
        QStringList lines;
        const QStringList body = Run(report, &lines);
        EXPECT_EQ(lines, QStringList{"User abort"});
        ASSERT_GE(body.size(), 4);
        EXPECT_TRUE(body[2].startsWith("  <reporttotal "));
        EXPECT_EQ(body.last(), "</server>");
    }
    {
        SCOPED_TRACE("a group kind the report does not know");
        TReportFilesAnalyze report;
        report.GroupKind = 7;
        report.GroupDefinitions = {"0:10"};
        report.AddSearchControl(Search("DATA:DOCS"));
        QStringList lines;
        const QStringList body = Run(report, &lines);
        EXPECT_EQ(lines, QStringList{"Invalid group kind 7"});
        // The files are still searched and totalled; only the group line is absent, which leaves
        // four lines.
        ASSERT_EQ(body.size(), 4) << body.join('\n').toStdString();
        EXPECT_EQ(body[2], R"(  <reporttotal size="2547" filescount="3"/>)");
    }
    {
        SCOPED_TRACE("a bound that is no number");
        TReportFilesAnalyze report;
        report.GroupKind = 2;
        // Bounds are parsed before any output, so a bad one leaves the temporary file empty,
        // unlike the unknown kind above, which still yields a closed report.
        report.GroupDefinitions = {"0:-1"};
        report.AddSearchControl(Search("DATA:DOCS"));
        QStringList lines;
        const QStringList body = Run(report, &lines);
        EXPECT_EQ(lines, QStringList{"'-1' is not a valid integer value"});
        EXPECT_TRUE(body.isEmpty()) << "the run ends before the server element";
    }
    {
        SCOPED_TRACE("a task name that would leave the reports folder");
        TReportFilesAnalyze report;
        // The name becomes a folder below Reports, so one that climbs out with dots is refused
        // when the folder is made; setting the name does not throw.
        report.SetName("../escape");
        EXPECT_THROW(report.EnsureFolder(), Exception);
    }
}

} // namespace
