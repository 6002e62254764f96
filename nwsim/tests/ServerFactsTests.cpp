// What a simulated server tells of itself, byte by byte on the wire: its
// description, serial number, login status, clock, media objects, a
// module's resource tags, and the agent's server information record.
#include "RawLink.h"
#include "netware/client/SimProcess.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nwwire::Role;
namespace wire = nwwire;

namespace {

// Writes a one-server scenario to a temporary directory, runs the simulator on it and talks to it
// over a raw link, so the tests compare the bytes themselves and not what a client library makes
// of them.
class ServerFactsWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The nesting order decides the object ids the tests use: the adapter is 1, the disk 2 and
        // V is 4. An object added before one of these would shift the ids.
        const QJsonArray media{QJsonObject{
            {"name", "SCSI0"},
            {"type", 0},
            {"children", QJsonArray{QJsonObject{{"name", "DISK0"}, {"type", 2}, {"deviceType", 1},
                                                {"children", QJsonArray{QJsonObject{{"name", "Q"}, {"type", 3}},
                                                                        QJsonObject{{"name", "V"}, {"type", 14}}}}}}}}};
        // Values picked so that byte order and field order show: each byte of the serial number
        // differs, and the speed 933 needs two bytes.
        const QJsonObject facts{{"serialNumber", "0x0A0B0C0D"}, {"applicationNumber", 7}, {"loginEnabled", false},
                                {"sftLevel", 2},          {"ttsLevel", 1},          {"processorType", "0x67"},
                                {"processorSpeed", 933},  {"media", media}};
        const QJsonObject server{{"name", "FACTS"},
                                 {"version", "5.00"},
                                 {"revision", 8},
                                 {"managers", QJsonArray{"ADMIN"}},
                                 {"operators", QJsonArray{"ADMIN"}},
                                 {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}}}},
                                 {"nlms", QJsonArray{"KLAGENT.NLM",
                                                     QJsonObject{{"file", "TAGS.NLM"},
                                                                 {"resourceTags", QJsonArray{"Memory", "Threads"}}}}},
                                 {"facts", facts}};
        const QJsonObject scenario{
            {"servers", QJsonArray{server}},
            {"workstation", QJsonObject{{"connections", QJsonArray{QJsonObject{{"server", "FACTS"}, {"user", "ADMIN"}}}}}}};
        QFile f(dir.filePath("facts.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, dir.filePath("facts.json"), dir.filePath("data"), {"--reset"}))
            << sim.errorText().toStdString();
        ASSERT_TRUE(link.open(sim.port()));
        // The scan's reply holds the next iterator and then the connection's reference. The first
        // value is read only to get to the second, which is opened for the handle.
        auto [c1, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(0));
        ASSERT_EQ(c1, 0);
        scan.u32();
        auto [c2, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
        ASSERT_EQ(c2, 0);
        handle = open.u32();
    }

    // The reply body after the completion code.
    QByteArray body(Role role, const wire::Writer& args, std::int32_t expected = 0)
    {
        auto [code, r] = link.call(role, args);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. With a code other than 0 the body is left unread and comes back empty.
        EXPECT_EQ(code, expected) << int(role);
        QByteArray rest;
        while (code == 0 && !r.atEnd())
            rest += char(r.u8());
        return rest;
    }

    // Declared before the process and the link so that it is destroyed after them; the simulator's
    // scenario and data lie in this directory.
    QTemporaryDir dir;
    nwclient::SimProcess sim;
    RawLink link;
    std::uint32_t handle = 0;
};

TEST_F(ServerFactsWire, DescriptionSerialLoginAndMedia)
{
    // name "FACTS", major 5, minor 0, revision 8, SFT 2, TTS 1, "NetWare".
    EXPECT_EQ(body(Role::FileServerDescription, wire::Writer().u32(handle)).toHex(),
              QByteArray("0500" "4641435453" "05" "00" "08" "02" "01" "0700" "4e6574576172" "65"));
    // Numbers travel with the low byte first: 0x0A0B0C0D becomes 0d0c0b0a and the application
    // number 7 becomes 0700.
    EXPECT_EQ(body(Role::NetworkSerialNumber, wire::Writer().u32(handle)).toHex(), QByteArray("0d0c0b0a" "0700"));
    EXPECT_EQ(body(Role::LoginStatus, wire::Writer().u32(handle)).toHex(), QByteArray("00"));

    // One adapter (id 1); its disk (2) has a type-3 and a type-14 child.
    EXPECT_EQ(body(Role::MediaObjectList, wire::Writer().u32(handle).u32(0xFFFFFFFF).u32(0)).toHex(),
              QByteArray("ffffffff" "01000000" "01000000"));
    // The name is carried as a two-byte length, 0500, and its five characters, without a closing
    // zero.
    EXPECT_EQ(body(Role::MediaObjectInfo, wire::Writer().u32(handle).u32(2)).toHex(),
              QByteArray("02000000" "01000000" "02000000" "0500" "4449534b30"));
    EXPECT_EQ(body(Role::MediaChildList, wire::Writer().u32(handle).u32(2).u32(14).u32(0)).toHex(),
              QByteArray("ffffffff" "01000000" "04000000"));
    body(Role::MediaChildList, wire::Writer().u32(handle).u32(2).u32(5).u32(0), 0x89FF); // none of that type
    // An unknown object has its own code, distinct from that of a known object without a child of
    // the type asked for.
    body(Role::MediaObjectInfo, wire::Writer().u32(handle).u32(99), 0x89FC);
}

// Setting the clock acts on the simulated server, whose later answers go on from the time given.
TEST_F(ServerFactsWire, ClockReadsAndSets)
{
    QByteArray now = body(Role::ServerDateTime, wire::Writer().u32(handle));
    ASSERT_EQ(now.size(), 7);
    // The year is one byte counted from 1900. The cast keeps it positive where char is signed,
    // which matters from 2028 on, when the byte reaches 128.
    EXPECT_EQ(1900 + static_cast<unsigned char>(now[0]), QDate::currentDate().year());
    body(Role::SetServerDateTime, wire::Writer().u32(handle).u8(99).u8(12).u8(31).u8(23).u8(59).u8(30));
    QByteArray set = body(Role::ServerDateTime, wire::Writer().u32(handle));
    // 1999-12-31 23:59:30 (or a second or two later), a Friday.
    EXPECT_EQ(set.left(5).toHex(), QByteArray("630c1f173b"));
    EXPECT_EQ(set[6], 5);
    // 30 February has each field in its usual range but is no date, and is refused.
    body(Role::SetServerDateTime, wire::Writer().u32(handle).u8(99).u8(2).u8(30).u8(0).u8(0).u8(0), 0x8836);
}

TEST_F(ServerFactsWire, ResourceTagsAndAgentServerInformation)
{
    auto [code, list] = link.call(Role::LoadedNlmList, wire::Writer().u32(handle).u32(0));
    ASSERT_EQ(code, 0);
    // The list holds the count of modules at offset 16 and their numbers from 20, four bytes each,
    // so the third number is at 28.
    QByteArray buffer = list.bytes();
    std::uint32_t tagsModule = 0;
    for (std::uint32_t i = 0; i < wire::Reader(buffer.mid(16, 4)).u32(); ++i) {
        const std::uint32_t number = wire::Reader(buffer.mid(20 + 4 * int(i), 4)).u32();
        // The list has numbers only, so each module is asked for its name until TAGS.NLM is found.
        // A number of 0 stands for not found in the check below.
        auto [found, info] = link.call(Role::NlmInfo, wire::Writer().u32(handle).u32(number));
        if (found == 0 && info.name() == QLatin1String("TAGS.NLM"))
            tagsModule = number;
    }
    ASSERT_NE(tagsModule, 0u);
    QByteArray tags = wire::Reader(body(Role::NlmResourceTags, wire::Writer().u32(handle).u32(tagsModule).u32(0).u16(512)))
                          .bytes();
    // Twelve zero bytes, the total of tags and the number in this reply, then the tags. Each has
    // three 32-bit values and a name closed by a zero.
    EXPECT_EQ(tags.toHex(), QByteArray("000000000000000000000000" "02000000" "02000000"
                                       "00520000" "4e4d4c54" "03000000" "4d656d6f727900"
                                       "01520000" "4e4d4c54" "0a000000" "5468726561647300"));
    // From index 1, in a buffer that holds one entry.
    QByteArray second =
        wire::Reader(body(Role::NlmResourceTags, wire::Writer().u32(handle).u32(tagsModule).u32(1).u16(40))).bytes();
    // The 40 bytes are just enough: 20 of header, 12 of values and 8 for "Threads" with its zero.
    // The total stays 2 while this reply counts 1.
    EXPECT_EQ(second.mid(12, 8).toHex(), QByteArray("02000000" "01000000"));

    // The agent's opcode 123: processor 0x67 at 0 and its speed at 4,
    // 4 KB pages at 12, the up time in ticks at 52.
    auto [found, ext] = link.call(Role::NcpExtensionLookup, wire::Writer().u32(handle).name("TOVIK:STD5"));
    ASSERT_EQ(found, 0);
    const std::uint32_t std5 = ext.u32();
    // The request's bytes are just the opcode, and the last argument is the size of the reply
    // wanted, which the test then checks.
    auto [asked, reply] =
        link.call(Role::NcpExtensionRequest, wire::Writer().u32(handle).u32(std5).bytes(QByteArray(1, '\x7b')).u16(68));
    ASSERT_EQ(asked, 0);
    QByteArray info = reply.bytes();
    ASSERT_EQ(info.size(), 68);
    // The speed 933 is 0x3A5, hence a5 03 with the low byte first.
    EXPECT_EQ(info.left(8).toHex(), QByteArray("67000000" "a5030000"));
    EXPECT_EQ(info.mid(12, 4).toHex(), QByteArray("00000100"));
    const std::uint32_t ticks = wire::Reader(info.mid(52, 4)).u32();
    // At 18 ticks a second the bound is 18 * 86400 = 1555200, one whole day.
    EXPECT_GT(ticks, 18u * 86400u); // the demo's servers have been up for days
}

} // namespace
