// Volumes against the simulator's demo servers: FS1 (6.50, extended
// information), LEGACY (3.12, basic information, SYS without long names).
#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "netware/ServerOperations.h"
#include "netware/Volumes.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerMgmtClient.h"
#include "netware/client/VolumeEntries.h"

#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace nwclient;
using simtest::Handle;

namespace {

QStringList namesOf(const TVolumeList& list)
{
    QStringList names;
    for (const TVolumeItem& i : list)
        names << QStringLiteral("%1=%2").arg(i.Name).arg(i.Number);
    return names;
}

// Restores the switch at the end of a test.
struct NssSwitch {
    ~NssSwitch() { nwswitches::showNSSAdminVolume = true; }
};

} // namespace

TEST(Volumes, ListsLeaveOutNssAdminUnlessShown)
{
    NssSwitch restore;
    ConnRef fs1 = simtest::connectionTo("FS1");
    nwswitches::showNSSAdminVolume = false;
    EXPECT_EQ(namesOf(*GetVolumeList(fs1)), (QStringList{"SYS=0", "DATA=1"}));
    nwswitches::showNSSAdminVolume = true;
    const QStringList all{"SYS=0", "DATA=1", "_ADMIN=2", "NSS_ADMIN=3"};
    EXPECT_EQ(namesOf(*GetVolumeList(fs1)), all);

    // Shown, they come from walking the volume numbers, not from the
    // mounted-volume scan; hidden, a failing scan falls back to the walk.
    ASSERT_EQ(SimSetFault(Role::ScanMountedVolumes, 0x89FB, 0, false), 0);
    EXPECT_EQ(namesOf(*GetVolumeList(fs1)), all);
    nwswitches::showNSSAdminVolume = false;
    EXPECT_EQ(namesOf(*GetVolumeList(fs1)), (QStringList{"SYS=0", "DATA=1"}));
    ASSERT_EQ(SimClearFaults(), 0);

    ConnRef oes = simtest::connectionTo("OES1");
    EXPECT_EQ(namesOf(*GetVolumeList(oes)), (QStringList{"SYS=0", "HOME=1"}));
    EXPECT_FALSE(GetVolumeList(0).has_value());
}

TEST(Volumes, InformationInTheExtendedAndTheBasicLayout)
{
    Handle fs1("FS1"), legacy("LEGACY");

    // FS1 SYS: 8192 MB in 64 KB clusters of 512-byte sectors.
    ExtendedVolumeInfoRecord x{};
    ASSERT_EQ(GetExtendedVolumeInfo(fs1, 0, x), 0);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&x);
    auto at = [&](int offset) { return *reinterpret_cast<const std::uint32_t*>(raw + offset); };
    EXPECT_EQ(at(8), 512u);
    EXPECT_EQ(at(12), 128u);
    EXPECT_EQ(at(16), 131072u); // clusters
    EXPECT_EQ(at(48), 21u); // the seeded files of SYS (four of them keyboard scripts and events, four in the trustee tree, the agent)
    EXPECT_EQ(at(124), 0x01000040u); // the volume object FS1_SYS.corp

    TVolInfo info;
    ASSERT_TRUE(GetVolumeInfo(fs1, "SYS:", info));
    EXPECT_TRUE(info.ExtendedInfo);
    EXPECT_FALSE(info.BasicInfo);
    EXPECT_EQ(info.VolumeNumber, 0u);
    EXPECT_EQ(info.Total, 8192 * 1024);
    EXPECT_EQ(info.BlockSize, 64);
    EXPECT_EQ(info.TotalFiles, 21u);
    EXPECT_EQ(info.Free, std::int64_t(at(20)) * 64);
    EXPECT_EQ(info.Reserved, std::int64_t(at(88) + at(92)) * 64);
    EXPECT_EQ(info.Total, info.Free + info.Reserved + info.Uncompressed + info.Compressed);
    EXPECT_GT(info.Uncompressed, 2150 * 1024 - 1); // the used baseline of the scenario
    EXPECT_TRUE(info.HasNameSpace(ns::Dos) && info.HasNameSpace(ns::Long) && info.HasNameSpace(ns::Nfs));
    EXPECT_FALSE(info.HasNameSpace(ns::Mac));

    // A 100,000-byte file takes two clusters; deleted, it is salvageable.
    ASSERT_EQ(WriteServerFile("\\\\FS1\\SYS\\SYSTEM\\big.dat", QByteArray(100000, 'x')), 0);
    TVolInfo after;
    ASSERT_TRUE(GetVolumeInfoByNumber(fs1, 0, after));
    EXPECT_EQ(info.Free - after.Free, 128);
    EXPECT_EQ(after.TotalFiles, 22u);
    ASSERT_EQ(DeleteServerFile("\\\\FS1\\SYS\\SYSTEM\\big.dat"), 0);
    TVolInfo deleted;
    ASSERT_TRUE(GetVolumeInfoByNumber(fs1, 0, deleted));
    EXPECT_EQ(deleted.Salvageable, 128);
    EXPECT_EQ(deleted.ErasedFiles, 1u);
    EXPECT_EQ(deleted.Free, after.Free);

    // LEGACY (3.12) has only the basic layout: 4 KB blocks.
    EXPECT_EQ(GetExtendedVolumeInfo(legacy, 0, x), codes::ERR_NCP_NOT_SUPPORTED);
    VolumeInfoRecord b{};
    ASSERT_EQ(GetVolumeInfoWithNumber(legacy, 0, b), 0);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&b)[28], 8); // sectors per block
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&b)[29], 3); // the name's length
    EXPECT_EQ(QByteArray(b.name, 3), "SYS");
    ASSERT_TRUE(GetVolumeInfo(legacy, "SYS", info));
    EXPECT_TRUE(info.BasicInfo);
    EXPECT_FALSE(info.ExtendedInfo);
    EXPECT_EQ(info.StatusFlags, 0u);
    EXPECT_EQ(info.Total, 1024 * 1024);
    EXPECT_EQ(info.Free, std::int64_t(b.freeBlocks) * 4);
    EXPECT_EQ(info.BlockSize, 4);
    EXPECT_EQ(info.Compressed, 0);
    EXPECT_EQ(info.Total, info.Free + info.Salvageable + info.Reserved + info.Uncompressed);
    EXPECT_EQ(info.NameSpaces, 1); // DOS only

    EXPECT_FALSE(GetVolumeInfo(fs1, "NOPE", info));
    EXPECT_FALSE(GetVolumeInfoByNumber(fs1, 40, info));
    EXPECT_TRUE(GetVolumeInfoByRef(simtest::connectionTo("FS1"), "DATA", info));
    EXPECT_EQ(info.VolumeNumber, 1u);
}

TEST(Volumes, MountAndDismountNeedManagementRightsAndNetWare410)
{
    ConnRef fs1 = simtest::connectionTo("FS1");
    DismountVolume(fs1, "DATA");
    EXPECT_EQ(namesOf(*GetVolumeList(fs1)), (QStringList{"SYS=0", "_ADMIN=2", "NSS_ADMIN=3"}));
    QByteArray data;
    EXPECT_EQ(ReadServerFile("\\\\FS1\\DATA\\SHARED\\Budget 2006.csv", data), 0x8998);
    try {
        DismountVolume(fs1, "DATA");
        FAIL() << "dismounted twice";
    } catch (const TNWException& e) {
        EXPECT_EQ(e.ErrorCode, 0x8998);
        EXPECT_TRUE(e.message().startsWith("Error dismounting volume\r")) << e.message().toStdString();
    }
    MountVolume(fs1, "DATA");
    EXPECT_EQ(ReadServerFile("\\\\FS1\\DATA\\SHARED\\Budget 2006.csv", data), 0);

    struct Case {
        ConnRef ref;
        std::int32_t code;
    } refused[] = {
        {simtest::connectionTo("LEGACY"), codes::ERR_NCP_NOT_SUPPORTED}, // 3.12: through the agent only
        {simtest::attachAs("FS1", "jsmith.sales.corp"), 0x89C6}, // no management rights
    };
    for (const Case& c : refused) {
        try {
            MountVolume(c.ref, "SYS");
            ADD_FAILURE() << "mounted";
        } catch (const TNWException& e) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_TRUE(e.message().startsWith("Error mounting volume\r"));
        }
    }
}

TEST(Volumes, UserRestrictionsFollowTheServerVersion)
{
    Handle fs1("FS1"), legacy("LEGACY");
    struct Case {
        ConnHandle handle;
        std::uint32_t object;
        std::uint32_t volume;
        std::uint32_t sent;
    } cases[] = {
        {legacy, simtest::LegacyJsmithId, 1, 0x40000000}, // 3.12
        {fs1, simtest::JsmithId, 1, 0x80000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetUserVolumeRestriction(c.handle, c.object, c.volume, -1), 0);
        std::uint32_t limit = 0, inUse = 0;
        ASSERT_EQ(GetObjectVolumeRestriction(c.handle, c.volume, c.object, limit, inUse), 0);
        EXPECT_EQ(limit, c.sent);
    }
    // A 3.12 server knows no larger limit.
    EXPECT_EQ(SetUserVolumeRestriction(legacy, simtest::LegacyJsmithId, 1, std::int32_t(0x80000000)), 0x8836);

    // JSMITH's lines: VOL1 limited to 200 MB, SYS without a limit.
    ASSERT_EQ(SetUserVolumeRestriction(legacy, simtest::LegacyJsmithId, 1, 51200), 0);
    ASSERT_EQ(WriteServerFile("\\\\LEGACY\\VOL1\\ACCT\\ledger2.dat", QByteArray(10000, 'l')), 0);
    SetFileOwnerID(legacy, "VOL1:ACCT\\ledger2.dat", simtest::LegacyJsmithId);
    TVolInfo sys;
    ASSERT_TRUE(GetVolumeInfoByNumber(legacy, 0, sys));
    QStringList lines;
    ListUserDiskLimits(legacy, simtest::LegacyJsmithId, lines, true);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("SYS| |0|%1").arg((sys.Free + sys.Salvageable) / 4 * 4096));
    EXPECT_EQ(lines[1], QStringLiteral("VOL1|%1|%2|%3").arg(51200LL * 4096).arg(3 * 4096).arg((51200LL - 3) * 4096));
    ListUserDiskLimits(legacy, simtest::LegacyJsmithId, lines, false);
    EXPECT_EQ(lines[1], "VOL1|200.0 MB|12.0 KB|200.0 MB");

    // The restriction holds: JSMITH's file cannot grow past it.
    ASSERT_EQ(SetUserVolumeRestriction(legacy, simtest::LegacyJsmithId, 1, 4), 0);
    ServerFile f;
    ASSERT_EQ(f.open("\\\\LEGACY\\VOL1\\ACCT\\ledger2.dat", openflags::Write), 0);
    f.seek(16384);
    EXPECT_EQ(f.write("x"), 0x8901);
    f.seek(12000);
    EXPECT_EQ(f.write("fits"), 0);
}

TEST(Volumes, TheDosPartitionIsTheVolumeDosfatCWhileItsModuleRuns)
{
    // NW5 (5.00) carries DOSFAT.NSS without running it.
    const ConnRef nw5 = simtest::connectionTo("NW5", "SUPERVISOR");
    ASSERT_NE(nw5, 0u);
    const QString unc = "\\\\NW5\\DOSFAT_C\\NWSERVER\\STARTUP.NCF";
    const QString dosPath = "C:\\NWSERVER\\STARTUP.NCF";
    auto serverSees = [&] {
        QByteArray data;
        QDateTime modified;
        EXPECT_EQ(SimReadServerFile("NW5", dosPath, data, modified), 0);
        return data;
    };
    const QByteArray original = serverSees();
    ASSERT_TRUE(original.startsWith("LOAD ACPIDRV.PSM"));
    TVolInfo info;
    QByteArray seen;
    EXPECT_FALSE(GetVolumeInfoByRef(nw5, "DOSFAT_C", info));
    EXPECT_THROW(MountVolume(nw5, "DOSFAT_C"), TNWException) << "no volume without its module";

    // Loading the module mounts the volume, numbered after SYS.
    ASSERT_EQ(LoadNLM(nw5, "DOSFAT.NSS"), 0);
    ASSERT_TRUE(GetVolumeInfoByRef(nw5, "DOSFAT_C", info));
    EXPECT_EQ(namesOf(*GetVolumeList(nw5)), (QStringList{"SYS=0", "DOSFAT_C=1"}));
    ASSERT_EQ(ReadServerFile(unc, seen), 0);
    EXPECT_EQ(seen, original);
    // Written in place, the server's own reads see the new text.
    const QByteArray edited = "SET EDITED = ON\r\n" + original;
    ASSERT_EQ(WriteServerFile(unc, edited), 0);
    EXPECT_EQ(serverSees(), edited);

    // Dismounted, the partition keeps what was written; mounted again, the
    // volume shows it; unloading the module dismounts the volume.
    DismountVolume(nw5, "DOSFAT_C");
    EXPECT_EQ(ReadServerFile(unc, seen), 0x8998);
    EXPECT_EQ(serverSees(), edited);
    MountVolume(nw5, "DOSFAT_C");
    ASSERT_EQ(ReadServerFile(unc, seen), 0);
    EXPECT_EQ(seen, edited);
    ASSERT_EQ(UnloadNLM(nw5, "DOSFAT.NSS"), 0);
    EXPECT_FALSE(GetVolumeInfoByRef(nw5, "DOSFAT_C", info));
    EXPECT_EQ(serverSees(), edited);
    EXPECT_EQ(SimWriteServerFile("NW5", dosPath, original), 0);
}
