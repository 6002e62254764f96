// The agent's file processes: their parameter blocks byte for byte (as the
// simulated agent received them), the refusals before opening, the found
// batches and the statistics rows.
#include "DiskTestSupport.h"
#include "netware/filescore/FileProcessBlocks.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/client/FileAgentControl.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QtEndian>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>

using namespace disktest;
namespace agent = nwwire::agent::cse6;

namespace {

// Reads the block back from the simulated agent instead of from the builder, so a test sees what
// really arrived for this kind of process.
QByteArray lastBlock(std::uint32_t kind)
{
    QByteArray block;
    EXPECT_EQ(nwclient::SimReadFileAgentBlock(QStringLiteral("FS1"), kind, block), 0);
    return block;
}

// A string as the blocks carry it: a 16-bit length, then the bytes with no terminator. "DATA:X"
// takes 2 + 6 = 8 bytes, an empty string two zero bytes.
QByteArray counted(const QByteArray& text)
{
    QByteArray b;
    putU16(b, std::uint16_t(text.size()));
    return b + text;
}

// Copies the bit pattern of the float. A cast to an integer would turn 300.0f into the number 300
// and lose the float format that the rows use.
QByteArray floatBytes(float f)
{
    std::uint32_t raw;
    std::memcpy(&raw, &f, 4);
    QByteArray b;
    putU32(b, raw);
    return b;
}

// A statistics process whose agent is a script of replies by command.
class ScriptedScanDir : public TScanDirProcess {
public:
    // The last argument 2 leaves a process unopened, as the statistics process test below shows,
    // so this one needs no server and gets its data from Call alone.
    ScriptedScanDir() : TScanDirProcess(0, QString(), false, 2) {}
    // Hands out the scripted replies of a command in order, filled with zeros to the length the
    // caller asks for; a longer one is not cut. A command without a reply left fails, also one
    // that was never scripted, for which operator[] makes an empty queue. reply must not be null
    // while replies remain.
    bool Call(std::uint32_t command, const QByteArray&, QByteArray* reply, int replyLen) override
    {
        auto& queue = replies[command];
        if (queue.empty())
            return false;
        *reply = queue.front().leftJustified(replyLen, '\0');
        queue.pop_front();
        return true;
    }
    std::map<std::uint32_t, std::deque<QByteArray>> replies;
};

} // namespace

TEST(AgentFileBlocks, StatisticsBlockHoldsTheDosPathAndRefusesOneOver255)
{
    auto block = fileblocks::DirStatsParams(QStringLiteral("DATA:SHARED"), true);
    ASSERT_TRUE(block);
    // A flag byte, a length byte (0x0B is 11), the path and zeros: 1 + 1 + 11 + 244 = 257 bytes,
    // whatever the path's length. The literal is split because "\x0B" would otherwise take the D
    // and A of DATA as further hex digits.
    QByteArray expected = QByteArray("\x01\x0B" "DATA:SHARED", 13) + QByteArray(244, '\0');
    EXPECT_EQ(block->toHex(), expected.toHex());

    // 5 + 250 makes exactly 255 characters, the most that the single length byte can express.
    QString path255 = QStringLiteral("DATA:") + QString(250, u'A');
    ASSERT_TRUE(fileblocks::DirStatsParams(path255, false));
    // Without the cast a signed char would give -1 here instead of 255.
    EXPECT_EQ(quint8(fileblocks::DirStatsParams(path255, false)->at(1)), 255);
    // Cut to 255 it would name another folder: not sent at all.
    EXPECT_FALSE(fileblocks::DirStatsParams(path255 + u'B', false));
}

TEST(AgentFileBlocks, StatisticsProcessSendsItsBlockAndStaysUnopenedForALongPath)
{
    makeFolder("FS1", "DATA", "T48STAT");
    {
        // The braces end the process before its block is read back. The block has the same 257
        // bytes as above: 1 + 1 + 12 + 243.
        TScanDirProcess scan(refOf("FS1"), QStringLiteral("DATA:T48STAT"), true, 0);
        ASSERT_TRUE(scan.IsStarted());
    }
    EXPECT_EQ(lastBlock(agent::DirStatsKind).toHex(),
              (QByteArray("\x01\x0C" "DATA:T48STAT", 14) + QByteArray(243, '\0')).toHex());
    // 5 + 251 = 256 characters, one too many for the length byte: the process must report itself
    // as not started.
    TScanDirProcess longPath(refOf("FS1"), QStringLiteral("DATA:") + QString(251, u'X'), true, 0);
    EXPECT_FALSE(longPath.IsStarted());
    TScanDirProcess never(refOf("FS1"), QStringLiteral("DATA:T48STAT"), true, 2);
    EXPECT_FALSE(never.IsStarted());
}

TEST(AgentFileBlocks, SearchBlockRewritesStarAndSendsEmptyStringsAsTwoZeros)
{
    makeFolder("FS1", "DATA", "T48FIND");
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    ctrl.Path = QStringLiteral("DATA:T48FIND");
    // The two masks are treated differently: "*" becomes "*.*" in the caller's own ctrl, while
    // "a*" stays as typed there and is sent in capitals, as "A*".
    ctrl.Masks = QStringList{"*", "a*"};
    ctrl.SubDirs = 1;
    ctrl.EntryKinds = 3;
    ctrl.LegacyServer = 1;
    ctrl.CaseSensitive = 1;
    ctrl.SpareFlag1 = 1; // never sent
    ctrl.SpareFlag2 = 7;
    ctrl.OwnerKind = 1;
    ctrl.OwnerRelation = 2;
    ctrl.DateKind = 3;
    ctrl.AttrValue = 0x11223344;
    ctrl.AttrMask = 0x55667788;
    ctrl.AttrRelation = 1;
    ctrl.DateRelation = 3;
    ctrl.Date1 = 0x01020304;
    ctrl.Date2 = 0x05060708;
    ctrl.SizeRelation = 3;
    ctrl.Size1 = 100;
    ctrl.Size2 = 200;
    {
        TFileSearchProcess search(refOf("FS1"), ctrl);
        ASSERT_TRUE(search.IsStarted());
    }
    EXPECT_EQ(ctrl.Masks, (QStringList{"*.*", "a*"}));

    QByteArray expected;
    putU32(expected, 0);
    putU32(expected, 0);
    // The run ends with 7, 1, 2, 3, which are SpareFlag2, OwnerKind, OwnerRelation and DateKind.
    // The length 13 is given because the literal contains zero bytes.
    expected += QByteArray("\x01\x00\x00\x03\x01\x00\x00\x00\x01\x07\x01\x02\x03", 13);
    putU32(expected, 0x11223344);
    putU32(expected, 0x55667788);
    expected += QByteArray("\x01\x03", 2);
    putU32(expected, 0x01020304);
    putU32(expected, 0x05060708);
    expected += '\x03';
    putU32(expected, 100);
    putU32(expected, 200);
    // The fixed part: 8 + 13 + 8 + 2 + 8 + 1 + 8 = 48 bytes. The counted strings follow it, so a
    // field added or widened here shifts all of them.
    ASSERT_EQ(expected.size(), 48);
    // Path, joined masks and three empty strings. Each empty string still sends its zero length,
    // since the strings are found by position.
    expected += counted("DATA:T48FIND") + counted("*.*,A*") + QByteArray(2, '\0') + QByteArray(2, '\0') +
                QByteArray(2, '\0');
    EXPECT_EQ(lastBlock(agent::FileSearchKind).toHex(), expected.toHex());
}

TEST(AgentFileBlocks, SearchBlockOver513BytesIsRefusedBeforeOpening)
{
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    makeFolder("FS1", "DATA", "T48FIND");
    ctrl.Path = QStringLiteral("DATA:T48FIND");
    // 48 + 14 + 2 + 2 + text + 2 + 2: a text of 443 bytes makes 513.
    struct Case {
        int textLength;
        bool opens;
    };
    for (Case c : {Case{443, true}, Case{444, false}}) {
        ctrl.Text = QString(c.textLength, u'T');
        // SearchParams builds the block even when it is one byte too long (514); it is the process
        // that refuses to open with it. The statistics and purge builders differ: they return no
        // block at all.
        ASSERT_EQ(fileblocks::SearchParams(ctrl, 0).size(), 513 + (c.opens ? 0 : 1));
        nwclient::SimSetFileAgentMode("FS1", 0);
        // Taken just before the process is made, so that an unchanged block afterwards shows that
        // the refusal came before any sending.
        QByteArray before = lastBlock(agent::FileSearchKind);
        TFileSearchProcess search(refOf("FS1"), ctrl);
        EXPECT_EQ(search.IsStarted(), c.opens) << c.textLength;
        if (!c.opens) {
            EXPECT_EQ(lastBlock(agent::FileSearchKind), before); // nothing reached the agent
        }
    }
}

TEST(AgentFileBlocks, PurgeBlockAndItsLimitOf500Characters)
{
    // A 32-bit date, a flag byte and three counted strings: 4 + 1 + 8 + 7 + 2 = 22 bytes, the last
    // two being the empty owner.
    auto block = fileblocks::PurgeParams("DATA:X", "*.TMP", 0x5A210000, "", true);
    ASSERT_TRUE(block);
    QByteArray expected;
    putU32(expected, 0x5A210000);
    expected += '\x01';
    expected += counted("DATA:X") + counted("*.TMP") + QByteArray(2, '\0');
    EXPECT_EQ(block->toHex(), expected.toHex());

    // The limit counts the characters of path, mask and owner together: 6 + 5 + 488 = 499 is
    // accepted, one more makes 500 and is refused.
    QString owner499 = QString(499 - 6 - 5, u'O');
    EXPECT_TRUE(fileblocks::PurgeParams("DATA:X", "*.TMP", 0, owner499, false));
    EXPECT_FALSE(fileblocks::PurgeParams("DATA:X", "*.TMP", 0, owner499 + u'O', false));

    makeFolder("FS1", "DATA", "T48PURGE");
    // The same border through the process itself: 13 + 5 + 481 = 499 opens, and one more M does
    // not.
    QString mask = QString(499 - 13 - 5, u'M'); // "DATA:T48PURGE", "admin"
    TPurgeProcess opened(refOf("FS1"), "DATA:T48PURGE", mask, 0, "admin", false);
    EXPECT_TRUE(opened.IsStarted());
    TPurgeProcess refused(refOf("FS1"), "DATA:T48PURGE", mask + u'M', 0, "admin", false);
    EXPECT_FALSE(refused.IsStarted());
    // Each call fetches the next state. LastError is part of the condition so that a failing agent
    // ends the loop too.
    while (opened.QueryProgress() && opened.LastError() == 0) {
    }
    EXPECT_TRUE(opened.Done());
    EXPECT_EQ(opened.StatusText(), "Done");
}

TEST(AgentFileBlocks, FoundBatchesAreCheckedEntryByEntry)
{
    const QByteArray a = agentEntry("A.TXT", 0, 10);
    // Fills a batch to exactly 4097 bytes of entries.
    const QByteArray fill = agentEntry(QByteArray(4097 - a.size() - 31, 'F'), 1, 20);
    struct Case {
        const char* what;
        QByteArray reply;
        int entries; // -1: refused
    };
    // The entries may take 4097 bytes together and not one more. The 31 in the sums is what an
    // entry needs besides its name, which is why a stated length of 30 is refused. A count of zero
    // is a valid, empty batch, but a reply too short to hold the count is refused.
    const Case cases[] = {
        {"two entries", batch({a, agentEntry("B.DOC", 3, 20)}), 2},
        {"no entries", batch({}), 0},
        {"4097 in all", batch({a, fill}), 2},
        {"4098 in all", batch({a, agentEntry(QByteArray(4098 - a.size() - 31, 'F'), 1, 20)}), -1},
        {"an entry of 30", batch({agentEntry("", 0, 0, 30, false)}), -1},
        {"no NUL", batch({agentEntry("NONUL", 0, 0, 0, false)}), -1},
        {"longer than the reply", batch({agentEntry("LONG", 0, 0, 200)}), -1},
        {"more entries counted than sent", batch({a}, 2), -1},
        {"no count", QByteArray(2, '\0'), -1},
    };
    for (const Case& c : cases) {
        auto decoded = fileblocks::DecodeFoundBatch(c.reply);
        if (c.entries < 0) {
            EXPECT_FALSE(decoded) << c.what;
            continue;
        }
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoded->size(), c.entries) << c.what;
    }
    // The second entry is the one examined, since it is found only if the length of the first was
    // followed correctly. The times and dates run from 0x1000 to 0x1006, so two exchanged fields
    // would show.
    auto two = fileblocks::DecodeFoundBatch(batch({a, agentEntry("B.DOC", 3, 20)}));
    ASSERT_TRUE(two);
    const TNWEntryInfo& b = (*two)[1];
    EXPECT_EQ(fileblocks::EntryName(b), "B.DOC");
    EXPECT_EQ(b.nameLength, 5);
    EXPECT_EQ(b.dirEntryNumber, 3u);
    EXPECT_EQ(b.dataStreamSize, 20u);
    EXPECT_EQ(b.attributes, 0x20u);
    EXPECT_EQ(b.modifyTime, 0x1000);
    EXPECT_EQ(b.modifyDate, 0x1001);
    EXPECT_EQ(b.creationTime, 0x1002);
    EXPECT_EQ(b.creationDate, 0x1003);
    EXPECT_EQ(b.lastAccessDate, 0x1004);
    EXPECT_EQ(b.archiveTime, 0x1005);
    EXPECT_EQ(b.archiveDate, 0x1006);
}

// The fields must stay at these offsets, so a member added, reordered or widened before any of
// them fails here. nameLength is a single byte at 84, directly in front of name at 85.
TEST(AgentFileBlocks, EntryRecordKeepsTheClientLibraryOffsets)
{
    static_assert(sizeof(TNWEntryInfo) == 344);
    EXPECT_EQ(offsetof(TNWEntryInfo, spaceAllocated), 0u);
    EXPECT_EQ(offsetof(TNWEntryInfo, attributes), 4u);
    EXPECT_EQ(offsetof(TNWEntryInfo, dataStreamSize), 12u);
    EXPECT_EQ(offsetof(TNWEntryInfo, creationTime), 22u);
    EXPECT_EQ(offsetof(TNWEntryInfo, creationDate), 24u);
    EXPECT_EQ(offsetof(TNWEntryInfo, creatorId), 28u);
    EXPECT_EQ(offsetof(TNWEntryInfo, modifyTime), 32u);
    EXPECT_EQ(offsetof(TNWEntryInfo, modifyDate), 34u);
    EXPECT_EQ(offsetof(TNWEntryInfo, modifierId), 36u);
    EXPECT_EQ(offsetof(TNWEntryInfo, lastAccessDate), 40u);
    EXPECT_EQ(offsetof(TNWEntryInfo, archiveTime), 42u);
    EXPECT_EQ(offsetof(TNWEntryInfo, archiveDate), 44u);
    EXPECT_EQ(offsetof(TNWEntryInfo, archiverId), 48u);
    EXPECT_EQ(offsetof(TNWEntryInfo, dirEntryNumber), 56u);
    EXPECT_EQ(offsetof(TNWEntryInfo, nameLength), 84u);
    EXPECT_EQ(offsetof(TNWEntryInfo, name), 85u);
}

TEST(AgentFileBlocks, RepeatedOwnerAddsItsSizesWhileARepeatedFolderKeepsItsFirstRow)
{
    ScriptedScanDir scan;
    QByteArray progress = QByteArray(1, '\1');
    for (std::uint32_t v : {5u, 0u, 2u, 3u, 0u})
        putU32(progress, v);
    progress += floatBytes(300) + floatBytes(8192);
    scan.replies[0].push_back(progress);
    // One owner row: id, size, allocated size and number of files, 4 bytes each. The sizes travel
    // as floats, the number of files as an integer.
    auto owner = [](std::uint32_t id, float size, float allocated, std::uint32_t files) {
        QByteArray b;
        putU32(b, id);
        b += floatBytes(size) + floatBytes(allocated);
        putU32(b, files);
        return b;
    };
    // The same owner twice: size 100 + 50 = 150 and allocated 4096 + 4096 = 8192 are added, but
    // the number of files stays at the first row's 3.
    scan.replies[1] = {owner(0xABC, 100, 4096, 3), owner(0xABC, 50, 4096, 9)};
    // A folder row carries its name in a field of 256 bytes, filled with zeros, after 12 bytes of
    // numbers.
    auto folder = [](const QByteArray& name, float size, std::uint32_t files) {
        QByteArray b = floatBytes(size) + floatBytes(4096);
        putU32(b, files);
        return b + name + QByteArray(256 - name.size(), '\0');
    };
    // The first row is the start folder's own files.
    scan.replies[2] = {folder("PROJ", 1, 1), folder("DOCS", 10, 1), folder("DOCS", 20, 2)};
    scan.QueryProgress();
    TStatResultList owners, folders;
    scan.FetchOwners(owners);
    scan.FetchSubdirs(folders);
    ScriptedScanDir twin;
    twin.replies[0].push_back(progress);
    // The start folder's own row and a subfolder may have the same name and still be two rows. The
    // third row repeats the subfolder and is dropped, so the files sum to 1 + 1 = 2. The sum is
    // checked because IndexOf could not tell the two rows apart by name.
    twin.replies[2] = {folder("DATA", 1, 1), folder("DATA", 10, 1), folder("DATA", 20, 2)};
    TStatResultList twinFolders;
    twin.FetchSubdirs(twinFolders);
    ASSERT_EQ(twinFolders.Count(), 2) << "a first-level DATA in the start folder DATA keeps its row";
    EXPECT_EQ(twinFolders.Values(0).FileCount + twinFolders.Values(1).FileCount, 2);
    ASSERT_EQ(owners.Count(), 1);
    EXPECT_EQ(owners.Name(0), "00000ABC");
    EXPECT_EQ(owners.Values(0).Size, 150);
    EXPECT_EQ(owners.Values(0).Allocated, 8192);
    EXPECT_EQ(owners.Values(0).FileCount, 3);
    ASSERT_EQ(folders.Count(), 2);
    int docs = folders.IndexOf("DOCS");
    // IndexOf must have found the name before docs is used as an index.
    ASSERT_GE(docs, 0);
    EXPECT_EQ(folders.Values(docs).Size, 10);
    EXPECT_EQ(folders.Values(docs).FileCount, 1);
}
