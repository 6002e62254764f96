// Configuration snapshots on disk: the data.ini text, its tolerant reader,
// the zip container and the older plain form, the store's folder
// operations, and the comparison of two snapshots.
#include "foundation/ZipArchive.h"
#include "tasks/CompareResult.h"
#include "tasks/CompareSet.h"
#include "tasks/CompareSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds snapshot files in a temporary folder, some through the zip writer and some as bare text,
// then reads them back through TCompareSet and TCompareSets and checks what survives. The same
// container builder feeds the round trip, the damaged and oversized cases, and the two snapshots
// that are compared. The fixture tests share a folder and a store, and Path and the store must
// agree on the ".cts" ending: Path("old") is the file that store.Load("old") opens. Load is
// expected to throw on a bad file, while the readers of single items fall back to empty text or
// version 0.
struct StoredFile {
    QString entry;
    QString path;
    QString text;
};

// A container written entry by entry as a save writes it.
void WriteContainer(const QString& fileName, const QString& dataIni, const QList<StoredFile>& files,
                    const QString& searchPathsXml = {})
{
    // The entries go in the order that the empty snapshot's test expects of Save: data.ini, the
    // folder, its files, then the two indexes.
    TZipWriter zip(fileName);
    zip.AddEntry("data.ini", EncodeSnapshotText(dataIni));
    zip.AddFolder("ConfigFiles");
    QString index = "<ConfigFiles>\r\n";
    // Stored files are numbered from 1, so files[0] becomes ConfigFiles/1, and the Id in the index
    // is the same number. ReadStoredConfigFile and BaseId in the comparison use these numbers, not
    // list positions.
    for (int i = 0; i < files.size(); ++i) {
        zip.AddEntry(QStringLiteral("ConfigFiles/%1").arg(i + 1), EncodeSnapshotText(files[i].text));
        // The number is filled in first, then entry and path in one two-argument call, so a
        // percent sign inside an entry is not taken for the path's place marker. Nothing is
        // escaped here, so a caller must pass text that is already valid inside an XML attribute.
        index += QStringLiteral("  <ConfigFile Id=\"%1\" NameAndPath=\"%2\" NWOrDOSPath=\"%3\"/>\r\n")
                     .arg(i + 1)
                     .arg(files[i].entry, files[i].path);
    }
    zip.AddEntry("ConfigFiles.xml", EncodeSnapshotText(index + "</ConfigFiles>\r\n"));
    zip.AddEntry("SearchPaths.xml", EncodeSnapshotText(searchPathsXml));
    zip.Commit();
}

// Empty lists still leave both section headings in place. The comment is fixed to "test", which
// the GetInfo check on a container relies on.
QString Ini(const QString& version, const QStringList& modules, const QStringList& sets)
{
    return "[Header]\r\nVersion=" + version + "\r\nComment=test\r\n\r\n[NLM]\r\n" + modules.join("\r\n")
        + "\r\n\r\n[SETS]\r\n" + sets.join("\r\n") + "\r\n";
}

class SnapshotFiles : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name + ".cts"); }
    // Declared before the store because members are constructed in order and the store takes its
    // folder from here. It is also destroyed after the store.
    QTemporaryDir dir;
    TCompareSets store{dir.path()};
};

TEST_F(SnapshotFiles, EmptySnapshotWritesTheGoldenDataIniAndEmptyIndexes)
{
    // Whatever the locale, the version keeps its point.
    QLocale::setDefault(QLocale(QLocale::German));
    // Under the German default a locale-aware conversion would write "0,00", so this save shows
    // that the version text ignores the locale. The default is process-wide and is put back before
    // the checks, or later code would run under it.
    TCompareSet empty;
    empty.Save(Path("empty"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ReadZipEntry(Path("empty"), "data.ini"),
              QByteArray("[Header]\r\nVersion=0.00\r\nComment=\r\n\r\n[NLM]\r\n\r\n[SETS]\r\n"));
    EXPECT_EQ(ReadZipEntry(Path("empty"), "ConfigFiles.xml"), QByteArray("<ConfigFiles>\r\n</ConfigFiles>\r\n"));
    EXPECT_EQ(ReadZipEntry(Path("empty"), "SearchPaths.xml"), QByteArray("<SearchPaths>\r\n</SearchPaths>\r\n"));
    QStringList names;
    for (const TZipEntry& e : ListZipEntries(Path("empty")))
        names << e.Name;
    EXPECT_EQ(names, QStringList({"data.ini", "ConfigFiles/", "ConfigFiles.xml", "SearchPaths.xml"}));
    EXPECT_TRUE(IsSnapshotContainer(Path("empty")));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"empty.cts"});
}

TEST_F(SnapshotFiles, DataIniReaderIsTolerant)
{
    TCompareSet set;
    // One text mixes the cases: a heading with blanks around it, headings and keys in another
    // letter case, both kinds of line end, an unknown section and empty lines. The module and
    // parameter lines must still come through whole, commas and equals signs included.
    set.LoadDataIni("junk before\r\n [header] \nVersion=6\r\nCOMMENT=a, b\n[Other]\nignored=1\n[nlm]\n\n"
                    "CLIB.NLM=5.9015,01/02/2006,C Library\r\n[SETS]\r\nMaximum Packet Receive Buffers=1000\r\n");
    EXPECT_EQ(set.Version, 600);
    EXPECT_EQ(set.Comment, "a, b");
    EXPECT_EQ(set.Modules, QStringList{"CLIB.NLM=5.9015,01/02/2006,C Library"});
    EXPECT_EQ(set.Parameters, QStringList{"Maximum Packet Receive Buffers=1000"});

    // Versions are kept in hundredths as an integer: "6.50" gives 650, and "6,5" gives 650 too
    // because a comma counts as the decimal point. Text that is no number, an empty value and a
    // number far too large for an int all give 0 and do not throw.
    const struct {
        const char* text;
        int version;
    } versions[] = {{"6.50", 650}, {"6,5", 650}, {"6.51", 651}, {"5.7", 570}, {"x", 0}, {"", 0}, {"1e300", 0}};
    for (const auto& v : versions) {
        TCompareSet parsed;
        parsed.LoadDataIni(QStringLiteral("[Header]\nVersion=%1\n").arg(v.text));
        EXPECT_EQ(parsed.Version, v.version) << v.text;
    }
}

TEST_F(SnapshotFiles, ModuleInfoSplitsIntoVersionDateAndDescription)
{
    double version = 0;
    QDate date;
    QString description;
    // Only the first two commas separate fields, so the description keeps its own comma. The date
    // is month first, and 5.7003 is compared as 57003 ten-thousandths, which avoids an exact
    // comparison of doubles.
    ParseModuleInfo("5.7003,06/25/2004,a, b", version, date, description);
    EXPECT_EQ(ModuleVersionUnits(version), 57003);
    EXPECT_EQ(date, QDate(2004, 6, 25));
    EXPECT_EQ(description, "a, b");

    // The outputs still hold the values of the call before, so these checks also show that each
    // one is overwritten. February 30 is made of numbers but is no date and gives an invalid
    // QDate, whereas letters in the month below make the parser throw.
    ParseModuleInfo("bad,02/30/2004,", version, date, description);
    EXPECT_EQ(version, 0);
    EXPECT_FALSE(date.isValid());
    EXPECT_EQ(description, "");
    EXPECT_THROW(ParseModuleInfo("1.0,xx/01/2004,d", version, date, description), std::exception);
}

TEST_F(SnapshotFiles, PlainOldSnapshotLoadsModulesAndParametersOnly)
{
    QFile file(Path("old"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Ini("5.70", {"CLIB.NLM=5.9015,01/02/2006,C Library"}, {"A=1", "B=2"}).toLatin1());
    // Closing flushes the text to disk before the store opens the file by name.
    file.close();
    EXPECT_FALSE(IsSnapshotContainer(Path("old")));
    auto set = store.Load("old");
    EXPECT_FALSE(set->IsContainer);
    EXPECT_EQ(set->Version, 570);
    EXPECT_EQ(set->Modules.size(), 1);
    EXPECT_EQ(set->Parameters, QStringList({"A=1", "B=2"}));
    EXPECT_EQ(set->ConfigFileCount(), 0);
    EXPECT_EQ(set->SearchPathCount(), 0);
}

TEST_F(SnapshotFiles, ContainerRoundTripKeepsNamesTextsAndPaths)
{
    WriteContainer(Path("src"), Ini("6.50", {}, {}),
                   {{"R&amp;D notes.txt=SYS:ETC\\R&amp;D.TXT", "SYS:ETC", QString::fromLatin1("first\r\nsecond \xe9\r\n")},
                    {"Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF", "SYS:SYSTEM", QString::fromUtf8("\u20ac uses UTF-8")}});
    // The index written above escaped nothing, so the parser decodes "&amp;":
    // load, save through our writer, load again and compare.
    auto first = store.Load("src");
    // A fatal check, because the lookups by index further down need both files to be there.
    ASSERT_EQ(first->ConfigFileCount(), 2);
    TCompareSet copy;
    copy.LoadDataIni(first->DataIniText());
    copy.AddSearchPath({1, false, "SYS:A&amp;B"});
    copy.AddSearchPath({2, true, "C:\\NWSERVER"});
    copy.LoadConfigFiles(first->ConfigFilesXml());
    EXPECT_EQ(copy.ConfigFileCount(), 2);

    // A name that holds "&amp;" as text survives our own round trip.
    const QString entry = "R&amp;D notes.txt=SYS:ETC\\R&amp;D.TXT";
    TCompareSet named;
    // Escaping the ampersand turns "R&amp;D" into "R&amp;amp;D" in the XML, and one decoding by
    // the parser gives "R&amp;D" back. If the writer left out its escaping, the second load would
    // decode once more and the name would shrink to "R&D".
    named.LoadConfigFiles("<ConfigFiles><ConfigFile Id=\"1\" NameAndPath=\"" + QString(entry).replace("&", "&amp;")
                          + "\" NWOrDOSPath=\"SYS:ETC\"/></ConfigFiles>");
    ASSERT_EQ(named.ConfigFileCount(), 1);
    EXPECT_EQ(named.GetConfigFile(0).NameAndPath(), entry);
    TCompareSet reread;
    reread.LoadConfigFiles(named.ConfigFilesXml());
    ASSERT_EQ(reread.ConfigFileCount(), 1);
    EXPECT_EQ(reread.GetConfigFile(0).NameAndPath(), entry);
    // The name is the last part of the path after the equals sign, not the label before it, which
    // here reads "R&amp;D notes.txt". The extension keeps its dot.
    EXPECT_EQ(reread.GetConfigFile(0).Name(), "R&amp;D.TXT");
    EXPECT_EQ(reread.GetConfigFile(0).Extension(), ".TXT");

    TCompareSet paths;
    // The paths go out as XML from one set and into a fresh one, so order, number, the DOS flag
    // and the ampersand all have to pass through the text.
    paths.LoadSearchPaths(copy.SearchPathsXml());
    ASSERT_EQ(paths.SearchPathCount(), 2);
    EXPECT_EQ(paths.GetSearchPath(0).Path, "SYS:A&amp;B");
    EXPECT_FALSE(paths.GetSearchPath(0).IsDOSPath);
    EXPECT_TRUE(paths.GetSearchPath(1).IsDOSPath);
    EXPECT_EQ(paths.GetSearchPath(1).No, 2);

    // Stored texts read back from the archive, characters outside ANSI too.
    qsizetype at = 0;
    // The lookup ignores letter case over the whole entry, label and path alike, and puts the
    // index it found in its second argument.
    ASSERT_TRUE(first->FindConfigFile("AUTOEXEC.NCF=sys:system\\autoexec.ncf", at));
    EXPECT_EQ(first->GetConfigFile(at).GetText(), QString::fromUtf8("\u20ac uses UTF-8"));
    EXPECT_EQ(ReadStoredConfigFile(Path("src"), 1), QString::fromLatin1("first\r\nsecond \xe9\r\n"));
    // An Id that the archive does not hold gives empty text, not an exception.
    EXPECT_EQ(ReadStoredConfigFile(Path("src"), 9), "");
}

TEST_F(SnapshotFiles, ReadingAMissingOrBrokenFileCreatesNothing)
{
    EXPECT_THROW(store.Load("missing"), std::exception);
    EXPECT_EQ(ReadStoredConfigItem(Path("missing"), "data.ini"), "");
    EXPECT_EQ(GetStoredConfigVersion(Path("missing")), 0);
    // Both start with values that differ from the expected result, so the checks prove that
    // GetInfo resets them when the file is missing.
    int version = 1;
    QString comment = "x";
    store.GetInfo("missing", version, comment);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(comment, "");
    EXPECT_FALSE(QFile::exists(Path("missing")));
    EXPECT_TRUE(store.List().isEmpty());

    // A truncated archive is refused with the snapshot's name.
    WriteContainer(Path("cut"), Ini("6.50", {}, {}), {});
    QFile cut(Path("cut"));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // A zip keeps its directory at the end of the file, so cutting off the second half removes it
    // while the start of the archive stays as it was.
    cut.resize(cut.size() / 2);
    cut.close();
    try {
        store.Load("cut");
        FAIL() << "a truncated snapshot loaded";
    } catch (const std::exception& e) {
        // The whole message is compared here. The size cap's message begins with the same sentence
        // but adds a line break and a reason.
        EXPECT_STREQ(e.what(), "Can't load configuration \"cut\".");
    }
}

TEST_F(SnapshotFiles, EntriesAboveTheSizeCapAreRefusedWithAClearError)
{
    // 17 MiB of one line packs into a few kilobytes: a small hostile file.
    const QString huge = QString("SET X = 1\r\n").repeated(int(SnapshotEntryLimit / 11) + 10);
    const QString expected = "Can't load configuration \"%1\".\n";

    WriteContainer(Path("bigini"), huge, {});
    // Makes sure that the file itself is small, so the refusal must come from the unpacked size of
    // the entry and not from the size on disk.
    ASSERT_LT(QFileInfo(Path("bigini")).size(), SnapshotEntryLimit / 100);
    try {
        store.Load("bigini");
        FAIL() << "an oversized data.ini loaded";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(expected.arg("bigini"))) << e.what();
        EXPECT_TRUE(message.contains("\"data.ini\"") && message.contains("larger than")) << e.what();
    }
    // The single-item reader and GetInfo give empty results for the same entry that makes Load
    // throw.
    EXPECT_EQ(ReadStoredConfigItem(Path("bigini"), "data.ini"), "");
    int version = 1;
    QString comment = "x";
    store.GetInfo("bigini", version, comment);
    EXPECT_EQ(version, 0);

    // An oversized stored file leaves the rest of the snapshot readable.
    WriteContainer(Path("bigfile"), Ini("6.50", {}, {}),
                   {{"AUTOEXEC.NCF=sys:system\\autoexec.ncf", "SYS:SYSTEM", huge}});
    // The cap applies to each entry by itself. Version and index are read as usual, so the file is
    // still listed, and only its text comes back empty.
    const auto loaded = store.Load("bigfile");
    EXPECT_EQ(loaded->Version, 650);
    ASSERT_EQ(loaded->ConfigFileCount(), 1);
    EXPECT_EQ(loaded->GetConfigFile(0).GetText(), "");
    EXPECT_EQ(ReadStoredConfigFile(Path("bigfile"), 1), "");

    // A plain snapshot above the cap is not read at all.
    QFile plain(Path("bigplain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // One byte above the cap is the smallest size that must be refused. The file is filled with
    // zero bytes and has no zip structure, so it takes the path for plain snapshots.
    ASSERT_TRUE(plain.resize(SnapshotEntryLimit + 1));
    plain.close();
    try {
        store.Load("bigplain");
        FAIL() << "an oversized plain snapshot loaded";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(expected.arg("bigplain"))) << e.what();
    }
}

TEST_F(SnapshotFiles, InfoListAndFolderOperations)
{
    QFile two(Path("two"));
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    // The text ends without a line break and has no Comment line, so the last line must still be
    // read and the comment must be emptied.
    two.write("[Header]\r\nVersion=6.50");
    two.close();
    int version = 0;
    QString comment = "x";
    store.GetInfo("two", version, comment);
    EXPECT_EQ(version, 650);
    EXPECT_EQ(comment, "");

    WriteContainer(Path("fs2"), Ini("6.51", {}, {}), {});
    // Written after fs2 so that the sorted list differs from the order of creation. The filter by
    // version must match exactly and covers the plain file "two" as well as the containers.
    WriteContainer(Path("fs1"), Ini("6.50", {}, {}), {});
    EXPECT_EQ(store.List(), QStringList({"fs1", "fs2", "two"}));
    EXPECT_EQ(store.List(650), QStringList({"fs1", "two"}));
    EXPECT_EQ(store.List(651), QStringList({"fs2"}));
    store.GetInfo("fs2", version, comment);
    EXPECT_EQ(comment, "test");

    EXPECT_TRUE(store.IsWritable("fs1"));
    QFile::setPermissions(Path("fs1"), QFile::ReadOwner);
    EXPECT_FALSE(store.IsWritable("fs1"));
    // A snapshot that does not exist counts as not writable, so a caller gets false and no
    // exception.
    EXPECT_FALSE(store.IsWritable("none"));
    EXPECT_TRUE(store.Rename("fs2", "renamed"));
    EXPECT_FALSE(store.Rename("renamed", "fs1")); // taken
    EXPECT_FALSE(store.Rename("renamed", "../escape"));
    EXPECT_TRUE(store.Delete("renamed"));
    EXPECT_FALSE(store.Delete("renamed"));
    // The minor number is padded to two digits, so 6 and 5 read as 6.05 and not 6.50.
    EXPECT_EQ(MakeConfigDefaultName("FS1", 6, 5), "FS1 v6.05");
    // Only the folder and the final ".cts" are cut off. The point inside "v6.50" stays.
    EXPECT_EQ(ConfigNameFromPath("/x/COMPARE/FS1 v6.50.cts"), "FS1 v6.50");

    for (const char* bad : {"", "  ", ".", "..", "a/b", "a\\b", "tab\there"})
        EXPECT_FALSE(IsPlainConfigName(bad)) << bad;
    EXPECT_TRUE(IsPlainConfigName("FS1 v6.50"));
}

TEST(SnapshotCompare, ModulesParametersFilesAndSearchPaths)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("base.cts"), current = dir.filePath("current.cts");
    // Each module stands for one rule, and its partner is in the current snapshot below. SAME is
    // equal, DESC differs in its description only, and NEWVER and OLDVER have dates that run
    // against their versions.
    WriteContainer(base,
                   Ini("6.50",
                       {"SAME.NLM=1.0000,01/01/2005,one", "DESC.NLM=1.0000,01/01/2005,old text",
                        "NEWVER.NLM=1.1000,06/01/2006,x", "OLDVER.NLM=2.0000,01/01/2005,x",
                        "LATER.NLM=1.0000,01/01/2005,x", "GONE.NLM=1.0000,01/01/2005,x"},
                       {"A=1", "B=on", "ONLYBASE=5"}),
                   {{"Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF", "SYS:SYSTEM", "LOAD A\r\nLOAD B\r\n"},
                    {"SPACING.NCF=SYS:SYSTEM\\SPACING.NCF", "SYS:SYSTEM", "load  monitor\r\n\r\nSET X = 1\r\n"},
                    {"ONLYBASE.CFG=SYS:ETC\\ONLYBASE.CFG", "SYS:ETC", "x"}},
                   "<SearchPaths>\r\n  <SearchPath No=\"1\" IsDOSPath=\"0\" Path=\"SYS:SYSTEM\"/>\r\n"
                   "  <SearchPath No=\"2\" IsDOSPath=\"1\" Path=\"C:\\NWSERVER\"/>\r\n</SearchPaths>\r\n");
    WriteContainer(current,
                   Ini("6.50",
                       {"SAME.NLM=1.0000,01/01/2005,one", "DESC.NLM=1.0000,01/01/2005,new text",
                        "NEWVER.NLM=1.2000,01/01/2005,x", "OLDVER.NLM=1.9000,01/01/2007,x",
                        "LATER.NLM=1.0000,02/01/2005,x", "EXTRA.NLM=1.0000,01/01/2005,x"},
                       {"A=1", "B=ON", "ONLYHERE=7"}),
                   {{"Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF", "SYS:SYSTEM", "LOAD A\r\nLOAD C\r\n"},
                    {"spacing.ncf=sys:system\\spacing.ncf", "SYS:SYSTEM", "  LOAD MONITOR\r\nset x=1"},
                    {"EXTRA.CFG=SYS:ETC\\EXTRA.CFG", "SYS:ETC", ""}},
                   "<SearchPaths>\r\n  <SearchPath No=\"1\" IsDOSPath=\"1\" Path=\"c:\\nwserver\"/>\r\n"
                   "  <SearchPath No=\"2\" IsDOSPath=\"0\" Path=\"SYS:SYSTEM\"/>\r\n"
                   "  <SearchPath No=\"3\" IsDOSPath=\"0\" Path=\"SYS:JAVA\\BIN\"/>\r\n</SearchPaths>\r\n");
    TCompareSet b, c;
    b.Load(base);
    c.Load(current);
    // The snapshot under test comes before the base. Swapping them turns additional into missing,
    // as the reverse comparison at the end shows.
    const TCompareResult r("FS2", c, b);
    EXPECT_EQ(r.ServerName, "FS2");
    // The version decides first: 1.2000 is newer than 1.1000 despite its earlier date. The date
    // counts only when versions are equal, as for LATER, and a module that the base lacks is
    // listed as newer. DESC appears in no list.
    EXPECT_EQ(r.NewerModules, QStringList({"NEWVER.NLM=1.2000,01/01/2005,x", "LATER.NLM=1.0000,02/01/2005,x",
                                           "EXTRA.NLM=1.0000,01/01/2005,x"}));
    EXPECT_EQ(r.OlderModules, QStringList({"OLDVER.NLM=1.9000,01/01/2007,x"}));
    EXPECT_EQ(r.MissingModules, QStringList({"GONE.NLM=1.0000,01/01/2005,x"}));
    // Values are compared with letter case, so "on" against "ON" is a change. A parameter found
    // only in the base, ONLYBASE, is not reported.
    EXPECT_EQ(r.ChangedParameters, QStringList({"B=ON", "ONLYHERE=7"}));

    // SPACING.NCF has no result: letter case, blanks, empty lines and the missing final line break
    // do not count as differences. Results follow the current snapshot's order, with files found
    // only in the base at the end.
    ASSERT_EQ(r.FileResults.size(), 3);
    EXPECT_EQ(r.FileResults[0].NameAndPath, "Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF");
    EXPECT_EQ(r.FileResults[0].Status, "Different");
    EXPECT_EQ(r.FileResults[0].BaseId, 1);
    EXPECT_EQ(r.FileResults[1].Status, "Additional");
    EXPECT_EQ(r.FileResults[1].Name, "EXTRA.CFG");
    EXPECT_EQ(r.FileResults[1].BaseId, -1);
    EXPECT_EQ(r.FileResults[2].Status, "Missing");
    EXPECT_EQ(r.FileResults[2].Path, "SYS:ETC");

    // Paths are matched by content, not by number. The two shared ones have swapped places, and
    // one differs in letter case, yet only the third is reported.
    ASSERT_EQ(r.SearchPathResults.size(), 1);
    EXPECT_EQ(r.SearchPathResults[0].Status, "Additional");
    EXPECT_EQ(r.SearchPathResults[0].No, "3");
    EXPECT_EQ(r.SearchPathResults[0].PathType, "Server Path");

    // A base without parameters reports none; the reverse direction finds
    // the missing search path.
    TCompareSet noParams;
    const TCompareResult none("FS2", c, noParams);
    EXPECT_TRUE(none.ChangedParameters.isEmpty());
    const TCompareResult back("FS1", b, c);
    ASSERT_EQ(back.SearchPathResults.size(), 1);
    EXPECT_EQ(back.SearchPathResults[0].Status, "Missing");
    EXPECT_EQ(back.SearchPathResults[0].No, "");
}

} // namespace
