// Listing a folder's file names by the agent and by the client library
// (same names for every mask, hidden and system files included), the
// agent's listing giving way to the client library when it misbehaves, the
// demo volumes, and the simulator's tree generator.
#include "DiskTestSupport.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/DirEntries.h"
#include "netware/client/FileAgentControl.h"

#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Holds a connection for one scope, so it is closed even when a failed ASSERT leaves the test
// early.
class Handle {
public:
    // A constructor cannot use ASSERT, so a failed open is only recorded and the test runs on with
    // whatever h_ then holds.
    explicit Handle(const QString& server) { EXPECT_EQ(nwclient::OpenConnByReference(refOf(server), 1, 0, h_), 0); }
    ~Handle() { nwclient::CloseConn(h_); }
    ConnHandle get() const { return h_; }

private:
    ConnHandle h_ = 0;
};

// The two roads need not return names in the same order, so lists are compared after this sort;
// expected lists must be written in the same case-insensitive order.
QStringList sorted(QStringList names)
{
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Lists a folder by the road that agent selects and returns only the names that were added. The
// switch is set before the listing starts, and each call opens its own connection.
QStringList listed(bool agent, const QString& mask, const QString& path, bool dosNames = false)
{
    SwitchScope road(nwswitches::RP_DirScan, agent);
    Handle h("FS1");
    // A name put in beforehand shows whether the listing appends or replaces.
    QStringList names{"kept"};
    ListDirectory(h.get(), mask, path, dosNames, names);
    // value(0) gives an empty string on an empty list, so a lost name fails the comparison instead
    // of stopping the program.
    EXPECT_EQ(names.value(0), "kept") << "the caller's names stay in front";
    return sorted(names.mid(1));
}

} // namespace

TEST(DirectoryListing, BothRoadsListTheSameNamesForEveryMask)
{
    writeFile("FS1", "DATA", "T48LS/README", "no extension");
    writeFile("FS1", "DATA", "T48LS/Notes 2006.txt", "long name");
    writeFile("FS1", "DATA", "T48LS/SETUP.INI", "dos name");
    writeFile("FS1", "DATA", "T48LS/MAKEFILE", "no extension");
    // The name has no extension and would match the first three masks; its absence from every
    // expected list shows that folders are left out.
    makeFolder("FS1", "DATA", "T48LS/SUBDIR");
    {
        Handle h("FS1");
        SetFileAttributes(h.get(), "DATA:T48LS\\SETUP.INI", 0x06); // hidden and system
    }
    struct Case {
        const char* mask;
        QStringList names;
    };
    // "*.*" also takes names without a dot, "*." takes only those, and "*.TXT" finds a lower-case
    // extension.
    const Case cases[] = {
        {"*.*", {"MAKEFILE", "Notes 2006.txt", "README", "SETUP.INI"}},
        {"*", {"MAKEFILE", "Notes 2006.txt", "README", "SETUP.INI"}},
        {"*.", {"MAKEFILE", "README"}},
        {"*.TXT", {"Notes 2006.txt"}},
        {"SETUP.*", {"SETUP.INI"}},
        {"*.DOC", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listed(false, c.mask, "DATA:T48LS"), c.names) << "client, " << c.mask;
        EXPECT_EQ(listed(true, c.mask, "DATA:T48LS"), c.names) << "agent, " << c.mask;
    }
    QStringList byRef;
    EXPECT_TRUE(ListServerDirectory(refOf("FS1"), "*.", "DATA:T48LS", byRef));
    EXPECT_EQ(sorted(byRef), (QStringList{"MAKEFILE", "README"}));
    // The result tells whether the list holds anything, not whether this call found something:
    // byRef still has its two names, so no match gives true here, while the empty list below gives
    // false.
    EXPECT_TRUE(ListServerDirectory(refOf("FS1"), "*.DOC", "DATA:T48LS", byRef)) << "the list is not empty";
    EXPECT_EQ(byRef.size(), 2) << "nothing added, nothing lost";
    QStringList none;
    EXPECT_FALSE(ListServerDirectory(refOf("FS1"), "*.DOC", "DATA:T48LS", none));
}

TEST(DirectoryListing, AMisbehavingAgentGivesWayToTheClientLibrary)
{
    writeFile("FS1", "DATA", "T48LB/A.TXT", "a");
    writeFile("FS1", "DATA", "T48LB/B.TXT", "b");
    const QStringList both{"A.TXT", "B.TXT"};
    {
        AgentMode malformed(1);
        // Falling back is the work of ListDirectory. The process object used directly below only
        // reports failure.
        EXPECT_EQ(listed(true, "*.*", "DATA:T48LB"), both) << "a malformed batch";
        QStringList names;
        TDirListProcess process(refOf("FS1"), "DATA:T48LB", "*.*", 1);
        // Starting succeeds even with this agent; the trouble shows first in GetList, so callers
        // have to check both.
        ASSERT_TRUE(process.IsStarted());
        EXPECT_FALSE(process.GetList(names));
        EXPECT_TRUE(names.isEmpty());
    }
    {
        AgentMode never(2);
        QStringList names{"kept"};
        TDirListProcess process(refOf("FS1"), "DATA:T48LB", "*.*", 1);
        ASSERT_TRUE(process.IsStarted());
        // Set before GetList, which does the waiting; 400 ms keeps the test short.
        process.SetStallLimitMs(400);
        EXPECT_FALSE(process.GetList(names)) << "an agent that never moves";
        // A failed listing leaves the caller's names as they were, so the other road can fill the
        // same list without duplicates.
        EXPECT_EQ(names, QStringList{"kept"});
    }
    {
        AgentMode slow(3);
        EXPECT_EQ(listed(true, "*.*", "DATA:T48LB"), both) << "slow replies";
    }
    // DOS names are read by the client library whatever the option.
    writeFile("FS1", "DATA", "T48LB/Long File Name.txt", "c");
    // The long-named file is written only now because the blocks above expect exactly two names.
    // Here it must appear under a short name, giving three.
    QStringList dos = listed(true, "*.*", "DATA:T48LB", true);
    ASSERT_EQ(dos.size(), 3);
    EXPECT_FALSE(dos.contains("Long File Name.txt"));
    // Twelve characters is the longest 8.3 name: eight, the dot and three.
    for (const QString& name : dos)
        EXPECT_TRUE(!name.contains(u' ') && name.size() <= 12) << name.toStdString();
}

// Checks content that the test does not create. The lists are exact, so an added demo file must be
// added here too, and other tests should write to folders of their own.
TEST(DemoVolumes, HoldLongAndDosNamesHiddenAndSystemFilesAndAnIcon)
{
    Handle h("FS1");
    QStringList install;
    ASSERT_TRUE(ListDirectory(h.get(), "*.*", "DATA:INSTALL", false, install));
    EXPECT_EQ(sorted(install), (QStringList{"BOOTSECT.BAK", "IO.SYS", "KALMORA.ICO", "SETUP.EXE", "SETUP.INI"}));
    struct Case {
        const char* path;
        std::uint16_t attributes; // the low bits R, H, S
    };
    const Case cases[] = {
        {"DATA:INSTALL\\IO.SYS", 0x07},
        {"DATA:INSTALL\\BOOTSECT.BAK", 0x06},
        {"DATA:INSTALL\\SETUP.EXE", 0x01},
        {"DATA:PROJECTS\\desktop.ini", 0x06},
        {"DATA:DEPTS\\Sales\\2006\\~$Orders Summary.txt", 0x02},
        {"DATA:INSTALL\\SETUP.INI", 0x00},
    };
    // Only the three low bits are compared, because an entry may carry further attributes. For
    // IO.SYS all three are set: 1 + 2 + 4 = 7.
    for (const Case& c : cases)
        EXPECT_EQ(GetEntryAttributes(h.get(), c.path, SearchFiles) & 0x07, c.attributes) << c.path;

    QFile icon(volumeFolder("FS1", "DATA") + "/INSTALL/KALMORA.ICO");
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.read(6).toHex(), "000001000200") << "an icon file of two pictures";

    QStringList folders;
    ListSubdirectories(h.get(), "DATA:PROJECTS", folders, false);
    EXPECT_EQ(sorted(folders), (QStringList{"Annual Report 2006", "MIGRATE", "Migration", "Website Redesign"}));
    int archiveFolders = 0;
    WalkDirectoryTree(h.get(), "DATA:ARCHIVE", [&](ConnHandle, const QString&) { ++archiveFolders; });
    // The walk also visits the folder it starts from: 1 start folder, 4 below it and 4 in each of
    // those, 21 in all.
    EXPECT_EQ(archiveFolders, 1 + 4 + 16);

    Handle legacy("LEGACY");
    QStringList acct;
    ASSERT_TRUE(ListDirectory(legacy.get(), "*.DAT", "VOL1:ACCT", true, acct));
    EXPECT_EQ(sorted(acct), (QStringList{"LEDGER.DAT", "LOCK.DAT"})) << "a hidden file of a DOS-only volume";
}

TEST(TreeGenerator, MakesTheShapeAskedForAndRefusesWhatIsTooLarge)
{
    std::uint32_t entries = 0;
    // The numbers are files per folder, subfolders per folder, depth and file size in bytes.
    ASSERT_EQ(nwclient::SimGenerateTree("FS1", "DATA", "T48GEN/TREE", 3, 2, 2, 10, entries), 0);
    // The start folder's 3 files count but the folder itself does not. Then come 2 folders and 4
    // folders, each with itself and its 3 files: 3 + 8 + 16 = 27.
    EXPECT_EQ(entries, 3u + 2 * (1 + 3) + 4 * (1 + 3));
    Handle h("FS1");
    QStringList folders;
    int files = 0;
    WalkDirectoryTree(h.get(), "DATA:T48GEN\\TREE", [&](ConnHandle handle, const QString& dir) {
        folders << dir;
        QStringList names;
        ListDirectory(handle, "*.*", dir, false, names);
        files += int(names.size());
    });
    // The walk does count the start folder, hence 7 folders here against 6 in the entries above;
    // with 3 files in each, the next line expects 21.
    EXPECT_EQ(folders.size(), 1 + 2 + 4);
    EXPECT_EQ(files, 7 * 3);
    EXPECT_TRUE(folders.contains("DATA:T48GEN\\TREE\\D002\\D001"));
    TNWEntryInfo info{};
    ASSERT_EQ(GetEntryInfo(h.get(), "DATA:T48GEN\\TREE\\D001\\F0000003.DAT", info, SearchFiles), 0);
    EXPECT_EQ(info.dataStreamSize, 10u);

    struct Refused {
        const char* what;
        const char* folder;
        std::uint32_t files, folders, depth;
    };
    // Each case breaks one rule only. The first would need about 102 million entries; the second
    // has just 1000, so it is refused for its width; the last two ask for a single file, so only
    // the name can be the reason.
    const Refused refused[] = {
        {"over two million entries", "T48GEN/BIG", 100, 100, 3},
        {"a thousand folders", "T48GEN/WIDE", 0, 1000, 1},
        {"a name of dots", "T48GEN/../UP", 1, 0, 0},
        {"a wildcard", "T48GEN/A*", 1, 0, 0},
    };
    for (const Refused& r : refused)
        EXPECT_NE(nwclient::SimGenerateTree("FS1", "DATA", r.folder, r.files, r.folders, r.depth, 0, entries), 0)
            << r.what;
    // An unknown volume is refused as well, with a harmless name and size so that nothing else can
    // cause it.
    EXPECT_NE(nwclient::SimGenerateTree("FS1", "NOSUCH", "X", 1, 0, 0, 0, entries), 0);
}
