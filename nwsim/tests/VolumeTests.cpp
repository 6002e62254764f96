// The simulator's volumes on real folders: paths confined to the volume,
// DOS names, scenario and seed checks, what survives a restart.
#include "nwsim/DosNames.h"
#include "nwsim/SimState.h"
#include "nwsim/Volume.h"
#include "nwsim/VolumeStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>

using namespace nwsim;

namespace {

// The ids matter to later tests: trustee entries name EVERYONE as 3. The text "hello" is 5 bytes,
// the size a deleted readme.txt must show in the salvage list, and the list of lines becomes a
// file of "LOAD MONITOR" with a CRLF end.
const char* const oneVolume = R"({"servers":[{"name":"FS1","version":"6.50","managers":["SUPERVISOR"],
    "bindery":[{"name":"SUPERVISOR","type":256,"id":1},{"name":"EVERYONE","type":512,"id":3}],
    "volumes":[{"name":"SYS","sizeMB":64,"blockKB":4,
                "files":{"PUBLIC/readme.txt":"hello","SYSTEM/AUTOEXEC.NCF":["LOAD MONITOR"]},
                "trustees":[{"path":"PUBLIC","trustee":"EVERYONE","rights":"RF"}]}]}]})";

void write(const QString& path, const QByteArray& data)
{
    // QFile::open creates no missing folders, so the parents are made first. Tests rely on this to
    // make folders such as WORK or outside in passing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT leaves only the function it stands in, so after a failure here the calling test
    // still goes on, without the file. It also needs a function that returns void, which is why
    // this helper cannot return a result.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The path lies inside the temporary folder, so the caller must keep dir alive as long as the
// scenario is used. The name is fixed: a second call on the same dir replaces the first scenario.
QString scenarioFile(const QTemporaryDir& dir, const char* json)
{
    QString path = dir.filePath("scenario.json");
    write(path, json);
    return path;
}

} // namespace

TEST(NwsimVolume, PathsStayInsideTheVolumeFolder)
{
    QTemporaryDir dir;
    SimState state = SimState::fromScenario(QJsonDocument::fromJson(oneVolume).object());
    Volume v(state, "FS1", 0, dir.filePath("base"), 1);
    write(v.absolute("PUBLIC/readme.txt"), "inside");
    // The folder outside sits beside base, so a ".." followed from the volume's root would reach a
    // file that really exists. A refusal below therefore cannot come from a missing target.
    write(dir.filePath("outside/secret.txt"), "outside");
    QDir().mkpath(v.absolute("DOCS"));
    // QFile::link takes the target first and the link's name second. The three links cover a
    // folder, a file and the root of the whole file system, each placed inside the volume but
    // leading out of it.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), v.absolute("PUBLIC/dirlink")));
    ASSERT_TRUE(QFile::link(dir.filePath("outside/secret.txt"), v.absolute("PUBLIC/filelink")));
    ASSERT_TRUE(QFile::link("/", v.absolute("root")));

    // Code 0 with exists false means that the folders on the way were found but the last name was
    // not. 0x899C means that the way itself failed: a missing or linked folder, a file used as a
    // folder, or a name that is not allowed.
    struct Case {
        QString start;
        QStringList names;
        std::int32_t code;
        bool exists;
    } cases[] = {
        {"", {"PUBLIC", "readme.txt"}, 0, true},
        {"", {"public", "README.TXT"}, 0, true}, // letter case does not count
        {"", {"PUBLIC", "dirlink", "secret.txt"}, 0x899C, false}, // links are invisible
        {"", {"PUBLIC", "filelink"}, 0, false},
        {"", {"root", "etc", "passwd"}, 0x899C, false},
        {"", {"..", "outside", "secret.txt"}, 0x899C, false},
        {"", {"PUBLIC", "..", "..", "outside"}, 0x899C, false},
        {"", {"PUBLIC", "..."}, 0x899C, false},
        {"", {"PUBLIC", "."}, 0x899C, false},
        {"", {"PUBLIC", "a\x01"}, 0x899C, false},
        {"", {"C:", "x"}, 0x899C, false},
        {"PUBLIC", {"readme.txt"}, 0, true},
        {"PUBLIC/dirlink", {"secret.txt"}, 0x899C, false}, // a link as the start
        {"", {"PUBLIC", "readme.txt", "x"}, 0x899C, false}, // a file is no folder
    };
    for (const Case& c : cases) {
        Resolved r;
        EXPECT_EQ(v.resolve(c.start, c.names, 4, r), c.code) << c.names.join('/').toStdString();
        // The result is looked at only after success; what r holds after a refusal is not part of
        // what this test promises.
        if (c.code == 0) {
            EXPECT_EQ(r.exists, c.exists) << c.names.join('/').toStdString();
        }
    }
    // On disk PUBLIC holds readme.txt, dirlink and filelink. The listing must leave out both
    // links, in agreement with resolve, which reports filelink as not existing.
    QStringList visible;
    for (const Volume::Child& c : v.children("PUBLIC"))
        visible << c.name;
    EXPECT_EQ(visible, QStringList{"readme.txt"});

    // Nothing is created through a link, and a folder swapped for a link
    // after it was looked up leads nowhere.
    QString created;
    // Although resolve says filelink does not exist, the name is taken on disk. Creating it must
    // fail rather than open the link, which would empty or change the file outside; that file
    // keeps the 7 bytes of "outside".
    EXPECT_EQ(v.createFile("PUBLIC", "filelink", 1, created), 0x8992);
    EXPECT_EQ(QFile(dir.filePath("outside/secret.txt")).size(), 7);
    // The path in docs is looked up while DOCS is a real folder and used again after the swap. The
    // start path must therefore be checked on each call: outside/secret.txt exists, so a start
    // taken on trust would find it.
    Resolved docs;
    ASSERT_EQ(v.resolve("", {"DOCS"}, 4, docs), 0);
    ASSERT_TRUE(QDir(v.absolute("DOCS")).removeRecursively());
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), v.absolute("DOCS")));
    Resolved through;
    EXPECT_EQ(v.resolve(docs.path, {"secret.txt"}, 4, through), 0x899C);
}

TEST(NwsimVolume, DosNamesAndPatterns)
{
    // A valid name is upper case, with 1 to 8 characters and, if there is a dot, 1 to 3 after it.
    // TOOLONGNAME has 11 characters, A.TOOL has 4 after the dot, and NAME. has none.
    struct Name {
        const char* name;
        bool valid;
    } names[] = {{"AUTOEXEC.NCF", true}, {"SYS$LOG.ERR", true}, {"A", true},       {"autoexec.ncf", false},
                 {"TOOLONGNAME.TXT", false}, {"A.TOOL", false}, {"A B.TXT", false}, {".PROFILE", false},
                 {"A.B.C", false},   {"NAME.", false},  {"", false},        {"PLUS+.TXT", false}};
    for (const Name& n : names)
        EXPECT_EQ(isValidDosName(n.name), n.valid) << n.name;

    // A name that fits once in upper case is kept unless taken. Otherwise spaces go, other unfit
    // characters become "_", and the base is cut to make room for "~" and the first free number:
    // "Quarterly Report 2005.txt" gives QUARTE, then ~1, then TXT. Only the last dot starts the
    // extension, and a leading dot is dropped.
    struct Generated {
        const char* longName;
        QSet<QString> taken;
        const char* dos;
    } generated[] = {
        {"readme.txt", {}, "README.TXT"},
        {"readme.txt", {"README.TXT"}, "README~1.TXT"},
        {"Quarterly Report 2005.txt", {}, "QUARTE~1.TXT"},
        {"Quarterly Report 2006.txt", {"QUARTE~1.TXT"}, "QUARTE~2.TXT"},
        {"Budget 2006.csv", {}, "BUDGET~1.CSV"},
        {"archive.tar.gz", {}, "ARCHIV~1.GZ"},
        {".profile", {}, "PROFIL~1"},
        {"Ünïcode.txt", {}, "_N_COD~1.TXT"},
        {"x+y=z.html", {}, "X_Y_Z~1.HTM"},
        {"a", {"A", "A~1", "A~2"}, "A~3"},
    };
    for (const Generated& g : generated)
        EXPECT_EQ(generateDosName(g.longName, g.taken), g.dos) << g.longName;
    // With ~1 to ~9 taken, the number needs two digits, so the base gives up one more letter:
    // QUART and ~10 make 8 characters again, where QUARTE~10 would be 9.
    QSet<QString> many;
    for (int i = 1; i <= 9; ++i)
        many.insert(QStringLiteral("QUARTE~%1.TXT").arg(i));
    EXPECT_EQ(generateDosName("Quarterly Report.txt", many), "QUART~10.TXT");

    // Matching ignores letter case, an empty pattern matches everything, and "*.*" also takes a
    // name without a dot. For AAB and "*AB*" the matcher must let the star take the first A;
    // settling on that A as the pattern's own would fail.
    struct Pattern {
        const char *name, *pattern;
        bool matches;
    } patterns[] = {{"AUTOEXEC.NCF", "*.NCF", true}, {"AUTOEXEC.NCF", "auto*", true}, {"NOEXT", "*.*", true},
                    {"AUTOEXEC.NCF", "????EXEC.*", true}, {"AUTOEXEC.NCF", "*.NLM", false}, {"AAB", "*AB*", true},
                    {"x", "", true}, {"AUTOEXEC.NCF", "AUTOEXEC.NCF", true}};
    for (const Pattern& p : patterns)
        EXPECT_EQ(matchesPattern(p.name, p.pattern), p.matches) << p.name << " " << p.pattern;
    EXPECT_FALSE(isValidLongName(".."));
    EXPECT_FALSE(isValidLongName("a/b"));
    EXPECT_TRUE(isValidLongName("Client Setup Notes.txt"));
}

TEST(NwsimVolume, ScenarioAndSeedMistakesAreNamed)
{
    // These mistakes are found while the scenario is parsed, before any folder is touched. The
    // reason is only a part of the message, so the wording around it may change. Used space equal
    // to the size is already refused, as 10 of 10 shows.
    struct Case {
        const char* volumes;
        const char* reason;
    } cases[] = {
        {R"([{"name":"S"}])", "2 to 15 letters"},
        {R"([{"name":"SYS","blockKB":3}])", "blockKB must be"},
        {R"([{"name":"SYS","sizeMB":10,"usedMB":10}])", "usedMB must be below"},
        {R"([{"name":"SYS","nameSpaces":["DOS","HPFS"]}])", "unknown name space HPFS"},
        {R"([{"name":"SYS","nameSpaces":["LONG"]}])", "DOS name space is always loaded"},
        {R"([{"name":"SYS"},{"name":"sys"}])", "named twice"},
    };
    for (const Case& c : cases) {
        QByteArray json = QByteArray(R"({"servers":[{"name":"FS1","version":"6.50","volumes":)") + c.volumes + "}]}";
        try {
            SimState::fromScenario(QJsonDocument::fromJson(json).object());
            ADD_FAILURE() << "accepted " << c.volumes;
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what();
        }
    }

    // These mistakes need the volume's contents and show only when the store is built. Each first
    // string is spliced in after the volume's name; the second is a part of the expected message.
    const char* seeds[][2] = {
        {R"("trustees":[{"path":"NOPE","trustee":"EVERYONE","rights":"R"}])", "volume FS1:SYS: no entry NOPE"},
        {R"("trustees":[{"path":"","trustee":"NOBODY","rights":"R"}])", "unknown object NOBODY"},
        {R"("trustees":[{"path":"","trustee":"EVERYONE","rights":"RXZ"}])", "unknown right X"},
        {R"("files":{"../escape.txt":"x"})", "invalid file name"},
        {R"("files":{"a.txt":42})", "must be a text or a list of lines"},
        {R"("files":{"a.log":{"repeat":["x"],"times":-1}})", "a generated text needs"},
        {R"("files":{"a.log":{"times":3}})", "a generated text needs"},
    };
    for (const auto& seed : seeds) {
        QTemporaryDir dir;
        QByteArray json = QByteArray(R"({"servers":[{"name":"FS1","version":"6.50",
            "bindery":[{"name":"EVERYONE","type":512,"id":3}],"volumes":[{"name":"SYS",)") + seed[0] + "}]}]}";
        // Opening stands outside the try block on purpose: it has to succeed, and an error thrown
        // here fails the test instead of passing for the expected refusal.
        SimState state = SimState::open(scenarioFile(dir, json), dir.filePath("data"), true);
        try {
            VolumeStore store(state);
            ADD_FAILURE() << "accepted " << seed[0];
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::strstr(e.what(), seed[1]), nullptr) << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.txt")));
    }
}

TEST(NwsimVolume, GeneratedSeedTextRepeatsItsBlock)
{
    QTemporaryDir dir;
    const char* json = R"({"servers":[{"name":"FS1","version":"6.50","volumes":[{"name":"SYS",
        "files":{"SYSTEM/SYS$LOG.ERR":{"lines":["head"],"repeat":["{n} {h}:{mm}:{ss} {ap} s{sev} l{locus}",""],
                                       "times":9}}}]}]})";
    SimState state = SimState::open(scenarioFile(dir, json), dir.filePath("data"), true);
    VolumeStore store(state);
    QFile f(store.find("FS1", "SYS:")->absolute("SYSTEM/SYS$LOG.ERR"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // One head line, nine blocks of two lines, and the empty piece that split leaves after the
    // last line end make 20. Splitting at the line feed keeps the carriage return on each line.
    ASSERT_EQ(lines.size(), 1 + 9 * 2 + 1);
    EXPECT_EQ(lines[0], "head\r");
    EXPECT_EQ(lines[1], "1 1:00:07 am s1 l1\r");
    EXPECT_EQ(lines[2], "\r");
    // Block n starts at index 1 + (n - 1) * 2, so the ninth is at 17. The times fit seven seconds
    // a block from 1:00:00: 7 for the first, 63 for the ninth, hence 1:01:03.
    EXPECT_EQ(lines[17], "9 1:01:03 am s4 l9\r");
}

TEST(NwsimVolume, FilesMetadataAndMountsSurviveARestartUnlessReset)
{
    QTemporaryDir dir;
    QString scenario = scenarioFile(dir, oneVolume);
    QString data = dir.filePath("data");
    {
        // Each block stands for one run of the simulator. At its end the store goes first and the
        // state after it, in reverse order of declaration, so the next block opens files nobody
        // holds any more. The last argument asks for a reset.
        SimState state = SimState::open(scenario, data, true);
        VolumeStore store(state);
        Volume* sys = store.find("FS1", "SYS:");
        ASSERT_NE(sys, nullptr);
        EXPECT_TRUE(QFileInfo::exists(sys->absolute("SYSTEM/AUTOEXEC.NCF")));
        QFile ncf(sys->absolute("SYSTEM/AUTOEXEC.NCF"));
        ASSERT_TRUE(ncf.open(QIODevice::ReadOnly));
        EXPECT_EQ(ncf.readAll(), "LOAD MONITOR\r\n");
        EXPECT_EQ(sys->metadata().trustees("PUBLIC").size(), 1);
        QString path;
        ASSERT_EQ(sys->createFile("PUBLIC", "New Notes.txt", 1, path), 0);
        sys->metadata().setTrustee(path, 3, 0x41);
        ASSERT_EQ(sys->deleteFile("PUBLIC/readme.txt", 1), 0);
        // The mounted flag belongs to the state, so it is saved explicitly below. The new file,
        // its trustee and the deletion must survive without any further call from the test.
        sys->config().mounted = false;
        state.save();
    }
    {
        SimState state = SimState::open(scenario, data, false);
        VolumeStore store(state);
        // A dismounted volume is hidden from findMounted but still returned by find, and its files
        // and metadata stay readable.
        EXPECT_EQ(store.findMounted("FS1", "SYS"), nullptr);
        Volume* sys = store.find("FS1", "SYS");
        ASSERT_NE(sys, nullptr);
        EXPECT_TRUE(QFileInfo::exists(sys->absolute("PUBLIC/New Notes.txt")));
        EXPECT_FALSE(QFileInfo::exists(sys->absolute("PUBLIC/readme.txt")));
        EXPECT_EQ(sys->meta("PUBLIC/New Notes.txt").dosName, "NEWNOT~1.TXT");
        EXPECT_EQ(sys->metadata().trustees("PUBLIC/New Notes.txt").size(), 1);
        ASSERT_EQ(sys->metadata().salvage().size(), 1);
        EXPECT_EQ(sys->metadata().salvage()[0].path, "PUBLIC/readme.txt");
        EXPECT_EQ(sys->metadata().salvage()[0].size, 5u);
    }
    {
        // The reset brings back the seed: readme.txt returns, the added file and the salvage entry
        // are gone, and the volume is mounted again although the last saved state had it
        // dismounted.
        SimState state = SimState::open(scenario, data, true);
        VolumeStore store(state);
        Volume* sys = store.findMounted("FS1", "SYS");
        ASSERT_NE(sys, nullptr);
        EXPECT_FALSE(QFileInfo::exists(sys->absolute("PUBLIC/New Notes.txt")));
        EXPECT_TRUE(QFileInfo::exists(sys->absolute("PUBLIC/readme.txt")));
        EXPECT_TRUE(sys->metadata().salvage().isEmpty());
    }
}

TEST(NwsimVolume, AFolderLimitOfMinusOneLeavesNoSpace)
{
    QTemporaryDir dir;
    QString scenario = scenarioFile(dir, R"({"servers":[{"name":"FS1","version":"6.50","managers":["SUPERVISOR"],
        "bindery":[{"name":"SUPERVISOR","type":256,"id":1}],
        "volumes":[{"name":"SYS","sizeMB":64,"blockKB":4,
                    "files":{"FULL/SUB/a.txt":"x","OPEN/b.txt":"y","TIGHT/c.txt":"z"},
                    "dirLimits":[{"path":"FULL","limitKB":-1},{"path":"TIGHT","limitKB":8}]}]}]})");
    SimState state = SimState::open(scenario, dir.filePath("data"), true);
    VolumeStore store(state);
    Volume* sys = store.find("FS1", "SYS");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->meta("FULL").maxSpace, Volume::NoSpaceLimit);
    // Sizes are in bytes, while the limit counts whole blocks of 4 KB. For TIGHT, 8192 bytes need
    // two blocks and just fit the 8 KB; 8193 need a third, 12 KB in all, and are refused.
    const struct {
        const char* path;
        std::uint64_t from, to;
        std::int32_t code;
    } cases[] = {
        {"FULL/SUB/a.txt", 1, 2, 0x8901},    // below the folder, within the block it has
        {"FULL/SUB/a.txt", 1, 1, 0},         // no growth, no refusal
        {"FULL/SUB/a.txt", 1, 0, 0},         // shrinking
        {"OPEN/b.txt", 1, 100000, 0},        // no limit
        {"TIGHT/c.txt", 1, 8192, 0},         // two blocks fit into 8 KB
        {"TIGHT/c.txt", 1, 8193, 0x8901},    // a third does not
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys->checkGrowth(c.path, c.from, c.to, 1), c.code) << c.path << " " << c.to;
}

TEST(NwsimVolume, GrowthIsRefusedPastTheVolumesFreeSpace)
{
    // A roomy volume and one with less than a quarter free; a file placed
    // beside the server on the nearly full one counts at once. Blocks are
    // 4 KB.
    QTemporaryDir dir;
    QString scenario = scenarioFile(dir, R"({"servers":[{"name":"FS1","version":"6.50","managers":["SUPERVISOR"],
        "bindery":[{"name":"SUPERVISOR","type":256,"id":1}],
        "volumes":[{"name":"SYS","sizeMB":64,"blockKB":4,"files":{"a.bin":"x"}},
                   {"name":"VOL1","sizeMB":64,"blockKB":4,"usedMB":60,"files":{"b.bin":"y"}}]}]})");
    SimState state = SimState::open(scenario, dir.filePath("data"), true);
    VolumeStore store(state);
    for (const char* name : {"SYS", "VOL1"}) {
        Volume* v = store.find("FS1", name);
        ASSERT_NE(v, nullptr);
        const QString file = QString::fromLatin1(name) == u"SYS" ? "a.bin" : "b.bin";
        const std::uint64_t free = v->freeBlocks() * 4096;
        ASSERT_GT(free, 1024u * 1024u) << name;
        // The order matters: the full size is asked again after a refusal and a smaller request,
        // which shows that a check reserves nothing and leaves nothing behind.
        const struct {
            std::uint64_t to;
            std::int32_t code;
        } cases[] = {{free, 0}, {free + 1, 0x8901}, {free / 2, 0}, {free, 0}};
        for (const auto& c : cases)
            EXPECT_EQ(v->checkGrowth(file, 0, c.to, 1), c.code) << name << " " << c.to;
    }
    Volume* full = store.find("FS1", "VOL1");
    const std::uint64_t free = full->freeBlocks() * 4096;
    EXPECT_EQ(full->checkGrowth("b.bin", 0, 4096, 1), 0);
    // This write goes around the Volume, straight to the folder. It takes 128 blocks, so a growth
    // to free - 8192, which fitted before, is now too much, while exactly free - 512 KB still
    // fits.
    write(full->absolute("placed.bin"), QByteArray(512 * 1024, 'p'));
    EXPECT_EQ(full->checkGrowth("b.bin", 0, free - 8192, 1), 0x8901);
    EXPECT_EQ(full->checkGrowth("b.bin", 0, free - 512 * 1024, 1), 0);
}

// Looking up a missing name, creating and renaming to an 8.3 name read no
// folder, yet give what reading it would: names in any letter case, files
// placed beside the server, DOS names a vanished file held.
TEST(NwsimVolume, NamesAreFoundWithoutReadingTheFolder)
{
    QTemporaryDir dir;
    SimState state = SimState::fromScenario(QJsonDocument::fromJson(oneVolume).object());
    Volume v(state, "FS1", 0, dir.filePath("base"), 1);
    QDir().mkpath(v.absolute("WORK"));
    for (int i = 0; i < 20; ++i)
        write(v.absolute(QStringLiteral("WORK/file%1.dat").arg(i)), "x");
    // Listing the folder first makes its 20 files known. The next file is added after that, so
    // only a later look at the folder can find it; the read counter is taken once both are done.
    v.children("WORK");
    write(v.absolute("WORK/Placed Beside.txt"), "beside"); // unknown to the metadata yet

    const std::uint64_t before = v.folderReads();
    Resolved r;
    ASSERT_EQ(v.resolve("WORK", {"missing.dat"}, 4, r), 0);
    EXPECT_FALSE(r.exists);
    EXPECT_EQ(r.name, "missing.dat");
    EXPECT_EQ(v.resolve("WORK", {"missing", "x.dat"}, 4, r), 0x899C);
    QString created;
    // The name is already a valid DOS name and free, so it serves as its own DOS name. Nothing has
    // to be numbered against the other entries, and the folder need not be read.
    ASSERT_EQ(v.createFile("WORK", "KL00AB12.TMP", 1, created), 0);
    EXPECT_EQ(v.meta(created).dosName, "KL00AB12.TMP");
    ASSERT_EQ(v.rename(created, "WORK", "final.dat"), 0);
    EXPECT_EQ(v.meta("WORK/final.dat").dosName, "FINAL.DAT");
    EXPECT_EQ(v.folderReads(), before);

    // Names some entry holds in another letter case, and DOS names, still
    // come from the folder's entries.
    struct Case {
        QString name;
        // With 4 an entry is found by its long name, with 0 by its DOS name. The path returned is
        // always the entry's real name, or the name as asked when there is no such entry.
        int nameSpace;
        bool exists;
        QString real;
    } cases[] = {
        {"FILE3.DAT", 4, true, "WORK/file3.dat"},
        {"placed beside.TXT", 4, true, "WORK/Placed Beside.txt"},
        {"PLACED~1.TXT", 0, true, "WORK/Placed Beside.txt"},
        {"FINAL.DAT", 0, true, "WORK/final.dat"},
        {"NOSUCH.DAT", 0, false, "WORK/NOSUCH.DAT"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(v.resolve("WORK", {c.name}, c.nameSpace, r), 0) << c.name.toStdString();
        EXPECT_EQ(r.exists, c.exists) << c.name.toStdString();
        EXPECT_EQ(r.path, c.real) << c.name.toStdString();
    }

    // A file removed beside the server leaves its DOS name free; a name
    // another entry holds as its DOS name is not given twice.
    ASSERT_TRUE(QFile::remove(v.absolute("WORK/final.dat")));
    ASSERT_EQ(v.createFile("WORK", "Final.dat", 1, created), 0);
    EXPECT_EQ(v.meta(created).dosName, "FINAL.DAT");
    ASSERT_EQ(v.createFile("WORK", "Placed Notes.txt", 1, created), 0);
    EXPECT_EQ(v.meta(created).dosName, "PLACED~2.TXT");
    // The new long name equals the DOS name of Placed Beside.txt, and ~2 belongs to Placed
    // Notes.txt. The file may carry the long name, but its DOS name has to move on to ~3.
    ASSERT_EQ(v.rename("WORK/file4.dat", "WORK", "PLACED~1.TXT"), 0);
    EXPECT_EQ(v.meta("WORK/PLACED~1.TXT").dosName, "PLACED~3.TXT");
}

// Moving a folder moves the metadata and trustees below it and nothing of
// the folders whose names begin alike.
TEST(NwsimVolume, AMovedFolderTakesOnlyWhatIsBelowIt)
{
    QTemporaryDir dir;
    SimState state = SimState::fromScenario(QJsonDocument::fromJson(oneVolume).object());
    Volume v(state, "FS1", 0, dir.filePath("base"), 1);
    // In character order "!" and "." come before "/", and "0" comes right after it. A move that
    // picks paths by a bare prefix, or by a range with a wrong end, would therefore catch one of
    // these neighbours.
    const QStringList folders{"PROJ", "PROJ!", "PROJ.OLD", "PROJ0", "PROJX"};
    for (const QString& f : folders) {
        QString created;
        ASSERT_EQ(v.createDirectory("", f, 1), 0);
        ASSERT_EQ(v.createFile(f, "a.txt", 1, created), 0);
        EntryMeta m = v.meta(created);
        m.attributes = 0x20 | std::uint32_t(f.size()); // tells the folders' files apart
        v.putMeta(created, m);
        v.metadata().setTrustee(created, 3, std::uint16_t(f.size()));
    }
    ASSERT_EQ(v.rename("PROJ", "", "PLAN"), 0);
    // Only PROJ has a name of 4 letters; the others have 5 or 8. The value 0x24 at the new path
    // can thus only have come from PROJ/a.txt, and the old path must keep neither entry nor
    // trustee.
    EXPECT_EQ(v.meta("PLAN/a.txt").attributes, 0x20u | 4u);
    ASSERT_EQ(v.metadata().trustees("PLAN/a.txt").size(), 1);
    EXPECT_TRUE(v.metadata().trustees("PROJ/a.txt").isEmpty());
    EXPECT_FALSE(v.metadata().entry("PROJ/a.txt"));
    for (const QString& f : folders.mid(1)) {
        EXPECT_EQ(v.meta(f + "/a.txt").attributes, 0x20u | std::uint32_t(f.size())) << f.toStdString();
        ASSERT_EQ(v.metadata().trustees(f + "/a.txt").size(), 1) << f.toStdString();
    }
    ASSERT_EQ(v.deleteFile("PROJ.OLD/a.txt", 1), 0);
    // Removing a tree has to respect the same border as moving one: PROJ0 loses its entries, while
    // PROJX and PROJ! keep theirs.
    v.metadata().removeTree("PROJ0");
    EXPECT_FALSE(v.metadata().entry("PROJ0/a.txt"));
    EXPECT_TRUE(v.metadata().entry("PROJX/a.txt"));
    EXPECT_TRUE(v.metadata().entry("PROJ!/a.txt"));
}
