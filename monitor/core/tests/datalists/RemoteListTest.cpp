// The list object of class 213008 on its own and the client's lists against
// it over loopback: name suffixes, full and incremental loads, deleted keys
// in batches, rows leaving the filter, one event per burst, a row larger
// than a reply's room, commands, and edits kept after a failed apply.
#include "../protocol/ServerTestSupport.h"
#include "TestSource.h"
#include "foundation/RemoteClient.h"
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteDataList.h"
#include "foundation/RemoteObjDataSetAdapter.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/RemoteDataListServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

using namespace testsupport;

namespace {

TEST(RemoteDataListObject, NameSuffixesAndClosedAnswers)
{
    auto server = std::make_shared<TDataListServer>();
    auto list = std::make_shared<TInternalRemoteDataListClass>(server, 12);
    list->Open("Test.@", "");
    // The object's number, 12, is added after a trailing "@". In "A@b@" there is an earlier "@" as
    // well, and that name stays as it is.
    EXPECT_EQ(list->ListName(), "Test.@12");
    list->Open("A@b@", "");
    EXPECT_EQ(list->ListName(), "A@b@");
    list->Open("", "");
    EXPECT_EQ(list->ListName(), "12");
    list->Open("X#", "");
    // A trailing "#" adds the object's number, a colon and a further number, here 1000.
    EXPECT_EQ(list->ListName(), "X#12:1000");
    server->RegisterSource("X#12:1000", std::make_shared<TTestSource>(), false);
    // "X#12:1000" is now taken by a registered source, so the same suffix is added a second time
    // to reach a free name.
    list->Open("X#", "");
    EXPECT_EQ(list->ListName(), "X#12:100012:1000");

    // A name no source knows leaves the object closed.
    EXPECT_FALSE(list->IsOpen());
    EXPECT_EQ(list->Refresh(), -1);
    const TDataListChangeInfo info = list->GetChangeInfo();
    // A closed list asks for a full reload with no changed rows, while Refresh and Perform answer
    // -1.
    EXPECT_TRUE(info.FullReload);
    EXPECT_EQ(info.ChangedCount, 0);
    TPacket reply;
    EXPECT_EQ(list->Perform("Echo", CreatePacketVars(nullptr), reply), -1);
    EXPECT_TRUE(list->IsReadOnly());
}

TEST(RemoteDataListObject, DeletedKeysInBatchesOfTheRoom)
{
    auto server = std::make_shared<TDataListServer>();
    auto source = std::make_shared<TTestSource>();
    server->RegisterSource("Keys", source, false);
    auto list = std::make_shared<TInternalRemoteDataListClass>(server, 3);
    list->Open("Keys", "");
    list->Refresh();
    // The source has no rows at all, but its Remove reports the key anyway, which is enough to
    // fill the list of deleted keys.
    for (int i = 0; i < 5000; ++i)
        source->Remove(i);
    TPacket first;
    first.SetRoom(16384);
    list->FetchDeletedKeys(0, first);
    first.Rewind();
    // The count and the keys share the room: 4 bytes for the count and 4095 keys of 4 bytes make
    // exactly 16384.
    EXPECT_EQ(first.ReadInteger(), 4095);
    TPacket second;
    second.SetRoom(16384);
    // The first argument says how many keys were already fetched, so this batch starts after 4095
    // and holds the remaining 905 of 5000.
    list->FetchDeletedKeys(4095, second);
    second.Rewind();
    EXPECT_EQ(second.ReadInteger(), 905);
    TPacket after;
    after.SetRoom(16384);
    list->FetchDeletedKeys(0, after);
    after.Rewind();
    EXPECT_EQ(after.ReadInteger(), -1) << "the keys went with the last batch";
}

// ---- over loopback

struct Loopback {
    // The class is registered before a client can ask for it, and the server listens before the
    // connect because the client needs its port.
    Loopback()
    {
        RegisterRemoteDataListClass();
        server.Listen();
        client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), true, 0,
                                                       QByteArray(KlShellHello), server.PortText());
        EXPECT_TRUE(client->Connect());
    }
    // The list server is shared by the process and keeps the first source registered under a name.
    // Names left behind would give a later test the old source.
    ~Loopback()
    {
        for (const auto& name : names)
            DataListServer()->UnregisterSource(name);
    }
    // Registers a source with the rows 1 to rows, named "row1", "row2" and so on, with the value
    // equal to the id. Row n therefore starts at index n - 1 of Rows(), which the tests use for
    // their checks.
    std::shared_ptr<TTestSource> Source(const QString& name, int rows, bool writable = true)
    {
        auto source = std::make_shared<TTestSource>(writable);
        std::vector<TestRow> all;
        for (int i = 1; i <= rows; ++i)
            all.push_back({i, QStringLiteral("row%1").arg(i), i});
        source->ResetAll(all);
        DataListServer()->RegisterSource(name, source, false);
        names << name;
        return source;
    }
    ServerHolder<TCustomServer> server;
    std::shared_ptr<TCustomRemoteClient> client;
    QStringList names;
};

// Polls every 5 ms and returns false once more than ms milliseconds have passed. The condition is
// tested before the clock, so one that already holds succeeds without a wait.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// An id that is not cached gives an empty string. The tests compare with QString() to show that a
// row is gone, which works because their rows have names.
QString NameOf(TRemoteDataList& list, qint32 id)
{
    int index = -1;
    if (!list.Cache().FindId(id, index))
        return {};
    return list.Cache().RowAt(index)->GetValueByName("Name").ToString();
}

TEST(RemoteDataListLoopback, FullThenIncrementalLoadsWithOneEventPerBurst)
{
    Loopback loop;
    auto source = loop.Source("Test.Inc", 300);
    TRemoteDataList list(loop.client, true, nullptr, "Test.Inc");
    std::atomic<int> events{0};
    list.OnChanged = [&](TCustomRemoteDataList&) { ++events; };
    ASSERT_TRUE(list.Active());
    EXPECT_EQ(list.Columns().KeyFieldName, "ID");
    EXPECT_EQ(list.Cache().Count(), 300);
    EXPECT_FALSE(list.Incremental()) << "a cached list is no snapshot list";
    list.Refresh(false); // the open's full reload

    // Twenty changes to one row and one deletion make 21 notifications, of which the client should
    // see a single event.
    for (int i = 0; i < 20; ++i)
        source->Put({5, QStringLiteral("burst%1").arg(i), i});
    source->Remove(7);
    ASSERT_TRUE(WaitFor([&] { return events.load() >= 1; }));
    // Leaves time for a second, unwanted event to arrive. Without the pause the check for exactly
    // one could pass too early.
    QThread::msleep(100);
    EXPECT_EQ(events.load(), 1) << "one event until the client asks again";
    EXPECT_TRUE(list.Refresh(false));
    EXPECT_EQ(NameOf(list, 5), "burst19");
    EXPECT_EQ(NameOf(list, 7), QString());
    EXPECT_EQ(list.Cache().Count(), 299);

    // The refresh above has asked for the changes, so the next change may raise an event again and
    // the total goes to 2.
    source->Put({8, "again", 0});
    ASSERT_TRUE(WaitFor([&] { return events.load() >= 2; }));
    EXPECT_TRUE(list.Refresh(false));
    EXPECT_EQ(NameOf(list, 8), "again");
    EXPECT_FALSE(list.Refresh(false)) << "nothing changed, nothing asked";
}

TEST(RemoteDataListLoopback, FiveThousandDeletedKeysArriveInTwoBatches)
{
    Loopback loop;
    auto source = loop.Source("Test.Del", 6000);
    TRemoteDataList list(loop.client, true, nullptr, "Test.Del");
    std::atomic<int> events{0};
    list.OnChanged = [&](TCustomRemoteDataList&) { ++events; };
    list.Refresh(false);
    ASSERT_EQ(list.Cache().Count(), 6000);
    // 5000 keys are more than the 4095 that fit one batch, so the client has to ask twice within
    // one refresh.
    for (int id = 1; id <= 5000; ++id)
        source->Remove(id);
    ASSERT_TRUE(WaitFor([&] { return events.load() >= 1; }));
    EXPECT_TRUE(list.Refresh(false));
    EXPECT_EQ(list.Cache().Count(), 1000);
    int index = -1;
    // Key 4096 is the first one past a batch of 4095, so it would still be here if the second
    // batch were lost. Key 5001 was never removed.
    EXPECT_FALSE(list.Cache().FindId(4096, index));
    EXPECT_TRUE(list.Cache().FindId(5001, index));
}

TEST(RemoteDataListLoopback, ARowLeavingTheFilterArrivesDeleted)
{
    Loopback loop;
    auto source = loop.Source("Test.Where", 10);
    // Passes false where the other tests pass true, and sets the filter before the list is opened
    // by hand.
    TRemoteDataList list(loop.client, false, nullptr, "Test.Where");
    std::atomic<int> events{0};
    list.OnChanged = [&](TCustomRemoteDataList&) { ++events; };
    list.SetFilter("Select Name where Value < 100");
    list.Proxy().Open(); // the server object's creation opens the list
    list.Refresh(true);
    EXPECT_EQ(list.Cache().Count(), 10);
    // The filter names one column, Name, and the key column ID is added to it, which makes two.
    EXPECT_EQ(list.Columns().Count(), 2) << "the key column comes with the choice";
    // Opening and loading may already have raised events, so the wait looks for growth and not for
    // a fixed number.
    const int before = events.load();
    // The source reports a plain change, but 500 no longer meets Value < 100. For this client the
    // row has to go, which leaves 9 of 10.
    source->Put({3, "big", 500});
    ASSERT_TRUE(WaitFor([&] { return events.load() > before; }));
    EXPECT_TRUE(list.Refresh(false));
    EXPECT_EQ(list.Cache().Count(), 9);
    EXPECT_EQ(NameOf(list, 3), QString());
}

TEST(RemoteDataListLoopback, ALargeRowAndCommandsAndFailedApplies)
{
    Loopback loop;
    auto source = loop.Source("Test.Big", 3);
    source->Put({2, QString(20000, QLatin1Char('x')), 2});
    TRemoteDataList list(loop.client, true, nullptr, "Test.Big");
    EXPECT_EQ(list.Cache().Count(), 3) << "a row above the room travels alone";
    EXPECT_EQ(NameOf(list, 2).size(), 20000);

    TPacket answer;
    // The 7 is what the test source answers for "Echo". It looks the argument up as "text", so the
    // name sent as "Text" is found regardless of case.
    EXPECT_EQ(list.CallWithArgs("Echo", {"Text"}, &answer, {TPacketVariant("hello")}), 7);
    EXPECT_EQ(answer.ReadString(), "hello");
    EXPECT_EQ(list.CallFunction("Unknown", nullptr, nullptr), -1);

    // An edit reaches the source; one the server refuses stays for later.
    int index = -1;
    ASSERT_TRUE(list.Cache().FindId(1, index));
    list.Cache().RowAt(index)->SetValueByName("Name", TPacketVariant("edited"));
    EXPECT_TRUE(list.ApplyUpdates());
    EXPECT_EQ(source->Rows()[0].name, "edited");

    ASSERT_TRUE(list.Cache().FindId(3, index));
    list.Cache().RowAt(index)->SetValueByName("Name", TPacketVariant("kept"));
    // Adds a second pending edit, so that the refused apply covers both a changed row and a new
    // one.
    list.NewRow();
    // The source now throws before it stores anything, so row 3 keeps its old name there while the
    // client still holds the edit.
    source->failApply = true;
    EXPECT_FALSE(list.ApplyUpdates());
    EXPECT_EQ(source->Rows()[2].name, "row3");
    ASSERT_TRUE(list.Cache().FindId(3, index));
    EXPECT_TRUE(list.Cache().RowAt(index)->HasChanges());
    EXPECT_EQ(list.Cache().Count(), 4) << "the new row (numbered by the server) waits too";
    source->failApply = false;
    // The same edits go out again without being entered anew: row 3 takes its new name and the
    // added row becomes the fourth.
    EXPECT_TRUE(list.ApplyUpdates());
    EXPECT_EQ(source->Rows()[2].name, "kept");
    EXPECT_EQ(source->Rows().size(), 4u);
}

TEST(RemoteDataListLoopback, ReadOnlyListsRefuseEdits)
{
    Loopback loop;
    // With writable false the source gives no manager, and the client sees that as read-only
    // columns.
    loop.Source("Test.RO", 2, false);
    TRemoteDataList list(loop.client, true, nullptr, "Test.RO");
    EXPECT_TRUE(list.Columns().ReadOnly);
    EXPECT_THROW(list.NewRow(), Exception);
    int index = -1;
    ASSERT_TRUE(list.Cache().FindId(1, index));
    EXPECT_THROW(list.Cache().RowAt(index)->SetValueByName("Name", TPacketVariant("x")), Exception);
}

TEST(RemoteDataListLoopback, TheDatasetAdapterShowsPostsAndDeletes)
{
    Loopback loop;
    auto source = loop.Source("Test.Grid", 3);
    TObjDataSet dataSet;
    dataSet.AddField("Name", QMetaType::fromType<QString>());
    dataSet.AddField("Value", QMetaType::fromType<int>());
    dataSet.AddField("Missing", QMetaType::fromType<QString>());
    TRemoteObjDataSetAdapter adapter(loop.client, &dataSet, "Test.Grid");
    ASSERT_TRUE(dataSet.Active());
    ASSERT_EQ(dataSet.RecordCount(), 3);
    QStringList names;
    for (int recNo = 1; recNo <= 3; ++recNo)
        names << dataSet.FieldValue(recNo, "Name").toString();
    // Sorted first, because the order of the records is not what is being checked.
    names.sort();
    EXPECT_EQ(names, QStringList({"row1", "row2", "row3"}));
    EXPECT_FALSE(dataSet.FieldValue(1, "Missing").isValid()) << "no such column: no value";

    // A posted edit reaches the monitor at once.
    int recNo = 0;
    for (int r = 1; r <= 3; ++r)
        if (dataSet.FieldValue(r, "Name").toString() == "row2")
            recNo = r;
    ASSERT_GT(recNo, 0);
    // Record numbers start at 1 and model rows at 0, hence recNo - 1. Column 0 is Name, the first
    // field added.
    ASSERT_TRUE(dataSet.setData(dataSet.index(recNo - 1, 0), QStringLiteral("posted")));
    // No ApplyUpdates call was needed: setData alone has changed the source. Index 1 is the row
    // with id 2.
    EXPECT_EQ(source->Rows()[1].name, "posted");

    // Deleting a numbered record deletes the row on the monitor.
    ASSERT_TRUE(dataSet.removeRows(recNo - 1, 1));
    EXPECT_EQ(source->Rows().size(), 2u);
    EXPECT_EQ(dataSet.RecordCount(), 2);

    // Unbinding leaves the dataset empty and back on its own adapter.
    adapter.SetDataSet(nullptr);
    EXPECT_EQ(dataSet.Storage()->Count(), 0);
    EXPECT_EQ(dynamic_cast<TDataListFieldAdapter*>(dataSet.FieldAdapter().get()), nullptr);
}

TEST(RemoteDataListLoopback, ARefreshKeepsTheCurrentRecordOnItsRow)
{
    Loopback loop;
    auto source = loop.Source("Test.Current", 5);
    TObjDataSet dataSet;
    dataSet.AddField("Name", QMetaType::fromType<QString>());
    TRemoteObjDataSetAdapter adapter(loop.client, &dataSet, "Test.Current");
    ASSERT_EQ(dataSet.RecordCount(), 5);
    const int chosen = dataSet.FindRecord("Name", QStringLiteral("row4"));
    ASSERT_GT(chosen, 0);
    dataSet.SetRecNo(chosen);

    // Rows before it go and new ones come: the current record follows row4.
    source->Remove(1);
    source->Remove(2);
    source->Put({7, QStringLiteral("row7"), 7});
    source->Put({8, QStringLiteral("row8"), 8});
    // Two rows go and two come, so the count is 5 before and after and cannot show that the
    // changes arrived. Looking for row8 as well does, and each poll refreshes once more.
    ASSERT_TRUE(WaitFor([&] {
        adapter.Refresh(false);
        return dataSet.RecordCount() == 5 && dataSet.FindRecord("Name", QStringLiteral("row8")) > 0;
    }));
    EXPECT_EQ(dataSet.FieldValue(dataSet.RecNo(), "Name").toString(), "row4");

    // A forced full reload keeps it too.
    adapter.Refresh(true);
    EXPECT_EQ(dataSet.FieldValue(dataSet.RecNo(), "Name").toString(), "row4");

    // When its row goes, the record stays on a row that exists.
    source->Remove(4);
    ASSERT_TRUE(WaitFor([&] {
        adapter.Refresh(false);
        return dataSet.RecordCount() == 4;
    }));
    // Which record becomes current is left open. It must lie within the four that remain and must
    // not be the removed row.
    EXPECT_GE(dataSet.RecNo(), 1);
    EXPECT_LE(dataSet.RecNo(), 4);
    EXPECT_NE(dataSet.FieldValue(dataSet.RecNo(), "Name").toString(), "row4");
}

} // namespace
