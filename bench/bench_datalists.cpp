// A 10 000-row cached data list served over loopback: fetching one changed
// row by an incremental refresh against a full reload of the same list.
// Goal: the incremental refresh at least 20 times faster, judged at the
// end on batches of the two run in turns.
#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteDataList.h"
#include "PairedTurns.h"
#include "monitor/server/CustomServer.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/RemoteDataListServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <mutex>

namespace {

constexpr int kRows = 10000;

// Writes the columns in the order GetFields declares them: ID, Name, Value. Change one and the
// other must follow.
IPacket RowOf(qint32 id, qint32 value)
{
    auto p = NewPacket();
    p->WriteVariant(TPacketVariant(id));
    p->WriteVariant(TPacketVariant(QStringLiteral("process-%1").arg(id)));
    p->WriteVariant(TPacketVariant(value));
    // The size is taken from the write position, so it has to be set before the rewind moves that
    // position.
    p->SetSize(qint32(p->GetPosition()));
    p->Rewind();
    return p;
}

// A list held in memory whose row index is also its key. The number of rows is fixed at
// construction and only the values change, which lets the benchmarks check for lost rows by
// comparing with kRows.
class TBenchSource : public IDataListSource {
public:
    TBenchSource()
    {
        for (int i = 0; i < kRows; ++i)
            values_.push_back(i);
    }
    void Change(int index)
    {
        // Held over both the increment and the notice, so whoever uses Lock() never sees the new
        // value before the subscriber was told.
        std::lock_guard guard(lock_);
        ++values_[size_t(index)];
        // Without a living subscriber the value still changes, but nobody is told.
        if (auto s = subscriber_.lock())
            s->ItemChanged(index, RowOf(index, values_[size_t(index)]));
    }
    int Count() override { return int(values_.size()); }
    // Takes no lock of its own; Lock() and Unlock() are there for the caller to hold around it.
    // The index must lie within 0 to Count() - 1, as it is not checked.
    qint32 GetItem(int index, IPacket& row, qint32& key) override
    {
        row = RowOf(index, values_[size_t(index)]);
        key = index;
        return 0;
    }
    // Waits until the mutex is free, so it never reports failure. Each call needs an Unlock() from
    // the same thread.
    bool Lock() override
    {
        lock_.lock();
        return true;
    }
    void Unlock() override { lock_.unlock(); }
    // There is room for one subscriber: a second replaces the first, and Unsubscribe clears the
    // slot whichever one is passed. The weak pointer does not keep the subscriber alive.
    void Subscribe(const DataListSubscriberPtr& s) override { subscriber_ = s; }
    void Unsubscribe(const IDataListSourceSubscriber*) override { subscriber_.reset(); }
    void GetFields(TFieldList& fields, QString& keyName) override
    {
        fields = {TListFieldDef("ID", 3), TListFieldDef("Name", 0), TListFieldDef("Value", 3)};
        keyName = "ID";
    }
    DataListManagerPtr GetManager() override { return nullptr; }

private:
    // Recursive, so a subscriber told from within Change can call Lock() on the same thread
    // without blocking itself.
    std::recursive_mutex lock_;
    std::vector<qint32> values_;
    std::weak_ptr<IDataListSourceSubscriber> subscriber_;
};

// Source, server, client and list in one process, built in the order they depend on each other.
// The source is registered before the server listens, so the name "Bench" is known when the client
// asks for it.
struct Fixture {
    Fixture()
    {
        RegisterRemoteDataListClass();
        source = std::make_shared<TBenchSource>();
        DataListServer()->RegisterSource("Bench", source, false);
        server = std::make_shared<TCustomServer>();
        server->SetAddress(QStringLiteral("127.0.0.1"));
        server->SetPort(QString());
        server->SetHello(QByteArray(KlShellHello));
        // Has to come before the client is made, which takes the port from the server.
        server->Listen();
        // No event connection: every refresh asks the server.
        client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), false, 0,
                                                       QByteArray(KlShellHello), server->GetPort());
        client->Connect();
        list = std::make_unique<TRemoteDataList>(client, true, nullptr, "Bench");
        // The first load of the list happens here, so that later refreshes only have changes to
        // fetch.
        list->Refresh(false);
    }
    ~Fixture()
    {
        // Taken down in reverse: the list uses the client, and the client is connected to the
        // server.
        list.reset();
        client->Disconnect(true);
        server->Shutdown();
    }
    std::shared_ptr<TBenchSource> source;
    std::shared_ptr<TCustomServer> server;
    std::shared_ptr<TCustomRemoteClient> client;
    std::unique_ptr<TRemoteDataList> list;
};

Fixture& Shared()
{
    // Built on the first call, which comes after main has created the application object. Both
    // benchmarks and the judged batches work on this one list.
    static Fixture fixture;
    return fixture;
}

// One row changed and fetched by an incremental refresh.
void IncrementalOnce(Fixture& f)
{
    // Kept across calls, so successive refreshes walk through the rows and start again at row 0
    // after row 9999.
    static int next = 0;
    f.source->Change(next++ % kRows);
    benchmark::DoNotOptimize(f.list->Refresh(false));
}

// Re-opening makes the server ask for a full reload.
void FullReloadOnce(Fixture& f)
{
    f.list->Open();
    benchmark::DoNotOptimize(f.list->Refresh(false));
}

void BM_IncrementalRefresh(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        IncrementalOnce(f);
    // Checked after the timed loop, so that a fast figure from a list that lost rows is reported
    // as an error.
    if (f.list->Cache().Count() != kRows)
        state.SkipWithError("rows lost");
}
BENCHMARK(BM_IncrementalRefresh)->Unit(benchmark::kMicrosecond);

void BM_FullReload(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        FullReloadOnce(f);
    if (f.list->Cache().Count() != kRows)
        state.SkipWithError("rows lost");
}
BENCHMARK(BM_FullReload)->Unit(benchmark::kMicrosecond);

// Refreshes per second of a batch of each, in turns.
void JudgePairs()
{
    Fixture& f = Shared();
    // The batches may differ in size because rates are compared, not times: 2000 refreshes in 0.1
    // s are 20000 per second, 50 reloads in 0.05 s are 1000, and the ratio 20 just meets the goal.
    constexpr int incremental = 2000, full = 50;
    PairedTurns::Judge("incremental refresh against full reload", PairedTurns::Goal::AtLeast, 20,
                       PairedTurns::PerSecond(incremental, [&] {
                           for (int i = 0; i < incremental; ++i)
                               IncrementalOnce(f);
                       }),
                       PairedTurns::PerSecond(full, [&] {
                           for (int i = 0; i < full; ++i)
                               FullReloadOnce(f);
                       }));
    if (f.list->Cache().Count() != kRows)
        std::printf("incremental refresh: rows lost\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmarks were selected on the command line. The verdict is only printed; the
    // exit code stays 0 when the goal is missed.
    JudgePairs();
    benchmark::Shutdown();
    return 0;
}
