// What the object data set's snapshot costs: a refresh reads every value
// of every row under the storage's read lock and merges the new rows by
// object into what the views show.
#include "foundation/ObjDataSet.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <memory>

namespace {

class Conn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName MEMBER userName)
    Q_PROPERTY(int Number MEMBER number)
    Q_PROPERTY(double LoginTime MEMBER loginTime)
    Q_PROPERTY(QString Address MEMBER address)
    Q_PROPERTY(qlonglong BytesRead MEMBER bytesRead)

public:
    explicit Conn(int n)
        : userName(QStringLiteral("user%1").arg(n)), number(n), loginTime(45000 + n / 1000.0),
          address(QStringLiteral("127.0.%1.%2").arg(n / 256).arg(n % 256)), bytesRead(qlonglong(n) * 4096)
    {
    }
    QString userName;
    int number;
    double loginTime;
    QString address;
    qlonglong bytesRead;
};

struct Set {
    std::shared_ptr<TListStorage> storage = std::make_shared<TListStorage>();
    TObjDataSet dataSet;

    explicit Set(int rows)
    {
        for (int i = 0; i < rows; ++i)
            storage->Add(new Conn(i));
        dataSet.SetStorage(storage);
        dataSet.AddFieldsOf(Conn::staticMetaObject);
        dataSet.Open();
    }
};

// Nothing changed: the whole list is read and compared.
void BM_RefreshUnchanged(benchmark::State& state)
{
    Set set(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.dataSet.RefreshData());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshUnchanged)->Arg(1000)->Arg(10000);

// A scan's round: one row in a hundred changes, one goes, one comes.
void BM_RefreshAfterAScan(benchmark::State& state)
{
    Set set(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TStorageWriteLock lock(*set.storage);
            for (int i = round % 100; i < set.storage->Count(); i += 100)
                set.storage->ItemAs<Conn>(i)->bytesRead += 1;
        }
        // Told at once on this thread; the changed values are not.
        set.storage->Delete(round % set.storage->Count());
        set.storage->Add(new Conn(100000 + round));
        ++round;
        state.ResumeTiming();
        benchmark::DoNotOptimize(set.dataSet.RefreshData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshAfterAScan)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();

#include "bench_objdataset.moc"
