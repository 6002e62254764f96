// The SET roles on the wire, byte for byte: the category and parameter
// enumerations, numeric and text sets with their refusals, the agent's
// console line, and a fault that lets the first requests pass.
#include "RawLink.h"
#include "netware/client/SimProcess.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nwwire::Role;
namespace wire = nwwire;

namespace {

// Builds one entry of the scenario's "setParameters". For a number, minimum and maximum bound the
// value; for the text parameter they bound its length, so "Name" with a maximum of 4 refuses five
// characters.
QJsonObject parameter(const char* category, const char* name, int type, int flags, const QJsonValue& value,
                      int minimum, int maximum)
{
    return QJsonObject{{"category", category}, {"name", name},       {"type", type},      {"flags", flags},
                       {"value", value},       {"minimum", minimum}, {"maximum", maximum}};
}

// Runs a simulator with two servers that differ mainly in version, and keeps three handles: a
// manager and a mere operator on the first, and the manager on the older one.
class SetRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QJsonObject admin{{"name", "ADMIN"}, {"type", 256}};
        // ADMIN is both manager and operator while OPER is only an operator, which separates the
        // right to set a parameter from the console operator's right. The parameters cover
        // numbers, a negative offset, a start-up flag and a text.
        QJsonObject server{{"name", "S"},
                           {"version", "6.50"},
                           {"managers", QJsonArray{"ADMIN"}},
                           {"operators", QJsonArray{"ADMIN", "OPER"}},
                           {"bindery", QJsonArray{admin, QJsonObject{{"name", "OPER"}, {"type", 256}}}},
                           {"setCategories", QJsonArray{"Alpha", "Beta"}},
                           {"setParameters",
                            QJsonArray{parameter("Alpha", "Num", 0, 0, 5, 1, 10),
                                       parameter("Alpha", "Blocks", 3, 0, 8, 1, 128),
                                       parameter("Beta", "Offset", 4, 2, -3600, -7200, 7200),
                                       parameter("Beta", "Flag", 1, 1, 1, 0, 1),
                                       parameter("Beta", "Name", 5, 0, "AB", 0, 4)}}};
        // A copy, so the inserts below replace the name and version in it and leave the first
        // server as it was.
        QJsonObject old = server;
        old.insert("name", "OLD");
        old.insert("version", "4.00");
        old.insert("addNlms", QJsonArray{"KLAGENT.NLM"});
        // The order of these connections is what handleOf counts by: 0 is ADMIN on S, 1 is OPER on
        // S and 2 is ADMIN on OLD.
        QJsonObject scenario{{"servers", QJsonArray{server, old}},
                             {"workstation", QJsonObject{{"connections", QJsonArray{
                                                                              QJsonObject{{"server", "S"}, {"user", "ADMIN"}},
                                                                              QJsonObject{{"server", "S"}, {"user", "OPER"}},
                                                                              QJsonObject{{"server", "OLD"}, {"user", "ADMIN"}}}}}}};
        const QString path = dir.filePath("sets.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, path, dir.filePath("data"), {"--reset", "--test-control"}))
            << sim.errorText().toStdString();
        ASSERT_TRUE(link.open(sim.port()));
        admin_ = handleOf(0);
        oper_ = handleOf(1);
        old_ = handleOf(2);
    }

    // Walks the connection scan from its start, index + 1 steps, and opens the last reference
    // found. Index 2, for example, takes three scans.
    std::uint32_t handleOf(int index)
    {
        std::uint32_t iterator = 0, ref = 0;
        for (int i = 0; i <= index; ++i) {
            auto [code, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(iterator));
            EXPECT_EQ(code, 0);
            // The iterator comes before the reference in the reply, and it must be passed back for
            // the scan to move on.
            iterator = scan.u32();
            ref = scan.u32();
        }
        auto [code, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
        EXPECT_EQ(code, 0);
        return open.u32();
    }

    // The reply's bytes after the completion code.
    std::pair<std::int32_t, QByteArray> raw(Role role, const wire::Writer& args)
    {
        auto [code, reader] = link.call(role, args);
        return {code, reader.rest()};
    }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
    RawLink link;
    std::uint32_t admin_ = 0, oper_ = 0, old_ = 0;
};

} // namespace

TEST_F(SetRoles, EnumerationsByteForByte)
{
    // The sequence number counts from 0 and each reply gives the next one. The last entry's next
    // is 2, one past the end, and asking for that gives 0x89FC, which is how a caller learns that
    // the list is over.
    auto [c0, first] = raw(Role::SetCategoryScan, wire::Writer().u32(admin_).u32(0));
    EXPECT_EQ(c0, 0);
    // count 2, next 1, the name as the wire's names travel
    EXPECT_EQ(first.left(8).toHex(), "0200000001000000");
    EXPECT_EQ(wire::Reader(first.mid(8)).name(), "Alpha");
    auto [c1, second] = raw(Role::SetCategoryScan, wire::Writer().u32(admin_).u32(1));
    EXPECT_EQ(second.left(8).toHex(), "0200000002000000");
    EXPECT_EQ(raw(Role::SetCategoryScan, wire::Writer().u32(admin_).u32(2)).first, 0x89FC);

    struct Case {
        std::uint32_t sequence;
        const char* head; // count, next, type, category, flags
        QByteArray area; // the start of the 500 bytes
    };
    // The heads are five 32-bit numbers with the low byte first; "Offset" reads 5 parameters, next
    // 3, type 4, category 1, flags 2. Its value -3600 is 0xFFFFF1F0, so f0 f1 ff ff follows the
    // name. The explicit lengths are needed because the texts hold zero bytes, and they take in
    // one zero after the value.
    const Case cases[] = {
        {0, "0500000001000000000000000000000000000000", QByteArray("Num\0\x05\0\0\0\0", 9)},
        {1, "0500000002000000030000000000000000000000", QByteArray("Blocks\0\x08\0\0\0\0", 12)},
        {2, "0500000003000000040000000100000002000000", QByteArray("Offset\0\xf0\xf1\xff\xff\0", 12)},
        {3, "0500000004000000010000000100000001000000", QByteArray("Flag\0\x01\0\0\0\0", 10)},
        {4, "0500000005000000050000000100000000000000", QByteArray("Name\0AB\0\0", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        auto [code, reply] = raw(Role::SetParameterScan, wire::Writer().u32(admin_).u32(c.sequence));
        ASSERT_EQ(code, 0);
        EXPECT_EQ(reply.left(20).toHex(), c.head);
        // The area is sent with its length and is 500 bytes for every parameter here. Only its
        // start is compared: the name, a zero, the value and one more byte.
        QByteArray area = wire::Reader(reply.mid(20)).bytes();
        EXPECT_EQ(area.size(), 500);
        EXPECT_EQ(area.left(c.area.size()).toHex(), c.area.toHex());
    }
    EXPECT_EQ(raw(Role::SetParameterScan, wire::Writer().u32(admin_).u32(5)).first, 0x89FC);
    // Not before 4.10.
    EXPECT_EQ(raw(Role::SetParameterScan, wire::Writer().u32(old_).u32(0)).first, 0x89FB);
}

TEST_F(SetRoles, SettingAndRefusing)
{
    struct Case {
        const char* what;
        Role role;
        std::uint32_t handle;
        const char* name;
        // The value is encoded beforehand, as a 32-bit number or as bytes with their length, so
        // one loop can send both roles.
        wire::Writer value;
        std::int32_t code;
    };
    auto number = [](std::uint32_t v) { return wire::Writer().u32(v); };
    auto text = [](const QByteArray& v) { return wire::Writer().bytes(v); };
    // The cases run in order on one server and the values are read back afterwards, so a refused
    // set must leave the earlier one standing: "Num" takes 7, then refuses 11 and the operator's
    // 3. The lower-case "num" shows that names match in any letter case.
    const Case cases[] = {
        {"in range", Role::SetNumericValue, admin_, "num", number(7), 0},
        {"out of range", Role::SetNumericValue, admin_, "Num", number(11), 0x89FB},
        {"blocks", Role::SetNumericValue, admin_, "Blocks", number(16), 0},
        {"a negative offset", Role::SetNumericValue, admin_, "Offset", number(std::uint32_t(-5400)), 0},
        {"start-up only", Role::SetTextValue, admin_, "Flag", text(QByteArray()), 0x89FE},
        {"a text too long", Role::SetTextValue, admin_, "Name", text("ABCDE"), 0x89FB},
        {"a text", Role::SetTextValue, admin_, "Name", text(QByteArray("XY\0junk", 7)), 0},
        {"a number for a string", Role::SetNumericValue, admin_, "Name", number(1), 0x89FB},
        {"unknown", Role::SetNumericValue, admin_, "Nothing", number(1), 0x89FC},
        {"an operator is no manager", Role::SetNumericValue, oper_, "Num", number(3), 0x89C6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both roles take the handle, the parameter's name and then the value, which is appended
        // as it was encoded.
        wire::Writer args;
        args.u32(c.handle).name(c.name);
        args.raw(c.value.data());
        EXPECT_EQ(link.call(c.role, args).first, c.code);
    }
    // Reads a parameter back through the scan, skipping the 20 bytes of numbers before the area.
    auto value = [&](std::uint32_t sequence) {
        auto [code, reply] = raw(Role::SetParameterScan, wire::Writer().u32(admin_).u32(sequence));
        return wire::Reader(reply.mid(20)).bytes();
    };
    // The value starts after the name and its zero: offset 4 for "Num", 7 for "Blocks" and
    // "Offset", 5 for "Name".
    EXPECT_EQ(value(0).mid(4, 4).toHex(), "07000000");
    EXPECT_EQ(value(1).mid(7, 4).toHex(), "10000000");
    // -5400 is 0xFFFFEAE8, sent with the low byte first.
    EXPECT_EQ(value(2).mid(7, 4).toHex(), "e8eaffff");
    // The text was sent with more bytes after a zero, and the stored value ends at that zero.
    EXPECT_EQ(value(4).mid(5, 3), QByteArray("XY\0", 3));
}

TEST_F(SetRoles, TheAgentsConsoleLineRunsEachLineAsACommand)
{
    auto [found, ext] = link.call(Role::NcpExtensionLookup, wire::Writer().u32(old_).name("TOVIK:STD5"));
    ASSERT_EQ(found, 0);
    std::uint32_t id = ext.u32();
    auto line = [&](const QByteArray& text) {
        // The request is the opcode byte, the command line and a closing zero.
        QByteArray request = QByteArray(1, char(wire::agent::std5::ExecuteNcf)) + text + '\0';
        auto [code, reply] =
            link.call(Role::NcpExtensionRequest, wire::Writer().u32(old_).u32(id).bytes(request).u16(4));
        // The request itself succeeds even when the command is refused; the command's own result
        // is in the four reply bytes, where ff890000 is 0x89FF.
        EXPECT_EQ(code, 0);
        return reply.bytes().toHex();
    };
    EXPECT_EQ(line("Set Num=9"), "00000000");
    EXPECT_EQ(line("Set Blocks=1000"), "ff890000"); // not a multiple of 512
    // At the console "Blocks" is given in bytes: 1024 is two blocks of 512, within the parameter's
    // 1 to 128.
    EXPECT_EQ(line("Set Blocks=1024"), "00000000");
    EXPECT_EQ(line("Set Num=99"), "ff890000");
    // A line end starts a second command, as typed at the console.
    EXPECT_EQ(line("Set Name=Q\rSet Num=4"), "00000000");
    // The log's reply has one number to skip, then the count of entries. Each entry is two texts,
    // and the second is read only to reach the next entry.
    auto [c, scan] = link.call(Role::SimConsoleLog, wire::Writer().name("OLD").u32(0));
    scan.u32();
    std::uint32_t n = scan.u32();
    QStringList commands;
    for (std::uint32_t i = 0; i < n; ++i) {
        commands << scan.name();
        scan.name();
    }
    // Both halves of the line with the carriage return stand as commands of their own, so it was
    // split before it was recorded.
    EXPECT_TRUE(commands.contains("Set Num=4"));
    EXPECT_TRUE(commands.contains("Set Name=Q"));
}

TEST_F(SetRoles, AFaultActsAfterTheRequestsLetThrough)
{
    // SetFault: role, code, delay, drop, times, server ("" = this link), after.
    ASSERT_EQ(link.call(Role::SetFault, wire::Writer()
                                            .u16(std::uint16_t(Role::SetCategoryScan))
                                            .i32(0x8901)
                                            .u32(0)
                                            .u8(0)
                                            .u32(1)
                                            .name("")
                                            .u32(2))
                  .first,
              0);
    // With two requests let through and one use, calls 1 and 2 succeed, call 3 gets the fault's
    // code and call 4 succeeds again.
    auto scan = [&] { return link.call(Role::SetCategoryScan, wire::Writer().u32(admin_).u32(0)).first; };
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scan(), 0x8901);
    EXPECT_EQ(scan(), 0); // once only
}
