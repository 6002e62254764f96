// Loading a folder's entries (by the agent, by the client library, and the
// fall-back when the agent's batches are malformed), their order, and the
// small directory operations.
#include "DiskTestSupport.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileList.h"
#include "netware/filescore/FileProcesses.h"
#include "foundation/EAbort.h"
#include "netware/NWErrors.h"
#include "netware/client/FileAgentControl.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace disktest;
using filelist::TFileObject;

namespace {

// What one run of the list thread left behind: the names in the order they were taken, and whether
// the agent delivered them.
struct Load {
    QStringList names;
    bool byAgent = false;
    int updates = 0;
};

Load load(const QString& dir, bool agent, bool scanDirs = true, const QString& mask = "*.*")
{
    // The switch goes back to its earlier state when load returns, so a run by the agent does not
    // change the road of the next run.
    SwitchScope road(nwswitches::RP_DirScan, agent);
    auto thread = TExThread::Create<filelist::TFileListThread>();
    Load out;
    QList<TFileObject> view;
    // A batch marked reset voids what was taken before it. Without the clear, names from before
    // the reset would stay in the view beside the new ones.
    auto take = [&](filelist::TFileListThread& t) {
        filelist::FileBatch batch = t.Cache().TakeNew();
        if (batch.reset)
            view.clear();
        view += batch.entries;
    };
    // The callback reaches view and out by reference, so both have to outlive the updates of the
    // thread.
    thread->SetOnUpdate([&](filelist::TFileListThread& t) {
        ++out.updates;
        take(t);
    });
    thread->Start(refOf("FS1"), dir, scanDirs, mask);
    thread->WaitActive(30000);
    // Entries that reached the cache after the last update would be missed without this further
    // take.
    take(*thread);
    for (const TFileObject& o : view)
        out.names << o.Name;
    // Asked only after the wait, since a malformed batch can turn a run begun by the agent into
    // one by the client library.
    out.byAgent = thread->LoadedByAgent();
    return out;
}

// Sets just the fields the sort cases depend on; the others keep the defaults of TFileObject.
TFileObject object(const QString& name, std::uint32_t size, bool dir = false)
{
    TFileObject o;
    o.Name = name;
    o.Size = size;
    o.IsDirectory = dir;
    return o;
}

QStringList names(const QList<TFileObject>& items)
{
    QStringList out;
    for (const TFileObject& o : items)
        out << o.Name;
    return out;
}

} // namespace

TEST(FileListLoad, AgentAndClientGiveTheSameEntriesAndAMalformedBatchFallsBack)
{
    // The folder has three entries of its own. inner.txt lies one level deeper and must not show
    // up, so a listing that descended would fail here.
    writeFile("FS1", "DATA", "T48L/one.txt", "1");
    writeFile("FS1", "DATA", "T48L/Two Words.doc", "22");
    writeFile("FS1", "DATA", "T48L/SUB/inner.txt", "3");
    Load client = load("DATA:T48L", false);
    Load agent = load("DATA:T48L", true);
    QStringList sortedClient = client.names, sortedAgent = agent.names;
    // The order of arrival is not part of the check, so both lists are sorted. Without regard to
    // case SUB falls between one.txt and Two Words.doc; a case-sensitive sort would put it first.
    sortedClient.sort(Qt::CaseInsensitive);
    sortedAgent.sort(Qt::CaseInsensitive);
    EXPECT_EQ(sortedClient, (QStringList{"one.txt", "SUB", "Two Words.doc"}));
    EXPECT_EQ(sortedAgent, sortedClient);
    EXPECT_FALSE(client.byAgent);
    EXPECT_TRUE(agent.byAgent);

    // Mode 1 stays on until the end of the test, when the destructor sets the mode back to 0.
    AgentMode malformed(1);
    Load fallback = load("DATA:T48L", true);
    // The agent road was switched on, yet the flag must be false, because the client library
    // supplied the listing in the end.
    EXPECT_FALSE(fallback.byAgent);
    fallback.names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(fallback.names, sortedClient);
}

TEST(FileListLoad, AListingWhoseAgentIsDoneAndBringsNothingEnds)
{
    // A search that never ends is stopped by the caller; a listing of an
    // empty folder ends with nothing added.
    makeFolder("FS1", "DATA", "T48EMPTY");
    QStringList list;
    TDirListProcess process(refOf("FS1"), "DATA:T48EMPTY", "*.*", 1);
    ASSERT_TRUE(process.IsStarted());
    // An empty folder counts as success: GetList returns true and leaves the list as empty as it
    // was.
    EXPECT_TRUE(process.GetList(list));
    EXPECT_TRUE(list.isEmpty());
}

TEST(FileListLoad, AnEntryScanListsItsFolderOncePerScan)
{
    // The number is padded to three digits, giving F000.DAT to F299.DAT, 300 different names.
    for (int i = 0; i < 300; ++i)
        writeFile("FS1", "DATA", QStringLiteral("T48MANY/F%1.DAT").arg(i, 3, 10, QChar(u'0')), "x");
    std::uint32_t before = 0, after = 0;
    // The counter covers everything read on the server so far, so only the difference between the
    // two readings belongs to this load.
    ASSERT_EQ(nwclient::SimReadFolderReads("FS1", before), 0);
    Load client = load("DATA:T48MANY", false, false);
    ASSERT_EQ(nwclient::SimReadFolderReads("FS1", after), 0);
    EXPECT_EQ(client.names.size(), 300);
    // The limit leaves room for a few extra reads. Listing the folder again for each entry would
    // add about 300 and break it clearly.
    EXPECT_LE(after - before, 10u) << "the folder was listed for every entry";
}

TEST(FileListEntries, SortKeysKeepFoldersInPlace)
{
    // The size 3000000000 is above 2147483647, the largest signed 32-bit value. A signed
    // comparison would take it for negative and put a.txt before the files of 10 bytes.
    const QList<TFileObject> items{object("b.txt", 10), object("DIR2", 0, true), object("a.txt", 3000000000u),
                                   object("c.txt", 10), object("dir1", 0, true)};
    struct Case {
        int key;
        bool ascending;
        QStringList order;
    };
    // With key 3 the two files of equal size stay in the order b.txt, c.txt in both directions,
    // and so do the folders dir1, DIR2; only the sizes and the place of the folder group turn
    // round. Key 2 turns everything round, names included. Key 9 leaves the items as they came in.
    const Case cases[] = {
        {3, true, {"dir1", "DIR2", "b.txt", "c.txt", "a.txt"}},
        {3, false, {"a.txt", "b.txt", "c.txt", "dir1", "DIR2"}},
        {2, true, {"dir1", "DIR2", "a.txt", "b.txt", "c.txt"}},
        {2, false, {"DIR2", "dir1", "c.txt", "b.txt", "a.txt"}},
        {9, true, {"b.txt", "DIR2", "a.txt", "c.txt", "dir1"}},
    };
    for (const Case& c : cases) {
        // SortFileObjects works in place, so each case sorts its own copy and starts from the same
        // mixed order.
        QList<TFileObject> sorted = items;
        filelist::SortFileObjects(sorted, c.key, c.ascending);
        EXPECT_EQ(names(sorted), c.order) << c.key << (c.ascending ? " ascending" : " descending");
    }
}

TEST(FileListEntries, TheNoTimeValueIsKeptAsZeroAndRecordsGoBothWays)
{
    TNWEntryInfo info{};
    // An item holds the date in the high word and the time in the low word: 0x5A22 and 0x1234
    // become 0x5A221234. The time 3166 is kept as 0, so this pair becomes 0x5A210000.
    info.modifyDate = 0x5A21;
    info.modifyTime = 3166;
    info.creationDate = 0x5A22;
    info.creationTime = 0x1234;
    info.dataStreamSize = 77;
    // Ten bytes are copied, without a closing null, so nameLength has to be set to match.
    std::memcpy(info.name, "REPORT.TXT", 10);
    info.nameLength = 10;
    TFileObject item;
    filelist::NWEntryToFileItem(item, info);
    EXPECT_EQ(item.Modified, 0x5A210000u);
    EXPECT_EQ(item.Created, 0x5A221234u);
    EXPECT_EQ(item.TypeName, "TXT");
    EXPECT_EQ(item.IconIndex, -1);
    TNWEntryInfo back;
    filelist::FileItemToNWEntry(item, back);
    EXPECT_EQ(back.creationTime, 0x1234);
    EXPECT_EQ(back.dataStreamSize, 77u);
    EXPECT_EQ(back.nameLength, 10);
    // The extension is what follows the last dot. A leading dot counts too, so the whole rest of
    // .profile is taken, and a name without a dot gives an empty text.
    EXPECT_EQ(ExtractExtension(".profile"), "profile");
    EXPECT_EQ(ExtractExtension("NOEXT"), "");
    EXPECT_EQ(ExtractExtension("a.b.c"), "c");
}

TEST(DirectoryOps, NewFoldersTakeTheFirstFreeName)
{
    // The plain name is taken beforehand, so numbering starts at (1). The second call gets (2)
    // because the first one really created its folder.
    makeFolder("FS1", "DATA", "T48NEW/New Folder");
    EXPECT_EQ(CreateNewDirectory(refOf("FS1"), "DATA:T48NEW"), "New Folder(1)");
    EXPECT_EQ(CreateNewDirectory(refOf("FS1"), "DATA:T48NEW"), "New Folder(2)");
    // LEGACY gets names of another form, without space or brackets. Its plain name is still free,
    // so the first call takes NEWDIR itself and the number starts with the second.
    ConnRef legacy = refOf("LEGACY");
    ASSERT_NE(legacy, 0u);
    QString first = CreateNewDirectory(legacy, "SYS:");
    QString second = CreateNewDirectory(legacy, "SYS:");
    QString third = CreateNewDirectory(legacy, "SYS:");
    EXPECT_EQ(QStringList({first, second, third}), QStringList({"NEWDIR", "NEWDIR1", "NEWDIR2"}));
}

TEST(DirectoryOps, TheWalkGoesUpFromTheLeavesAndAsksOkOrAbort)
{
    makeFolder("FS1", "DATA", "T48W/A/A1");
    makeFolder("FS1", "DATA", "T48W/B");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(refOf("FS1"), 1, 0, h), 0);
    QStringList order;
    EXPECT_TRUE(WalkDirectoryTree(h, "DATA:T48W", [&](ConnHandle, const QString& d) { order << d; }));
    // Each folder comes after those below it: A1 before A, and the starting folder last. An action
    // that empties or removes folders relies on this.
    EXPECT_EQ(order, (QStringList{"DATA:T48W\\A\\A1", "DATA:T48W\\A", "DATA:T48W\\B", "DATA:T48W"}));

    QStringList asked;
    for (WalkAnswer answer : {WalkAnswer::Ok, WalkAnswer::Abort}) {
        asked.clear();
        order.clear();
        SetWalkErrorQuestion([&](const QString& m) {
            asked << m;
            return answer;
        });
        bool whole = WalkDirectoryTree(h, "DATA:T48W", [&](ConnHandle, const QString& d) {
            // A1 is the first folder visited. After Ok the walk goes on with A, B and the top,
            // three entries; after Abort nothing has been noted yet, so the order stays empty.
            if (d.endsWith("A1"))
                throw std::runtime_error("cannot touch A1");
            order << d;
        });
        EXPECT_EQ(asked, QStringList{"cannot touch A1"});
        EXPECT_EQ(whole, answer == WalkAnswer::Ok);
        EXPECT_EQ(order.size(), answer == WalkAnswer::Ok ? 3 : 0);
    }
    // The question refers to local variables, so it has to be taken out before they go away.
    SetWalkErrorQuestion({});
    // Other exceptions become a question, but EAbort leaves the walk and reaches the caller.
    EXPECT_THROW(WalkDirectoryTree(h, "DATA:T48W", [](ConnHandle, const QString&) { throw EAbort(); }), EAbort);
    EXPECT_TRUE(HasSubdirectories(h, "DATA:T48W"));
    EXPECT_FALSE(HasSubdirectories(h, "DATA:T48W\\B"));
    QStringList subs;
    // Only the direct children are listed, A1 is not among them. The result is sorted because the
    // order of the listing is not checked.
    ListSubdirectories(h, "DATA:T48W", subs, true);
    subs.sort();
    EXPECT_EQ(subs, (QStringList{"DATA:T48W\\A", "DATA:T48W\\B"}));
    nwclient::CloseConn(h);
}

TEST(DirectoryOps, AHiddenFolderGetsItsRightsMaskThroughTheRetry)
{
    makeFolder("FS1", "DATA", "T48HID");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(refOf("FS1"), 1, 0, h), 0);
    // 0x12 is the folder bit 0x10 together with the hidden bit 0x02.
    SetDirAttributes(h, "DATA:T48HID", 0x12); // hidden
    SetInheritedRightsMask(refOf("FS1"), "DATA:T48HID", false, 0x00C3);
    TNWEntryInfo info{};
    // Both halves matter: the new mask has to be in place, and the attributes have to read 0x12 as
    // before, so a hidden bit taken off on the way must have been put back.
    ASSERT_EQ(GetEntryInfo(h, "DATA:T48HID", info, SearchDirs), 0);
    EXPECT_EQ(info.inheritedRightsMask, 0x00C3);
    EXPECT_EQ(info.attributes & 0xFF, 0x12u) << "the hidden bit came back";
    // A folder that does not exist ends in an exception and is not passed over in silence.
    EXPECT_THROW(SetInheritedRightsMask(refOf("FS1"), "DATA:T48NOSUCH", false, 0x00C3), TNWException);
    nwclient::CloseConn(h);
}

TEST(DirectoryOps, TreesGetTheirOwnerArchiverAndAttributes)
{
    writeFile("FS1", "DATA", "T48TREE/top.txt", "t");
    writeFile("FS1", "DATA", "T48TREE/SUB/inner.txt", "i");
    makeFolder("FS1", "DATA", "T48TREE/SUB/DEEP");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(refOf("FS1"), 1, 0, h), 0);
    // EXPECT is used because ASSERT returns without a value, which a lambda that returns info
    // cannot do. When the call fails, the check is recorded and the test goes on.
    auto entry = [&](const QString& path, std::uint16_t searchAttrs) {
        TNWEntryInfo info{};
        EXPECT_EQ(GetEntryInfo(h, path, info, searchAttrs), 0) << path.toStdString();
        return info;
    };
    // The order counts, as the checks below use positions: 0 is the top, 1 is SUB and 2 is DEEP.
    const QStringList folders{"DATA:T48TREE", "DATA:T48TREE\\SUB", "DATA:T48TREE\\SUB\\DEEP"};
    const QStringList files{"DATA:T48TREE\\top.txt", "DATA:T48TREE\\SUB\\inner.txt"};
    // Two different ids, so that a value left by an earlier step cannot pass for the result of a
    // later one.
    const std::uint32_t guest = 2, backup = 0x0B000021;

    SetOwner(refOf("FS1"), "DATA:T48TREE", false, guest, false);
    EXPECT_EQ(entry(folders[0], SearchDirs).creatorId, guest);
    EXPECT_NE(entry(folders[1], SearchDirs).creatorId, guest) << "without subDirs the folder alone";
    SetOwner(refOf("FS1"), "DATA:T48TREE", false, backup, true);
    for (const QString& f : folders + files)
        EXPECT_EQ(entry(f, f.endsWith(".txt") ? SearchFiles : SearchDirs).creatorId, backup) << f.toStdString();
    // Here the third argument is true, because the path names a file and not a folder.
    SetOwner(refOf("FS1"), files[0], true, guest, false);
    EXPECT_EQ(entry(files[0], SearchFiles).creatorId, guest);

    // Unlike SetOwner with subDirs, this changes the folders at every level but leaves the files
    // in them alone.
    SetArchiverTree(refOf("FS1"), "DATA:T48TREE", backup);
    for (const QString& f : folders)
        EXPECT_EQ(entry(f, SearchDirs).archiverId, backup) << f.toStdString();
    for (const QString& f : files)
        EXPECT_NE(entry(f, SearchFiles).archiverId, backup) << "files keep their archiver";

    // Without subDirs only SUB changes: 0x02 is joined by the folder bit to 0x12, while DEEP stays
    // at 0x10.
    SetDirAttributesTree(refOf("FS1"), "DATA:T48TREE\\SUB", 0x02, false);
    EXPECT_EQ(entry(folders[1], SearchDirs).attributes & 0xFF, 0x12u);
    EXPECT_EQ(entry(folders[2], SearchDirs).attributes & 0xFF, 0x10u);
    // Attributes are replaced, not added. SUB had 0x12 and now reads 0x30 like the others, so its
    // hidden bit is gone.
    SetDirAttributesTree(refOf("FS1"), "DATA:T48TREE", 0x20, true);
    for (const QString& f : folders)
        EXPECT_EQ(entry(f, SearchDirs).attributes & 0xFF, 0x30u) << f.toStdString();
    nwclient::CloseConn(h);
}
