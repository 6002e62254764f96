// Server files by path through the client library's redirector, server
// paths, UNC forms and mapped drives, against the simulator.
#include "foundation/Exception.h"
#include "netware/ServerPaths.h"
#include "netware/Volumes.h"
#include "netware/client/DriveTable.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"

#include "SimTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace nwclient;
using simtest::Handle;

namespace {

// Steps of 7 through 26 letters visit each letter before repeating (a, h, o, v, c, ...). A block
// that is lost or lands at the wrong offset therefore shows in a comparison, unless the shift is a
// multiple of 26.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7) % 26);
    return data;
}

// Keeps the order of the entries, so a comparison with the result also checks the order in which
// the listing returned them.
QStringList namesOf(const QList<ServerEntry>& entries)
{
    QStringList names;
    for (const ServerEntry& e : entries)
        names << e.name;
    return names;
}

} // namespace

// One file is written by its UNC path and must read back the same through each way of naming it,
// then serves for the checks of size, owner, attributes, positions and listings. The later steps
// depend on the earlier ones: the short content replaces the long one before the handle is tried.
TEST(ServerFiles, WrittenByUncAndReadInEveryForm)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    QByteArray data = pattern(200000); // more than one transfer
    ASSERT_EQ(WriteServerFile("\\\\FS1\\DATA\\SHARED\\notes.txt", data), 0);
    // "VOL:" forms carry no server name, so the connection is passed along. A backslash after the
    // colon makes no difference.
    for (const char* path : {"DATA:SHARED\\notes.txt", "DATA:\\SHARED\\notes.txt"}) {
        QByteArray back;
        ASSERT_EQ(ReadServerFile(path, back, fs1), 0) << path;
        EXPECT_EQ(back, data) << path;
    }
    // These forms name their server and need no reference. Slashes may go either way, and server,
    // volume and file names match in any case.
    for (const char* path :
         {"FS1/DATA:SHARED/notes.txt", "FS1\\DATA:SHARED\\notes.txt", "//fs1/data/shared/NOTES.TXT"}) {
        QByteArray back;
        ASSERT_EQ(ReadServerFile(path, back), 0) << path;
        EXPECT_EQ(back, data) << path;
    }
    QByteArray none;
    EXPECT_EQ(ReadServerFile("DATA:SHARED\\notes.txt", none), codes::INVALID_CONNECTION); // "VOL:" needs a connection
    EXPECT_EQ(ReadServerFile("\\\\NOSUCH\\SYS\\X", none), codes::NO_CONNECTION_TO_SERVER);

    ServerEntry entry;
    ASSERT_EQ(StatServerEntry("\\\\FS1\\DATA\\SHARED\\notes.txt", entry), 0);
    EXPECT_EQ(entry.name, "notes.txt");
    EXPECT_EQ(entry.size, 200000u);
    EXPECT_FALSE(entry.isDirectory);
    EXPECT_EQ(entry.owner, simtest::AdminId);
    EXPECT_TRUE(entry.modified.isValid());
    EXPECT_TRUE(entry.attributes & attr::Archive);

    // Replacing truncates; a file handle reads and writes from its position.
    ASSERT_EQ(WriteServerFile("DATA:SHARED\\notes.txt", "short", fs1), 0);
    ServerFile f;
    ASSERT_EQ(f.open("\\\\FS1\\DATA\\SHARED\\notes.txt", openflags::Read | openflags::Write), 0);
    EXPECT_EQ(f.size(), 5u);
    // Seeking to 5, the end of "short", makes the write append: "short story", 11 bytes. Cutting
    // to 8 leaves "short st". The position has to go back to 0 before readAll, which reads on from
    // where the handle stands.
    f.seek(5);
    ASSERT_EQ(f.write(" story"), 0);
    ASSERT_EQ(f.resize(8), 0);
    f.seek(0);
    QByteArray all;
    ASSERT_EQ(f.readAll(all), 0);
    EXPECT_EQ(all, "short st");
    f.close();
    // CreateNew refuses a name that exists (0x8992), while opening a missing file without a create
    // flag gives 0x89FF.
    EXPECT_EQ(f.open("\\\\FS1\\DATA\\SHARED\\notes.txt", openflags::Write | openflags::CreateNew), 0x8992);
    EXPECT_EQ(f.open("\\\\FS1\\DATA\\SHARED\\missing.txt", openflags::Read), 0x89FF);

    QList<ServerEntry> listed;
    ASSERT_EQ(ListServerDirectory("\\\\FS1\\DATA\\SHARED", "*.txt", listed), 0);
    EXPECT_EQ(namesOf(listed), (QStringList{"Meeting Minutes 2006-06.txt", "notes.txt"}));
    // The same list is passed again and must hold only the new folder's entries, so a listing
    // replaces what was there.
    ASSERT_EQ(ListServerDirectory("DATA:", "*", listed, fs1), 0);
    EXPECT_EQ(namesOf(listed), (QStringList{"APPS", "ARCHIVE", "DEPTS", "INSTALL", "PROJECTS", "SHARED", "USERS", "VIEWER"}));
    EXPECT_TRUE(listed[0].isDirectory);
}

TEST(ServerFiles, RenameDeleteAndFolders)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    ASSERT_EQ(WriteServerFile("DATA:SHARED\\draft.txt", "v1", fs1), 0);
    // The rows build on each other and must stay in order: draft.txt becomes final.txt, then moves
    // to USERS\jsmith, and the failing renames after that must leave it there. A target without a
    // volume renames within the source's folder; a full path moves the file, though not to another
    // volume (0x899A).
    struct Case {
        const char* from;
        const char* to;
        std::int32_t code;
        const char* now;
    } cases[] = {
        {"\\\\FS1\\DATA\\SHARED\\draft.txt", "final.txt", 0, "DATA:SHARED\\final.txt"},
        {"DATA:SHARED\\final.txt", "DATA:USERS\\jsmith\\final.txt", 0, "DATA:USERS\\jsmith\\final.txt"},
        {"DATA:USERS\\jsmith\\final.txt", "SYS:final.txt", 0x899A, "DATA:USERS\\jsmith\\final.txt"},
        {"DATA:USERS\\jsmith\\final.txt", "todo.txt", 0x8992, "DATA:USERS\\jsmith\\final.txt"},
        {"DATA:USERS\\jsmith\\final.txt", "bad*name.txt", 0x899E, "DATA:USERS\\jsmith\\final.txt"},
        {"DATA:SHARED\\gone.txt", "x.txt", 0x89FF, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenameServerEntry(c.from, c.to, fs1), c.code) << c.from << " -> " << c.to;
        ServerEntry e;
        // Checked after failures too, so a refused rename that had already moved the file would be
        // noticed. The row without a place names a source that never existed.
        if (c.now) {
            EXPECT_EQ(StatServerEntry(c.now, e, fs1), 0) << c.now;
        }
    }

    ASSERT_EQ(CreateServerDirectory("\\\\FS1\\DATA\\Project Files", fs1), 0);
    // A folder that exists is answered with 0x89FF, the code a missing entry gives elsewhere, so
    // the code alone does not tell the two apart.
    EXPECT_EQ(CreateServerDirectory("\\\\FS1\\DATA\\Project Files", fs1), 0x89FF);
    ASSERT_EQ(WriteServerFile("\\\\FS1\\DATA\\Project Files\\plan.txt", "plan"), 0);
    // A folder with something in it cannot be removed (0x89A0); plan.txt has to go first, which
    // happens further down.
    EXPECT_EQ(RemoveServerDirectory("\\\\FS1\\DATA\\Project Files"), 0x89A0);
    ASSERT_EQ(RenameServerEntry("\\\\FS1\\DATA\\Project Files", "Projects 2007"), 0);
    {
        // The block matters: the file has to be closed at its end, or the delete after it would
        // fail with 0x898E as the one inside does. Opening plan.txt under the new folder name also
        // shows that renaming a folder takes its content along.
        ServerFile open;
        ASSERT_EQ(open.open("\\\\FS1\\DATA\\Projects 2007\\plan.txt", openflags::Read), 0);
        EXPECT_EQ(DeleteServerFile("\\\\FS1\\DATA\\Projects 2007\\plan.txt"), 0x898E); // in use
        EXPECT_EQ(RenameServerEntry("\\\\FS1\\DATA\\Projects 2007\\plan.txt", "p.txt"), 0x898E);
    }
    ASSERT_EQ(DeleteServerFile("\\\\FS1\\DATA\\Projects 2007\\plan.txt"), 0);
    EXPECT_EQ(DeleteServerFile("\\\\FS1\\DATA\\Projects 2007\\plan.txt"), 0x89FF);
    ASSERT_EQ(RemoveServerDirectory("\\\\FS1\\DATA\\Projects 2007"), 0);
    ServerEntry e;
    EXPECT_EQ(StatServerEntry("\\\\FS1\\DATA\\Projects 2007", e), 0x89FF);

    // A volume without long names takes 8.3 names only, in upper case.
    EXPECT_EQ(WriteServerFile("\\\\LEGACY\\SYS\\Long Name.txt", "x"), 0x899E);
    ASSERT_EQ(WriteServerFile("\\\\LEGACY\\SYS\\short.txt", "x"), 0);
    ASSERT_EQ(StatServerEntry("\\\\LEGACY\\SYS\\SHORT.TXT", e), 0);
    EXPECT_EQ(e.name, "SHORT.TXT");
}

// Climbing above the root of a volume is refused with 0x899C instead of stopping at the root or
// reaching a neighbouring volume. This is checked twice: through the path calls, and then on
// OpenFile directly, which does not have their path handling in front of it.
TEST(ServerFiles, PathsCannotLeaveTheirVolume)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    // SYSTEM\..\.. goes one level down and two up, so counting the levels matters, not just
    // looking at the first part. Three dots are treated as climbing as well. The last rows
    // separate paths that stay in the volume, or are not server paths at all, from those that
    // climb.
    struct Case {
        const char* path;
        std::int32_t code;
    } cases[] = {
        {"SYS:..\\..\\..\\etc\\passwd", 0x899C},
        {"SYS:SYSTEM\\..\\..\\DATA\\SHARED\\Budget 2006.csv", 0x899C},
        {"SYS:...\\SHARED\\Budget 2006.csv", 0x899C},
        {"\\\\FS1\\SYS\\..\\DATA\\SHARED\\Budget 2006.csv", 0x899C},
        {"//FS1/SYS/SYSTEM/../../x", 0x899C},
        {"SYS:/etc/passwd", 0x89FF}, // the volume's own ETC folder, which has no passwd
        {"/etc/passwd", NotAServerPath}, // a workstation path, never sent
        {"C:\\WINDOWS\\WIN.INI", DriveNotMapped},
        {"NOVOL:X", 0x8998},
    };
    for (const Case& c : cases) {
        QByteArray data;
        EXPECT_EQ(ReadServerFile(c.path, data, fs1), c.code) << c.path;
        // A failed read must also hand back no data, not just an error code.
        EXPECT_TRUE(data.isEmpty()) << c.path;
    }
    QByteArray hosts;
    ASSERT_EQ(ReadServerFile("SYS:\\etc\\hosts", hosts, fs1), 0);
    EXPECT_TRUE(hosts.contains("fs1.corp.example")); // the volume's file, not the workstation's

    // Straight to the server: a path with neither volume nor directory
    // handle, and names of dots only, are refused.
    Handle h(fs1);
    std::uint32_t fh = 0, size = 0;
    // Directory handle 0 means there is none, so the path has to bring its own volume.
    EXPECT_EQ(OpenFile(h, 0, "/etc/passwd", ns::Long, openflags::Read, fh, size), 0x899C);
    EXPECT_EQ(OpenFile(h, 0, "SYS:..", ns::Long, openflags::Read, fh, size), 0x899C);
    EXPECT_EQ(OpenFile(h, 0, "SYS:SYSTEM\\..\\..\\x", ns::Long, openflags::Create | openflags::Write, fh, size),
              0x899C);
    std::uint8_t dir = 0;
    // From here names are relative to SYS:SYSTEM. The handle must not become a way up, nor may a
    // volume be named after parent steps.
    ASSERT_EQ(AllocNSDirHandle(h, 0, "SYS:SYSTEM", ns::Long, ns::Long, dir), 0);
    EXPECT_EQ(OpenFile(h, dir, "..\\..\\DATA:x", ns::Long, openflags::Read, fh, size), 0x899C);
    EXPECT_EQ(OpenFile(h, dir, "..", ns::Long, openflags::Read, fh, size), 0x899C);
    EXPECT_EQ(OpenFile(h, dir, "AUTOEXEC.NCF", ns::Long, openflags::Read, fh, size), 0); // relative names work
    CloseFile(fh);
    DeallocDirHandle(h, dir);
    // The same call worked a moment ago; only the directory handle has been given back, so its
    // number must no longer be accepted (0x899B).
    EXPECT_EQ(OpenFile(h, dir, "AUTOEXEC.NCF", ns::Long, openflags::Read, fh, size), 0x899B);
    // A server prefix belongs to the path calls, which resolve it to a connection. OpenFile
    // already has its connection and refuses the prefix.
    EXPECT_EQ(OpenFile(h, 0, "OTHER/SYS:SYSTEM\\AUTOEXEC.NCF", ns::Long, openflags::Read, fh, size), 0x899C);
}

TEST(ServerFiles, ANameUsedAgainHasNoneOfTheOldEntrysProperties)
{
    // The entry that held a name before, renamed away, deleted, or moved
    // with its folder, leaves nothing to the entry that takes the name
    // next; the moved entry keeps what it had.
    ConnRef fs1 = simtest::connectionTo("FS1");
    // A newly written file has Archive alone, so Shareable is the bit that would give away
    // attributes left over from the old entry.
    const std::uint32_t marked = attr::Shareable | attr::Archive;
    // All bits set stands for an entry that cannot be read, so one comparison covers both a
    // missing file and wrong attributes.
    auto attributesOf = [&](const char* path) {
        ServerEntry e;
        return StatServerEntry(path, e, fs1) == 0 ? e.attributes : 0xFFFFFFFFu;
    };
    // An ASSERT in a lambda leaves only the lambda, not the test. The same holds for the away
    // functions in the table, so the loop goes on after a failure there.
    auto markNew = [&](const char* path) {
        ASSERT_EQ(WriteServerFile(path, "old", fs1), 0);
        ASSERT_EQ(SetServerEntryAttributes(path, marked, fs1), 0);
        ASSERT_EQ(attributesOf(path), marked);
    };
    ASSERT_EQ(CreateServerDirectory("DATA:Reused", fs1), 0);
    struct Case {
        const char* what;
        std::function<void()> away; // takes the marked entry's name away
        const char* movedTo; // where the marked entry is now, if anywhere
    } cases[] = {
        {"renamed", [&] { ASSERT_EQ(RenameServerEntry("DATA:Reused\\name.txt", "other.txt", fs1), 0); },
         "DATA:Reused\\other.txt"},
        {"deleted", [&] { ASSERT_EQ(DeleteServerFile("DATA:Reused\\name.txt", fs1), 0); }, nullptr},
        {"its folder renamed",
         [&] {
             ASSERT_EQ(RenameServerEntry("DATA:Reused", "Reused old", fs1), 0);
             ASSERT_EQ(CreateServerDirectory("DATA:Reused", fs1), 0);
         },
         "DATA:Reused old\\name.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        markNew("DATA:Reused\\name.txt");
        c.away();
        if (c.movedTo) {
            EXPECT_EQ(attributesOf(c.movedTo), marked);
        }
        // The old name must be free before it is written again; otherwise the write would only
        // replace the content of the marked file and prove nothing.
        EXPECT_EQ(attributesOf("DATA:Reused\\name.txt"), 0xFFFFFFFFu); // gone
        ASSERT_EQ(WriteServerFile("DATA:Reused\\name.txt", "new", fs1), 0);
        EXPECT_EQ(attributesOf("DATA:Reused\\name.txt"), attr::Archive);
        // Both files are removed in each round: the next round starts with the name free, and the
        // folders are empty when they are removed at the end, as a folder with content would be
        // refused.
        ASSERT_EQ(DeleteServerFile("DATA:Reused\\name.txt", fs1), 0);
        if (c.movedTo) {
            ASSERT_EQ(DeleteServerFile(c.movedTo, fs1), 0);
        }
    }
    ASSERT_EQ(RemoveServerDirectory("DATA:Reused old", fs1), 0);
    ASSERT_EQ(RemoveServerDirectory("DATA:Reused", fs1), 0);
}

TEST(ServerFiles, MappedDrivesArePerUserAndResolvePaths)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    // Free letters are searched from Z downwards, so mapping F and G below leaves the answer
    // unchanged.
    EXPECT_EQ(FindFreeDrive(), 'Z');
    // F stands for the root of SYS and G for a folder in it. The checks that follow rest on this
    // difference: only a drive on the root counts as being on the volume.
    ASSERT_TRUE(MapDrive(fs1, 'F', "SYS"));
    ASSERT_TRUE(MapDrive(fs1, 'G', "SYS:PUBLIC"));
    // A failed mapping must leave nothing behind: H is asked about below, and the number of drives
    // is checked later.
    EXPECT_FALSE(MapDrive(fs1, 'H', "SYS:NOPE"));
    EXPECT_FALSE(MapDrive(fs1, 'C', "SYS:")); // a local drive
    EXPECT_TRUE(IsDriveOnVolume('F', "SYS"));
    EXPECT_TRUE(IsDriveOnVolume('F', "sys:"));
    EXPECT_FALSE(IsDriveOnVolume('F', "DATA"));
    EXPECT_FALSE(IsDriveOnVolume('G', "SYS")); // mapped below the root
    EXPECT_FALSE(IsDriveOnVolume('H', "SYS"));
    // F covers any path on SYS, while G would cover PUBLIC only. 0 means that no drive fits, as
    // for DATA.
    EXPECT_EQ(FindMappedDrive(fs1, "SYS:SYSTEM\\AUTOEXEC.NCF"), 'F');
    EXPECT_EQ(FindMappedDrive(fs1, "DATA:SHARED"), 0);
    EXPECT_EQ(FindFreeDrive(), 'Z');

    QByteArray viaVolume, viaDrive, notes;
    ASSERT_EQ(ReadServerFile("SYS:SYSTEM\\AUTOEXEC.NCF", viaVolume, fs1), 0);
    // No reference is passed: the drive itself leads to the connection and the volume.
    ASSERT_EQ(ReadServerFile("F:\\SYSTEM\\AUTOEXEC.NCF", viaDrive), 0);
    EXPECT_EQ(viaDrive, viaVolume);
    EXPECT_TRUE(viaDrive.startsWith("# Server FS1 start-up\r\n"));
    // Drive letters work in either case, and the path starts at the mapped folder, so this reads
    // from SYS:PUBLIC.
    ASSERT_EQ(ReadServerFile("g:\\Client Setup Notes.txt", notes), 0);
    // A drive path counts as a server path only while its letter is mapped; K is not.
    EXPECT_TRUE(IsServerPath("F:\\SYSTEM"));
    EXPECT_FALSE(IsServerPath("K:\\SYSTEM"));
    EXPECT_FALSE(IsServerPath("/home/user/file.txt"));

    EXPECT_EQ(GetMappedPath(fs1, "SYS:SYSTEM\\AUTOEXEC.NCF"), "F:\\SYSTEM\\AUTOEXEC.NCF");
    // No drive on DATA yet: the last free one is mapped for it.
    EXPECT_EQ(GetMappedPath(fs1, "DATA:SHARED\\Budget 2006.csv"), "Z:\\SHARED\\Budget 2006.csv");
    EXPECT_TRUE(IsDriveOnVolume('Z', "DATA"));
    // F, G and the Z just mapped; the refused H and C are not among them.
    EXPECT_EQ(MappedDrives().size(), 3);
    // The volume and its colon give way to the drive, with exactly one backslash after it whether
    // or not the path had one.
    EXPECT_EQ(ReplaceVolumeByDrive(fs1, "SYS:PUBLIC\\X.TXT", 'F'), "F:\\PUBLIC\\X.TXT");
    EXPECT_EQ(ReplaceVolumeByDrive(fs1, "SYS:\\PUBLIC", 'F'), "F:\\PUBLIC");

    ASSERT_EQ(UnmapNetworkDrive(DriveNumber(u'F')), 0);
    // G is still mapped, but to PUBLIC, so it cannot stand in for SYS:SYSTEM.
    EXPECT_EQ(FindMappedDrive(fs1, "SYS:SYSTEM"), 0);
    QByteArray gone;
    EXPECT_EQ(ReadServerFile("F:\\SYSTEM\\AUTOEXEC.NCF", gone), DriveNotMapped);
}

TEST(ServerFiles, UncFormsAndCodePages)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    // The reference is not kept. GetUNCPathEx below turns the LEGACY path into its UNC form, while
    // the path for NOSUCH comes back as it was.
    simtest::connectionTo("LEGACY");
    Handle h(fs1);
    // "VOL:" paths take the server from the handle. Paths that are already UNC, even for another
    // server, and drive paths are returned unchanged.
    struct Case {
        const char* path;
        const char* unc;
    } cases[] = {
        {"SYS:SYSTEM\\AUTOEXEC.NCF", "\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF"},
        {"SYS:\\PUBLIC", "\\\\FS1\\SYS\\PUBLIC"},
        {"FS1/SYS:PUBLIC", "\\\\FS1\\SYS\\PUBLIC"},
        {"\\\\OTHER\\VOL\\X", "\\\\OTHER\\VOL\\X"},
        {"F:\\X", "F:\\X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUNCPath(h, c.path), c.unc) << c.path;
    EXPECT_EQ(BuildUNCPath(fs1, "SYS:SYSTEM\\X"), "\\\\FS1\\SYS\\SYSTEM\\X");
    // Without a colon there is no volume to convert, so the text comes back as it is.
    EXPECT_EQ(BuildUNCPath(fs1, "NOVOLUME"), "NOVOLUME");
    EXPECT_EQ(GetUNCPathEx(h, "LEGACY/SYS:PUBLIC"), "\\\\LEGACY\\SYS\\PUBLIC");
    EXPECT_EQ(GetUNCPathEx(h, "NOSUCH/SYS:PUBLIC"), "NOSUCH/SYS:PUBLIC");
    EXPECT_EQ(GetUNCPathByRef(fs1, "DATA:SHARED"), "\\\\FS1\\DATA\\SHARED");

    // Exactly one backslash goes between the parts, whichever side brings it. None is added after
    // a colon or a slash, or when one part is empty, and a leading backslash is dropped after
    // "SYS:".
    struct Join {
        const char *dir, *name, *joined;
    } joins[] = {
        {"", "X", "X"},          {"SYS:", "X", "SYS:X"},         {"SYS:", "\\X", "SYS:X"},
        {"SYS:A", "X", "SYS:A\\X"}, {"SYS:A", "\\X", "SYS:A\\X"}, {"SYS:A\\", "X", "SYS:A\\X"},
        {"FS1/", "SYS:", "FS1/SYS:"}, {"SYS:A", "", "SYS:A"},
    };
    for (const Join& j : joins)
        EXPECT_EQ(JoinServerPath(j.dir, j.name), j.joined);
    // The parent of a top-level folder is the volume with its colon. A volume root and a plain
    // name have no parent and give an empty string.
    struct Parent {
        const char *path, *parent;
    } parents[] = {{"SYS:", ""}, {"SYS:PUBLIC", "SYS:"}, {"SYS:A\\B", "SYS:A"}, {"PLAIN", ""}, {"A\\B", "A"}};
    for (const Parent& p : parents)
        EXPECT_EQ(ExtractParentPath(p.path), p.parent) << p.path;
    EXPECT_EQ(ExtractVolumeName("SYS:PUBLIC\\X"), "SYS:");
    EXPECT_EQ(ExtractVolumeName("PUBLIC"), "");

    // CP850 0x81 is u-umlaut, 0xFC in Windows-1252.
    EXPECT_EQ(OemToAnsi(QByteArray("M\x81nchen")), QByteArray("M\xFCnchen"));
    EXPECT_EQ(AnsiToOem(QByteArray("M\xFCnchen")), QByteArray("M\x81nchen"));
    EXPECT_EQ(OemToAnsi(QByteArray("\xB0\xB1")).size(), 2); // no counterpart: still as long
}

// The copies run from workstation to server, between server files, and from server to workstation.
// They build on each other: the content "second" reaches the local file only through the server
// copy made before. Failures arrive as exceptions, not as codes.
TEST(ServerFiles, CopyFileOverWorkstationAndServerFiles)
{
    QTemporaryDir dir;
    QString local = dir.filePath("local.txt");
    {
        // Leaving the block closes the file and writes out what QFile holds in its buffer, so the
        // copy sees the full text.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from the workstation");
    }
    const QString server = QStringLiteral("\\\\FS1\\DATA\\SHARED\\copy.txt");
    CopyFileOver(local, server);
    QByteArray back;
    ASSERT_EQ(ReadServerFile(server, back), 0);
    EXPECT_EQ(back, "from the workstation");

    // A read-only server file is replaced and stays read-only.
    ASSERT_EQ(SetServerEntryAttributes(server, attr::ReadOnly | attr::Archive), 0);
    // An ordinary write is refused on the read-only file. This shows that the copy two lines below
    // does more than write, and that the attribute was really in force.
    EXPECT_EQ(WriteServerFile(server, "refused"), 0x8994);
    ASSERT_EQ(WriteServerFile("\\\\FS1\\DATA\\SHARED\\other.txt", "second"), 0);
    CopyFileOver("\\\\FS1\\DATA\\SHARED\\other.txt", server);
    ASSERT_EQ(ReadServerFile(server, back), 0);
    EXPECT_EQ(back, "second");
    ServerEntry e;
    ASSERT_EQ(StatServerEntry(server, e), 0);
    EXPECT_TRUE(e.attributes & attr::ReadOnly);

    // Server to a read-only workstation file.
    QFile::setPermissions(local, QFile::ReadOwner);
    CopyFileOver(server, local);
    QFile in(local);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "second");
    EXPECT_FALSE(QFile::permissions(local) & QFile::WriteOwner);

    // One failure for each place: a missing source on the workstation, a missing source on the
    // server, and a target on a volume that does not exist.
    EXPECT_THROW(CopyFileOver(dir.filePath("missing.txt"), server), Exception);
    EXPECT_THROW(CopyFileOver("\\\\FS1\\DATA\\SHARED\\missing.txt", local), Exception);
    EXPECT_THROW(CopyFileOver(local, "\\\\FS1\\NOVOL\\x.txt"), Exception);
}

// The calls on a handle the caller holds: the same answers as by path, on
// "VOL:" paths only, each one request with no handle or server look-up of
// its own, and the handle left open.
TEST(ServerFiles, CallsOnAHeldHandle)
{
    Handle fs1("FS1");
    ASSERT_NE(ConnHandle(fs1), 0u);
    for (Role role : {Role::OpenConnByRef, Role::CloseConn, Role::ConnInfoByRef, Role::ScanConnRefs})
        ASSERT_EQ(SimMarkRole(role), 0);

    ASSERT_EQ(CreateServerDirectoryOn(fs1, "DATA:Held Folder"), 0);
    EXPECT_EQ(CreateServerDirectoryOn(fs1, "DATA:Held Folder"), 0x89FF);
    {
        ServerFile f;
        // The volume in lower case and a forward slash are accepted here too. The file is still
        // open when the second CreateNew is refused, and both are closed at the end of the block.
        ASSERT_EQ(f.openOn(fs1, "data:Held Folder/draft.txt", openflags::Write | openflags::CreateNew), 0);
        ASSERT_EQ(f.write("held"), 0);
        ServerFile again;
        EXPECT_EQ(again.openOn(fs1, "DATA:Held Folder\\draft.txt", openflags::Write | openflags::CreateNew), 0x8992);
    }
    ServerEntry e;
    ASSERT_EQ(StatServerEntryOn(fs1, "DATA:\\Held Folder\\DRAFT.TXT", e), 0); // the handle outlived the file
    // The entry was asked for in upper case, but the name comes back as it was stored.
    EXPECT_EQ(e.name, "draft.txt");
    EXPECT_EQ(e.size, 4u);
    EXPECT_FALSE(e.isDirectory);
    ASSERT_EQ(StatServerEntryOn(fs1, "DATA:Held Folder", e), 0);
    EXPECT_TRUE(e.isDirectory);

    ASSERT_EQ(WriteServerFile("DATA:Held Folder\\taken.txt", "x", simtest::connectionTo("FS1")), 0);
    // The write above goes by path and reference and may use these roles itself, so counting
    // starts again here. The check further down covers the calls from this point on.
    for (Role role : {Role::OpenConnByRef, Role::CloseConn, Role::ConnInfoByRef, Role::ScanConnRefs})
        ASSERT_EQ(SimMarkRole(role), 0);
    // The rows run in order, each starting from where the last one left the files. Both source and
    // target must be plain "VOL:" paths or, for the target, a bare name: a server prefix or a UNC
    // form is refused although the file exists.
    struct Case {
        const char* from;
        const char* to;
        std::int32_t code;
        const char* now; // where the file is afterwards
    } cases[] = {
        {"DATA:Held Folder\\draft.txt", "final.txt", 0, "DATA:Held Folder\\final.txt"},
        {"DATA:Held Folder\\final.txt", "DATA:SHARED\\final.txt", 0, "DATA:SHARED\\final.txt"},
        {"DATA:SHARED\\final.txt", "SYS:final.txt", codes::RENAMING_ACROSS_VOLUMES, "DATA:SHARED\\final.txt"},
        {"DATA:SHARED\\final.txt", "FS1/DATA:final.txt", NotAServerPath, "DATA:SHARED\\final.txt"},
        {"DATA:Held Folder\\taken.txt", "DATA:SHARED\\final.txt", 0x8992, "DATA:Held Folder\\taken.txt"},
        {"DATA:SHARED\\final.txt", "bad*name.txt", 0x899E, "DATA:SHARED\\final.txt"},
        {"DATA:SHARED\\gone.txt", "x.txt", 0x89FF, nullptr},
        {"\\\\FS1\\DATA\\SHARED\\final.txt", "y.txt", NotAServerPath, "DATA:SHARED\\final.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenameServerFileOn(fs1, c.from, c.to), c.code) << c.from << " -> " << c.to;
        if (c.now)
            EXPECT_EQ(StatServerEntryOn(fs1, c.now, e), 0) << c.now;
    }

    ASSERT_EQ(SetServerEntryAttributesOn(fs1, "DATA:SHARED\\final.txt", attr::ReadOnly | attr::Archive), 0);
    ASSERT_EQ(StatServerEntryOn(fs1, "DATA:SHARED\\final.txt", e), 0);
    EXPECT_EQ(e.attributes & (attr::ReadOnly | attr::Archive), attr::ReadOnly | attr::Archive);
    EXPECT_NE(DeleteServerFileOn(fs1, "DATA:SHARED\\final.txt"), 0); // read-only
    // Clearing the attributes lifts read-only, and the same delete that failed just before now
    // succeeds.
    ASSERT_EQ(SetServerEntryAttributesOn(fs1, "DATA:SHARED\\final.txt", 0), 0);
    EXPECT_EQ(DeleteServerFileOn(fs1, "DATA:SHARED\\final.txt"), 0);
    EXPECT_EQ(StatServerEntryOn(fs1, "DATA:SHARED\\final.txt", e), 0x89FF);
    EXPECT_EQ(DeleteServerFileOn(fs1, "DATA:Held Folder\\taken.txt"), 0);

    // The handle was neither opened again nor looked up by the calls.
    for (Role role : {Role::OpenConnByRef, Role::CloseConn, Role::ConnInfoByRef, Role::ScanConnRefs}) {
        // Starts at a value that cannot pass, so a call that left the count unwritten would be
        // noticed.
        std::uint32_t count = 99;
        ASSERT_EQ(SimRoleCount(role, count), 0);
        EXPECT_EQ(count, 0u) << int(role);
    }

    // Paths in other forms are refused; a volume without long names takes
    // the name in upper case.
    for (const char* path : {"\\\\FS1\\DATA\\SHARED", "FS1/DATA:SHARED", "SHARED\\x.txt", "D:x"})
        EXPECT_EQ(StatServerEntryOn(fs1, path, e), NotAServerPath) << path;
    // Removal succeeds only for an empty folder, so this also confirms that draft.txt and
    // taken.txt have left it. It goes by path and therefore stands after the count has been read.
    EXPECT_EQ(RemoveServerDirectory("\\\\FS1\\DATA\\Held Folder"), 0);
    Handle legacy("LEGACY");
    {
        ServerFile f;
        ASSERT_EQ(f.openOn(legacy, "SYS:held.txt", openflags::Write | openflags::Create), 0);
    }
    ASSERT_EQ(StatServerEntryOn(legacy, "SYS:held.txt", e), 0);
    EXPECT_EQ(e.name, "HELD.TXT");
    EXPECT_EQ(RenameServerFileOn(legacy, "SYS:held.txt", "moved.txt"), 0);
    EXPECT_EQ(DeleteServerFileOn(legacy, "SYS:MOVED.TXT"), 0);
}

// Listing only the folders of a folder asks for them alone: hidden ones
// too, no request for the files beside them.
TEST(ServerFiles, FolderListingsSkipTheFiles)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    // The parent comes first in the list because the three others are created inside it.
    for (const char* folder :
         {"DATA:Only Folders", "DATA:Only Folders\\Sub A", "DATA:Only Folders\\sub b", "DATA:Only Folders\\Quiet"})
        ASSERT_EQ(CreateServerDirectory(folder, fs1), 0) << folder;
    ASSERT_EQ(SetServerEntryAttributes("DATA:Only Folders\\Quiet", attr::Hidden, fs1), 0);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(WriteServerFile(QStringLiteral("DATA:Only Folders\\file%1.txt").arg(i), "x", fs1), 0);

    QList<ServerEntry> all;
    ASSERT_EQ(ListServerDirectory("DATA:Only Folders", "*", all, fs1), 0);
    // Three folders and twelve files; Quiet is counted although it is hidden.
    EXPECT_EQ(all.size(), 15);
    // Marked after the full listing, whose own scans would otherwise be counted.
    ASSERT_EQ(SimMarkRole(Role::ScanEntries), 0);
    QList<ServerEntry> folders;
    ASSERT_EQ(ListServerFolders("\\\\FS1\\DATA\\Only Folders", folders), 0);
    QStringList names = namesOf(folders);
    // Sorting takes the order of the listing out of the comparison; only the set of folders
    // matters here.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{"Quiet", "Sub A", "sub b"}));
    for (const ServerEntry& e : folders)
        EXPECT_TRUE(e.isDirectory) << e.name.toStdString();
    std::uint32_t scans = 0;
    ASSERT_EQ(SimRoleCount(Role::ScanEntries, scans), 0);
    EXPECT_EQ(scans, 4u); // one a folder, one for the end
    // A missing folder is a bad path for a listing (0x899C), whereas StatServerEntry answers
    // 0x89FF for a missing entry.
    EXPECT_EQ(ListServerFolders("DATA:No Such Folder", folders, fs1), 0x899C);
}
