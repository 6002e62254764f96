// Directory entries, attributes, trustees, effective rights, space
// restrictions and renames against the simulator's demo servers.
#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"

#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace nwclient;
using simtest::Handle;

namespace {

// The name is cut by its stored length, so this does not depend on a terminating zero.
QString nameOf(const TNWEntryInfo& info)
{
    return QString::fromLatin1(info.name, info.nameLength);
}

// The code of the TNWException that body raises, 0 when it raises none.
template <class Body>
std::int32_t raisedCode(Body body, QString* message = nullptr)
{
    try {
        body();
    } catch (const TNWException& e) {
        // The message is written only when something is raised. A test that reuses one variable
        // still holds the previous text otherwise, which is why the code is checked before the
        // message.
        if (message)
            *message = e.message();
        return e.ErrorCode;
    }
    return 0;
}

// Gives one "name:rights:kind" text per trustee in list order, such as "JSMITH:RWF:5". Kind 4 is a
// group and 5 a user. A path that cannot be found gives an empty list, the same as an entry
// without trustees.
QStringList trusteesOf(ConnHandle h, const QString& path)
{
    TTrusteeList list;
    ListTrustees(h, path, list, false);
    QStringList out;
    for (const TRightsObject& t : list)
        out << QStringLiteral("%1:%2:%3").arg(t.Name, RightsToText(std::uint16_t(t.Rights))).arg(t.Kind);
    return out;
}

} // namespace

TEST(DirEntries, RightsLettersAndTrusteeObjects)
{
    // The letters have a fixed order that is not the order of the bits: F is 0x40 and A is 0x20,
    // yet F comes first. Bit 0x04 has no letter, so 0x01FF prints the same eight letters that
    // 0x01FB would.
    struct Case {
        std::uint16_t rights;
        const char* text;
    } cases[] = {{0x00FB, "RWCEMFA"}, {0x01FF, "RWCEMFAS"}, {0x0041, "RF"}, {0x0100, "S"}, {0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(RightsToText(c.rights), c.text);
        // Bit 0x04 is lost on the way through the text: 0x01FF becomes "RWCEMFAS" and comes back
        // as 0x01FB. The mask takes the bit out of the expected value too.
        EXPECT_EQ(RightsFromText(c.text), c.rights & 0x01FB);
    }
    EXPECT_EQ(QString::fromLatin1(RightsLetters), "RWCEMFAS");
    TRightsObject a(7, 5, "ADMIN", 0xFB), b;
    b.Assign(a);
    EXPECT_EQ(b.ObjectID, 7u);
    EXPECT_EQ(b.Kind, 5);
    EXPECT_EQ(b.Name, "ADMIN");
    EXPECT_EQ(b.Rights, 0xFBu);
}

TEST(DirEntries, EntryInformationAndAttributes)
{
    Handle h("FS1");
    TNWEntryInfo info;
    // The last argument picks the kind of entry looked for. The same path with the wrong kind
    // fails, as the folder does below.
    ASSERT_EQ(GetEntryInfo(h, "SYS:SYSTEM\\AUTOEXEC.NCF", info, SearchFiles), 0);
    EXPECT_EQ(nameOf(info), "AUTOEXEC.NCF");
    EXPECT_EQ(info.creatorId, simtest::AdminId);
    EXPECT_TRUE(info.attributes & attr::Archive);
    QByteArray content;
    ASSERT_EQ(ReadServerFile("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF", content), 0);
    EXPECT_EQ(info.dataStreamSize, std::uint32_t(content.size()));

    EXPECT_NE(GetEntryInfo(h, "SYS:SYSTEM", info, SearchFiles), 0); // a folder is no file
    ASSERT_EQ(GetEntryInfo(h, "SYS:SYSTEM", info, SearchDirs), 0);
    EXPECT_TRUE(info.attributes & attr::Directory);
    // The root of a volume counts as a directory and carries the volume's name without the colon.
    ASSERT_EQ(GetEntryInfo(h, "SYS:", info, SearchDirs), 0);
    EXPECT_EQ(nameOf(info), "SYS");
    EXPECT_EQ(ReadEntryInfo(h, "SYS:NOPE\\X.TXT", info, 4095, SearchFiles), -1); // no parent folder
    EXPECT_TRUE(FindEntryInfo(h, "SYS:SYSTEM", "AUTOEXEC.NCF", info));
    // With an empty name the folder itself is meant, and its trailing backslash does no harm.
    EXPECT_TRUE(FindEntryInfo(h, "SYS:SYSTEM\\", "", info));
    EXPECT_FALSE(FindEntryInfo(h, "SYS:SYSTEM", "NOPE.NCF", info));
    ConnRef fs1 = simtest::connectionTo("FS1");
    EXPECT_TRUE(FindEntryInfoByRef(fs1, "SYS:PUBLIC", "Client Setup Notes.txt", info));
    EXPECT_FALSE(FindEntryInfoByRef(fs1, "SYS:_NETWARE\\", "X", info));
    EXPECT_TRUE(GetEntryInfoByRef(fs1, "DATA:SHARED", info, SearchDirs));

    EXPECT_TRUE(GetDirAttributes(h, "SYS:") & attr::Directory);
    // Folders report failure as -1, for an empty path as for an unknown volume. GetFileAttributes
    // below reports 0 for a missing file instead.
    EXPECT_EQ(GetDirAttributes(h, ""), -1);
    EXPECT_EQ(GetDirAttributes(h, "NOVOL:"), -1);
    // The Directory bit is not passed in and is still there afterwards: setting attributes
    // replaces the others but cannot turn a folder into something else.
    SetDirAttributes(h, "SYS:PUBLIC", attr::Hidden);
    EXPECT_EQ(GetDirAttributes(h, "SYS:PUBLIC"), int(attr::Hidden | attr::Directory));

    const QString file = QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF");
    // ReadOnly blocks writing (0x8994) and deleting (0x8990) even for the administrator, but not a
    // change of the attributes, which is how the file is released again below.
    SetFileAttributes(h, file, attr::ReadOnly | attr::Shareable | attr::Archive);
    EXPECT_EQ(GetFileAttributes(h, file), attr::ReadOnly | attr::Shareable | attr::Archive);
    EXPECT_EQ(WriteServerFile("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF", "x"), 0x8994);
    EXPECT_EQ(DeleteServerFile("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF"), 0x8990) << "read-only";
    SetFileAttributesByRef(fs1, file, attr::Archive);
    EXPECT_EQ(GetFileAttributes(h, file), attr::Archive);
    EXPECT_EQ(GetFileAttributes(h, "SYS:SYSTEM\\NOPE.NCF"), 0);

    QString message;
    // The setters raise on failure where the readers return a code. The message is split by
    // carriage returns into a heading, in some cases the path, and further text; the checks
    // compare just the start, so they do not depend on that further text.
    EXPECT_EQ(raisedCode([&] { SetFileAttributes(h, "SYS:SYSTEM\\NOPE.NCF", 0); }, &message), 0x89FF);
    EXPECT_TRUE(message.startsWith("Error setting attribute of\rSYS:SYSTEM\\NOPE.NCF\r")) << message.toStdString();
    EXPECT_EQ(raisedCode([&] { SetFileOwnerID(h, "SYS:SYSTEM\\NOPE.NCF", 1); }, &message), 0x89FF);
    EXPECT_TRUE(message.startsWith("Error modifying owner id\r"));
    EXPECT_EQ(raisedCode([&] { SetCreationDate(fs1, "SYS:NOPE", false, 0); }, &message), 0x89FF);
    EXPECT_TRUE(message.startsWith("Error modifying creation date\rSYS:NOPE\r"));
}

TEST(DirEntries, SetEntryInfoWritesItsMaskAndOnlyKnownIds)
{
    Handle h("FS1");
    const QString path = QStringLiteral("DATA:SHARED\\Budget 2006.csv");
    TNWEntryInfo info;
    ASSERT_EQ(GetEntryInfo(h, path, info, SearchFiles), 0);
    ASSERT_EQ(info.creatorId, simtest::AdminId);
    // Dates are packed the DOS way: years since 1980 from bit 9, the month from bit 5, then the
    // day; hours start at bit 11 of the time. 2 January 2005, 9:00 is date 0x3222 and time 0x4800,
    // packed as 0x32224800 with the date in the upper half.
    std::uint32_t created = PackNWDateTime(std::uint16_t(((2005 - 1980) << 9) | (1 << 5) | 2), std::uint16_t(9 << 11));
    UnpackNWDateTime(created, info.creationDate, info.creationTime);
    // The two values are complements within 16 bits, 0x00FB + 0xFF04 = 0xFFFF, so a bit of the old
    // mask that is not granted is taken away.
    info.inheritedRightsMask = 0x00FB; // sent as grant 0x00FB, revoke 0xFF04
    info.attributes = attr::Archive | attr::Hidden;
    info.creatorId = simtest::FsBackupId;

    // The creator id set above must not reach the server in this call, while the date, mask and
    // attributes must. The entry is read into a second record, so the checks see what was stored
    // and not what was sent.
    SetEntryInfo(h, path, info, false, SearchFiles); // without ids
    TNWEntryInfo back;
    ASSERT_EQ(GetEntryInfo(h, path, back, SearchFiles), 0);
    EXPECT_EQ(back.creatorId, simtest::AdminId);
    EXPECT_EQ(PackNWDateTime(back.creationDate, back.creationTime), created);
    EXPECT_EQ(back.inheritedRightsMask, 0x00FB);
    EXPECT_EQ(back.attributes, attr::Archive | attr::Hidden);

    // With ids, only those that name an object (LEGACY's bindery names
    // every object).
    Handle legacy("LEGACY");
    const QString ledger = QStringLiteral("VOL1:ACCT\\LEDGER.DAT");
    TNWEntryInfo l;
    ASSERT_EQ(GetEntryInfo(legacy, ledger, l, SearchFiles), 0);
    std::uint32_t owner = l.creatorId;
    // This id names no object. It is skipped without failing the call: the owner stays as it was,
    // yet the mask sent along with it is written.
    l.creatorId = 0x0BADBAD0;
    l.inheritedRightsMask = 0x0041;
    SetEntryInfo(legacy, ledger, l, true, SearchFiles);
    ASSERT_EQ(GetEntryInfo(legacy, ledger, back, SearchFiles), 0);
    EXPECT_EQ(back.creatorId, owner);
    EXPECT_EQ(back.inheritedRightsMask, 0x0041);
    l.creatorId = simtest::LegacyJsmithId;
    SetEntryInfo(legacy, ledger, l, true, SearchFiles);
    ASSERT_EQ(GetEntryInfo(legacy, ledger, back, SearchFiles), 0);
    EXPECT_EQ(back.creatorId, simtest::LegacyJsmithId);

    // The single-field setters touch their field only.
    std::uint32_t modified =
        PackNWDateTime(std::uint16_t(((2006 - 1980) << 9) | (3 << 5) | 4), std::uint16_t(10 << 11));
    // The third argument is true for a file and false for a folder. These setters take a
    // connection reference, while the id setters for DATA:SHARED further down take a handle.
    ConnRef fs1 = simtest::connectionTo("FS1");
    SetModifyDate(fs1, path, true, modified);
    SetArchiveDate(fs1, path, true, modified);
    SetLastAccessDate(fs1, path, modified);
    SetModifierIDByRef(fs1, path, true, simtest::FsGuestId);
    SetArchiverIDByRef(fs1, path, true, simtest::FsEveryoneId);
    ASSERT_EQ(GetEntryInfo(h, path, back, SearchFiles), 0);
    EXPECT_EQ(PackNWDateTime(back.modifyDate, back.modifyTime), modified);
    EXPECT_EQ(PackNWDateTime(back.archiveDate, back.archiveTime), modified);
    // Last access keeps a date but no time, so just the upper half of the packed value comes back:
    // 0x34645000 gives 0x3464, which is 4 March 2006.
    EXPECT_EQ(back.lastAccessDate, modified >> 16);
    EXPECT_EQ(back.modifierId, simtest::FsGuestId);
    EXPECT_EQ(back.archiverId, simtest::FsEveryoneId);
    EXPECT_EQ(PackNWDateTime(back.creationDate, back.creationTime), created);
    SetDirOwnerID(h, "DATA:SHARED", simtest::FsBackupId);
    SetDirArchiverIDProc(h, "DATA:SHARED", simtest::FsBackupId);
    ASSERT_EQ(GetEntryInfo(h, "DATA:SHARED", back, SearchDirs), 0);
    EXPECT_EQ(back.creatorId, simtest::FsBackupId);
    EXPECT_EQ(back.archiverId, simtest::FsBackupId);
    // SetEntryInfoByRef reports through its result, and reference 0 gives false instead of an
    // exception.
    EXPECT_TRUE(SetEntryInfoByRef(fs1, "DATA:SHARED", back));
    EXPECT_FALSE(SetEntryInfoByRef(0, "DATA:SHARED", back));
}

TEST(DirEntries, TrusteesAddListAndRemove)
{
    // LEGACY's bindery names every trustee.
    Handle h("LEGACY");
    ConnRef legacy = simtest::connectionTo("LEGACY");
    const std::uint32_t guest = 2, jsmith = simtest::LegacyJsmithId;
    EXPECT_EQ(trusteesOf(h, "SYS:PUBLIC"), (QStringList{"EVERYONE:RF:4"}));
    // The order in which the rights are combined does not matter; they print as RWF because
    // RightsToText has its own order.
    SetTrustee(legacy, "SYS:PUBLIC", jsmith, rights::Read | rights::FileScan | rights::Write);
    EXPECT_EQ(trusteesOf(h, "SYS:PUBLIC"), (QStringList{"EVERYONE:RF:4", "JSMITH:RWF:5"}));
    // The path is matched without regard to case. The new rights replace the old ones and are not
    // merged with them, so W and F are gone afterwards.
    SetTrustee(legacy, "sys:public", jsmith, rights::Read); // changed, not added again
    EXPECT_EQ(trusteesOf(h, "SYS:PUBLIC"), (QStringList{"EVERYONE:RF:4", "JSMITH:R:5"}));
    EXPECT_TRUE(HasTrustees(legacy, "SYS:PUBLIC"));
    DeleteTrustee(legacy, "SYS:PUBLIC", jsmith);
    EXPECT_EQ(trusteesOf(h, "SYS:PUBLIC"), (QStringList{"EVERYONE:RF:4"}));

    QString message;
    // Deleting a trustee that is no longer there raises 0x89FE, and naming an unknown object
    // raises 0x89FC. An empty path is passed over without an exception.
    EXPECT_EQ(raisedCode([&] { DeleteTrustee(legacy, "SYS:PUBLIC", jsmith); }, &message), 0x89FE);
    EXPECT_TRUE(message.startsWith("Error deleting trustee right\r"));
    EXPECT_EQ(raisedCode([&] { SetTrustee(legacy, "SYS:PUBLIC", 0x0BADBAD0, rights::Read); }, &message), 0x89FC);
    EXPECT_TRUE(message.startsWith("Error adding/modifying trustee right\r"));
    EXPECT_EQ(raisedCode([&] { SetTrustee(legacy, "", guest, rights::Read); }), 0); // nothing to do

    // No trustees (and a path that is not there) give an empty list.
    EXPECT_EQ(trusteesOf(h, "SYS:SYSTEM"), QStringList());
    EXPECT_EQ(trusteesOf(h, "SYS:NOPE"), QStringList());
    EXPECT_FALSE(HasTrustees(legacy, "SYS:SYSTEM"));
    TTrusteeList byRef;
    ListTrusteesByRef(legacy, "SYS:LOGIN", byRef);
    ASSERT_EQ(byRef.size(), 1);
    EXPECT_EQ(byRef[0].ObjectID, guest);
    EXPECT_EQ(byRef[0].Name, "GUEST");

    // More than one batch: 22 objects FS1 knows come back as 20 and 2.
    Handle fs1("FS1");
    ConnRef fs1Ref = simtest::connectionTo("FS1");
    const QString many = QStringLiteral("DATA:USERS");
    // These must be objects the server knows, since SetTrustee raises for an unknown id, as shown
    // above for LEGACY. There are 22 of them, two more than one batch holds.
    const std::uint32_t known[] = {0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000010, 0x01000011,
                                   0x01000012, 0x01000013, 0x01000020, 0x01000021, 0x01000030, 0x01000031,
                                   0x01000032, 0x01000040, 0x01000041, 0x01000042, 0x01000050, 0x01000051,
                                   1, 2, 3, 0x0B000021};
    for (std::uint32_t id : known)
        SetTrustee(fs1Ref, many, id, rights::Read);
    // The iterator is the position of the next trustee: 0 to begin, 20 while more are waiting, and
    // 0 again after the last batch. A loop has to look at it after each call, because calling once
    // more with 0 would start over. The batch is replaced and not appended to, so its second size
    // is 2 and not 22.
    std::uint32_t iterator = 0;
    QList<TrusteeEntry> batch;
    ASSERT_EQ(ScanForTrustees(fs1, 0, many, iterator, batch), 0);
    EXPECT_EQ(batch.size(), 20);
    EXPECT_EQ(iterator, 20u);
    ASSERT_EQ(ScanForTrustees(fs1, 0, many, iterator, batch), 0);
    EXPECT_EQ(batch.size(), 2);
    EXPECT_EQ(iterator, 0u);
    iterator = 22;
    EXPECT_EQ(ScanForTrustees(fs1, 0, many, iterator, batch), 0x899C); // past the end
}

TEST(DirEntries, EffectiveRightsFollowTrusteesGroupsAndMasks)
{
    Handle admin("FS1");
    // Two connections to the same server are used side by side: the administrator's changes the
    // trustees and masks, and jsmith's shows what he is left with.
    ConnRef jsmithRef = simtest::attachAs("FS1", "jsmith.sales.corp");
    Handle jsmith(jsmithRef);
    ConnRef adminRef = simtest::connectionTo("FS1");
    struct Case {
        const char* path;
        const char* rights; // of jsmith
    } cases[] = {
        {"DATA:USERS\\jsmith", "RWCEMFA"}, // his own trustee assignment
        {"DATA:USERS\\jsmith\\todo.txt", "RWCEMFA"}, // inherited
        {"DATA:SHARED", "RWCEMF"}, // through the group staff.corp
        {"SYS:PUBLIC", "RF"}, // through EVERYONE
        {"SYS:SYSTEM", ""}, // admins.it.corp only
        {"DATA:USERS\\mkeller", ""},
    };
    // The cast keeps the lower 16 bits, so the failure value -65536 would also print as an empty
    // text. The numeric checks below tell it apart from having no rights.
    for (const Case& c : cases)
        EXPECT_EQ(RightsToText(std::uint16_t(GetEffectiveRights(jsmith, c.path))), c.rights) << c.path;
    EXPECT_EQ(GetEffectiveRights(admin, "SYS:"), 0x01FB); // a manager has every right
    // A missing path gives -65536, which is 0xFFFF0000, and so does reference 0. No combination of
    // rights has this value, and its lower half is empty.
    EXPECT_EQ(GetEffectiveRights(jsmith, "SYS:NOPE"), -65536);
    EXPECT_EQ(GetEffectiveRightsByRef(0, "SYS:"), -65536);
    EXPECT_TRUE(HasModifyRight(jsmithRef, "DATA:SHARED"));
    EXPECT_FALSE(HasModifyRight(jsmithRef, "SYS:PUBLIC"));
    EXPECT_FALSE(HasModifyRight(jsmithRef, "SYS:NOPE"));
    // SYS:SYSTEM is accessible although jsmith has no rights letters there, while a missing path
    // is not. Accessible therefore means that the rights could be determined, not that there are
    // some.
    EXPECT_TRUE(IsPathAccessible(jsmithRef, "SYS:SYSTEM"));
    EXPECT_FALSE(IsPathAccessibleByHandle(jsmith, "SYS:NOPE"));
    EXPECT_TRUE(PathExists(jsmithRef, "SYS:PUBLIC"));
    EXPECT_FALSE(PathExists(jsmithRef, "SYS:NOPE"));

    // The rights hold for his file operations.
    QByteArray data;
    // Each kind of refusal has its own code: reading 0x8982, writing 0x8984, and changing trustees
    // 0x898C.
    EXPECT_EQ(ReadServerFile("SYS:SYSTEM\\AUTOEXEC.NCF", data, jsmithRef), 0x8982);
    EXPECT_EQ(WriteServerFile("SYS:PUBLIC\\mine.txt", "x", jsmithRef), 0x8984);
    EXPECT_EQ(WriteServerFile("DATA:SHARED\\mine.txt", "x", jsmithRef), 0);
    EXPECT_EQ(raisedCode([&] { SetTrustee(jsmithRef, "SYS:PUBLIC", simtest::FsGuestId, rights::Read); }), 0x898C);

    // A mask lets only reading through; an explicit assignment replaces
    // what is inherited.
    ASSERT_EQ(CreateServerDirectory("DATA:USERS\\jsmith\\private", adminRef), 0);
    TNWEntryInfo info;
    ASSERT_EQ(GetEntryInfo(admin, "DATA:USERS\\jsmith\\private", info, SearchDirs), 0);
    // The mask filters what comes from above: the RWCEMFA jsmith holds on his own folder, cut by a
    // mask of R, leaves R.
    info.inheritedRightsMask = rights::Read;
    SetEntryInfo(admin, "DATA:USERS\\jsmith\\private", info, false, SearchDirs);
    EXPECT_EQ(RightsToText(std::uint16_t(GetEffectiveRights(jsmith, "DATA:USERS\\jsmith\\private"))), "R");
    // The mask does not touch an assignment made on the folder itself. It still lets only R
    // through, yet jsmith now has R and W.
    SetTrustee(adminRef, "DATA:USERS\\jsmith\\private", simtest::JsmithId, rights::Read | rights::Write);
    EXPECT_EQ(RightsToText(std::uint16_t(GetEffectiveRights(jsmith, "DATA:USERS\\jsmith\\private"))), "RW");
    // The supervisor right cannot be masked.
    SetTrustee(adminRef, "DATA:USERS", simtest::JsmithId, rights::Supervisor);
    // He had no rights here earlier in this test. The supervisor right given on DATA:USERS reaches
    // the folder from above and counts as every right, 0x01FB.
    EXPECT_EQ(GetEffectiveRights(jsmith, "DATA:USERS\\mkeller"), 0x01FB);
}

// An assignment of no rights hides the user's rights on the entry and
// below it, until an assignment further down gives him some again; his own
// rights beside a group's empty assignment count. The entry still exists
// for him where he may scan its folder.
TEST(DirEntries, AnAssignmentOfNoRightsHidesTheRights)
{
    const ConnRef adminRef = simtest::connectionTo("FS1");
    const ConnRef jsmithRef = simtest::attachAs("FS1", "jsmith.sales.corp");
    constexpr std::uint32_t staffId = 0x01000020; // staff.corp
    // The outer folders come first, as a folder can only be created in one that exists.
    for (const char* dir : {"DATA:SHARED\\T49DENY", "DATA:SHARED\\T49DENY\\INNER", "DATA:SHARED\\T49DENY\\INNER\\MINE",
                            "DATA:SHARED\\T49GROUP"})
        ASSERT_EQ(CreateServerDirectory(dir, adminRef), 0) << dir;
    // Zero rights are stored as an assignment, which differs from having no trustee entry: this
    // one cuts off what jsmith would get through staff.corp from DATA:SHARED.
    SetTrustee(adminRef, "DATA:SHARED\\T49DENY", simtest::JsmithId, 0);
    SetTrustee(adminRef, "DATA:SHARED\\T49DENY\\INNER\\MINE", simtest::JsmithId, rights::Read | rights::FileScan);
    SetTrustee(adminRef, "DATA:SHARED\\T49GROUP", staffId, 0);
    SetTrustee(adminRef, "DATA:SHARED\\T49GROUP", simtest::JsmithId, rights::Read);
    // Rights and existence are separate questions. T49DENY is hidden but exists for him, because
    // 0xDB on DATA:SHARED includes file scan, 0x40. INNER does not, because he may not scan
    // T49DENY. MINE does again, through his own assignment. In T49GROUP the group's 0 and his 0x01
    // add up to 0x01.
    struct Case {
        const char* path;
        int rights; // -65536: hidden
        bool exists; // for him: listed in a folder he may scan, or his own
    } cases[] = {
        {"DATA:SHARED", 0xDB, true},                        // RWCEMF through staff.corp
        {"DATA:SHARED\\T49DENY", -65536, true},             // his assignment of none
        {"DATA:SHARED\\T49DENY\\INNER", -65536, false},     // below it, nothing assigned
        {"DATA:SHARED\\T49DENY\\INNER\\MINE", 0x41, true}, // given again: R and F
        {"DATA:SHARED\\T49GROUP", 0x01, true},              // the group's none beside his R
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetEffectiveRightsByRef(jsmithRef, c.path), c.rights) << c.path;
        EXPECT_EQ(PathExists(jsmithRef, c.path), c.exists) << c.path;
    }
    // This path passes PathExists above and still fails here, so the two checks cannot stand in
    // for each other.
    EXPECT_FALSE(IsPathAccessible(jsmithRef, "DATA:SHARED\\T49DENY"));
    EXPECT_FALSE(HasModifyRight(jsmithRef, "DATA:SHARED\\T49DENY"));
    // A manager reads every right there.
    EXPECT_EQ(GetEffectiveRightsByRef(adminRef, "DATA:SHARED\\T49DENY"), 0x01FB);
}

TEST(DirEntries, SpaceRestrictionsAreSetReadAndHeld)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    // Starting at 1 makes sure that a result of 0 has really been written by the call.
    std::uint32_t max = 1, available = 1;
    GetDirSpaceRestriction(fs1, "DATA:USERS\\jsmith", max, available);
    EXPECT_EQ(max, 128000u); // 512,000 KB in 4 KB blocks
    EXPECT_EQ(available, 127999u); // todo.txt takes one block

    ASSERT_EQ(CreateServerDirectory("DATA:QUOTA", fs1), 0);
    // Space is counted in whole blocks, so this single byte uses one: of the 25 blocks set below,
    // 24 are left.
    ASSERT_EQ(WriteServerFile("DATA:QUOTA\\first.txt", "1", fs1), 0);
    GetDirSpaceRestriction(fs1, "DATA:QUOTA", max, available);
    EXPECT_EQ(max, 0u); // no limit
    EXPECT_GT(available, 1000000u); // what the volume has left
    SetDirSpaceRestriction(fs1, "DATA:QUOTA", 25); // 100 KB
    GetDirSpaceRestriction(fs1, "DATA:QUOTA", max, available);
    EXPECT_EQ(max, 25u);
    EXPECT_EQ(available, 24u);
    // 200 KB needs 50 blocks, more than the 24 left. The refused file takes no space. The 50 KB
    // file after it needs 12.5 blocks, counted as 13, which leaves 24 - 13 = 11.
    EXPECT_EQ(WriteServerFile("DATA:QUOTA\\big.bin", QByteArray(200 * 1024, 'b'), fs1), 0x8901);
    EXPECT_EQ(WriteServerFile("DATA:QUOTA\\small.bin", QByteArray(50 * 1024, 's'), fs1), 0);
    GetDirSpaceRestriction(fs1, "DATA:QUOTA", max, available);
    EXPECT_EQ(available, 11u);
    // A folder below is held by the limit above it.
    ASSERT_EQ(CreateServerDirectory("DATA:QUOTA\\sub", fs1), 0);
    // 60 KB needs 15 blocks and the parent folder has 11 left, so the write is refused although
    // the subfolder has no limit of its own.
    EXPECT_EQ(WriteServerFile("DATA:QUOTA\\sub\\more.bin", QByteArray(60 * 1024, 'm'), fs1), 0x8901);
    // Zero removes the limit, after which the same write goes through.
    SetDirSpaceRestriction(fs1, "DATA:QUOTA", 0);
    GetDirSpaceRestriction(fs1, "DATA:QUOTA", max, available);
    EXPECT_EQ(max, 0u);
    EXPECT_EQ(WriteServerFile("DATA:QUOTA\\sub\\more.bin", QByteArray(60 * 1024, 'm'), fs1), 0);

    QString message;
    EXPECT_EQ(raisedCode([&] { SetDirSpaceRestriction(fs1, "DATA:NOPE", 10); }, &message), 0x89FF);
    EXPECT_TRUE(message.startsWith("Error setting maximum space restriction\rDATA:NOPE\r"));
    // Reading a restriction goes through a directory handle, so a missing folder fails at that
    // step, with another code and message than setting one does.
    EXPECT_EQ(raisedCode([&] { GetDirSpaceRestriction(fs1, "DATA:NOPE", max, available); }, &message), 0x899C);
    EXPECT_TRUE(message.startsWith("Error creating directory handle\r"));
    // Only who holds the access-control right may set one.
    ConnRef jsmith = simtest::attachAs("FS1", "jsmith.sales.corp");
    // On DATA:SHARED jsmith holds RWCEMF, everything but A and S.
    EXPECT_EQ(raisedCode([&] { SetDirSpaceRestriction(jsmith, "DATA:SHARED", 10); }), 0x898C);
}

TEST(DirEntries, RenamesExistenceAndPathForms)
{
    Handle h("FS1"), legacy("LEGACY");
    ConnRef fs1 = simtest::connectionTo("FS1");
    struct Case {
        ConnHandle handle;
        const char *dir, *name;
        bool exists;
    } cases[] = {
        {h, "SYS:SYSTEM", "AUTOEXEC.NCF", true},
        {h, "SYS:SYSTEM", "autoexec.ncf", true},
        {h, "SYS:SYSTEM\\", "NWTAPE.NCF", true},
        {h, "SYS:SYSTEM", "NOPE.NCF", false},
        {h, "SYS:NOPE", "AUTOEXEC.NCF", false},
        {h, "SYS:", "SYSTEM", false}, // folders are not files
        {h, "SYS:PUBLIC", "Client Setup Notes.txt", true},
        {legacy, "SYS:SYSTEM", "AUTOEXEC.NCF", true}, // DOS names only
        {legacy, "SYS:SYSTEM", "autoexec.ncf", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryExists(c.handle, c.dir, c.name), c.exists) << c.dir << " " << c.name;
    EXPECT_TRUE(EntryExistsByRef(fs1, "DATA:SHARED", "Budget 2006.csv"));
    EXPECT_FALSE(EntryExistsByRef(0, "DATA:SHARED", "Budget 2006.csv"));

    // The old name is a full path and the new one a bare name, so the file stays in its folder.
    EXPECT_TRUE(RenameFile(fs1, "DATA:SHARED\\Budget 2006.csv", "Budget 2007.csv"));
    EXPECT_TRUE(EntryExists(h, "DATA:SHARED", "Budget 2007.csv"));
    EXPECT_FALSE(EntryExists(h, "DATA:SHARED", "Budget 2006.csv"));
    QString message;
    // A missing file raises an exception, while reference 0 only returns false. RenameDirectory
    // below returns false for a missing folder.
    EXPECT_EQ(raisedCode([&] { RenameFile(fs1, "DATA:SHARED\\NOPE.csv", "x.csv"); }, &message), 0x89FF);
    EXPECT_TRUE(message.startsWith("Unable to rename file\rDATA:SHARED\\NOPE.csv\r"));
    EXPECT_FALSE(RenameFile(0, "DATA:SHARED\\Budget 2007.csv", "x.csv"));
    EXPECT_TRUE(RenameDirectory(fs1, "DATA:APPS", "Applications"));
    EXPECT_TRUE(PathExists(fs1, "DATA:Applications"));
    // DATA:APPS is gone since the rename two lines up, which is what makes this call fail.
    EXPECT_FALSE(RenameDirectory(fs1, "DATA:APPS", "Again"));

    // DOS and long forms of paths.
    EXPECT_EQ(GetDosPath(h, "SYS:PUBLIC\\Client Setup Notes.txt"), "SYS:PUBLIC\\CLIENT~1.TXT");
    // A name too long for DOS is cut to six letters with a tilde and a number: Applications
    // becomes APPLIC~1. The folder has this name because of the rename above, so the order
    // matters.
    EXPECT_EQ(GetDosPath(h, "DATA:Applications"), "DATA:APPLIC~1");
    EXPECT_EQ(DosPathToLongPath(h, "SYS:PUBLIC\\CLIENT~1.TXT"), "SYS:PUBLIC\\Client Setup Notes.txt");
    EXPECT_EQ(DosPathToLongPath(h, "DATA:APPLIC~1"), "DATA:Applications");
    // A path that cannot be resolved comes back unchanged, not empty.
    EXPECT_EQ(DosPathToLongPath(h, "DATA:NOPE~1"), "DATA:NOPE~1");
    EXPECT_EQ(ResolveNetWarePath("\\\\FS1\\SYS\\public\\x"), "SYS:public\\x"); // long names keep their case
    // LEGACY's SYS volume has DOS names only, so the whole path is put in upper case, unlike on
    // FS1 above.
    EXPECT_EQ(ResolveNetWarePath("\\\\LEGACY\\SYS\\public\\x"), "SYS:PUBLIC\\X");
    EXPECT_EQ(ResolveNetWarePath("FS1/DATA:shared"), "DATA:shared");
    EXPECT_EQ(ResolveNetWarePath("SYS:system"), "SYS:system"); // the default connection: FS1
    // Text in which no volume can be found gives an empty path.
    EXPECT_EQ(ResolveNetWarePath("nonsense"), "");
}

TEST(DirEntries, GeneratedDosNamesAndNameSpaces)
{
    // This test needs the demo servers in their starting state: it looks up Budget 2006.csv and
    // DATA:SHARED as they were before the renames of the test above.
    Handle h("FS1"), legacy("LEGACY");
    ConnRef fs1 = simtest::connectionTo("FS1");
    // Both reports shorten to QUARTE, so the order of writing decides the numbers: the 2005 report
    // gets ~1 and the 2006 one ~2. The third name fits the DOS form and is only put in upper case.
    ASSERT_EQ(WriteServerFile("DATA:SHARED\\Quarterly Report 2005.txt", "q1", fs1), 0);
    ASSERT_EQ(WriteServerFile("DATA:SHARED\\Quarterly Report 2006.txt", "q2", fs1), 0);
    ASSERT_EQ(WriteServerFile("DATA:SHARED\\readme.txt", "r", fs1), 0);
    struct Case {
        const char *dir, *name, *dos;
    } cases[] = {
        {"DATA:SHARED", "Quarterly Report 2005.txt", "QUARTE~1.TXT"},
        {"DATA:SHARED", "Quarterly Report 2006.txt", "QUARTE~2.TXT"},
        {"DATA:SHARED", "readme.txt", "README.TXT"},
        {"DATA:SHARED", "Budget 2006.csv", "BUDGET~1.CSV"},
        {"DATA:SHARED", "Meeting Minutes 2006-06.txt", "MEETIN~1.TXT"},
        {"DATA:SHARED", "not there.txt", "NOT THERE.TXT"}, // unchanged but upper case
        {"DATA:SHARED\\", "", "DATA:SHARED"},
        {"SYS:", "", "SYS:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDosName(h, c.dir, c.name), c.dos) << c.name;
    EXPECT_EQ(GetDosNameByRef(fs1, "DATA:SHARED", "Quarterly Report 2005.txt"), "QUARTE~1.TXT");
    EXPECT_EQ(GetEntryDosNameByRef(fs1, "DATA:SHARED", "readme.txt"), "README.TXT");
    EXPECT_EQ(GetEntryDosName(h, "DATA:", "SHARED", true), "SHARED");
    // A missing file is tolerated, as the table shows, but a missing folder raises.
    EXPECT_THROW(GetDosName(h, "DATA:NOPE", "x.txt"), TNWException); // no folder handle

    // The DOS name reaches the same file.
    QByteArray q1;
    // The short name is looked up among the long names here and not found. Opening it in the DOS
    // name space reaches the file, and the size of 2 matches the "q1" written above.
    ASSERT_EQ(ReadServerFile("DATA:SHARED\\QUARTE~1.TXT", q1, fs1), 0x89FF); // long name space: long names
    std::uint32_t fh = 0, size = 0;
    ASSERT_EQ(OpenFile(h, 0, "DATA:SHARED\\QUARTE~1.TXT", ns::Dos, openflags::Read, fh, size), 0);
    EXPECT_EQ(size, 2u);
    CloseFile(fh);

    // The volume may be given with or without its colon. Name spaces belong to a volume and not to
    // a server: LEGACY has long names on VOL1 but not on SYS. An unknown volume gives false.
    EXPECT_TRUE(IsNameSpaceLoaded(h, "SYS:", ns::Long));
    EXPECT_TRUE(IsNameSpaceLoaded(h, "DATA", ns::Mac));
    EXPECT_FALSE(IsNameSpaceLoaded(legacy, "SYS", ns::Long));
    EXPECT_TRUE(IsNameSpaceLoaded(legacy, "VOL1:", ns::Long));
    EXPECT_FALSE(IsNameSpaceLoaded(h, "NOVOL", ns::Dos));
    EXPECT_TRUE(IsNameSpaceLoadedByRef(fs1, "SYS", ns::Nfs));
    EXPECT_EQ(GetPathNameSpace(h, "SYS:PUBLIC"), ns::Long);
    EXPECT_EQ(GetPathNameSpace(legacy, "SYS:PUBLIC"), ns::Dos);
    EXPECT_EQ(QString::fromLatin1(NameSpaceNames[4]), "LONG");

    // An empty path gives handle 0 without an exception, so 0 stands for no handle; a missing
    // folder raises instead.
    EXPECT_EQ(AllocDirHandle(h, ""), 0);
    std::uint8_t dirHandle = AllocDirHandleEx(legacy, "SYS:PUBLIC"); // falls back to the DOS name space
    EXPECT_NE(dirHandle, 0);
    // A directory handle is given back over the connection that allocated it.
    EXPECT_EQ(DeallocDirHandle(legacy, dirHandle), 0);
    QString message;
    EXPECT_EQ(raisedCode([&] { AllocDirHandle(h, "SYS:NOPE"); }, &message), 0x899C);
    EXPECT_TRUE(message.startsWith("Error creating directory handle\r"));
}

TEST(DirEntries, DirectoryTrusteesHaveTheirDirectoryNames)
{
    // FS1's DATA volume names groups and users of the tree as trustees.
    Handle h("FS1");
    TTrusteeList list;
    // With the last argument true the group is listed under its full name, staff.corp. The helper
    // trusteesOf passes false, and the user jsmith.sales.corp then appears as jsmith.sales.
    ListTrustees(h, "DATA:SHARED", list, true);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Name, "staff.corp");
    EXPECT_EQ(list[0].Kind, 4); // a group
    // A forward slash in the path works like a backslash.
    EXPECT_EQ(trusteesOf(h, "DATA:USERS/jsmith"), (QStringList{"jsmith.sales:RWCEMFA:5"}));
}
