/*
 * Tests TObjDataSet, a Qt item model that shows the objects of a TListStorage through their
 * properties. A change made to the storage on the main thread reaches the model at once as row
 * signals. A change made on another thread stays unseen until RefreshData runs on the main thread;
 * called by a worker, RefreshData is only queued for MainThreadDispatcher. The tests therefore
 * join their workers and run the queue by hand to fix the moment at which the model may change.
 * Several of them keep a QAbstractItemModelTester on the model throughout.
 */
#include "foundation/ObjDataSet.h"

#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The record type of these tests: a text, a number, a day count and a read-only property. The
// class is declared in a .cpp file, so its moc output has to be included at the end of it. The
// MEMBER properties have no NOTIFY signal, so writing a member directly tells nobody; some tests
// depend on that.
class TestConn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName MEMBER userName)
    Q_PROPERTY(int Number MEMBER number)
    Q_PROPERTY(double LoginTime MEMBER loginTime)
    Q_PROPERTY(QString Address READ Address CONSTANT)

public:
    TestConn(const QString& user, int n, double login = 0) : userName(user), number(n), loginTime(login) {}
    QString Address() const { return QStringLiteral("127.0.0.%1").arg(number); }

    QString userName;
    int number;
    double loginTime;
};

// Turns every complaint of the model tester into a test failure.
class TesterComplaints {
public:
    // The message handler is global to the process, so the previous one is put back at the end.
    // Create this object before the model tester: the tester already checks the model in its
    // constructor, and destruction in reverse order keeps the handler in place until the tester
    // has gone.
    TesterComplaints() { previous_ = qInstallMessageHandler(&TesterComplaints::handle); }
    ~TesterComplaints() { qInstallMessageHandler(previous_); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // In Warning mode the tester reports through the qt.modeltest category. Messages of other
        // categories are not passed on to the previous handler while this one is installed.
        if (type != QtDebugMsg && context.category && QByteArrayView(context.category) == "qt.modeltest")
            ADD_FAILURE() << text.toStdString();
    }
    QtMessageHandler previous_;
};

// An open data set with the name in column 0 and the number in column 1. The storage is filled
// before the data set gets it, so no test sees signals for these first rows.
struct Fixture {
    std::shared_ptr<TListStorage> storage = std::make_shared<TListStorage>();
    TObjDataSet dataSet;

    Fixture(std::initializer_list<std::pair<const char*, int>> rows)
    {
        for (const auto& [user, n] : rows)
            storage->Add(new TestConn(QLatin1String(user), n));
        dataSet.SetStorage(storage);
        dataSet.AddField(QStringLiteral("UserName"));
        dataSet.AddField(QStringLiteral("number")); // names match ignoring case
        dataSet.Open();
    }
    // Reads through the model as a view does, so it can differ from the storage until a refresh.
    QString user(int row) const { return dataSet.data(dataSet.index(row, 0)).toString(); }
};

} // namespace

// Runs a chain of changes in which each step starts from the rows the previous one left, so a step
// cannot be moved or removed without new row counts after it.
TEST(ObjDataSet, FollowsTheStorageUnderTheModelTester)
{
    TesterComplaints complaints;
    Fixture f({{"alice", 1}, {"bob", 2}, {"carol", 3}});
    QAbstractItemModelTester tester(&f.dataSet, QAbstractItemModelTester::FailureReportingMode::Warning);
    // insertRows has no object to insert, so the data set asks this function for one.
    f.dataSet.SetOnCreateObject([](TObjDataSet&) { return new TestConn(QStringLiteral("new"), 0); });

    QSignalSpy inserted(&f.dataSet, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.dataSet, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.dataSet, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&f.dataSet, &QAbstractItemModel::modelReset);
    struct Step {
        const char* name;
        std::function<void()> action;
        std::vector<QSignalSpy*> expected; // each expected once, the others not at all
        int rows;
    };
    // The rows go from 3 to 4, 3, 3, 3, 4, 2, 3, 4 and 0. No step lists the reset spy, so a step
    // that answers with a model reset instead of row signals fails.
    const std::vector<Step> steps = {
        {"append", [&] { f.storage->Add(new TestConn(QStringLiteral("dave"), 4)); }, {&inserted}, 4},
        {"delete inside", [&] { f.storage->Delete(1); }, {&removed}, 3},
        {"changed", [&] { f.storage->ChangedAt(0); }, {&changed}, 3},
        {"edit", [&] { EXPECT_TRUE(f.dataSet.setData(f.dataSet.index(1, 1), 33)); }, {&changed}, 3},
        {"insert row", [&] { EXPECT_TRUE(f.dataSet.insertRows(1, 1)); }, {&inserted}, 4},
        {"remove rows", [&] { EXPECT_TRUE(f.dataSet.removeRows(0, 2)); }, {&removed}, 2},
        {"insert inside the storage", [&] { f.storage->Insert(0, new TestConn(QStringLiteral("eve"), 5)); },
         {&inserted}, 3},
        {"nested updates",
         [&] {
             // Only the outermost EndUpdate may tell the model; signals at the inner one would be
             // counted twice. The outcome is merged: eve, at row 0, goes in one removal, and x and
             // y, side by side at the end, come in one insertion, so 3 - 1 + 2 = 4 rows.
             f.storage->BeginUpdate();
             f.storage->BeginUpdate();
             f.storage->Add(new TestConn(QStringLiteral("x"), 6));
             f.storage->EndUpdate();
             f.storage->Add(new TestConn(QStringLiteral("y"), 7));
             f.storage->Delete(0);
             f.storage->EndUpdate();
         },
         {&removed, &inserted}, 4},
        {"clear", [&] { f.storage->Clear(); }, {&removed}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (QSignalSpy* spy : {&inserted, &removed, &changed, &reset})
            spy->clear();
        step.action();
        // A spy that the step does not list has an expected count of 0, so surplus signals fail as
        // well as missing ones.
        for (QSignalSpy* spy : {&inserted, &removed, &changed, &reset})
            EXPECT_EQ(spy->count(), std::count(step.expected.begin(), step.expected.end(), spy));
        EXPECT_EQ(f.dataSet.rowCount(), step.rows);
        EXPECT_EQ(f.dataSet.rowCount(), f.storage->Count());
    }
}

TEST(ObjDataSet, ShowsAndEditsPropertiesByFieldName)
{
    Fixture f({{"alice", 1}, {"bob", 2}});
    EXPECT_EQ(f.dataSet.columnCount(), 2);
    EXPECT_EQ(f.dataSet.headerData(0, Qt::Horizontal).toString(), QStringLiteral("UserName"));
    // The vertical header shows record numbers, which start at 1: section 1 gives 2.
    EXPECT_EQ(f.dataSet.headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_EQ(f.user(1), QStringLiteral("bob"));
    EXPECT_EQ(f.dataSet.data(f.dataSet.index(1, 1)).toInt(), 2);
    EXPECT_TRUE(f.dataSet.flags(f.dataSet.index(0, 0)).testFlag(Qt::ItemIsEditable));
    QSignalSpy posted(&f.dataSet, &TObjDataSet::recordPosted);
    EXPECT_TRUE(f.dataSet.setData(f.dataSet.index(0, 0), QStringLiteral("ann")));
    EXPECT_EQ(f.storage->ItemAs<TestConn>(0)->userName, QStringLiteral("ann"));
    ASSERT_EQ(posted.count(), 1);
    // The signal carries the record number, so row 0 is reported as 1.
    EXPECT_EQ(posted.at(0).at(0).toInt(), 1);

    // Fields can be added while the data set is open. These three become columns 2, 3 and 4.
    f.dataSet.AddField(QStringLiteral("Address"));
    // A field without a matching property is accepted, and its cells give an invalid value.
    f.dataSet.AddField(QStringLiteral("Missing"));
    f.dataSet.AddCalculatedField(QStringLiteral("Label"));
    // The calculated field has no property behind it; its value comes from this function, which
    // gets the record's object.
    f.dataSet.SetOnGetCalculatedFieldValue([](const TObjField&, QObject* object) {
        return static_cast<TestConn*>(object)->userName.toUpper();
    });
    EXPECT_EQ(f.dataSet.data(f.dataSet.index(1, 2)).toString(), QStringLiteral("127.0.0.2"));
    EXPECT_FALSE(f.dataSet.flags(f.dataSet.index(1, 2)).testFlag(Qt::ItemIsEditable)); // read-only property
    EXPECT_FALSE(f.dataSet.setData(f.dataSet.index(1, 2), QStringLiteral("x")));
    EXPECT_FALSE(f.dataSet.data(f.dataSet.index(1, 3)).isValid());
    EXPECT_EQ(f.dataSet.data(f.dataSet.index(1, 4)).toString(), QStringLiteral("BOB"));
    // FieldValue takes a record number, not a row, and knows RecNo without its having been added
    // as a field.
    EXPECT_EQ(f.dataSet.FieldValue(2, QStringLiteral("recno")).toInt(), 2);
}

TEST(ObjDataSet, WithoutFieldsItShowsTheRecordNumber)
{
    auto storage = std::make_shared<TListStorage>();
    for (int i = 0; i < 3; ++i)
        storage->Add(new TestConn(QStringLiteral("u"), i));
    TObjDataSet dataSet;
    dataSet.SetStorage(storage);
    dataSet.Open();
    // With no field added, the data set shows one column of its own, RecNo, which is the row plus
    // 1.
    ASSERT_EQ(dataSet.columnCount(), 1);
    EXPECT_EQ(dataSet.Field(0).name, QStringLiteral("RecNo"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(dataSet.data(dataSet.index(row, 0)).toInt(), row + 1);
}

TEST(ObjDataSet, DateFieldsFromDayCountsAndNegativeOnesShowEmpty)
{
    auto storage = std::make_shared<TListStorage>();
    // The value counts days from 30 December 1899 with the time as a fraction: 45000 is 15 March
    // 2023, and .5 makes it noon.
    storage->Add(new TestConn(QStringLiteral("a"), 1, 45000.5));
    storage->Add(new TestConn(QStringLiteral("b"), 2, -1.0));
    TObjDataSet dataSet;
    dataSet.SetStorage(storage);
    // The property is a double; the type given here is what makes the field convert it to a date
    // and back.
    dataSet.AddField(QStringLiteral("LoginTime"), QMetaType::fromType<QDateTime>());
    dataSet.Open();
    EXPECT_EQ(dataSet.data(dataSet.index(0, 0)).toDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    EXPECT_FALSE(dataSet.data(dataSet.index(1, 0)).isValid());
    // The way back: 31 December 1899 is one day after day 0 and 6:00 is a quarter of a day, so
    // 1.25 is stored. A record that shows empty can still be edited.
    EXPECT_TRUE(dataSet.setData(dataSet.index(1, 0), QDateTime(QDate(1899, 12, 31), QTime(6, 0))));
    EXPECT_DOUBLE_EQ(storage->ItemAs<TestConn>(1)->loginTime, 1.25);
}

TEST(ObjDataSet, LocateFindsRecordsWithAndWithoutIndexes)
{
    using O = LocateOption;
    struct Case {
        const char* name;
        QString fields;
        QVariant values;
        LocateOptions options;
        int recNo; // 0: nothing found
    };
    // Record numbers refer to the five rows of the Fixture below. The number of values has to
    // match the number of fields: a list for one field or a single value for two finds nothing,
    // without an error. With PartialKey and two fields, 10 and "B" find record 5, "Bob".
    const std::vector<Case> cases = {
        {"exact", QStringLiteral("UserName"), QStringLiteral("bob"), {}, 2},
        {"case differs", QStringLiteral("UserName"), QStringLiteral("BOB"), {}, 0},
        {"case-insensitive", QStringLiteral("UserName"), QStringLiteral("BOB"), O::CaseInsensitive, 2},
        {"partial", QStringLiteral("UserName"), QStringLiteral("ab"), O::PartialKey, 4},
        {"partial, case-insensitive", QStringLiteral("username"), QStringLiteral("AB"),
         O::PartialKey | O::CaseInsensitive, 4},
        {"partial finds the first of several", QStringLiteral("UserName"), QStringLiteral("a"), O::PartialKey, 1},
        {"partial without a match", QStringLiteral("UserName"), QStringLiteral("zz"), O::PartialKey, 0},
        {"number", QStringLiteral("Number"), 30, {}, 3},
        {"number given as text", QStringLiteral("Number"), QStringLiteral("30"), {}, 3},
        {"duplicate key finds the first record", QStringLiteral("Number"), 10, {}, 1},
        {"two fields", QStringLiteral("Number;UserName"), QVariantList{10, QStringLiteral("Bob")}, {}, 5},
        {"two fields, partial", QStringLiteral("Number;UserName"), QVariantList{10, QStringLiteral("B")}, O::PartialKey, 5},
        {"two fields, one value", QStringLiteral("Number;UserName"), 10, {}, 0},
        {"one field, a list", QStringLiteral("Number"), QVariantList{10}, {}, 0},
        {"too few values", QStringLiteral("Number;UserName"), QVariantList{10}, {}, 0},
        {"RecNo", QStringLiteral("RecNo"), 3, {}, 3},
        {"RecNo 0", QStringLiteral("RecNo"), 0, {}, 0},
        {"RecNo past the end", QStringLiteral("RecNo"), 6, {}, 0},
    };
    // Index and scan must give the same answers. That matters most for equal keys: Number 10 is in
    // records 1 and 5, and the sorted index must also return the first.
    for (const bool autoIndex : {true, false}) {
        Fixture f({{"alice", 10}, {"bob", 20}, {"carol", 30}, {"abc", 40}, {"Bob", 10}});
        f.dataSet.SetUseAutoIndex(autoIndex);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (autoIndex ? " (index)" : " (scan)"));
            // Starting from record 1 shows that a Locate without a match leaves the current record
            // where it was.
            f.dataSet.SetRecNo(1);
            EXPECT_EQ(f.dataSet.FindRecord(c.fields, c.values, c.options), c.recNo);
            EXPECT_EQ(f.dataSet.Locate(c.fields, c.values, c.options), c.recNo != 0);
            EXPECT_EQ(f.dataSet.RecNo(), c.recNo != 0 ? c.recNo : 1);
        }
        // Nobody called AddIndex, so an index here was made by the searches themselves, and with
        // the option off there must be none.
        EXPECT_EQ(f.dataSet.IndexCount() > 0, autoIndex);
        // An unknown search field throws, unlike a value that is not found.
        EXPECT_THROW(f.dataSet.Locate(QStringLiteral("Nope"), 1), Exception);
    }
}

TEST(ObjDataSet, IndexesFollowEditsAndChangesOfTheStorage)
{
    Fixture f({{"alice", 10}, {"bob", 20}, {"carol", 30}});
    f.dataSet.AddIndex(QStringLiteral("Number"));
    EXPECT_EQ(f.dataSet.FindRecord(QStringLiteral("Number"), 20), 2);
    // The edit has to move the record within the index: 99 must be found and the old key 10 must
    // not.
    ASSERT_TRUE(f.dataSet.setData(f.dataSet.index(0, 1), 99)); // alice: 10 -> 99
    EXPECT_EQ(f.dataSet.FindRecord(QStringLiteral("Number"), 99), 1);
    EXPECT_EQ(f.dataSet.FindRecord(QStringLiteral("Number"), 10), 0);
    f.storage->Delete(0);
    // The storage has three records again, so an index that only compared counts would look
    // current. The order is now bob, carol, dan, which puts 5 at record 3.
    f.storage->Add(new TestConn(QStringLiteral("dan"), 5)); // same count, other order
    EXPECT_EQ(f.dataSet.FindRecord(QStringLiteral("Number"), 5), 3);

    // A change nobody reported is picked up when refreshing re-sorts.
    f.storage->ItemAs<TestConn>(0)->number = 1;
    // The member was written directly, so no signal told the index. With this option RefreshData
    // sorts it again, and bob is found under 1.
    f.dataSet.SetRebuildIndexOnRefresh(true);
    f.dataSet.RefreshData();
    EXPECT_EQ(f.dataSet.FindRecord(QStringLiteral("Number"), 1), 1);
    // Sorting again reuses the index instead of adding a second one.
    EXPECT_EQ(f.dataSet.IndexCount(), 1);

    // Lookup finds the record by one field and returns another field of it. No match and an
    // unknown result field both give an invalid value rather than an exception.
    EXPECT_EQ(f.dataSet.Lookup(QStringLiteral("Number"), 5, QStringLiteral("UserName")).toString(),
              QStringLiteral("dan"));
    EXPECT_FALSE(f.dataSet.Lookup(QStringLiteral("Number"), 77, QStringLiteral("UserName")).isValid());
    EXPECT_FALSE(f.dataSet.Lookup(QStringLiteral("Number"), 5, QStringLiteral("Nope")).isValid());
}

TEST(ObjDataSet, ChangesFromOtherThreadsWaitForRefreshData)
{
    TesterComplaints complaints;
    Fixture f({{"alice", 1}, {"bob", 2}});
    QAbstractItemModelTester tester(&f.dataSet, QAbstractItemModelTester::FailureReportingMode::Warning);
    std::thread worker([&] {
        f.storage->Clear();
        f.storage->Add(new TestConn(QStringLiteral("zed"), 9));
    });
    // The worker has ended before the first check, so the old rows seen below come from the
    // model's snapshot and not from a lucky moment.
    worker.join();
    // Not told yet: the views go on reading the snapshot, whole.
    EXPECT_EQ(f.dataSet.rowCount(), 2);
    EXPECT_EQ(f.user(0), QStringLiteral("alice"));
    EXPECT_EQ(f.user(1), QStringLiteral("bob"));
    // The snapshot keeps the values to show, but must not hand out a pointer to an object the
    // storage has dropped.
    EXPECT_EQ(f.dataSet.ObjectAt(1), nullptr) << "that object is gone";
    EXPECT_EQ(f.dataSet.RefreshData(), 1);
    EXPECT_EQ(f.dataSet.rowCount(), 1);
    EXPECT_EQ(f.user(0), QStringLiteral("zed"));

    // The same call as the worker's, but on the main thread it needs no RefreshData.
    f.storage->Clear(); // on the main thread: at once
    EXPECT_EQ(f.dataSet.rowCount(), 0);
}

TEST(ObjDataSet, ARefreshAskedByAWorkerRunsOnTheMainThread)
{
    Fixture f({{"alice", 1}});
    std::thread worker([&] {
        f.storage->Add(new TestConn(QStringLiteral("bob"), 2));
        f.dataSet.RefreshData();
    });
    worker.join();
    EXPECT_EQ(f.dataSet.rowCount(), 1) << "nothing changes before the main thread runs the refresh";
    MainThreadDispatcher::RunQueued();
    ASSERT_EQ(f.dataSet.rowCount(), 2);
    EXPECT_EQ(f.user(1), QStringLiteral("bob"));
}

// Checks that a refresh matches old and new rows by object and reports the differences, so that
// selections and the current record survive it.
TEST(ObjDataSet, RefreshMergesByObjectSoRowsThatStayKeepTheirIndexes)
{
    TesterComplaints complaints;
    Fixture f({{"alice", 1}, {"bob", 2}, {"carol", 3}});
    QAbstractItemModelTester tester(&f.dataSet, QAbstractItemModelTester::FailureReportingMode::Warning);
    // A persistent index follows its row through insertions and removals but becomes invalid on a
    // model reset.
    const QPersistentModelIndex carol = f.dataSet.index(2, 0);
    f.dataSet.SetRecNo(3);
    QSignalSpy reset(&f.dataSet, &QAbstractItemModel::modelReset);
    std::thread worker([&] {
        // The lock makes the three changes one batch. Insert(2) gives alice, bob, dan, carol;
        // Delete(0) leaves bob, dan, carol, so index 2 on the next line is carol.
        TStorageWriteLock lock(*f.storage);
        // Made before alice goes, so it cannot take her address.
        f.storage->Insert(2, new TestConn(QStringLiteral("dan"), 4));
        f.storage->Delete(0);
        f.storage->ItemAs<TestConn>(2)->number = 33;
    });
    worker.join();
    f.dataSet.RefreshData();
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(f.dataSet.rowCount(), 3);
    EXPECT_EQ(QStringList({f.user(0), f.user(1), f.user(2)}),
              QStringList({QStringLiteral("bob"), QStringLiteral("dan"), QStringLiteral("carol")}));
    // One row went and one came before carol, so her row is 2 again; the value 33 shows that a row
    // that stays is also read anew.
    EXPECT_EQ(carol.row(), 2);
    EXPECT_EQ(f.dataSet.data(f.dataSet.index(2, 1)).toInt(), 33);
    EXPECT_EQ(f.dataSet.RecNo(), 3) << "the current record follows its object";
}

// A worker changes the list all the time, as a scan does, and posts a
// refresh after each batch; the main thread meanwhile reads every row as a
// view would. Each object keeps UserName == "u<Number>" under the write
// lock, so a row that mixes two states, or a row that is gone, shows.
TEST(ObjDataSet, AViewReadingWhileAWorkerChangesTheListSeesWholeRows)
{
    TesterComplaints complaints;
    auto storage = std::make_shared<TListStorage>();
    for (int i = 0; i < 50; ++i)
        storage->Add(new TestConn(QStringLiteral("u%1").arg(i), i));
    TObjDataSet dataSet;
    dataSet.SetStorage(storage);
    dataSet.AddField(QStringLiteral("UserName"));
    dataSet.AddField(QStringLiteral("Number"));
    dataSet.Open();
    QAbstractItemModelTester tester(&dataSet, QAbstractItemModelTester::FailureReportingMode::Warning);

    std::atomic<bool> done{false};
    // Counts the main thread's passes over the table. In every tenth round the worker waits until
    // the count exceeds round / 10, so at round 50 for the sixth pass. It gives up after 2000
    // sleeps of a millisecond, so a slow main thread cannot block it for good.
    std::atomic<int> passes{0};
    std::thread worker([&] {
        for (int round = 0; round < 300; ++round) {
            {
                // Number and name change under one lock; a refresh that read between the two
                // assignments would show a name that does not fit its number.
                TStorageWriteLock lock(*storage);
                for (int i = 0; i < storage->Count(); i += 3) {
                    auto* conn = storage->ItemAs<TestConn>(i);
                    conn->number += 1000;
                    conn->userName = QStringLiteral("u%1").arg(conn->number);
                }
            }
            // std::max keeps the remainder defined when the list is empty.
            if (round % 5 == 4)
                storage->Delete(round % std::max(1, storage->Count()));
            // The new object follows the same rule with a negative number: round 7 adds "u-7" with
            // -7.
            storage->Insert(round % 7, new TestConn(QStringLiteral("u%1").arg(-round), -round));
            if (round % 100 == 99)
                storage->Clear();
            dataSet.RefreshData(); // posted to the main thread
            // Let the views read between batches now and then, so that the
            // reads meet the changes however the two threads are scheduled.
            if (round % 10 == 0)
                for (int spin = 0; spin < 2000 && passes.load() <= round / 10; ++spin)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Set after the last refresh was posted, so once the main thread sees it, PendingCount
        // covers all that is left to run.
        done = true;
    });
    int reads = 0;
    int bad = 0;
    while (!done || MainThreadDispatcher::PendingCount() > 0) {
        // Queued refreshes run here, between two passes, so the row count stays the same while the
        // loop below reads.
        MainThreadDispatcher::RunPending(1);
        for (int row = 0; row < dataSet.rowCount(); ++row) {
            const QVariant name = dataSet.data(dataSet.index(row, 0));
            const QVariant number = dataSet.data(dataSet.index(row, 1));
            ++reads;
            // Works the name out from the number read beside it, so a row made of two states does
            // not match. An invalid name is a row that has gone.
            if (!name.isValid() || name.toString() != QStringLiteral("u%1").arg(number.toInt()))
                ++bad;
        }
        ++passes;
    }
    worker.join();
    MainThreadDispatcher::RunPending(0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bad, 0) << "rows that were not whole: " << bad << " of " << reads;

    // After the last refresh the snapshot is the list.
    dataSet.RefreshData();
    TStorageReadLock lock(*storage);
    ASSERT_EQ(dataSet.rowCount(), storage->Count());
    for (int row = 0; row < storage->Count(); ++row)
        EXPECT_EQ(dataSet.data(dataSet.index(row, 1)).toInt(), storage->ItemAs<TestConn>(row)->number);
}

TEST(ObjDataSet, RecordNumbersAndCurrentObject)
{
    Fixture f({{"alice", 1}, {"bob", 2}, {"carol", 3}});
    EXPECT_EQ(f.dataSet.RecNo(), 1);
    EXPECT_TRUE(f.dataSet.Last());
    // A failed Next leaves the current record on the last one, carol.
    EXPECT_FALSE(f.dataSet.Next());
    EXPECT_EQ(static_cast<TestConn*>(f.dataSet.CurrentObject())->userName, QStringLiteral("carol"));
    // Valid record numbers here are 1 to 3, so 0 and 4 are the nearest wrong ones on either side.
    // The catch is written out because the message is checked too.
    for (const int bad : {0, 4, -1}) {
        try {
            f.dataSet.SetRecNo(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("SetRecNo: out of range!"));
        }
    }
    f.storage->Delete(0); // the current record moves with its object
    // The failed SetRecNo calls left the current record on carol at 3; with alice gone she is
    // record 2.
    EXPECT_EQ(f.dataSet.RecNo(), 2);
    // Closing empties the model although the storage still holds two objects.
    f.dataSet.Close();
    EXPECT_EQ(f.dataSet.rowCount(), 0);
    EXPECT_EQ(f.dataSet.CurrentObject(), nullptr);
}

#include "ObjDataSetTest.moc"
