// The simulator's agent processes byte by byte, and the scenario's
// connection details.
#include "nwsim/SimState.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NcpEntries.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/nwwire/Wire.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <cstring>

using namespace nwclient;

namespace {

// Four bytes, lowest first, as the wire writes them: u32(6) gives 06 00 00 00.
QByteArray u32(std::uint32_t v)
{
    return wire::Writer().u32(v).data();
}

// Walks the connection references until one names the server FS1; the iterator has to start at 0
// and is advanced by the scan. The result 0 stands for not found. The test relies on a connection
// to FS1 that exists before it runs.
ConnRef fs1Ref()
{
    std::uint32_t it = 0;
    ConnRef ref = 0;
    while (ScanConnRefs(it, ref) == 0) {
        char name[49] = {};
        if (GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) == 0 && std::strcmp(name, "FS1") == 0)
            return ref;
    }
    return 0;
}

} // namespace

// Follows one agent process through its life: open it, poll its status until it is finished, fetch
// records, close it, and see that its number is refused. The steps depend on each other, as later
// requests carry the process number from the open reply and the status count decides what the
// record header must say.
TEST(NwsimAgentProcesses, OpenCallAndCloseAnswerTheirLayouts)
{
    ConnHandle h = 0;
    ASSERT_EQ(OpenConnByReference(fs1Ref(), 1, 0, h), 0);
    std::uint32_t id = 0;
    std::uint8_t major = 0, minor = 0, revision = 0;
    ASSERT_EQ(GetNCPExtensionInfoByName(h, "TOVIK:CSE6", id, major, minor, revision), 0); // the agent registered it
    EXPECT_NE(GetNCPExtensionInfoByName(h, "tovik:cse6", id, major, minor, revision), 0); // names compare as written
    // Requests travel as the client library's NCP-extension requests.
    auto requestTo = [&](std::uint32_t extension, const QByteArray& bytes, std::uint16_t max, QByteArray& reply) {
        QByteArray buffer(max, '\0');
        // The length goes in as the room in the buffer and comes back as the bytes used. A refused
        // request leaves an empty reply, so stale bytes cannot satisfy a later comparison.
        std::uint16_t length = max;
        std::int32_t code = NCPExtensionRequest(h, extension, bytes.constData(), std::uint16_t(bytes.size()),
                                                buffer.data(), length);
        reply = code == 0 ? buffer.left(length) : QByteArray();
        return code;
    };
    auto request = [&](const QByteArray& bytes, std::uint16_t max, QByteArray& reply) {
        return requestTo(id, bytes, max, reply);
    };

    // Open 65540: include the not logged in, no name, no context.
    QByteArray reply;
    // The opcode dc is 220, open; 04000100 is 65540 with its lowest byte first. The four bytes
    // that come back are the process number, kept as raw bytes and pasted into later requests.
    ASSERT_EQ(request(QByteArray::fromHex("dc04000100" "01" "0000" "0000" "00"), 4, reply), 0);
    ASSERT_EQ(reply.size(), 4);
    const QByteArray process = reply;
    // Opcode 222 asks a process something: its number comes next, then the command, here 0 for
    // status. The reply is one finished byte followed by counts, the first of which is the total
    // read below.
    const QByteArray status = QByteArray(1, char(222)) + process + u32(0);
    ASSERT_EQ(request(status, 9, reply), 0);
    ASSERT_EQ(reply.size(), 9);
    EXPECT_EQ(reply[0], 0); // finished at the second status
    ASSERT_EQ(request(status, 9, reply), 0);
    EXPECT_EQ(reply[0], 1);
    std::uint32_t total = wire::Reader(reply.mid(1)).u32();
    EXPECT_GE(total, 6u);
    ASSERT_EQ(request(status, 4, reply), 0);
    EXPECT_EQ(reply.size(), 4); // cut to the caller's buffer

    // Command 6 from 0: the server's own connection, then jsmith's.
    ASSERT_EQ(request(QByteArray(1, char(222)) + process + u32(6) + u32(0) + u32(20), 468, reply), 0);
    // Two 4-byte counts lead the reply, then 23-byte records: the first starts at 8, the second at
    // 8 + 23 = 31. Twenty were asked for, so both counts are the total capped at 20.
    ASSERT_GE(reply.size(), 8 + 2 * 23);
    EXPECT_EQ(reply.left(8).toHex(), (u32(std::min(total, 20u)) + u32(std::min(total, 20u))).toHex());
    EXPECT_EQ(reply.mid(8, 23).toHex(), "00000000" "00" "7f000005000000000000" "0000" "0b00" "00000000");
    EXPECT_EQ(reply.mid(31, 23).toHex(), "01000000" "01" "7f00001f000000000000" "0000" "0b00" "11000001");

    // Command 5: the 86-byte record of jsmith's connection.
    ASSERT_EQ(request(QByteArray(1, char(222)) + process + u32(5) + u32(1) + u32(1), 1728, reply), 0);
    ASSERT_EQ(reply.size(), 8 + 86);
    // Drops the two counts, so the offsets below are those within the 86-byte record.
    QByteArray rec = reply.mid(8);
    EXPECT_EQ(rec.left(12).toHex(), "01000000" "11000001" "0100" "0001");
    EXPECT_EQ(rec.mid(18, 2).toHex(), "0000");
    EXPECT_EQ(rec.mid(26, 2).toHex(), "0000");
    EXPECT_EQ(rec.mid(36, 4).toHex(), "02000000"); // two open files
    EXPECT_EQ(rec.mid(44, 16), QByteArray(16, '\0'));
    // One byte per field, the year counted from 1900: 7c is 124, so 2024; 2d is minute 45 and 0c
    // second 12.
    EXPECT_EQ(rec.mid(60, 8).toHex(), "7c0506072d0c0100"); // 2024-05-06 07:45:12, a Monday
    EXPECT_EQ(rec.mid(68, 14).toHex(), "7f00001f000000000000" "0000" "0b00");
    EXPECT_EQ(rec.mid(82, 4), QByteArray(4, '\0'));
    EXPECT_GE(wire::Reader(rec.mid(12, 4)).u32(), 18350211u & 0xFFFFFFFFu);

    // Close; the process is gone afterwards.
    ASSERT_EQ(request(QByteArray(1, char(221)) + process + QByteArray(3, '\0'), 0, reply), 0);
    EXPECT_EQ(request(status, 9, reply), 0x89FF);

    // Open 65539 (DOS names, no server files): its first line by index.
    ASSERT_EQ(request(QByteArray::fromHex("dc03000100" "00" "00" "0000" "0000" "0000000000000000"), 4, reply), 0);
    const QByteArray files = reply;
    ASSERT_EQ(request(QByteArray(1, char(222)) + files + u32(1) + u32(0), 500, reply), 0);
    ASSERT_EQ(reply.size(), 500);
    // The reply fills all 500 bytes; building the array from a plain char pointer stops at the
    // first zero byte and leaves just the text.
    EXPECT_EQ(QByteArray(reply.constData()), "DATA:SALES\\QUARTERL.XLS");

    struct Refused {
        QByteArray request;
        std::int32_t code;
    } refused[] = {
        {QByteArray::fromHex("dc00000200"), 0x89FB}, // no such kind
        {QByteArray::fromHex("63"), 0x89FB}, // no such opcode
        {QByteArray::fromHex("dc0400"), 0x8836}, // cut short
        {QByteArray::fromHex("dc04000100"), 0x8836}, // no parameter block
    };
    for (const Refused& r : refused)
        EXPECT_EQ(request(r.request, 16, reply), r.code) << r.request.toHex().toStdString();
    // A well-formed request, so the refusal can come only from the extension number.
    EXPECT_EQ(requestTo(0x7FFF0000, status, 9, reply), 0x89FF); // no such extension
    CloseConn(h);
}

TEST(NwsimScenario, RejectsBadConnectionDetailsWithTheirReason)
{
    // Each case is a piece of JSON spliced into an otherwise valid server, with a part of the
    // message it must cause.
    struct Case {
        const char* server;
        const char* reason;
    } cases[] = {
        {R"("agentProcesses":"yes")", "must be true, false or an object"},
        {R"("agentProcesses":{"slowMs":"slow"})", "\"slowMs\" is not a number"},
        {R"("maxConnections":0)", "\"maxConnections\" must be from 1"},
        {R"("serverOpenFiles":[{"path":"NOVOLUME"}])", "must read like SYS:SYSTEM"},
        {R"("connections":[{"number":1,"loginTime":"yesterday"}])", "must read like 2024-05-06T07:45:00"},
        {R"("connections":[{"number":1,"openFiles":[{"path":"SYS:A","lockFlag":300}]}])", "must be from 0 to 255"},
        {R"("connections":[{"number":1,"semaphores":[{"value":1}]}])", "\"name\" is missing"},
        {R"("connections":[{"number":1,"loggedIn":"no"}])", "must be true or false"},
    };
    for (const Case& c : cases) {
        QByteArray json = QByteArray(R"({"servers":[{"name":"X","version":"6.50",)") + c.server + "}]}";
        try {
            nwsim::SimState::fromScenario(QJsonDocument::fromJson(json).object());
            // Reached only if no error was thrown; it marks the test failed and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted: " << json.constData();
        } catch (const nwsim::ScenarioError& e) {
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what() << " for " << json.constData();
        }
    }
}
