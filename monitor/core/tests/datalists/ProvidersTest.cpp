// Named-variable packets, the data-list server and its two providers, over
// the test source.
#include "TestSource.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/PacketVars.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/DataProviders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testsupport;

namespace {

TEST(PacketVars, NameOrderSetValuesAndHostileCounts)
{
    TPacketVars vars;
    vars.SetValue("b", TPacketVariant(2));
    vars.SetValue("A", TPacketVariant(1));
    // "A" comes first although "b" was set first, since the names are kept in order. Lookups
    // ignore case, so "B" finds "b".
    EXPECT_EQ(vars.GetName(0), "A");
    EXPECT_EQ(vars.GetValue("B").ToInt(), 2);
    EXPECT_TRUE(vars.GetValue("missing").IsNull());
    EXPECT_EQ(vars.GetValueType("missing"), 0);

    const IPacket saved = vars.SaveToPacket();
    saved->Rewind();
    // The saved form starts with the number of variables, followed by the first name.
    EXPECT_EQ(saved->ReadInteger(), 2);
    EXPECT_EQ(saved->ReadString(), "A");
    // The count and the first name have already been read from this packet, yet both variables are
    // expected, so loading must not depend on where the last read stopped.
    TPacketVars loaded(*saved);
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetValue("a").ToInt(), 1);

    vars.SetValue("z", TPacketVariant(9));
    // Three names come with two values. The name left over, "z", loses its earlier 9 and reports
    // type 0, the same answer as for a missing name.
    vars.SetValues({"x", "y", "z"}, {TPacketVariant(1), TPacketVariant(2)});
    EXPECT_EQ(vars.GetValue("x").ToInt(), 1);
    EXPECT_EQ(vars.GetValue("y").ToInt(), 2);
    EXPECT_EQ(vars.GetValueType("z"), 0);

    // A count of 2^31 - 1 (and one that wraps negative) is refused before
    // anything is reserved; so is a count the bytes cannot hold.
    for (const qint64 count : {qint64(0x7FFFFFFF), qint64(0x80000000), qint64(3)}) {
        // The packet holds one name and one value whatever the count says. As a qint32, 0x80000000
        // becomes -2147483648, and 3 is a plausible count with too few bytes behind it.
        TPacket hostile;
        hostile.WriteInteger(qint32(count));
        hostile.WriteString("a");
        hostile.WriteVariant(TPacketVariant(1));
        TPacketVars target;
        EXPECT_THROW(target.LoadFromPacket(hostile), EPacketReadError) << count;
    }
    EXPECT_EQ(CreatePacketVars(nullptr)->Count(), 0);
}

class Recorder : public IDataListSourceSubscriber {
public:
    void ItemChanged(qint32 key, const IPacket&) override { changed.push_back(key); }
    void ItemDeleted(qint32 key) override { deleted.push_back(key); }
    void Reset() override { ++resets; }
    std::vector<qint32> changed, deleted;
    int resets = 0;
};

// Returns the version of each row in position order, which is what GetItem answers for the cached
// provider. GetChangedRows opens the read and EndRead closes it, so the two must stay paired
// around the loop.
std::vector<qint32> Versions(ICommonDataProvider& provider)
{
    std::vector<qint32> versions;
    provider.GetChangedRows(0);
    for (int i = 0; i < provider.Count(); ++i) {
        IPacket row;
        qint32 key = 0;
        versions.push_back(provider.GetItem(i, row, key));
    }
    provider.EndRead();
    return versions;
}

TEST(CachedProvider, StrictlyGrowingVersionsAndChangeQueries)
{
    auto source = std::make_shared<TTestSource>();
    source->ResetAll({{1, "a", 1}, {2, "b", 2}, {3, "c", 3}});
    auto provider = TCachedDataProvider::Create("T", nullptr, source);
    // A new row moves the counter by two and a changed row by one. Three rows give 2, 4 and 6, the
    // new key 4 gets 8, and the change to key 2 gets 9 while its position stays the same.
    EXPECT_EQ(Versions(*provider), (std::vector<qint32>{2, 4, 6}));
    source->Put({4, "d", 4});
    EXPECT_EQ(Versions(*provider), (std::vector<qint32>{2, 4, 6, 8}));
    source->Put({2, "B", 2});
    EXPECT_EQ(Versions(*provider), (std::vector<qint32>{2, 9, 6, 8}));

    // Of the versions 2, 9, 6 and 8 just one is above 8, the 9 at position 1.
    EXPECT_EQ(provider->GetChangedRows(8), std::vector<int>{1});
    provider->EndRead();

    auto recorder = std::make_shared<Recorder>();
    provider->Subscribe(recorder);
    // The counter goes from 9 to 10 although no cached row has this key.
    source->Remove(77); // not cached: the counter still moves, subscribers still hear
    EXPECT_EQ(provider->Version(), 10);
    EXPECT_EQ(recorder->deleted, std::vector<qint32>{77});
}

TEST(CachedProvider, ChangeIndexFrom200RowsAnswersLikeTheScan)
{
    // The sizes 199 and 200 lie on both sides of the point where the index takes over, and the
    // expected answer is the same for each.
    for (const int rows : {199, 200, 1000}) {
        auto source = std::make_shared<TTestSource>();
        std::vector<TestRow> all;
        for (int i = 0; i < rows; ++i)
            all.push_back({i * 3, "r", i});
        source->ResetAll(all);
        auto provider = TCachedDataProvider::Create("T", nullptr, source);
        // Taken after the load, so the initial rows do not count as changed.
        const qint32 since = provider->Version();
        source->Put({30, "x", 0});
        source->Put({3, "y", 0});
        // Keys are multiples of 3, so key 1 is new and lands between 0 and 3. The rows behind it
        // move up by one: key 3 from position 1 to 2, and key 30 from 10 to 11. With the new row
        // at 1 this gives 1, 2 and 11.
        source->Put({1, "new", 0});
        std::vector<int> changed = provider->GetChangedRows(since);
        provider->EndRead();
        // The order of the answer is not part of the check, so it is sorted before comparing.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, (std::vector<int>{1, 2, 11})) << rows;
    }
}

TEST(SimpleProvider, AllRowsAtVersionZero)
{
    auto source = std::make_shared<TTestSource>();
    source->ResetAll({{5, "a", 1}, {6, "b", 2}});
    TSimpleDataProvider provider("S", nullptr, source);
    // The version asked for makes no difference here: even 12345 returns both positions, and
    // GetItem answers version 0.
    EXPECT_EQ(provider.GetChangedRows(12345), (std::vector<int>{0, 1}));
    IPacket row;
    qint32 key = 0;
    EXPECT_EQ(provider.GetItem(1, row, key), 0);
    EXPECT_EQ(key, 6);
    provider.EndRead();
    EXPECT_TRUE(provider.IsSnapshotList());
    provider.Detach();
    // After Detach the provider has no source to read from, and a read raises an exception instead
    // of returning an empty list.
    EXPECT_THROW(provider.GetChangedRows(0), ESourceReleased);
}

// Makes a source on demand for names that start with "Auto." and refuses others by returning
// false, leaving the output arguments untouched.
class Maker : public IDataListSourceProvider {
public:
    bool CreateSource(const QString& name, DataListSourcePtr& source, bool& autoRemove, bool& snapshot) override
    {
        if (!name.startsWith("Auto."))
            return false;
        source = std::make_shared<TTestSource>();
        autoRemove = true;
        snapshot = false;
        return true;
    }
};

TEST(DataListServer, SubscriberCountsAndAutoRemove)
{
    auto server = std::make_shared<TDataListServer>();
    // -1 means that the name has no entry, while 0 means a registered source without subscribers.
    EXPECT_EQ(server->GetSubscriberCount("Fixed"), -1);
    auto first = std::make_shared<TTestSource>();
    server->RegisterSource("Fixed", first, false);
    // The same name in other letters counts as a duplicate and does not replace the first source.
    // The Put on first below proves it, since its change reaches the recorder.
    server->RegisterSource("FIXED", std::make_shared<TTestSource>(), false);
    EXPECT_EQ(server->GetSubscriberCount("fixed"), 0);
    auto recorder = std::make_shared<Recorder>();
    auto provider = server->GetProvider("Fixed");
    provider->Subscribe(recorder);
    EXPECT_EQ(server->GetSubscriberCount("Fixed"), 1);
    first->Put({1, "kept", 1});
    EXPECT_EQ(recorder->changed, std::vector<qint32>{1}) << "the first source stays registered";
    provider->Unsubscribe(recorder.get());
    EXPECT_EQ(server->GetSubscriberCount("Fixed"), 0) << "the entry stays, its provider goes";
    EXPECT_THROW(provider->GetChangedRows(0), ESourceReleased);
    // The old provider is still held by the local variable, so a new one cannot reuse its address
    // and the comparison is reliable.
    EXPECT_NE(server->GetProvider("Fixed"), provider);

    // No source provider is registered yet, so the name finds nothing. The same call succeeds once
    // Maker is there.
    EXPECT_EQ(server->GetProvider("Auto.1"), nullptr);
    auto maker = std::make_shared<Maker>();
    server->RegisterSourceProvider(maker);
    auto made = server->GetProvider("Auto.1");
    ASSERT_NE(made, nullptr);
    made->Subscribe(recorder);
    EXPECT_EQ(server->GetSubscriberCount("Auto.1"), 1);
    made->Unsubscribe(recorder.get());
    // Unlike "Fixed", which stays at 0, this entry was made with autoRemove set and leaves with
    // its last subscriber.
    EXPECT_EQ(server->GetSubscriberCount("Auto.1"), -1);
    EXPECT_EQ(server->GetProvider("Nobody"), nullptr);
}

// A source reset while readers reload and the source changes rows: the
// provider's locks and the source's are taken in one order only.
TEST(CachedProvider, ResetAgainstReloadAndChangesNeverBlocks)
{
    auto source = std::make_shared<TTestSource>();
    source->ResetAll({{1, "a", 1}});
    auto provider = TCachedDataProvider::Create("T", nullptr, source);
    std::atomic<bool> stop{false};
    // Reads in a loop until the writer has finished, so reloads overlap with the changes. There is
    // no time limit: a deadlock would show as a test that never ends.
    std::thread reader([&] {
        while (!stop) {
            const auto rows = provider->GetChangedRows(0);
            for (const int position : rows) {
                IPacket row;
                qint32 key = 0;
                provider->GetItem(position, row, key);
            }
            provider->EndRead();
        }
    });
    std::thread writer([&] {
        // The keys run from 0 to 49 and include the key 1 loaded at the start, so the source ends
        // with 50 rows and the provider's count must match.
        for (int i = 0; i < 2000; ++i)
            source->Put({i % 50, "w", i});
    });
    for (int i = 0; i < 200; ++i)
        provider->Reset();
    writer.join();
    stop = true;
    reader.join();
    EXPECT_EQ(provider->Count(), int(source->Rows().size()));
}

} // namespace

namespace {

// A manager that must run on the main thread: the cached provider wraps it,
// and a worker's calls arrive there, exceptions included.
class MainOnlyManager : public TTestSource {
public:
    bool NeedsSynchronization() override { return true; }
    qint32 NewKey(qint32 count) override
    {
        // Records which thread the call arrived on. The test reads the flag after the worker has
        // been joined.
        mainThread = IsMainThread();
        if (count < 0)
            throw Exception(QStringLiteral("Bad count"));
        return 77;
    }
    bool mainThread = false;
};

TEST(SynchronizedManager, CallsRunOnTheMainThread)
{
    auto source = std::make_shared<MainOnlyManager>();
    auto provider = TCachedDataProvider::Create("M", nullptr, source);
    const auto manager = provider->GetManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->NeedsSynchronization()) << "the wrapper";
    EXPECT_EQ(provider->GetManager(), manager) << "made once and kept";
    std::atomic<qint32> result{0};
    std::atomic<bool> raised{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = manager->NewKey(1);
        try {
            manager->NewKey(-1);
        } catch (const Exception&) {
            raised = true;
        }
        done = true;
    });
    // The main thread has to keep running pending calls here, because the worker waits inside
    // NewKey for its answer. Joining the worker first would leave each waiting for the other.
    while (!done)
        MainThreadDispatcher::RunPending(10);
    worker.join();
    EXPECT_EQ(result.load(), 77);
    EXPECT_TRUE(source->mainThread);
    EXPECT_TRUE(raised.load());
}

} // namespace
