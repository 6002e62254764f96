// Deleted files on the wire, byte for byte: an erase refused while the
// file is open, the scan of a folder's deleted files with their dates and
// owners, their purge, and the test role that dates them.
#include "RawLink.h"
#include "netware/client/SimProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nwwire::Role;
namespace wire = nwwire;

namespace {

class DeletedEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QJsonObject server{
            {"name", "S"},
            {"version", "6.50"},
            {"managers", QJsonArray{"ADMIN"}},
            {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}, {"id", 1}},
                                   QJsonObject{{"name", "JDOE"}, {"type", 256}, {"id", 0x200}}}},
            {"volumes", QJsonArray{QJsonObject{{"name", "SYS"}, {"sizeMB", 64}, {"nameSpaces", QJsonArray{"DOS", "LONG"}}}}}};
        const QJsonObject scenario{
            {"servers", QJsonArray{server}},
            {"workstation", QJsonObject{{"connections", QJsonArray{QJsonObject{{"server", "S"}, {"user", "ADMIN"}}}}}}};
        const QString path = dir.filePath("deleted.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, path, dir.filePath("data"), {"--reset", "--test-control"}))
            << sim.errorText().toStdString();
        ASSERT_TRUE(link.open(sim.port()));
        auto [scanCode, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(0));
        ASSERT_EQ(scanCode, 0);
        scan.u32();
        auto [code, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
        ASSERT_EQ(code, 0);
        handle = open.u32();
    }

    std::uint32_t OpenFile(const QString& path, std::uint8_t flags)
    {
        auto [code, r] = link.call(Role::OpenFile, wire::Writer().u32(handle).u8(0).name(path).u8(4).u8(flags));
        EXPECT_EQ(code, 0) << path.toStdString();
        return code == 0 ? r.u32() : 0;
    }
    std::int32_t Delete(const QString& path)
    {
        return link.call(Role::DeleteFile, wire::Writer().u32(handle).u8(0).name(path).u8(4).u16(6)).first;
    }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
    RawLink link;
    std::uint32_t handle = 0;
};

} // namespace

TEST_F(DeletedEntries, ScanPurgeAndTheirRefusalsByteForByte)
{
    // A file held open cannot be erased: 0x898E.
    const std::uint32_t held = OpenFile("SYS:TRASH.TMP", 0x06);
    EXPECT_EQ(Delete("SYS:TRASH.TMP"), 0x898E);
    ASSERT_EQ(link.call(Role::CloseFile, wire::Writer().u32(held)).first, 0);
    ASSERT_EQ(Delete("SYS:TRASH.TMP"), 0);
    link.call(Role::CloseFile, wire::Writer().u32(OpenFile("SYS:Second file.txt", 0x06)));
    ASSERT_EQ(Delete("SYS:Second file.txt"), 0);

    // The test role dates the first and gives it to JDOE: one file.
    auto [factsCode, facts] = link.call(Role::SimSetDeletedFacts,
                                        wire::Writer().name("S").name("SYS").name("TRASH.TMP").u32(0x3A210000).u32(0x200));
    ASSERT_EQ(factsCode, 0);
    EXPECT_EQ(facts.rest().toHex(), "01000000");

    auto [dhCode, dhReply] = link.call(Role::AllocDirHandle, wire::Writer().u32(handle).u8(0).name("SYS:").u8(0).u8(0));
    ASSERT_EQ(dhCode, 0);
    const std::uint8_t dh = dhReply.u8();
    auto scan = [&](std::uint32_t sequence) {
        auto [code, r] = link.call(Role::ScanDeletedEntries, wire::Writer().u32(handle).u8(dh).u32(sequence));
        return std::make_pair(code, r.rest());
    };
    // next sequence, the name, its DOS name, deleted, deletor, owner, size
    auto [c1, first] = scan(0xFFFFFFFF);
    ASSERT_EQ(c1, 0);
    EXPECT_EQ(first, wire::Writer().u32(1).name("TRASH.TMP").name("TRASH.TMP").u32(0x3A210000).u32(1).u32(0x200).u32(0).data());
    EXPECT_EQ(first.left(4).toHex(), "01000000");
    auto [c2, second] = scan(1);
    ASSERT_EQ(c2, 0);
    wire::Reader r2(second);
    EXPECT_EQ(r2.u32(), 2u);
    EXPECT_EQ(r2.name(), "Second file.txt");
    const QString dosName = r2.name();
    EXPECT_FALSE(dosName.isEmpty());
    EXPECT_FALSE(dosName.contains(u' ')) << dosName.toStdString();
    EXPECT_EQ(scan(2).first, 0x89FF);

    // A purge takes a sequence of the same folder; it is gone afterwards.
    EXPECT_EQ(link.call(Role::PurgeDeletedEntry, wire::Writer().u32(handle).u8(dh).u32(7)).first, 0x899C);
    EXPECT_EQ(link.call(Role::PurgeDeletedEntry, wire::Writer().u32(handle).u8(dh).u32(1)).first, 0);
    auto [c3, left] = scan(0xFFFFFFFF);
    ASSERT_EQ(c3, 0);
    EXPECT_EQ(left.left(4).toHex(), "02000000");
    EXPECT_EQ(link.call(Role::PurgeDeletedEntry, wire::Writer().u32(handle).u8(dh).u32(1)).first, 0x899C);
    // Without a valid directory handle nothing is scanned.
    EXPECT_NE(link.call(Role::ScanDeletedEntries, wire::Writer().u32(handle).u8(200).u32(0xFFFFFFFF)).first, 0);
}
