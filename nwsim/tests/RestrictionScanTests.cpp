// A volume's restriction scan: 16 objects a part in the order of their
// ids, the ids byte-swapped, objects without a limit left out; byte for
// byte on the wire, and through the client library on the demo.
#include "RawLink.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/RecordIO.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nwwire::Role;
namespace wire = nwwire;

namespace {

constexpr std::uint32_t FirstUserId = 0x01020301;

class RestrictionScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        QJsonArray bindery{QJsonObject{{"name", "ADMIN"}, {"type", 256}, {"id", 1}}};
        QJsonArray limits;
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("U%1").arg(i + 1, 2, 10, QChar('0'));
            bindery.append(QJsonObject{{"name", name}, {"type", 256}, {"id", qint64(FirstUserId + i)}});
            limits.append(QJsonObject{{"user", name}, {"limitKB", 4 * (i + 1)}});
        }
        // One object whose stored limit says "none": never listed.
        bindery.append(QJsonObject{{"name", "FREE"}, {"type", 256}, {"id", 0x01020400}});
        limits.append(QJsonObject{{"user", "FREE"}, {"limitKB", 4.0 * 0x40000000}});
        const QJsonObject server{
            {"name", "S"},
            {"version", "6.50"},
            {"managers", QJsonArray{"ADMIN"}},
            {"bindery", bindery},
            {"volumes", QJsonArray{QJsonObject{{"name", "SYS"}, {"sizeMB", 64}},
                                   QJsonObject{{"name", "VOL1"}, {"sizeMB", 64}, {"userLimits", limits}}}}};
        const QJsonObject scenario{
            {"servers", QJsonArray{server}},
            {"workstation", QJsonObject{{"connections", QJsonArray{QJsonObject{{"server", "S"}, {"user", "ADMIN"}}}}}}};
        const QString path = dir.filePath("limits.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, path, dir.filePath("data"), {"--reset"})) << sim.errorText().toStdString();
        ASSERT_TRUE(link.open(sim.port()));
        auto [scanCode, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(0));
        ASSERT_EQ(scanCode, 0);
        scan.u32();
        auto [code, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
        ASSERT_EQ(code, 0);
        handle = open.u32();
    }

    std::pair<std::int32_t, QByteArray> part(std::uint32_t volume, std::uint32_t sequence)
    {
        auto [code, r] = link.call(Role::ScanVolumeRestrictions, wire::Writer().u32(handle).u32(volume).u32(sequence));
        return {code, code == 0 ? r.bytes() : QByteArray()};
    }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
    RawLink link;
    std::uint32_t handle = 0;
};

} // namespace

TEST_F(RestrictionScan, PartsOfSixteenWithSwappedIdsByteForByte)
{
    auto [c0, first] = part(1, 0);
    ASSERT_EQ(c0, 0);
    ASSERT_EQ(first.size(), 132);
    // count 16, three reserved bytes, U01's id with its bytes swapped, 1 block
    EXPECT_EQ(first.left(12).toHex(), "10000000" "01020301" "01000000");
    EXPECT_EQ(first.mid(4 + 15 * 8, 8).toHex(), "0102031010000000"); // U16, 16 blocks

    // The scan goes on from the running sequence number: the last four,
    // the rest of the part zero, then an empty part.
    auto [c1, second] = part(1, 16);
    ASSERT_EQ(c1, 0);
    EXPECT_EQ(second.left(4).toHex(), "04000000");
    EXPECT_EQ(second.mid(4 + 3 * 8, 8).toHex(), "0102031414000000"); // U20, 20 blocks
    EXPECT_EQ(second.mid(4 + 4 * 8), QByteArray(132 - 4 - 4 * 8, '\0'));
    auto [c2, end] = part(1, 20);
    ASSERT_EQ(c2, 0);
    EXPECT_EQ(end, QByteArray(132, '\0'));

    // A limit removed ("none") leaves the list; one set joins it.
    ASSERT_EQ(link.call(Role::SetUserVolumeRestriction,
                        wire::Writer().u32(handle).u32(1).u32(FirstUserId).u32(0x80000000)).first, 0);
    ASSERT_EQ(link.call(Role::SetUserVolumeRestriction, wire::Writer().u32(handle).u32(1).u32(0x01020400).u32(7)).first,
              0);
    auto [c3, tail] = part(1, 16);
    ASSERT_EQ(c3, 0);
    EXPECT_EQ(tail.left(4).toHex(), "04000000");
    EXPECT_EQ(tail.mid(4 + 3 * 8, 8).toHex(), "0102040007000000");

    EXPECT_EQ(part(0, 0).second, QByteArray(132, '\0')); // SYS has no limits
    EXPECT_EQ(part(9, 0).first, 0x8998); // no such volume
}

TEST(RestrictionScanClient, GivesTheDemoUserLimitUnderItsObjectId)
{
    using namespace nwclient;
    ConnRef ref = 0;
    ASSERT_EQ(AttachToServer("FS1", "admin.corp", ref), 0);
    ConnHandle h = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, h), 0);
    std::uint32_t data = 0;
    ASSERT_EQ(GetVolumeNumber(h, "DATA", data), 0);

    VolumeRestrictionPart p;
    ASSERT_EQ(ScanVolumeRestrictions(h, data, 0, p), 0);
    ASSERT_GE(p.count, 1);
    bool found = false;
    for (int i = 0; i < p.count; ++i)
        if (RestrictionObjectId(p.entries[i].objectId) == 0x01000011) { // jsmith.sales.corp
            found = true;
            EXPECT_EQ(p.entries[i].restriction, 1048576u / 4);
        }
    EXPECT_TRUE(found);
    ASSERT_EQ(ScanVolumeRestrictions(h, data, p.count, p), 0);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(RestrictionObjectId(0x11000001), 0x01000011u);
    EXPECT_EQ(ScanVolumeRestrictions(h, 40, 0, p), 0x8998);
    CloseConn(h);
}
