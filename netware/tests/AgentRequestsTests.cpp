// The agent's requests on "TOVIK:STD5" against the simulator: the exact
// request bytes each routine sends, the exact reply bytes the agent gives,
// and the guards against long texts and broken replies.
#include "AgentTestSupport.h"
#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/AgentTransport.h"
#include "netware/ServerOperations.h"

#include <QtEndian>
#include <functional>

using namespace agenttest;

namespace {

class AgentRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = setUpServerFiles();
        fs1 = refOf("FS1");
        legacy = refOf("LEGACY");
        ASSERT_NE(fs1, 0u);
        ASSERT_NE(legacy, 0u);
        // Several tests unload the agent from FS1 and don't load it again, so it is put back here
        // whenever its service is missing.
        if (!hasService("FS1", "TOVIK:STD5"))
            loadAgent("FS1");
    }
    std::shared_ptr<SimServerFiles> files;
    ConnRef fs1 = 0, legacy = 0;
};

// Gives the characters without a closing NUL, because QByteArray takes its length from the C
// string. Where a request or reply has the NUL, the expected bytes add "00" or padding themselves.
QByteArray hexText(const char* text)
{
    return QByteArray(text).toHex();
}

QByteArray zeros(int n)
{
    return QByteArray(n, '\0').toHex();
}

QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    agent::Put32(b, v);
    return b.toHex();
}

// A raw request through the library, the reply as hex.
QByteArray rawReply(ConnRef ref, const QByteArray& requestHex, std::uint16_t capacity)
{
    agent::Reply reply = agent::Request(ref, QByteArray::fromHex(requestHex), capacity);
    EXPECT_EQ(reply.code, 0) << requestHex.constData();
    return reply.data.toHex();
}

} // namespace

TEST_F(AgentRequests, EveryRoutineSendsTheExactRequest)
{
    ASSERT_EQ(nwclient::SimWriteServerFile("FS1", "SYS:SYSTEM\\NEW.NCF", "LOAD TCPIP\r\n"), 0);
    ASSERT_EQ(nwclient::SimWriteServerFile("LEGACY", "SYS:SYSTEM\\TEST.NCF", "ECHO from test\r\n"), 0);
    QString dosName;
    QList<TSearchPath> searchPaths;
    TAgentConnCounts counts;
    NW_312_NLM_INFO nlm;
    NW_312_SET_INFO set;
    // Two cases fill this list, first the SET categories and later the module names. The check for
    // KLAGENT after the loop sees the second, so the order of the cases matters. The variable
    // buffer is shared in the same way.
    QStringList names;
    QByteArray buffer;
    int listed = 0;

    // The number in each label is the request number in decimal, and the request starts with the
    // same number as one hex byte: 50 is 32, 100 is 64, 121 is 79 and 249 is f9. The cases run in
    // this order and some build on the state left by earlier ones.
    struct Case {
        const char* what;
        const char* server;
        // The lambdas hold the locals above by reference and run in the loop, not while the table
        // is built, so the decoded results are available after the loop and not before.
        std::function<void()> call;
        // Texts go out in two forms. Requests 2, 3 and 105 send them at their own length with a
        // closing NUL. Others use a field of fixed width filled up with zeros: an NCF file given
        // by name takes 129 bytes, so the 8 characters of TEST.NCF are followed by 121 zeros,
        // while one given by path takes 257.
        QByteArray request; // hex
        int capacity;
    } cases[] = {
        {"1 alive", "FS1", [&] { EXPECT_TRUE(IsAgentAvailable(fs1)); }, "01", 1},
        {"2 DOS name", "LEGACY", [&] { dosName = AgentGetDosName(legacy, "C:\\SERVER.312\\STARTUP.NCF"); },
         "02" + hexText("C:\\SERVER.312\\STARTUP.NCF") + "00", 201},
        {"3 save file", "FS1",
         [&] { AgentSaveFile(fs1, "SYS:SYSTEM\\NEW.NCF", "C:\\NWSERVER\\NEW.NCF"); },
         "03" + hexText("SYS:SYSTEM\\NEW.NCF") + "00" + hexText("C:\\NWSERVER\\NEW.NCF") + "00", 1},
        {"50 processor statistics", "FS1",
         [&] {
             // This call works on an open handle instead of a connection reference. In its
             // request, 32 is the number 50 and 20 is the size asked for, 32 bytes, the same as
             // the capacity.
             agent::HandleScope h(fs1);
             EXPECT_TRUE(AgentGetProcessorStats(h.handle(), buffer));
         },
         "3220", 32},
        {"100 search paths", "LEGACY", [&] { searchPaths = AgentGetSearchPaths(legacy).value_or(QList<TSearchPath>{}); },
         "64" + le32(4), 505},
        {"101 delete search path", "FS1", [&] { EXPECT_TRUE(AgentDeleteSearchPath(fs1, 3)); }, "65" + le32(3), 4},
        {"102 add search path", "FS1", [&] { EXPECT_TRUE(AgentAddSearchPath(fs1, "C:\\NWSERVER")); },
         "66" + hexText("C:\\NWSERVER") + zeros(81 - 11), 4},
        {"105 query value", "FS1",
         [&] { EXPECT_EQ(AgentQueryValue(fs1, "STARTUP.NCF", "C:;C:\\NWSERVER"), "C:\\NWSERVER\\STARTUP.NCF"); },
         "69" + hexText("STARTUP.NCF") + "00" + hexText("C:;C:\\NWSERVER") + "00", 513},
        {"121 NCF by name", "LEGACY", [&] { EXPECT_EQ(ExecuteNcfFile(legacy, "TEST.NCF"), 0); },
         "79" + hexText("TEST.NCF") + zeros(129 - 8), 4},
        {"121 NCF by path", "LEGACY", [&] { EXPECT_EQ(AgentExecuteNCF(legacy, "SYS:SYSTEM\\TEST.NCF"), 0); },
         "79" + hexText("SYS:SYSTEM\\TEST.NCF") + zeros(257 - 19), 4},
        {"122 unload", "LEGACY", [&] { EXPECT_EQ(AgentUnloadNLM(legacy, "MONITOR"), 0); },
         "7a" + hexText("MONITOR") + zeros(257 - 7), 4},
        {"120 load", "LEGACY", [&] { EXPECT_EQ(AgentLoadNLM(legacy, "MONITOR"), 0); },
         "78" + hexText("MONITOR") + zeros(257 - 7), 4},
        {"123 server information", "LEGACY", [&] { EXPECT_EQ(AgentGetServerInfo(legacy, buffer), 0); }, "7b", 68},
        {"124 NLM information", "LEGACY", [&] { EXPECT_EQ(AgentGetNlmInfo(legacy, 0, nlm), 0); }, "7c" + le32(0),
         1062},
        {"125 connection statistics", "LEGACY", [&] { EXPECT_EQ(AgentGetConnStats(legacy, 2, buffer), 0); },
         "7d" + le32(2), 24},
        {"127 SET categories", "LEGACY", [&] { EXPECT_EQ(AgentGetSetCategories(legacy, names), 0); }, "7f", 1025},
        {"128 SET parameter", "LEGACY", [&] { EXPECT_EQ(AgentGetSetParamInfo(legacy, 0, set), 0); }, "8000000000",
         1025},
        {"201 drop connection", "LEGACY", [&] { EXPECT_EQ(AgentDropConnection(legacy, 77), 0x89FD); },
         "c9" + le32(77), 4},
        {"203 clear inactive", "LEGACY", [&] { EXPECT_EQ(AgentClearInactiveConnections(legacy, 60, true), 0); },
         "cb" + le32(60) + "01", 4},
        {"212 counts", "LEGACY", [&] { EXPECT_EQ(AgentGetStatus(legacy, counts), 0); }, "d4", 16},
        {"248 module names", "LEGACY", [&] { EXPECT_TRUE(AgentGetModuleNames(legacy, names)); }, "f8", 15360},
        {"249 NLM list", "LEGACY",
         [&] {
             agent::HandleScope h(legacy);
             AgentGetNlmList(h.handle(), [&](const TNlmInfo&) { ++listed; });
         },
         "f9" + le32(0), 32767},
    };
    for (const Case& c : cases) {
        c.call();
        // Read straight after the call, because the simulator keeps just the last request for a
        // server. A routine that sends several is judged by its final one: the search paths are
        // asked for by number from 1, and number 4 finds nothing and ends the list, so the table
        // expects 4.
        auto [request, capacity] = lastRequest(c.server);
        EXPECT_EQ(request, c.request) << c.what;
        EXPECT_EQ(capacity, c.capacity) << c.what;
    }

    // What the replies carried, decoded.
    EXPECT_EQ(dosName, "SYS:SYSTEM\\KLDOS\\STARTUP.NCF");
    QByteArray data;
    QDateTime modified;
    EXPECT_EQ(nwclient::SimReadServerFile("LEGACY", dosName, data, modified), 0);
    EXPECT_TRUE(data.startsWith("LOAD ISADISK"));
    EXPECT_EQ(nwclient::SimReadServerFile("FS1", "DOSFAT_C:\\NWSERVER\\NEW.NCF", data, modified), 0);
    EXPECT_EQ(data, "LOAD TCPIP\r\n");
    ASSERT_EQ(searchPaths.size(), 3); // four requests, three paths
    EXPECT_EQ(searchPaths[0].Path, "SYS:SYSTEM");
    EXPECT_EQ(searchPaths[2].Path, "C:\\SERVER.312");
    EXPECT_EQ(searchPaths[2].Number, 3u);
    EXPECT_TRUE(commands(console("LEGACY")).contains("ECHO from test"));
    EXPECT_EQ(nlm.Name, "A3112.NLM");
    EXPECT_EQ(nlm.Description, "NetWare 3.12 Update");
    EXPECT_EQ(nlm.Year, 1994u);
    EXPECT_EQ(set.Name, "Maximum Packet Receive Buffers");
    EXPECT_EQ(set.Sequence, 1u);
    EXPECT_EQ(set.Value.toHex(), le32(5000));
    // Inactive is not part of the sum, since it overlaps the other two. JSMITH is still counted
    // below because the clear request in the table used a limit of 60 minutes, more than his 45.
    EXPECT_EQ(counts.Total, counts.Licensed + counts.NotLoggedIn);
    EXPECT_EQ(counts.Inactive, 1u); // JSMITH, idle 45 minutes
    EXPECT_TRUE(names.contains("KLAGENT"));
    EXPECT_EQ(listed, 20);
}

TEST_F(AgentRequests, RepliesCarryTheExactBytes)
{
    EXPECT_EQ(rawReply(legacy, "01", 1), "01");
    EXPECT_EQ(rawReply(legacy, "64" + le32(1), 505), le32(1) + hexText("SYS:SYSTEM") + zeros(505 - 14));
    const char* description = "NetWare 3.12 Update";
    const char* copyright = "(C) Copyright 1983-1994 Novell, Inc. All Rights Reserved.";
    // Both texts carry their length in front and have no closing NUL: the description is 19
    // characters, so the value 19 precedes it.
    QByteArray texts = le32(std::uint32_t(qstrlen(description))) + hexText(description) +
                       le32(std::uint32_t(qstrlen(copyright))) + hexText(copyright);
    EXPECT_EQ(rawReply(legacy, "7c" + le32(0), 1062),
              hexText("A3112.NLM") + zeros(4) + le32(3) + le32(12) + le32(0) + le32(1994) + le32(8) + le32(10) + texts);
    // The first record of the NLM list: its size, the name in 13 bytes,
    // seventeen values, the two texts, the heap figures (memory used, free,
    // corrupted nodes).
    QByteArray values = le32(3) + le32(12) + le32(0) + le32(1994) + le32(8) + le32(10) + le32(0) + le32(12288) +
                        le32(4096) + le32(1) + le32(0) + le32(0) + le32(3) + le32(1) + le32(6144) + le32(4) + le32(1);
    QByteArray record = hexText("A3112.NLM") + zeros(4) + values + texts + le32(4608) + le32(1536) + le32(0);
    QByteArray list = rawReply(legacy, "f9" + le32(0), 32767);
    EXPECT_EQ(list.left(8), le32(20));
    // The size in front of a record counts its own four bytes. The record is held as hex, two
    // digits a byte, hence the division by 2: 13 for the name, 68 for the values, 84 for the texts
    // with their lengths and 12 for the heap make 177, and the size is 181. The slice starts at
    // digit 8, behind the total.
    EXPECT_EQ(list.mid(8, 8 + record.size()), le32(std::uint32_t(4 + record.size() / 2)) + record);
    EXPECT_EQ(rawReply(legacy, "8000000000", 1025),
              le32(1) + le32(0) + le32(0) + hexText("Maximum Packet Receive Buffers") + "00" + le32(5000));
    // Written with bars because a QByteArray built from a C string ends at the first NUL. The bar
    // after Miscellaneous counts too: the last name is closed by a NUL like the others.
    EXPECT_EQ(rawReply(legacy, "7f", 1025),
              QByteArray("Communications|Memory|File Caching|Directory Caching|File System|Locks|"
                         "Transaction Tracking|Disk|Miscellaneous|")
                  .replace('|', '\0')
                  .toHex());
    // Server information: the processor and its speed at 0 and 4, the
    // memory pages at 12, the up time in ticks at 52 (twelve days).
    QByteArray info = rawReply(legacy, "7b", 68);
    // Positions in the hex text are twice the byte offsets: byte 4 is digit 8, byte 12 is digit 24
    // and byte 52 is digit 104.
    EXPECT_EQ(info.left(16), le32(0x67) + le32(933));
    EXPECT_EQ(info.mid(24, 8), le32(65536));
    const QByteArray upTime = QByteArray::fromHex(info.mid(104, 8));
    // A lower bound, as the up time keeps growing. It counts 18 ticks a second where the clock
    // makes about 18.2, so twelve days give at least 18662400.
    EXPECT_GE(qFromLittleEndian<quint32>(upTime.constData()), 12u * 86400u * 18u);
    // Processor statistics: one byte per processor (two), then zeros, cut
    // to the size asked.
    QByteArray processors = rawReply(fs1, "3208", 8);
    EXPECT_EQ(processors.size(), 16);
    EXPECT_EQ(processors.mid(4), zeros(6));
    // Malformed and unknown requests are refused.
    EXPECT_EQ(agent::Request(legacy, QByteArray::fromHex("02414243"), 201).code, 0x8836); // no NUL
    EXPECT_EQ(agent::Request(legacy, QByteArray::fromHex("64"), 505).code, 0x8836);
    EXPECT_EQ(agent::Request(legacy, QByteArray::fromHex("ee"), 4).code, 0x89FB);
}

TEST_F(AgentRequests, ConnectionCountsDropAndClear)
{
    TAgentConnCounts before;
    ASSERT_EQ(AgentGetStatus(legacy, before), 0);
    // JSMITH has been idle for 45 minutes: a limit of 60 leaves him connected, the limit of 30
    // below clears him. The total must then fall by exactly one, which shows that no other
    // connection was dropped.
    EXPECT_EQ(ClearedConnectionsText(AgentClearInactiveConnections(legacy, 60, false)), "No connection to clear");
    std::int32_t cleared = AgentClearInactiveConnections(legacy, 30, false); // JSMITH, idle 45 minutes
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(ClearedConnectionsText(cleared), "Server cleared 1 connections");
    TAgentConnCounts after;
    ASSERT_EQ(AgentGetStatus(legacy, after), 0);
    EXPECT_EQ(after.Total, before.Total - 1);
    EXPECT_EQ(after.Inactive, 0u);
    EXPECT_EQ(AgentDropConnection(legacy, 1), 0x89FD); // gone already
    EXPECT_EQ(ClearedConnectionsText(-1), "No connection to clear");

    // Without the agent or a connection nothing is claimed.
    runConsole("FS1", "UNLOAD KLAGENT");
    // Here -1 means that the question could not be asked, as opposed to a code such as 0x89FD that
    // came from the agent.
    EXPECT_EQ(AgentGetStatus(fs1, after), -1);
    EXPECT_EQ(AgentDropConnection(fs1, 1), -1);
    EXPECT_EQ(AgentClearInactiveConnections(0, 30, false), -1);
}

TEST_F(AgentRequests, DosPartitionPathsAndSaving)
{
    // A server that mounts the DOS partition: the path is there, nothing is
    // asked of the agent.
    std::uint16_t ignored = 0;
    QByteArray before;
    nwclient::SimReadLastAgentRequest("FS1", before, ignored);
    EXPECT_EQ(AgentGetDosName(fs1, "C:\\NWSERVER\\STARTUP.NCF"), "DOSFAT_C:\\NWSERVER\\STARTUP.NCF");
    EXPECT_EQ(lastRequest("FS1").first, before.toHex());

    // DOSFAT_ destinations are copied by the caller: nothing is sent and
    // nothing raised, with or without the agent.
    EXPECT_NO_THROW(AgentSaveFile(fs1, "SYS:SYSTEM\\X.NCF", "DOSFAT_C:\\NWSERVER\\X.NCF"));
    EXPECT_EQ(lastRequest("FS1").first, before.toHex());

    // Failures raise "Can not save file": the agent could not read the
    // source, or there is no agent.
    auto message = [](const std::function<void()>& f) {
        // Returns the text of the Exception so that it can be compared in full. If nothing is
        // thrown the result is an empty string, and the comparison with the expected message
        // fails.
        try {
            f();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { AgentSaveFile(fs1, "SYS:SYSTEM\\MISSING.NCF", "C:\\NWSERVER\\M.NCF"); }),
              "Can not save file: MISSING.NCF");
    EXPECT_EQ(AgentQueryValue(fs1, "NOSUCH.NCF", "C:;C:\\NWSERVER"), "");
    runConsole("FS1", "UNLOAD KLAGENT");
    // The same call as above, now without the agent: the DOSFAT_ prefix has to be recognised
    // before the agent is looked for, or this would raise an error.
    EXPECT_NO_THROW(AgentSaveFile(fs1, "SYS:SYSTEM\\X.NCF", "DOSFAT_C:\\NWSERVER\\X.NCF"));
    EXPECT_EQ(message([&] { AgentSaveFile(fs1, "SYS:SYSTEM\\A.NCF", "C:\\A.NCF"); }), "Can not save file: A.NCF");
    EXPECT_EQ(AgentGetDosName(refOf("LEGACY"), "C:\\NOSUCH.TXT"), "");
}

TEST_F(AgentRequests, SearchPathListingStopsAtItsBound)
{
    // Starts at 4 because LEGACY already has three search paths, so the loop fills the list
    // exactly up to MaxSearchPaths.
    for (int i = 4; i <= MaxSearchPaths; ++i)
        ASSERT_TRUE(AgentAddSearchPath(legacy, QStringLiteral("SYS:P%1").arg(i))) << i;
    EXPECT_FALSE(AgentAddSearchPath(legacy, "SYS:ONE_TOO_MANY")); // the agent refuses, the call says so
    std::optional<QList<TSearchPath>> paths = AgentGetSearchPaths(legacy);
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->size(), MaxSearchPaths);
    EXPECT_EQ(lastRequest("LEGACY").first, "64" + le32(MaxSearchPaths)); // no request past the bound
    EXPECT_TRUE(AgentDeleteSearchPath(legacy, 4));
    EXPECT_FALSE(AgentDeleteSearchPath(legacy, 500));
    runConsole("FS1", "UNLOAD KLAGENT");
    // An optional without a value means there was nobody to ask, which an empty list could not be
    // told apart from.
    EXPECT_FALSE(AgentGetSearchPaths(fs1).has_value()); // no agent to ask
}

TEST_F(AgentRequests, TooLongTextsAreRefusedNotCut)
{
    std::uint16_t capacity = 0;
    QByteArray before;
    nwclient::SimReadLastAgentRequest("LEGACY", before, capacity);
    QString path81 = "SYS:" + QString(77, 'A');
    // Each text is just one over its limit. The path for 102 has 4 + 77 = 81 characters. For 3 and
    // 105 the limit is on both texts together: 104 + 96 = 200 against 199, and 300 + 216 = 516
    // against 515.
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"102 over 80", [&] { AgentAddSearchPath(legacy, path81); }},
        {"2 over 200", [&] { AgentGetDosName(legacy, "C:\\" + QString(198, 'D')); }},
        {"3 over 199 together", [&] { AgentSaveFile(fs1, "SYS:" + QString(100, 'S'), "C:\\" + QString(93, 'D')); }},
        {"105 over 515 together", [&] { AgentQueryValue(legacy, QString(300, 'F'), QString(216, 'L')); }},
        {"121 over 128", [&] { ExecuteNcfFile(legacy, QString(129, 'N')); }},
        {"120 over 256", [&] { AgentLoadNLM(legacy, QString(257, 'M')); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains("too long")) << c.what << ": " << e.message().toStdString();
        }
    }
    EXPECT_EQ(lastRequest("LEGACY").first, before.toHex()); // nothing was sent
    // The longest texts that fit go through.
    EXPECT_NO_THROW(AgentAddSearchPath(legacy, "SYS:" + QString(76, 'A')));
    // One byte for the request number and the field of 81, which holds 80 characters and a closing
    // zero, make 82 bytes or 164 hex digits.
    EXPECT_EQ(lastRequest("LEGACY").first.size(), 82 * 2);
}

TEST(AgentNlmList, BrokenRecordsEndTheList)
{
    // Builds a record that can lie about itself: sizeDelta is added to the true size, and
    // descLength need not fit desc. The body is the name in 13 bytes, seventeen values made of 01
    // bytes and the two texts. The heap figures are left off, and the decoder accepts the record
    // without them.
    auto record = [](QByteArray name, std::uint32_t sizeDelta, std::uint32_t descLength, QByteArray desc) {
        QByteArray body = name.leftJustified(13, '\0', true) + QByteArray(68, '\x01');
        agent::Put32(body, descLength);
        body += desc;
        agent::Put32(body, 0); // no copyright
        QByteArray r;
        agent::Put32(r, std::uint32_t(body.size() + 4) + sizeDelta);
        return r + body;
    };
    auto reply = [](std::uint32_t total, const QByteArray& records) {
        QByteArray r;
        agent::Put32(r, total);
        return r + records;
    };
    QByteArray good = record("DS.NLM", 0, 3, "abc");
    // A broken record gives -1 instead of a count, but the good ones before it have already
    // reached the callback. A total without records is no error and gives 0. Adding -10 as an
    // unsigned number wraps round, so the size of 93 becomes 83.
    struct Case {
        const char* what;
        QByteArray reply;
        int read;
        QStringList names;
    } cases[] = {
        {"two good records", reply(2, good + record("CLIB.NLM", 0, 1, "x")), 2, {"DS.NLM", "CLIB.NLM"}},
        {"total only", reply(5, {}), 0, {}},
        {"size below the fixed part", reply(2, good + record("X.NLM", std::uint32_t(-10), 0, "")), -1, {"DS.NLM"}},
        {"size past the reply", reply(2, good + record("X.NLM", 1000, 0, "")), -1, {"DS.NLM"}},
        {"description past the record", reply(1, record("X.NLM", 0, 500, "ab")), -1, {}},
        {"truncated record", reply(1, good.left(50)), -1, {}},
        {"shorter than the total", QByteArray("\x01\x00", 2), -1, {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        std::uint32_t total = 0;
        int read = DecodeNlmListReply(c.reply, 1000, total, [&](const TNlmInfo& i) { names << i.Name; });
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(names, c.names) << c.what;
    }
    QStringList names;
    std::uint32_t total = 0;
    DecodeNlmListReply(reply(2, good + good), 1, total, [&](const TNlmInfo& i) { names << i.Name; });
    EXPECT_EQ(names.size(), 1); // never more than asked for
    TNlmInfo info;
    DecodeNlmListReply(reply(1, good), 1, total, [&](const TNlmInfo& i) { info = i; });
    EXPECT_EQ(info.Description, "abc");
    EXPECT_EQ(info.Values.MajorVersion, 0x01010101u);
}

TEST(AgentNlmInfo, VersionTextAndMemory)
{
    TNlmInfo info;
    info.Values.MajorVersion = 7;
    info.Values.MinorVersion = 4;
    info.Values.CodeSize = 100;
    info.Values.DataSize = 20;
    info.Values.AllocatedMemory = 3;
    // Revisions 1 to 26 become the letters A to Z. 0 and 27 have no letter and leave a blank, so
    // the text keeps its width of six. The minor version is padded to two digits, 4 to 04.
    struct Case {
        std::uint32_t revision;
        const char* text;
    } cases[] = {{0, "7.04  "}, {1, "7.04 A"}, {2, "7.04 B"}, {26, "7.04 Z"}, {27, "7.04  "}};
    for (const Case& c : cases) {
        info.Values.Revision = c.revision;
        EXPECT_EQ(NlmVersionText(info), c.text);
    }
    // The sum of code, data and allocated memory: 100 + 20 + 3.
    EXPECT_EQ(NlmTotalMemory(info), 123u);
}
