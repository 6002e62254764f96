// The search and statistics threads on a real simulated folder, by the
// agent and by the client library: the same hits and rows both ways.
#include "DiskTestSupport.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "netware/client/FileAgentControl.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/DosDateTime.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <set>

using namespace disktest;

namespace {

// Gives a stamp with the DOS date in the high 16 bits and the time in the low 16, so shifting it
// right by 16 leaves the bare date. Without a time it means midnight.
std::uint32_t packed(int y, int m, int d, int h = 0, int min = 0)
{
    nwwire::dosdate::DosStamp s = nwwire::dosdate::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
    return PackNWDateTime(s.date, s.time);
}

std::set<QString> search(const TSearchCtrl& ctrl, bool agent)
{
    SwitchScope road(nwswitches::RP_SearchFiles, agent);
    // The thread is given a pointer to the cache, so the cache is declared first and goes away
    // last.
    searchresults::TFileCache cache;
    auto thread = TExThread::Create<TFileSearchThread>(&cache);
    thread->StartSearch(refOf("FS1"), ctrl);
    thread->WaitActive(20000);
    // A set, so the two roads may find the files in a different order and still compare equal.
    std::set<QString> names;
    for (const auto& item : cache.Items)
        names.insert(item.Name);
    return names;
}

// Starts from the defaults with the owner test off, so that a case has to set only the test it is
// about.
TSearchCtrl ctrlFor(const QString& path)
{
    TSearchCtrl c;
    InitSearchCtrl(c);
    c.Path = path;
    c.OwnerKind = searchctrl::NoOwnerTest;
    return c;
}

// The files are made once for the whole suite, so a test using this fixture must leave them as
// they are.
class SearchFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        writeFile("FS1", "DATA", "T48M/A100.DAT", QByteArray(100, 'a'));
        writeFile("FS1", "DATA", "T48M/B150.DAT", QByteArray(150, 'b'));
        writeFile("FS1", "DATA", "T48M/C200.DAT", QByteArray(200, 'c'));
        writeFile("FS1", "DATA", "T48M/H.TXT", "hidden");
        writeFile("FS1", "DATA", "T48M/R.TXT", "read only");
        ConnRef ref = refOf("FS1");
        ConnHandle h = 0;
        ASSERT_EQ(nwclient::OpenConnByReference(ref, 1, 0, h), 0);
        // The attributes are set outright, so the cases do not depend on what a newly written file
        // has. 0x20 is archive; H.TXT gets hidden as well (0x22) and R.TXT read-only (0x21).
        for (const char* name : {"A100.DAT", "B150.DAT", "C200.DAT"})
            SetFileAttributes(h, QStringLiteral("DATA:T48M\\") + name, 0x20);
        SetFileAttributes(h, "DATA:T48M\\H.TXT", 0x22);
        SetFileAttributes(h, "DATA:T48M\\R.TXT", 0x21);
        // The stamps of A100.DAT and B150.DAT are later used as the exact bounds of a date range,
        // so changing them here changes those cases too.
        SetModifyDate(ref, "DATA:T48M\\A100.DAT", true, packed(2020, 1, 1, 10, 0));
        SetModifyDate(ref, "DATA:T48M\\B150.DAT", true, packed(2020, 6, 15, 18, 30));
        SetModifyDate(ref, "DATA:T48M\\C200.DAT", true, packed(2021, 1, 1, 9, 0));
        SetModifyDate(ref, "DATA:T48M\\H.TXT", true, packed(2022, 1, 1));
        SetModifyDate(ref, "DATA:T48M\\R.TXT", true, packed(2022, 1, 1));
        // An id of 0 would mean that the name was not found, and the owner cases would then test
        // nothing.
        std::uint32_t jsmith = GetObjectID(h, "jsmith.sales.corp");
        ASSERT_NE(jsmith, 0u);
        SetFileOwnerID(h, "DATA:T48M\\B150.DAT", jsmith);
        SetFileOwnerID(h, "DATA:T48M\\C200.DAT", 0x0BADF00D); // an id without a name
        TNWEntryInfo info{};
        ASSERT_EQ(GetEntryInfo(h, "DATA:T48M\\B150.DAT", info, SearchFiles), 0);
        // The name is read back from the id stored with the file, so the owner cases compare with
        // the form the server gives and not with the one typed above.
        ownerName = GetObjectFullName(h, info.creatorId);
        nwclient::CloseConn(h);
        ASSERT_FALSE(ownerName.isEmpty());
    }
    static QString ownerName;
};
QString SearchFolder::ownerName;

} // namespace

TEST_F(SearchFolder, OneMatcherTableGivesTheSameHitsByAgentAndByClient)
{
    using Names = std::set<QString>;
    const Names all{"A100.DAT", "B150.DAT", "C200.DAT", "H.TXT", "R.TXT"};
    struct Case {
        const char* what;
        std::function<void(TSearchCtrl&)> set;
        Names hits;
    };
    // Size bounds are exclusive: less than 150 leaves out B150.DAT, and between 100 and 200 leaves
    // out both ends. H.TXT has 6 bytes and R.TXT 9. With AttrRelation 0 one common bit is enough;
    // with 1 all are needed, so H.TXT with 0x22 fails the mask 0x21. An owner without a name
    // counts as different. File masks ignore case, and one match among several is enough.
    const Case cases[] = {
        {"no test", [](TSearchCtrl&) {}, all},
        {"size equal 100", [](TSearchCtrl& c) { c.SizeRelation = 0, c.Size1 = 100; }, {"A100.DAT"}},
        {"size less 150", [](TSearchCtrl& c) { c.SizeRelation = 1, c.Size1 = 150; },
         {"A100.DAT", "H.TXT", "R.TXT"}},
        {"size between 100 and 200", [](TSearchCtrl& c) { c.SizeRelation = 3, c.Size1 = 100, c.Size2 = 200; },
         {"B150.DAT"}},
        {"dates between, packed and inclusive",
         [](TSearchCtrl& c) {
             // Both bounds are the exact stamps of files, A100.DAT and B150.DAT, and both files
             // must be found.
             c.DateKind = 0, c.DateRelation = 3, c.Date1 = packed(2020, 1, 1, 10, 0);
             c.Date2 = packed(2020, 6, 15, 18, 30);
         },
         {"A100.DAT", "B150.DAT"}},
        {"dates between, bare DOS dates",
         [](TSearchCtrl& c) {
             // Bare dates stand for whole days. B150.DAT was changed at 18:30 on the last day and
             // still counts; a bound taken as midnight would lose it.
             c.DateKind = 0, c.DateRelation = 3, c.Date1 = packed(2020, 1, 1) >> 16;
             c.Date2 = packed(2020, 6, 15) >> 16;
         },
         {"A100.DAT", "B150.DAT"}},
        {"date equal, bare", [](TSearchCtrl& c) { c.DateKind = 0, c.DateRelation = 0, c.Date1 = packed(2021, 1, 1) >> 16; },
         {"C200.DAT"}},
        {"attributes any of hidden, read-only",
         [](TSearchCtrl& c) { c.AttrMask = 0x03, c.AttrValue = 0x03, c.AttrRelation = 0; }, {"H.TXT", "R.TXT"}},
        {"attributes all of read-only and archive",
         [](TSearchCtrl& c) { c.AttrMask = 0x21, c.AttrValue = 0x21, c.AttrRelation = 1; }, {"R.TXT"}},
        {"owner equal", [](TSearchCtrl& c) { c.OwnerKind = 0, c.OwnerRelation = 0, c.OwnerName = ownerName; },
         {"B150.DAT"}},
        {"owner different", [](TSearchCtrl& c) { c.OwnerKind = 0, c.OwnerRelation = 1, c.OwnerName = ownerName; },
         {"A100.DAT", "C200.DAT", "H.TXT", "R.TXT"}},
        {"owner without a name", [](TSearchCtrl& c) { c.OwnerKind = 0, c.OwnerRelation = 2; }, {"C200.DAT"}},
        {"one mask", [](TSearchCtrl& c) { c.Masks = {"*.txt"}; }, {"H.TXT", "R.TXT"}},
        {"two masks", [](TSearchCtrl& c) { c.Masks = {"A*", "C*"}; }, {"A100.DAT", "C200.DAT"}},
        {"an exclude mask", [](TSearchCtrl& c) { c.ExcludeMasks = {"*.DAT"}; }, {"H.TXT", "R.TXT"}},
    };
    // Each case runs by the client library first and then by the agent, against the same expected
    // hits.
    for (const Case& c : cases) {
        TSearchCtrl ctrl = ctrlFor("DATA:T48M");
        c.set(ctrl);
        EXPECT_EQ(search(ctrl, false), c.hits) << "client: " << c.what;
        QByteArray before;
        nwclient::SimReadFileAgentBlock("FS1", nwwire::agent::cse6::FileSearchKind, before);
        EXPECT_EQ(search(ctrl, true), c.hits) << "agent: " << c.what;
        QByteArray after;
        nwclient::SimReadFileAgentBlock("FS1", nwwire::agent::cse6::FileSearchKind, after);
        // The block is read after the run by the agent, and byte 12 has to be 1 whichever test the
        // case sets.
        EXPECT_EQ(after.at(12), '\1') << "the legacy flag is always sent: " << c.what;
    }
}

TEST(SearchText, FoundAcrossBlocksFoldedAndTheAccessDateKept)
{
    QByteArray big(70000, 'x');
    // The word takes the bytes 32765 to 32770, so three letters lie before 32768 and three from
    // there on. A search that looked at blocks of 32768 one by one would miss it. Six bytes
    // replace six, so the size stays 70000.
    big.replace(32765, 6, "needle");
    writeFile("FS1", "DATA", "T48T/BIG.BIN", big);
    writeFile("FS1", "DATA", "T48T/CAFE.TXT", "au caf\xe9 du coin"); // Windows-1252
    writeFile("FS1", "DATA", "T48T/EMPTY.TXT", "");
    writeFile("FS1", "DATA", "T48T/OTHER.TXT", "nothing here");
    ConnRef ref = refOf("FS1");
    // An old date, so that a read which moved the access date to today would show.
    const std::uint32_t oldAccess = packed(2019, 3, 4);
    for (const char* name : {"BIG.BIN", "CAFE.TXT", "OTHER.TXT"})
        SetLastAccessDate(ref, QStringLiteral("DATA:T48T\\") + name, oldAccess);

    struct Case {
        const char* what;
        QString text;
        bool caseSensitive;
        std::set<QString> hits;
    };
    // The letter x occurs only in the filling of BIG.BIN, so the last case would show at once if
    // the empty file were taken for a match.
    const Case cases[] = {
        {"across 32768", "NEEDLE", false, {"BIG.BIN"}},
        {"exact case", "needle", true, {"BIG.BIN"}},
        {"exact case misses", "NEEDLE", true, {}},
        {"an accented capital finds its small letter", QStringLiteral("CAF\u00C9"), false, {"CAFE.TXT"}},
        {"an empty file never matches", "x", false, {"BIG.BIN"}},
    };
    for (const Case& c : cases) {
        TSearchCtrl ctrl = ctrlFor("DATA:T48T");
        ctrl.Text = c.text;
        ctrl.CaseSensitive = c.caseSensitive;
        EXPECT_EQ(search(ctrl, false), c.hits) << "client: " << c.what;
        EXPECT_EQ(search(ctrl, true), c.hits) << "agent: " << c.what;
    }
    TNWEntryInfo info{};
    // By now every case has searched the folder twice, once by each road. The field holds a date
    // without a time, hence the shift.
    ASSERT_TRUE(GetEntryInfoByRef(ref, "DATA:T48T\\CAFE.TXT", info, SearchFiles));
    EXPECT_EQ(info.lastAccessDate, oldAccess >> 16) << "the content test put the date back";
}

TEST(SearchStop, AStopDuringAContentSearchReportsNothing)
{
    // The word stands behind 4194304 other bytes. A search that ran to the end would find it, so
    // an empty cache shows that the stop took effect.
    writeFile("FS1", "DATA", "T48STOP/HUGE.BIN", QByteArray(4 * 1024 * 1024, 'z') + "needle");
    SwitchScope road(nwswitches::RP_SearchFiles, false);
    searchresults::TFileCache cache;
    auto thread = TExThread::Create<TFileSearchThread>(&cache);
    thread->SetOnProgress([](TCustomSearchThread& t) {
        // The stop waits until a file is named as current, so that it falls into the search and
        // not before its first file.
        if (!t.CurrentFile().isEmpty())
            t.BreakRun(false);
    });
    TSearchCtrl ctrl = ctrlFor("DATA:T48STOP");
    ctrl.Text = "NEEDLE";
    thread->StartSearch(refOf("FS1"), ctrl);
    thread->WaitActive(20000);
    EXPECT_EQ(cache.Count(), 0);
}

TEST(FileStats, RowsByClientEqualRowsByAgent)
{
    // DATA:T48ST\DATA holds its own file, a folder DATA and a folder DOCS.
    writeFile("FS1", "DATA", "T48ST/DATA/ROOT.TXT", QByteArray(10, 'r'));
    writeFile("FS1", "DATA", "T48ST/DATA/DATA/IN.TXT", QByteArray(5000, 'i'));
    writeFile("FS1", "DATA", "T48ST/DATA/DOCS/ONE.TXT", QByteArray(20, 'o'));
    writeFile("FS1", "DATA", "T48ST/DATA/DOCS/DEEP/TWO.TXT", QByteArray(30, 't'));
    ConnRef ref = refOf("FS1");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(ref, 1, 0, h), 0);
    // Two different ids, neither with a name: both files have to end up in the same owner row.
    SetFileOwnerID(h, "DATA:T48ST\\DATA\\DOCS\\ONE.TXT", 0x0BADF00D);
    SetFileOwnerID(h, "DATA:T48ST\\DATA\\DOCS\\DEEP\\TWO.TXT", 0x0BADF00E);
    nwclient::CloseConn(h);

    // The value 2 takes the client library and 0 the agent. The finished thread is returned
    // because the rows and totals are read from it afterwards.
    auto run = [&](std::uint8_t useAgent) {
        auto thread = TExThread::Create<TFileStatsThread>();
        thread->SetUseAgent(useAgent);
        thread->Start(ref, "DATA:T48ST\\DATA", true);
        thread->WaitActive(20000);
        return thread;
    };
    auto client = run(2);
    auto agent = run(0);
    for (auto* t : {client.get(), agent.get()}) {
        const char* road = t == client.get() ? "client" : "agent";
        EXPECT_EQ(t->FileCount(), 4) << road;
        // The four files add up to 10 + 5000 + 20 + 30 = 5060 bytes.
        EXPECT_EQ(t->TotalSize(), 5060) << road;
        // Space is counted in blocks of 4096. Three files need one block each and the one of 5000
        // bytes needs two, five in all.
        EXPECT_EQ(t->TotalAllocated(), 4 * 4096 + 4096) << road;
        QStringList names;
        for (const auto& row : t->Subdirs().Rows())
            names << QStringLiteral("%1:%2:%3").arg(row.Name).arg(row.Values.FileCount).arg(row.Values.Size);
        // The first row holds the files directly in the starting folder, under that folder's own
        // name. The subfolder DATA has the same name and must keep a row of its own. DOCS includes
        // what lies in DEEP, 20 + 30 = 50 bytes.
        EXPECT_EQ(names, (QStringList{"DATA:1:10", "DATA:1:5000", "DOCS:2:50"})) << road;
        // The name of the row begins with a space, and without it the row would not be found.
        int unowned = t->Owners().IndexOf(" UNOWNED");
        ASSERT_GE(unowned, 0) << road;
        EXPECT_EQ(t->Owners().Values(unowned).FileCount, 2) << road;
        EXPECT_EQ(t->Owners().Values(unowned).Size, 50) << road;
        // The unowned row and one more, as the two files left alone share an owner.
        EXPECT_EQ(t->Owners().Count(), 2) << road;
    }
    // A volume root: the root's own files under "".
    auto root = TExThread::Create<TFileStatsThread>();
    root->SetUseAgent(2);
    root->Start(ref, "DATA:", true);
    root->WaitActive(30000);
    // Besides the row of the root there is at least one for T48ST, made above.
    ASSERT_GT(root->Subdirs().Count(), 1);
    EXPECT_EQ(root->Subdirs().IndexOf(""), 0);
}
