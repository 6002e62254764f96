// The file kinds (Software, Cleanup files, Purge files) run against the
// real simulator with a recording executor: what they report and what
// they left on the servers and in a local folder.
#include "netware/Connections.h"
#include "netware/DirEntries.h"
#include "netware/NetWareServerFiles.h"
#include "netware/NlmMgr.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/FileAgentControl.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/DosDateTime.h"
#include "tasks/TaskExecutor.h"
#include "tasks/TaskFileAccess.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/tests/TaskRunFixture.h"
#include "testsupport/SimEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs the software, cleanup and purge tasks against simulated servers and checks both the lines
// the recording executor collected and what is left on the servers or in a local folder. A test
// seeds a folder, fills in a task, calls Run with a server name, then compares the report with the
// state read back through the client library. FileKinds switches the agent searches and purges
// off; AgentFileKinds switches them on again and also looks at the request block sent to the
// agent. The environment is registered once for the program, so tests use folder names of their
// own to stay apart.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// GoogleTest builds a new fixture for each test, so the local folder starts empty every time and
// is removed with the fixture. Files put on the servers are not undone here.
class FileKinds : public TaskRunFixture {
protected:
    void SetUp() override
    {
        // The client-library roads of the kinds; the agent's are below.
        nwswitches::RP_SearchFiles = false;
        // These switches are globals, not members of the fixture, so a value set here outlives the
        // test until TearDown puts it back.
        nwswitches::RP_PurgeFiles = false;
        // The programs register the agent at start; console commands go
        // through it.
        static bool registered = [] {
            // The static is initialised once per process, so the agent's NLM is registered a
            // single time however many tests run. AgentFileKinds passes through here too and
            // shares the same static.
            SetServerFiles(std::make_shared<TNetWareServerFiles>());
            NlmMgr().SetNlmFolder(QStringLiteral(KAL_SOURCE_DIR "/share"));
            NlmMgr().AddNlm("KLAGENT", "KLAGENT.NLM", "TOVIK:STD5", 4.11);
            return true;
        }();
        (void)registered;
        StartRecording();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // write to a folder that could not be created.
        ASSERT_TRUE(local.isValid());
    }
    // Sets both switches to true rather than to remembered values, which takes true as their
    // normal state. GoogleTest calls this even after a fatal failure in SetUp.
    void TearDown() override
    {
        nwswitches::RP_SearchFiles = true;
        nwswitches::RP_PurgeFiles = true;
    }

    // The ASSERT macros return from Put only, which is why it must return void. A failed Put marks
    // the test as failed, but its caller runs on.
    void Put(const QString& unc, const QByteArray& data = "data")
    {
        // Drops the last section and keeps the leading empty ones: \\SRV1\SYS\CLEAN\a.tmp gives
        // \\SRV1\SYS\CLEAN. The folder has to exist before the file is written into it.
        const QString folder = unc.section(u'\\', 0, -2);
        ASSERT_TRUE(taskfiles::MakeFolders(folder)) << folder.toStdString();
        ASSERT_EQ(nwclient::WriteServerFile(unc, data), 0) << unc.toStdString();
    }
    // Any nonzero code gives false, whether the entry is absent or the server could not be asked.
    bool Exists(const QString& unc)
    {
        nwclient::ServerEntry entry;
        return nwclient::StatServerEntry(unc, entry) == 0;
    }
    // Opening with WriteOnly truncates, so a second call for the same name replaces the contents.
    // The QFile closes as it goes out of scope, so the data is written out by the time a task
    // reads the file.
    void PutLocal(const QString& relative, const QByteArray& data = "local")
    {
        const QString path = local.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The names of the server folder's deleted files.
    QStringList Deleted(const QString& server, const QString& folder)
    {
        QStringList names;
        ConnHandleScope conn(FindConnRefByServer(server, true));
        std::uint8_t dh = 0;
        // The marker keeps a folder that can't be opened apart from one without deleted files,
        // which gives an empty list. No directory handle has been allocated on this path, so there
        // is none to give back.
        if (!conn.isOpen() || nwclient::AllocTempDirHandle(conn.handle(), 0, folder, dh) != 0)
            return {"<no folder>"};
        // The scan starts with all bits set and carries its position in this variable from call to
        // call. Setting it inside the loop would start over each time and never reach the end.
        std::uint32_t sequence = 0xFFFFFFFF;
        nwclient::DeletedEntry e;
        nwclient::NWCCODE code = 0;
        while ((code = nwclient::ScanDeletedEntries(conn.handle(), dh, sequence, e)) == 0)
            names << e.name;
        EXPECT_EQ(code, 0x89FF) << "the scan ends after the last one";
        nwclient::DeallocDirHandle(conn.handle(), dh);
        // Sorted so that the expected lists can be written alphabetically, whatever order the
        // server scans in.
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    QTemporaryDir local;
};

// --- Software --------------------------------------------------------------------

TEST_F(FileKinds, SoftwareCopiesAWorkstationTreeToEachServer)
{
    PutLocal("app/top.cfg");
    PutLocal("app/readme.txt");
    PutLocal("app/bin/tool.exe");
    // No matching file of its own: the folder is made by its subfolder's copy.
    PutLocal("app/empty/deep/deep.cfg");
    TTaskSoftware task;
    task.SourceFolder = local.filePath("app");
    // $Server becomes the name of the server being run on, so for SRV1 the files land in
    // \\SRV1\SYS\APPS\SRV1.
    task.DestinationFolder = "SYS:APPS\\$Server";
    task.FileMasks = "*.cfg;*.exe";
    const QStringList run = Run(task, "SRV1");
    EXPECT_EQ(run.last(), "3 files copied.") << run.join('\n').toStdString();
    EXPECT_TRUE(run.contains("Copying: " + local.filePath("app") + "/top.cfg"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\APPS\\SRV1\\top.cfg"));
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\APPS\\SRV1\\readme.txt"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\APPS\\SRV1\\bin\\tool.exe"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\APPS\\SRV1\\empty\\deep\\deep.cfg"));
    QByteArray data;
    ASSERT_EQ(nwclient::ReadServerFile("\\\\SRV1\\SYS\\APPS\\SRV1\\bin\\tool.exe", data), 0);
    EXPECT_EQ(data, "local");

    // A read-only target is replaced and stays read-only.
    ASSERT_EQ(nwclient::SetServerEntryAttributes("\\\\SRV1\\SYS\\APPS\\SRV1\\top.cfg", 0x01), 0);
    // The new contents tell a replaced file from one that was skipped because it was read-only.
    PutLocal("app/top.cfg", "second");
    // Without subfolders only top.cfg qualifies, so the count falls from 3 to 1.
    task.IncludeSubdirectories = false;
    EXPECT_EQ(Run(task, "SRV1").last(), "1 files copied.");
    ASSERT_EQ(nwclient::ReadServerFile("\\\\SRV1\\SYS\\APPS\\SRV1\\top.cfg", data), 0);
    EXPECT_EQ(data, "second");
    // Only the read-only bit is compared, so other attributes the server may set on a written file
    // don't matter.
    EXPECT_EQ(taskfiles::Attributes("\\\\SRV1\\SYS\\APPS\\SRV1\\top.cfg") & 0x01, 0x01u);

    // A missing source folder.
    task.SourceFolder = local.filePath("nothing");
    // The whole report is compared: the run stops at this line and gives no count of copied files.
    EXPECT_EQ(Run(task, "SRV1"), QStringList{"Can't find source directory."});
}

// The same task object runs on two servers in turn, and the second run must leave the first one's
// files alone. Both sources have the same relative names, so only the folder per server keeps them
// from colliding.
TEST_F(FileKinds, SoftwareFromServersPutsEachServerInItsOwnFolder)
{
    for (const char* server : {"SRV1", "SRV2"}) {
        // Each server's own name is the contents of its day.log, so a file that ended up in the
        // wrong server's folder is noticed.
        Put(QStringLiteral("\\\\%1\\SYS\\LOGS\\day.log").arg(server), server);
        Put(QStringLiteral("\\\\%1\\SYS\\LOGS\\old\\week.log").arg(server));
    }
    TTaskSoftware task;
    // Direction 1 turns the copy round: SourceFolder is now a path on the server and
    // DestinationFolder one on the workstation.
    task.Direction = 1;
    task.SourceFolder = "SYS:LOGS";
    task.DestinationFolder = local.filePath("dest");
    task.FileMasks = "*.log";
    EXPECT_EQ(Run(task, "SRV1").last(), "2 files copied.");
    EXPECT_EQ(Run(task, "SRV2").last(), "2 files copied.");
    for (const char* server : {"SRV1", "SRV2"}) {
        QFile f(local.filePath(QStringLiteral("dest/%1/day.log").arg(server)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << server;
        EXPECT_EQ(f.readAll(), QByteArray(server));
        EXPECT_TRUE(QFileInfo::exists(local.filePath(QStringLiteral("dest/%1/old/week.log").arg(server))));
    }
}

TEST_F(FileKinds, SoftwareGivesShortNamesOnAVolumeWithoutLongNames)
{
    PutLocal("long/Long Name.txt", "long");
    PutLocal("long/SHORT.TXT", "short");
    TTaskSoftware task;
    task.SourceFolder = local.filePath("long");
    task.DestinationFolder = "DOSV:IN";
    task.ConvertNames = true;
    EXPECT_EQ(Run(task, "SRV1").last(), "2 files copied.");
    // "Long Name.txt" loses its space, is put in capitals and cut to six characters before ~1.
    // SHORT.TXT already fits and keeps its name.
    EXPECT_TRUE(Exists("\\\\SRV1\\DOSV\\IN\\LONGNA~1.TXT"));
    EXPECT_TRUE(Exists("\\\\SRV1\\DOSV\\IN\\SHORT.TXT"));

    // Without the option the long name cannot be made there.
    task.ConvertNames = false;
    // A new folder, because LONGNA~1.TXT from the first run is still in IN.
    task.DestinationFolder = "DOSV:IN2";
    const QStringList run = Run(task, "SRV1");
    EXPECT_TRUE(run.contains("Can't copy file: Long Name.txt")) << run.join('\n').toStdString();
    // One file that can't be copied doesn't end the run: SHORT.TXT is still copied and is the only
    // one counted.
    EXPECT_EQ(run.last(), "1 files copied.");
}

TEST_F(FileKinds, SoftwareRunsItsCommandsAndStopsWhenAborted)
{
    PutLocal("cmd/a.txt");
    PutLocal("cmd/b.txt");
    PutLocal("cmd/sub/c.txt");
    TTaskSoftware task;
    task.SourceFolder = local.filePath("cmd");
    task.DestinationFolder = "SYS:CMD";
    task.CommandsBefore = {"ECHO before $Server"};
    task.CommandsAfter = {"ECHO after"};
    const QStringList run = Run(task, "SRV1");
    // With three lines or more, the first and last are different lines, so the two checks below
    // see the commands before and the commands after the copy.
    ASSERT_GE(run.size(), 3);
    EXPECT_EQ(run.first(), "Console command(s) executed");
    EXPECT_EQ(run.last(), "Console command(s) executed");
    EXPECT_TRUE(run.contains("3 files copied."));

    // On a Linux server the commands need the SSH flag; the copy goes on.
    TTaskSoftware linux;
    linux.SourceFolder = local.filePath("cmd");
    linux.DestinationFolder = local.filePath("cmdcopy");
    linux.Direction = 0;
    linux.CommandsBefore = {"ls"};
    const QStringList onLinux = Run(linux, "FOES");
    // value(0) gives an empty string when the report is empty, where first() would need at least
    // one line.
    EXPECT_EQ(onLinux.value(0), "This task can't be executed on Linux OES machine") << onLinux.join('\n').toStdString();

    // Aborted at the first copy: nothing after it, no subfolder.
    TTaskSoftware aborted;
    aborted.SourceFolder = local.filePath("cmd");
    aborted.DestinationFolder = "SYS:CMDABORT";
    // Called while the task is running, so the abort arrives after the first "Copying: " line but
    // before that copy is done. The file in hand is still finished, hence a count of 1 and not 0.
    // The lambda refers to the local task, which must outlive the run.
    onStatus = [&](const QString& text) {
        if (text.startsWith("Copying: "))
            aborted.Abort();
    };
    EXPECT_EQ(Run(aborted, "SRV1").last(), "1 files copied.");
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\CMDABORT\\sub"));
}

TEST(TaskFileNames, PlainAndShortNames)
{
    // A plain name is a single path component. Empty names, the two dot names, either slash, a
    // colon and a line break are all refused, while spaces are allowed.
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"a.txt", true}, {"Long Name.txt", true}, {"", false}, {".", false}, {"..", false},
                 {"a/b", false}, {"a\\b", false}, {"c:x", false}, {"a\nb", false}};
    for (const Case& c : cases)
        EXPECT_EQ(taskfiles::IsPlainName(QString::fromUtf8(c.name)), c.plain) << c.name;

    // taken holds the names already in use, so with LONGNA~1.TXT there the number moves on to ~2.
    // A name that fits 8.3 is only capitalised. archive.tar.gz keeps just its last extension and
    // gives ARCHIV~1.GZ, and +++ has no usable character left, so FILE stands in for it.
    struct ShortCase {
        const char* name;
        QStringList taken;
        const char* expected;
    } shorts[] = {{"/x/Long Name.txt", {}, "LONGNA~1.TXT"},
                  {"/x/Long Name.txt", {"LONGNA~1.TXT"}, "LONGNA~2.TXT"},
                  {"/x/short.txt", {}, "SHORT.TXT"},
                  {"/x/archive.tar.gz", {}, "ARCHIV~1.GZ"},
                  {"/x/README", {}, "README"},
                  {"/x/+++.doc", {}, "FILE~1.DOC"}};
    for (const ShortCase& c : shorts)
        EXPECT_EQ(taskfiles::ShortName(QString::fromUtf8(c.name), c.taken), QString::fromUtf8(c.expected)) << c.name;
}

TEST(TaskFileNames, PathLinesAndMasks)
{
    // A line reads path, masks, subfolder flag. A run of bars counts as one separator, so the
    // second line parses like the first. Only "1" turns subfolders on: "yes" and an absent flag
    // both give false.
    struct Case {
        const char* line;
        const char* path;
        const char* masks;
        bool subDirs;
    } cases[] = {{"SYS:A|*.tmp|1", "SYS:A", "*.tmp", true},
                 {"SYS:A||*.tmp|||1", "SYS:A", "*.tmp", true},
                 {"SYS:A|*|0", "SYS:A", "*", false},
                 {"SYS:A|*|yes", "SYS:A", "*", false},
                 {"SYS:A", "SYS:A", "", false}};
    for (const Case& c : cases) {
        const TTaskPathLine p = ParseTaskPathLine(c.line);
        EXPECT_EQ(p.Path, c.path) << c.line;
        EXPECT_EQ(p.Masks, c.masks) << c.line;
        EXPECT_EQ(p.SubDirs, c.subDirs) << c.line;
    }
    EXPECT_EQ(SplitTaskMasks("*.tmp;*.bak"), (QStringList{"*.tmp", "*.bak"}));
    // A mask closed by a semicolon keeps its spaces, while a last mask without one is trimmed: the
    // same " *.b " gives " *.b " here and "*.b" on the next line. The final semicolon adds no
    // empty mask.
    EXPECT_EQ(SplitTaskMasks(" *.a ; *.b ;"), (QStringList{" *.a ", " *.b "}));
    EXPECT_EQ(SplitTaskMasks(" *.a ; *.b "), (QStringList{" *.a ", "*.b"}));
    EXPECT_EQ(SplitTaskMasks(""), QStringList());
    // Only the first backslash becomes the volume's colon. A path that already has its colon comes
    // back unchanged, so calling this twice does no harm.
    EXPECT_EQ(WithVolumeColon("SYS\\A\\B"), "SYS:A\\B");
    EXPECT_EQ(WithVolumeColon("SYS:A\\B"), "SYS:A\\B");
}

// --- Cleanup files ------------------------------------------------------------------

TEST_F(FileKinds, CleanupDeletesMatchingFilesAndTheFoldersLeftEmpty)
{
    Put("\\\\SRV1\\SYS\\CLEAN\\a.tmp");
    Put("\\\\SRV1\\SYS\\CLEAN\\locked.tmp");
    Put("\\\\SRV1\\SYS\\CLEAN\\keep.txt");
    Put("\\\\SRV1\\SYS\\CLEAN\\sub\\b.tmp");
    Put("\\\\SRV1\\SYS\\CLEAN\\sub\\deeper\\c.tmp");
    ASSERT_EQ(nwclient::SetServerEntryAttributes("\\\\SRV1\\SYS\\CLEAN\\locked.tmp", 0x01), 0);

    TTaskCleanFiles task;
    // The line break at the end must not produce a second, empty path.
    task.Paths = "SYS:CLEAN|*.tmp|1\r\n";
    const QStringList run = Run(task, "SRV1");
    // Cleaned are a.tmp, sub\b.tmp and sub\deeper\c.tmp; skipped is locked.tmp. keep.txt matches
    // no mask and appears in neither number.
    EXPECT_EQ(run.last(), "3 files cleaned. 1 files skipped.") << run.join('\n').toStdString();
    EXPECT_TRUE(run.contains("SYS:CLEAN\\locked.tmp not deleted. File Read Only.")) << run.join('\n').toStdString();
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\CLEAN\\keep.txt"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\CLEAN\\locked.tmp"));
    // The emptied folders went, deeper first; the root held other files.
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\CLEAN\\sub"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\CLEAN"));
    // Deleted files are listed for one folder at a time, so b.tmp and c.tmp don't show up here.
    EXPECT_EQ(Deleted("SRV1", "SYS:CLEAN"), (QStringList{"a.tmp"}));

    // Read-only files too, files only: the root folder stays.
    Put("\\\\SRV1\\SYS\\CLEAN2\\x.tmp");
    // The second path has no colon after SYS and must work all the same. The two files cleaned are
    // locked.tmp, left from the first run, and x.tmp.
    task.Paths = "SYS:CLEAN|*.tmp|1\r\nSYS\\CLEAN2|*.tmp|0";
    task.Options = TTaskCleanFiles::DeleteReadOnly | TTaskCleanFiles::FilesOnly;
    EXPECT_EQ(Run(task, "SRV1").last(), "2 files cleaned.");
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\CLEAN\\locked.tmp"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\CLEAN2"));

    // Without the option, the searched root goes when it ends up empty.
    Put("\\\\SRV1\\SYS\\CLEAN2\\y.tmp");
    task.Options = 0;
    task.Paths = "SYS:CLEAN2|*.tmp|0";
    EXPECT_EQ(Run(task, "SRV1").last(), "1 files cleaned.");
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\CLEAN2"));
}

TEST_F(FileKinds, CleanupWaitsForAFileInUse)
{
    Put("\\\\SRV1\\SYS\\BUSY\\held.dat");
    Put("\\\\SRV1\\SYS\\BUSY\\kept.dat");
    // Another connection holds both open; one is closed after a while.
    auto held = std::make_unique<nwclient::ServerFile>();
    auto kept = std::make_unique<nwclient::ServerFile>();
    // The files are held through a separate SUPERVISOR login, so they are in use by somebody other
    // than the task.
    const ConnRef other = Attach("SRV1", "SUPERVISOR");
    ASSERT_EQ(held->open("SYS:BUSY\\held.dat", 0x01, other), 0);
    ASSERT_EQ(kept->open("SYS:BUSY\\kept.dat", 0x01, other), 0);
    // The thread uses held by reference, so it has to be joined before held is destroyed.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        held->close();
    });
    // This run keeps the task's default wait, which must outlast the 1500 ms before the file is
    // closed.
    TTaskCleanFiles task;
    task.Paths = "SYS:BUSY|held.dat|0";
    const QStringList run = Run(task, "SRV1");
    // Joined before the checks: leaving the test with a joinable std::thread would end the whole
    // program.
    closer.join();
    EXPECT_EQ(run.last(), "1 files cleaned.") << run.join('\n').toStdString();
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\BUSY\\held.dat"));

    // Held past the retry time: skipped with the server's error.
    task.Paths = "SYS:BUSY|kept.dat|0";
    // Shortens the wait for this run only, so that the task gives up while kept is still open.
    task.SetInUseWait(300, 100);
    const QStringList busy = Run(task, "SRV1");
    ASSERT_EQ(busy.size(), 2) << busy.join('\n').toStdString();
    EXPECT_TRUE(busy[0].startsWith("Can't delete file \"SYS:BUSY\\kept.dat\". Error ")) << busy[0].toStdString();
    EXPECT_EQ(busy[1], "0 files cleaned. 1 files skipped.");
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\BUSY\\kept.dat"));
    kept->close();
}

TEST_F(FileKinds, CleanupByAgeOnLinuxAndWhenAborted)
{
    Put("\\\\SRV1\\SYS\\AGED\\old.txt");
    Put("\\\\SRV1\\SYS\\AGED\\new.txt");
    const ConnRef ref = FindConnRefByServer("SRV1", true);
    // 40 days is past the limit of 30 set below, while new.txt has just been written. The date
    // goes into the upper 16 bits and the time into the lower 16.
    const auto stamp = nwwire::dosdate::fromDateTime(QDateTime::currentDateTime().addDays(-40));
    SetModifyDate(ref, "SYS:AGED\\old.txt", true, (std::uint32_t(stamp.date) << 16) | stamp.time);

    TTaskCleanFiles task;
    task.Paths = "SYS:AGED|*|1";
    task.DateKind = 0;
    task.DateRelation = 4;
    // With this DateKind and DateRelation, FirstDate is a number of days and files older than that
    // are picked.
    task.FirstDate = 30;
    EXPECT_EQ(Run(task, "SRV1").last(), "1 files cleaned.");
    EXPECT_FALSE(Exists("\\\\SRV1\\SYS\\AGED\\old.txt"));
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\AGED\\new.txt"));

    EXPECT_EQ(Run(task, "FOES"), QStringList{"This task can't be executed on Linux OES machine"});

    TTaskCleanFiles aborted;
    aborted.Paths = "SYS:AGED|*|1";
    // Aborting before the run must hold: Run doesn't reset it. new.txt matches the mask and would
    // otherwise have gone, and the closing count is still reported.
    aborted.Abort();
    EXPECT_EQ(Run(aborted, "SRV1").last(), "0 files cleaned.");
    EXPECT_TRUE(Exists("\\\\SRV1\\SYS\\AGED\\new.txt"));
}

// --- Purge files ----------------------------------------------------------------------

TEST_F(FileKinds, PurgeByMasksAgeAndOwner)
{
    for (const char* name : {"a.tmp", "b.tmp", "c.bak", "d.txt", "sub\\e.tmp"})
        Put(QStringLiteral("\\\\SRV2\\SYS\\TRASH\\%1").arg(name));
    // Purging works on files that are already deleted, so each one is created and then deleted
    // first. The listing below leaves out sub\e.tmp because it covers one folder only.
    for (const char* name : {"a.tmp", "b.tmp", "c.bak", "d.txt", "sub\\e.tmp"})
        ASSERT_EQ(nwclient::DeleteServerFile(QStringLiteral("\\\\SRV2\\SYS\\TRASH\\%1").arg(name)), 0);
    ASSERT_EQ(Deleted("SRV2", "SYS:TRASH"), (QStringList{"a.tmp", "b.tmp", "c.bak", "d.txt"}));
    // a.tmp was deleted ten days ago, and belonged to JDOE.
    std::uint32_t count = 0;
    const std::uint32_t tenDaysAgo = DosPackedDaysAgo(10);
    ASSERT_EQ(nwclient::SimSetDeletedFacts("SRV2", "SYS", "TRASH/a.tmp", tenDaysAgo, 0x200, count), 0);
    // Exactly one entry must have been changed. Otherwise the age and owner checks below would
    // prove nothing.
    ASSERT_EQ(count, 1u);

    // Mode 1, seven days: only what was deleted before then.
    TTaskPurgeFiles task;
    task.Paths = "SYS:TRASH|*.tmp;*.bak|1";
    task.DateMode = 1;
    task.AgeOrDate = 7;
    // a.tmp at ten days is past the limit of seven. b.tmp, c.bak and sub\e.tmp match the masks but
    // were deleted just now, so they stay.
    EXPECT_EQ(Run(task, "SRV2"), QStringList{"1 files purged"});
    EXPECT_EQ(Deleted("SRV2", "SYS:TRASH"), (QStringList{"b.tmp", "c.bak", "d.txt"}));

    // By owner: none of the rest is JDOE's.
    task.DateMode = 0;
    // DateMode is 0 again, so age can't be what spares the files. JDOE's only file, a.tmp, was
    // purged in the run before.
    task.Owner = "JDOE";
    EXPECT_EQ(Run(task, "SRV2"), QStringList{"0 files purged"});

    // Mode 0, two masks: each mask a pass, subfolders first.
    task.Owner.clear();
    // The three are b.tmp, c.bak and sub\e.tmp; d.txt matches neither mask.
    EXPECT_EQ(Run(task, "SRV2"), QStringList{"3 files purged"});
    EXPECT_EQ(Deleted("SRV2", "SYS:TRASH"), (QStringList{"d.txt"}));
    // An empty list, not the "<no folder>" marker, so the folder itself is still there after its
    // deleted file has been purged.
    EXPECT_EQ(Deleted("SRV2", "SYS:TRASH\\SUB"), QStringList());

    // No paths: every volume with the task's masks; a folder that is not
    // there is named.
    TTaskPurgeFiles all;
    all.Masks = "*";
    // The one file is d.txt. This goes over the whole server, so a test that leaves deleted files
    // on SRV2 would change the count.
    EXPECT_EQ(Run(all, "SRV2").last(), "1 files purged");
    TTaskPurgeFiles missing;
    missing.Paths = "SYS:NOWHERE|*|0";
    const QStringList gone = Run(missing, "SRV2");
    ASSERT_EQ(gone.size(), 2);
    EXPECT_TRUE(gone[0].startsWith("Can't purge directory \"SYS:NOWHERE\". Error ")) << gone[0].toStdString();

    EXPECT_EQ(Run(task, "FOES"), QStringList{"This task can't be executed on Linux OES machine"});

    // The run over all volumes emptied the folder, so a new deleted file is needed to show that
    // the aborted run spares it.
    Put("\\\\SRV2\\SYS\\TRASH\\f.tmp");
    ASSERT_EQ(nwclient::DeleteServerFile("\\\\SRV2\\SYS\\TRASH\\f.tmp"), 0);
    TTaskPurgeFiles aborted;
    aborted.Paths = "SYS:TRASH|*|1";
    aborted.Abort();
    EXPECT_EQ(Run(aborted, "SRV2"), QStringList{"0 files purged"});
    EXPECT_EQ(Deleted("SRV2", "SYS:TRASH"), QStringList{"f.tmp"});
}

// --- The agent's road -------------------------------------------------------------

// SRV3 runs the agent: Cleanup's searches and Purge's purges go to its
// processes, which get their requests as the agent reads them.
class AgentFileKinds : public FileKinds {
protected:
    void SetUp() override
    {
        // The base has to come first: it sets both switches to false, and called last it would
        // send these tests down the client-library road.
        FileKinds::SetUp();
        nwswitches::RP_SearchFiles = true;
        nwswitches::RP_PurgeFiles = true;
    }
    // kind chooses between the search and the purge request. The EXPECT lets the test go on, so
    // after a failed read the caller's own check of the block fails as well.
    QByteArray LastBlock(std::uint32_t kind)
    {
        QByteArray block;
        EXPECT_EQ(nwclient::SimReadFileAgentBlock("SRV3", kind, block), 0);
        return block;
    }
};

// Builds a string as it stands in the agent's block: a 16-bit little-endian length, then the
// bytes. "*.bak" gives 05 00 and five characters, and an empty text gives 00 00 alone. Text must
// stay below 65536 bytes for the length to fit.
QByteArray Counted(const QByteArray& text)
{
    QByteArray b(2, '\0');
    qToLittleEndian<std::uint16_t>(std::uint16_t(text.size()), b.data());
    return b + text;
}

TEST_F(AgentFileKinds, CleanupDeletesWhatTheAgentFinds)
{
    Put("\\\\SRV3\\SYS\\ACLEAN\\a.tmp");
    Put("\\\\SRV3\\SYS\\ACLEAN\\locked.tmp");
    Put("\\\\SRV3\\SYS\\ACLEAN\\keep.txt");
    Put("\\\\SRV3\\SYS\\ACLEAN\\sub\\b.tmp");
    ASSERT_EQ(nwclient::SetServerEntryAttributes("\\\\SRV3\\SYS\\ACLEAN\\locked.tmp", 0x01), 0);

    TTaskCleanFiles task;
    task.Paths = "SYS:ACLEAN|*.tmp|1";
    const QStringList run = Run(task, "SRV3");
    EXPECT_EQ(run.last(), "2 files cleaned. 1 files skipped.") << run.join('\n').toStdString();
    EXPECT_TRUE(run.contains("SYS:ACLEAN\\locked.tmp not deleted. File Read Only.")) << run.join('\n').toStdString();
    // The report and the files would look the same by either road. The path in the search block is
    // what shows that the agent did the searching.
    EXPECT_TRUE(LastBlock(nwwire::agent::cse6::FileSearchKind).contains("SYS:ACLEAN")) << "the agent searched";
    EXPECT_TRUE(Exists("\\\\SRV3\\SYS\\ACLEAN\\keep.txt"));
    EXPECT_TRUE(Exists("\\\\SRV3\\SYS\\ACLEAN\\locked.tmp"));
    EXPECT_FALSE(Exists("\\\\SRV3\\SYS\\ACLEAN\\sub"));
    EXPECT_EQ(Deleted("SRV3", "SYS:ACLEAN"), (QStringList{"a.tmp"}));

    // Files only with read-only ones too; then an aborted run deletes nothing.
    task.Options = TTaskCleanFiles::DeleteReadOnly | TTaskCleanFiles::FilesOnly;
    EXPECT_EQ(Run(task, "SRV3").last(), "1 files cleaned.");
    EXPECT_FALSE(Exists("\\\\SRV3\\SYS\\ACLEAN\\locked.tmp"));
    Put("\\\\SRV3\\SYS\\ACLEAN\\c.tmp");
    // The same task object stays aborted, so c.tmp survives although it matches the mask.
    task.Abort();
    EXPECT_EQ(Run(task, "SRV3").last(), "0 files cleaned.");
    EXPECT_TRUE(Exists("\\\\SRV3\\SYS\\ACLEAN\\c.tmp"));
}

TEST_F(AgentFileKinds, PurgeGoesThroughTheAgentByMaskAgeAndOwner)
{
    for (const char* name : {"a.tmp", "b.tmp", "c.bak", "d.txt", "sub\\e.tmp"}) {
        Put(QStringLiteral("\\\\SRV3\\SYS\\APURGE\\%1").arg(name));
        ASSERT_EQ(nwclient::DeleteServerFile(QStringLiteral("\\\\SRV3\\SYS\\APURGE\\%1").arg(name)), 0);
    }
    std::uint32_t count = 0;
    ASSERT_EQ(nwclient::SimSetDeletedFacts("SRV3", "SYS", "APURGE/a.tmp", DosPackedDaysAgo(10), 0x200, count), 0);
    ASSERT_EQ(count, 1u);

    // Seven days: what was deleted before then; one request per mask.
    TTaskPurgeFiles task;
    task.Paths = "SYS:APURGE|*.tmp;*.bak|1";
    task.DateMode = 1;
    task.AgeOrDate = 7;
    EXPECT_EQ(Run(task, "SRV3"), QStringList{"1 files purged"});
    EXPECT_EQ(Deleted("SRV3", "SYS:APURGE"), (QStringList{"b.tmp", "c.bak", "d.txt"}));
    // The block: the limit (today seven days ago; its time of day moves on),
    // subfolders, the path, the last mask and no owner.
    const QByteArray block = LastBlock(nwwire::agent::cse6::PurgeKind);
    // Four bytes must be there before the limit is read from them.
    ASSERT_GE(block.size(), 4);
    // Shifting by 16 leaves the date half of the packed value and drops the time of day.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(block.constData()) >> 16, DosPackedDaysAgo(7) >> 16);
    // The subfolder flag is one byte, 01, and three counted strings follow. An absent owner is
    // still sent, as a zero length. Everything after the limit is compared, so extra bytes at the
    // end would fail too, and hex makes a difference readable.
    const QByteArray rest = QByteArray("\x01") + Counted("SYS:APURGE") + Counted("*.bak") + Counted("");
    EXPECT_EQ(block.mid(4).toHex(), rest.toHex());

    // An owner none of the rest has; then every age, subfolders included.
    task.DateMode = 0;
    task.Owner = "JDOE";
    EXPECT_EQ(Run(task, "SRV3"), QStringList{"0 files purged"});
    // The owner is the last field, so the block ends in 04 00 and the name.
    EXPECT_TRUE(LastBlock(nwwire::agent::cse6::PurgeKind).endsWith(Counted("JDOE")));
    task.Owner.clear();
    EXPECT_EQ(Run(task, "SRV3"), QStringList{"3 files purged"});
    EXPECT_EQ(Deleted("SRV3", "SYS:APURGE"), QStringList{"d.txt"});
    EXPECT_EQ(Deleted("SRV3", "SYS:APURGE\\SUB"), QStringList());

    TTaskPurgeFiles aborted;
    aborted.Paths = "SYS:APURGE|*|1";
    aborted.Abort();
    EXPECT_EQ(Run(aborted, "SRV3"), QStringList{"0 files purged"});
    // d.txt matches "*" and is still listed, so the aborted run sent no purge that took effect.
    EXPECT_EQ(Deleted("SRV3", "SYS:APURGE"), QStringList{"d.txt"});
}

} // namespace
