// The directory module against the simulator the program's environment
// started with the demo scenario (SimulatorTests.cpp).
#include "RawLink.h"
#include "netware/client/DirectoryClient.h"
#include "netware/client/SimLink.h"

#include <gtest/gtest.h>

using namespace nwclient;

namespace {

// Walks the workstation's connection references until the scan gives a code other than 0, and
// opens the one whose server name matches exactly, case included. If that opening fails, the scan
// goes on; 0 means no handle was obtained. The caller closes the handle.
ConnHandle openServer(const QString& name)
{
    std::uint32_t it = 0;
    ConnRef ref = 0;
    while (ScanConnRefs(it, ref) == 0) {
        // Takes 48 characters and the ending zero, and is cleared for each reference, so no
        // earlier name is left in it.
        char server[49] = {};
        ConnHandle h = 0;
        if (GetConnRefInfo(ref, conninfo::ServerName, sizeof server, server) == 0 && name == QLatin1String(server) &&
            OpenConnByReference(ref, 1, 0, h) == 0)
            return h;
    }
    return 0;
}

// A context on the demo tree that takes names as full names.
DSContext fullNameContext()
{
    DSContext c = 0;
    EXPECT_EQ(SetPreferredDSTree("DEMO_TREE"), 0);
    EXPECT_EQ(CreateContextHandle(c), 0);
    EXPECT_EQ(SetContext(c, dscontext::NameContext, QStringLiteral("[Root]")), 0);
    return c;
}

// RawLink connects by port number, so this takes the port from the endpoint the client library is
// configured with.
quint16 simulatorPort()
{
    return configuredEndpoint().value().port;
}

} // namespace

TEST(NwsimDirectory, FailuresGiveDirectoryCodesNotCrashes)
{
    DSContext c = fullNameContext();
    ConnHandle fs1 = openServer("FS1");
    ConnHandle legacy = openServer("LEGACY");
    ASSERT_NE(fs1, 0u);
    ASSERT_NE(legacy, 0u);

    // Makes one request from the start of the attribute and keeps only its code, which is all the
    // failure cases need.
    auto read = [&](DSContext context, const QString& object, const QString& attribute, std::uint32_t size = 4096) {
        std::uint32_t iteration = NoMoreIterations;
        DSReadReply reply;
        return ReadAttribute(context, object, attribute, iteration, size, reply);
    };
    QString name, base;
    std::uint32_t id = 0;
    DSContext otherTree = fullNameContext();
    ASSERT_EQ(SetContext(otherTree, dscontext::TreeName, QStringLiteral("NO_SUCH_TREE")), 0);

    // The calls run in order as the table is built, sharing name, base and id as outputs nobody
    // reads. The handles and contexts must therefore exist before it.
    struct Case {
        const char* what;
        std::int32_t code;
        std::int32_t expected;
    } cases[] = {
        {"unknown object", read(c, "nobody.corp", "Full Name"), codes::ERR_NO_SUCH_ENTRY},
        {"attribute without values", read(c, "admin.corp", "Fax Number"), codes::ERR_NO_SUCH_ATTRIBUTE},
        {"unknown tree", read(otherTree, "admin.corp", "Full Name"), codes::ERR_NO_SERVER_FOUND},
        {"value larger than the buffer", read(c, "FS1.corp", "Network Address", 16), codes::ERR_INSUFFICIENT_BUFFER},
        {"class of an unknown object", ReadObjectInfo(c, "nobody.corp", name, base), codes::ERR_NO_SUCH_ENTRY},
        {"unknown id", MapIDToName(c, fs1, 0x7FFFFFFF, name), codes::ERR_NO_SUCH_ENTRY},
        {"id on a bindery server", MapIDToName(c, legacy, 1, name), codes::ERR_NCP_NOT_SUPPORTED},
        {"id on a closed handle", MapIDToName(c, 0xDEAD, 1, name), codes::INVALID_CONNECTION},
        {"unknown name", MapNameToID(c, fs1, "nobody.corp", id), codes::ERR_NO_SUCH_ENTRY},
        {"server object of a bindery server", GetServerDN(c, legacy, name), codes::ERR_NCP_NOT_SUPPORTED},
        {"flag word read as text", GetContext(c, dscontext::Flags, name), codes::ERR_BAD_KEY},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.code, k.expected) << k.what;

    // With an unknown preferred tree the creation itself fails, unlike the context above whose
    // tree was changed afterwards. The setting outlasts this call, so fullNameContext sets
    // DEMO_TREE again further down.
    ASSERT_EQ(SetPreferredDSTree("NO_SUCH_TREE"), 0);
    DSContext none = 0;
    EXPECT_EQ(CreateContextHandle(none), codes::ERR_NO_SERVER_FOUND);
    // Freeing works once; after it, both a read and a second free must report a bad context.
    EXPECT_EQ(FreeContext(c), 0);
    EXPECT_EQ(read(c, "admin.corp", "Full Name"), codes::ERR_BAD_CONTEXT); // freed
    EXPECT_EQ(FreeContext(c), codes::ERR_BAD_CONTEXT);
    FreeContext(otherTree);

    // Malformed requests on the wire itself.
    RawLink raw;
    ASSERT_TRUE(raw.open(simulatorPort()));
    // Only the tree name is sent and the fields after it are missing, which gives 0x8836.
    EXPECT_EQ(raw.call(Role::DirReadAttribute, wire::Writer().name("DEMO_TREE")).first, 0x8836);
    // This request has all its fields, so the server gets as far as the iteration value 99 and
    // refuses that with a code of its own.
    wire::Writer pastTheEnd;
    pastTheEnd.name("DEMO_TREE").name("admin.corp").name("Full Name").u32(99).u32(4096);
    EXPECT_EQ(raw.call(Role::DirReadAttribute, pastTheEnd).first, codes::ERR_INVALID_ITERATION);
    wire::Writer lying;
    // The length word announces 65535 bytes and a single one follows.
    lying.u32(1).u16(0xFFFF).u8('x'); // a name longer than the message
    EXPECT_EQ(raw.call(Role::DirNameToId, lying).first, 0x8836);
    // A role number the simulator does not serve still gets an answer, and the link stays usable.
    EXPECT_EQ(raw.call(static_cast<Role>(0x04FF)).first, codes::ERR_NCP_NOT_SUPPORTED);

    // Still serving.
    DSContext again = fullNameContext();
    // An ordinary request after the malformed ones shows that the simulator survived them.
    EXPECT_EQ(ReadObjectInfo(again, "admin.corp", name, base), 0);
    EXPECT_EQ(base, "User");
    FreeContext(again);
    CloseConn(fs1);
    CloseConn(legacy);
}

TEST(NwsimDirectory, ValuesSplitAcrossRepliesByBufferSize)
{
    DSContext c = fullNameContext();
    // Collects the values of one attribute over as many replies as the buffer size calls for, and
    // reports their number through replies.
    auto readAll = [&](std::uint32_t bufferSize, int& replies) {
        QList<DSValue> values;
        std::uint32_t iteration = NoMoreIterations;
        replies = 0;
        do {
            DSReadReply reply;
            EXPECT_EQ(ReadAttribute(c, "FS1.corp", "network address", iteration, bufferSize, reply), 0);
            // A reply without exactly one attribute ends the loop before it is counted, and so
            // does the 21st reply, so a broken iteration cannot run on.
            if (reply.attributes.size() != 1 || ++replies > 20)
                break;
            // Asked for in small letters, the attribute comes back under its proper spelling.
            EXPECT_EQ(reply.attributes[0].name, "Network Address");
            EXPECT_EQ(reply.attributes[0].syntax, syntax::NetAddress);
            values += reply.attributes[0].values;
        } while (iteration != NoMoreIterations);
        return values;
    };
    int oneShot = 0, small = 0;
    QList<DSValue> whole = readAll(4096, oneShot);
    QList<DSValue> pieces = readAll(120, small);
    EXPECT_EQ(oneShot, 1);
    EXPECT_GT(small, 2);
    ASSERT_EQ(whole.size(), 7);
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(pieces.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(pieces[i].addressType, whole[i].addressType);
        EXPECT_EQ(pieces[i].bytes, whole[i].bytes);
    }
    EXPECT_EQ(whole[0].addressType, nettype::TCP);
    EXPECT_EQ(whole[0].bytes.toHex(), "020c7f000005");
    FreeContext(c);
}
