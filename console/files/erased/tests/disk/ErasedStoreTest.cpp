// The erased-entry calls of the client library against the simulator's
// salvage store: the 376-byte record with what the file had when it was
// deleted, recovery under a name (a name in use refused), the purge of one
// entry, and the demo's erased files.
#include "netware/ConnHandleScope.h"
#include "netware/DirEntries.h"
#include "netware/filescore/ErasedFiles.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/NDSObjects.h"
#include "netware/client/ErasedEntries.h"
#include "netware/client/ServerFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace disktest;

namespace {

// One scanned entry. The iteration, volume and base together identify it in later recover and
// purge calls.
struct Erased {
    std::uint32_t iteration = 0, volume = 0, base = 0;
    nwclient::DeletedInfoRecord record{};
    QString name;
};

// Collects the folder's erased entries in scan order. iteration starts at 0xFFFFFFFF and is
// updated in place by each call, so the same variable must be passed on from one call to the next.
// Any nonzero code ends the loop, which makes a failed call look like the end of the list.
QList<Erased> ScanAll(ConnHandle handle, std::uint8_t dh)
{
    QList<Erased> out;
    std::uint32_t iteration = 0xFFFFFFFF;
    for (;;) {
        Erased e;
        std::memset(&e.record, 0, sizeof e.record);
        if (nwclient::ScanSalvageableFile(handle, dh, iteration, e.volume, e.base, e.record) != 0)
            break;
        // Copied after the call, when iteration holds this entry's number and no longer the
        // previous one.
        e.iteration = iteration;
        e.name = nwclient::DeletedRecordName(e.record);
        out << e;
    }
    return out;
}

// A folder of DATA with files written and deleted by the workstation's
// admin connection.
struct Folder {
    // Each file is 100 bytes plus the length of its name, so sizes tell the files apart. The
    // checks are EXPECTs because a constructor cannot use ASSERT, which contains a return with a
    // value-less failure path.
    explicit Folder(const QString& name, const QStringList& files) : path(QStringLiteral("DATA:") + name)
    {
        makeFolder("FS1", "DATA", name);
        for (const QString& f : files) {
            const QString unc = QStringLiteral("\\\\FS1\\DATA\\%1\\%2").arg(name, f);
            EXPECT_EQ(nwclient::WriteServerFile(unc, QByteArray(100 + int(f.size()), 'x'), refOf("FS1")), 0);
            EXPECT_EQ(nwclient::DeleteServerFile(unc, refOf("FS1")), 0);
        }
        EXPECT_TRUE(conn.isOpen());
        EXPECT_EQ(erased::AllocFolderHandle(conn.handle(), path, dh), 0);
    }
    // The handle is given back in the destructor body, while the conn member is still open. A dh
    // of 0 means that none was allocated.
    ~Folder()
    {
        if (dh)
            nwclient::DeallocDirHandle(conn.handle(), dh);
    }
    QString path;
    ConnHandleScope conn{refOf("FS1")};
    std::uint8_t dh = 0;
};

} // namespace

TEST(ErasedStore, ScanGivesTheRecordOfWhatTheFileHadWhenDeleted)
{
    // "Report One.txt" has 14 characters, hence the nameLength of 14 and the size of 100 + 14 =
    // 114 checked below.
    Folder f(QStringLiteral("T52SCAN"), {QStringLiteral("Report One.txt"), QStringLiteral("b.dat")});
    const QList<Erased> all = ScanAll(f.conn.handle(), f.dh);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, "Report One.txt");
    EXPECT_EQ(all[0].record.nameLength, 14);
    EXPECT_EQ(all[0].record.fileSize, 114u);
    EXPECT_EQ(all[1].name, "b.dat");
    const std::uint32_t admin = GetObjectID(f.conn.handle(), QStringLiteral("admin.corp"));
    for (const Erased& e : all) {
        EXPECT_EQ(e.record.ownerId, admin) << "the creator kept at deletion";
        EXPECT_EQ(e.record.deletorId, admin);
        EXPECT_NE(e.record.creationDateAndTime, 0u);
        EXPECT_NE(e.record.deletedDateAndTime >> 16, 0u) << "a packed date in the high half";
        // The record repeats the number the scan returned, so either can name the entry in later
        // calls.
        EXPECT_EQ(e.record.sequence, e.iteration);
        EXPECT_EQ(e.base, all[0].base) << "one folder, one directory base";
    }
    EXPECT_NE(all[0].iteration, all[1].iteration);
}

TEST(ErasedStore, RecoverRefusesANameInUseAndTakesAFreeOne)
{
    Folder f(QStringLiteral("T52REC"), {QStringLiteral("keep.txt")});
    // Writes a new keep.txt over the freed name, so the erased file's own name is in use when
    // recovery is tried.
    ASSERT_EQ(nwclient::WriteServerFile("\\\\FS1\\DATA\\T52REC\\keep.txt", "new one", refOf("FS1")), 0);
    const QList<Erased> all = ScanAll(f.conn.handle(), f.dh);
    ASSERT_EQ(all.size(), 1);
    const Erased& e = all[0];
    // 0x8992 is the answer for a name in use. The new file must not be replaced.
    EXPECT_EQ(nwclient::RecoverSalvageableFile(f.conn.handle(), f.dh, e.iteration, e.volume, e.base, e.name,
                                               QStringLiteral("keep.txt")),
              0x8992);
    // Another folder's directory base does not name the entry.
    EXPECT_EQ(nwclient::RecoverSalvageableFile(f.conn.handle(), f.dh, e.iteration, e.volume, e.base ^ 1, e.name,
                                               QStringLiteral("other.txt")),
              0x899C);
    // The two refused calls left the entry in the store, so the same numbers still work with a
    // free name.
    ASSERT_EQ(nwclient::RecoverSalvageableFile(f.conn.handle(), f.dh, e.iteration, e.volume, e.base, e.name,
                                               QStringLiteral("keep (2).txt")),
              0);
    EXPECT_TRUE(ScanAll(f.conn.handle(), f.dh).isEmpty());
    QByteArray data;
    ASSERT_EQ(nwclient::ReadServerFile("\\\\FS1\\DATA\\T52REC\\keep (2).txt", data, refOf("FS1")), 0);
    // 100 + 8 characters of "keep.txt" make 108 bytes of 'x', which shows that the erased content
    // came back and not that of the new file.
    EXPECT_EQ(data, QByteArray(108, 'x'));
    TNWEntryInfo info{};
    // The creator is read from the recovered file itself and must match the owner kept in the
    // erased record.
    ASSERT_TRUE(GetEntryInfoByRef(refOf("FS1"), "DATA:T52REC\\keep (2).txt", info, SearchFiles));
    EXPECT_EQ(info.creatorId, e.record.ownerId);
}

TEST(ErasedStore, PurgeRemovesOneEntryForGood)
{
    Folder f(QStringLiteral("T52PUR"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    QList<Erased> all = ScanAll(f.conn.handle(), f.dh);
    ASSERT_EQ(all.size(), 2);
    // The numbers are those of a.txt but the name is b.txt. The refusal leaves the entry in place,
    // so the purge with the right name can follow.
    EXPECT_EQ(nwclient::PurgeSalvageableFile(f.conn.handle(), f.dh, all[0].iteration, all[0].volume, all[0].base,
                                             QStringLiteral("b.txt")),
              0x899C)
        << "the name must be the entry's";
    ASSERT_EQ(nwclient::PurgeSalvageableFile(f.conn.handle(), f.dh, all[0].iteration, all[0].volume, all[0].base,
                                             all[0].name),
              0);
    all = ScanAll(f.conn.handle(), f.dh);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].name, "b.txt");
    // all was read again and holds only b.txt; one below its number is taken as the number a.txt
    // had.
    EXPECT_NE(nwclient::RecoverSalvageableFile(f.conn.handle(), f.dh, all[0].iteration - 1, all[0].volume,
                                               all[0].base, QString(), QStringLiteral("a.txt")),
              0)
        << "a purged entry does not come back";
}

TEST(ErasedStore, TheDemoHasErasedFilesOfTwoDeletorsOneOfThemRemoved)
{
    ConnHandleScope conn(refOf("FS1"));
    std::uint8_t dh = 0;
    ASSERT_EQ(erased::AllocFolderHandle(conn.handle(), "DATA:PROJECTS\\Website Redesign", dh), 0);
    const QList<Erased> all = ScanAll(conn.handle(), dh);
    // Freed before the first check on the result, so a failed ASSERT cannot leave the handle
    // allocated.
    nwclient::DeallocDirHandle(conn.handle(), dh);
    ASSERT_EQ(all.size(), 3);
    QSet<std::uint32_t> deletors;
    int unnamed = 0;
    for (const Erased& e : all) {
        deletors << e.record.deletorId;
        // Counts entries, not users: exactly one of the three was deleted by someone whose ID no
        // longer resolves to a name.
        unnamed += GetObjectName(conn.handle(), e.record.deletorId).isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(deletors.size(), 2);
    EXPECT_EQ(unnamed, 1) << "the removed user has no name";
    // A DOS date packs years since 1980 from bit 9, the month from bit 5 and the day below: 43, 12
    // and 1 give 0x5781, 1 December 2023.
    EXPECT_EQ(all[2].record.deletedDateAndTime >> 16, std::uint32_t(((2023 - 1980) << 9) | (12 << 5) | 1));
}
