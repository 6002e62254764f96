/*
 * Checks what a list storage tells its observers, when it destroys its objects and how its two
 * kinds of lock behave. Recorder notes each notification and can run a callback inside it, so a
 * test can look at the list in the middle of a change, throw or block there. Two small subclasses
 * supply a named lock and an addition that fails late. The recorders are mostly declared after the
 * storage and so destroyed before it, which is why tests remove them before they end. Tests with
 * several threads use atomic flags to fix the order of steps.
 */
#include "foundation/ListStorage.h"

#include "Capture.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <thread>

using platform::ticks::TestClock;

namespace {

// One notification as it arrived. The object is compared by address only and may be destroyed by
// then, so it must not be followed.
struct Heard {
    StorageChange change;
    QObject* object;
    bool inUpdate;
    bool operator==(const Heard&) const = default;
};

// Records what it hears; optionally checks the list from inside the call.
class Recorder : public IStorageListObserver {
public:
    std::vector<Heard> heard;
    std::function<void(TListStorage&, StorageChange, QObject*)> onCall;

    void StorageChanged(TListStorage& storage, bool inUpdate, StorageChange change, QObject* object) override
    {
        // Noted before the callback runs, so a callback that throws or blocks still leaves its
        // entry.
        heard.push_back({change, object, inUpdate});
        if (onCall)
            onCall(storage, change, object);
    }
};

// The object has no parent, so it is up to the storage that takes it to destroy it.
QObject* named(const char* name)
{
    auto* object = new QObject;
    object->setObjectName(QLatin1String(name));
    return object;
}

class TNlmList : public TListStorage {
public:
    // The text given here is the first part of the lock's name, which becomes "TNlmList.Lock".
    TNlmList() : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TNlmList")) {}
};

// Refuses objects named "bad" after they went in.
class PickyList : public TListStorage {
protected:
    void ItemAdded(QObject* object, int) override
    {
        if (object->objectName() == QLatin1String("bad"))
            throw Exception(QStringLiteral("refused"));
    }
};

} // namespace

TEST(ListStorage, NotifiesEachChangeWithItsCode)
{
    using C = StorageChange;
    struct Case {
        const char* name;
        int initial; // objects in the list before the action
        std::function<void(TListStorage&)> action;
        std::vector<C> expected;
        int countAfter;
    };
    // A call with nothing to act on gives no notification and no exception: with two objects,
    // Delete(2) and ChangedAt(2) name an index equal to the count. Deleting and clearing notify
    // twice, before and after.
    const std::vector<Case> cases = {
        {"add", 0, [](TListStorage& s) { s.Add(named("a")); }, {C::Added}, 1},
        {"insert in front", 2, [](TListStorage& s) { EXPECT_EQ(s.Insert(0, named("x")), 0); }, {C::Added}, 3},
        {"delete", 2, [](TListStorage& s) { s.Delete(0); }, {C::BeforeDelete, C::AfterDelete}, 1},
        {"delete at count", 2, [](TListStorage& s) { s.Delete(2); }, {}, 2},
        {"delete negative", 2, [](TListStorage& s) { s.Delete(-1); }, {}, 2},
        {"remove present", 2, [](TListStorage& s) { EXPECT_EQ(s.Remove(s.Items(1)), 1); },
         {C::BeforeDelete, C::AfterDelete}, 1},
        {"remove absent", 2,
         [](TListStorage& s) {
             // The stranger lives on the stack, so the storage must neither keep nor destroy it.
             QObject stranger;
             EXPECT_EQ(s.Remove(&stranger), -1);
         },
         {}, 2},
        {"clear", 3, [](TListStorage& s) { s.Clear(); }, {C::BeforeClear, C::AfterClear}, 0},
        {"clear empty", 0, [](TListStorage& s) { s.Clear(); }, {}, 0},
        {"changed at", 2, [](TListStorage& s) { s.ChangedAt(1); }, {C::Changed}, 2},
        {"changed at count", 2, [](TListStorage& s) { s.ChangedAt(2); }, {}, 2},
        {"changed stranger", 1,
         [](TListStorage& s) {
             QObject stranger;
             s.Changed(&stranger);
         },
         {}, 1},
        {"reset", 1, [](TListStorage& s) { s.NotifyReset(); }, {C::Reset}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListStorage storage;
        // These are added before the observer is, so only the codes of the action itself are
        // recorded.
        for (int i = 0; i < c.initial; ++i)
            storage.Add(new QObject);
        Recorder recorder;
        storage.AddObserver(&recorder);
        c.action(storage);
        std::vector<C> codes;
        for (const Heard& h : recorder.heard)
            codes.push_back(h.change);
        EXPECT_EQ(codes, c.expected);
        EXPECT_EQ(storage.Count(), c.countAfter);
        storage.RemoveObserver(&recorder);
    }
}

TEST(ListStorage, BeforeDeleteStillSeesTheObjectAndDeletionFreesIt)
{
    TListStorage storage;
    // QPointer turns null when the object is destroyed, so the callback can tell whether it is
    // gone without touching it.
    QPointer<QObject> first = named("first");
    storage.Add(first.data());
    storage.Add(named("second"));
    Recorder recorder;
    // -2 is neither a position nor the -1 for "not found", so a missing notification can be told
    // from a failed search. aliveAtAfter starts as true for the same reason.
    int indexSeen = -2;
    bool aliveAtAfter = true;
    recorder.onCall = [&](TListStorage& s, StorageChange change, QObject* object) {
        if (change == StorageChange::BeforeDelete)
            indexSeen = s.IndexOf(object);
        if (change == StorageChange::AfterDelete)
            aliveAtAfter = !first.isNull();
    };
    storage.AddObserver(&recorder);
    storage.Delete(0);
    EXPECT_EQ(indexSeen, 0);
    EXPECT_FALSE(aliveAtAfter);
    EXPECT_EQ(storage.Items(0)->objectName(), QStringLiteral("second"));
    storage.RemoveObserver(&recorder);
}

TEST(ListStorage, NestedUpdatesSendOneResetAtTheOutermostEnd)
{
    TListStorage storage;
    Recorder quiet;
    Recorder every;
    storage.AddObserver(&quiet, ObserverMode::QuietDuringUpdate);
    storage.AddObserver(&every, ObserverMode::EveryChange);
    storage.BeginUpdate();
    storage.BeginUpdate();
    QObject* a = named("a");
    storage.Add(a);
    // Ends the inner update only: the count goes from 2 to 1 and no Reset is sent, so the quiet
    // observer has still heard nothing after the next deletion.
    storage.EndUpdate();
    storage.Delete(0);
    EXPECT_TRUE(quiet.heard.empty());
    storage.EndUpdate();
    storage.EndUpdate(); // unbalanced: ignored

    EXPECT_EQ(quiet.heard, (std::vector<Heard>{{StorageChange::Reset, nullptr, false}}));
    // AfterDelete carries no object because it is already freed. Reset comes with inUpdate false,
    // since the count is back to 0 when it is sent; the surplus EndUpdate adds no second one.
    EXPECT_EQ(every.heard, (std::vector<Heard>{{StorageChange::Added, a, true},
                                               {StorageChange::BeforeDelete, a, true},
                                               {StorageChange::AfterDelete, nullptr, true},
                                               {StorageChange::Reset, nullptr, false}}));
    EXPECT_EQ(storage.UpdateCount(), 0);
    storage.RemoveObserver(&quiet);
    storage.RemoveObserver(&every);
}

TEST(ListStorage, AFailedAdditionIsUndoneAndNotAnnounced)
{
    PickyList storage;
    Recorder recorder;
    storage.AddObserver(&recorder);
    storage.Add(named("good"));
    QPointer<QObject> bad = named("bad");
    EXPECT_THROW(storage.Add(bad.data()), Exception);
    EXPECT_EQ(storage.Count(), 1);
    EXPECT_TRUE(bad.isNull()); // an owning storage took it and let it go
    // The single entry is the good object. Neither the failed addition nor its removal is
    // announced.
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].change, StorageChange::Added);
    // The cast picks the overload for plain pointers; a bare nullptr would also fit a shared
    // pointer.
    EXPECT_THROW(storage.Add(static_cast<QObject*>(nullptr)), Exception);
    storage.RemoveObserver(&recorder);
}

TEST(ListStorage, AnObserverThatThrowsStopsNeitherTheChangeNorTheOthers)
{
    TListStorage storage;
    Recorder thrower;
    thrower.onCall = [](TListStorage&, StorageChange change, QObject*) {
        // Throws for this one code only, so the addition before it goes through undisturbed.
        if (change == StorageChange::BeforeDelete)
            throw Exception(QStringLiteral("observer"));
    };
    Recorder other;
    storage.AddObserver(&other);
    storage.AddObserver(&thrower);
    storage.Add(named("x"));
    try {
        // The exception is held back until the object is out and the remaining notifications are
        // sent, and only then reaches the caller. So the count is 0 and the other observer also
        // hears AfterDelete.
        storage.Delete(0);
        FAIL() << "the observer's exception did not arrive";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("observer"));
    }
    EXPECT_EQ(storage.Count(), 0);
    EXPECT_EQ(other.heard.size(), 3u); // added, before and after delete
    storage.RemoveObserver(&thrower);
    storage.RemoveObserver(&other);
}

TEST(ListStorage, ObserversKeepTheStorageAlive)
{
    auto storage = std::make_shared<TListStorage>();
    std::weak_ptr<TListStorage> weak = storage;
    Recorder first;
    Recorder second;
    storage->AddObserver(&first);
    storage->AddObserver(&second);
    // Valid only while an observer is registered, as the registrations are what keeps the storage
    // alive; it must not be used after the last removal.
    TListStorage* raw = storage.get();
    storage.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(raw->RemoveObserver(&first));
    EXPECT_FALSE(weak.expired());
    // Removing an observer twice returns false and releases nothing further, so the second
    // observer still holds the storage.
    EXPECT_FALSE(raw->RemoveObserver(&first));
    EXPECT_TRUE(raw->RemoveObserver(&second)); // the last reference goes here
    EXPECT_TRUE(weak.expired());
}

TEST(ListStorage, OwnershipFollowsHowTheObjectCameIn)
{
    TListStorage storage;
    storage.SetOwnsObjects(false);
    QPointer<QObject> borrowed = new QObject;
    storage.Add(borrowed.data());
    auto shared = std::make_shared<QObject>();
    std::weak_ptr<QObject> weakShared = shared;
    storage.Add(std::move(shared));
    // Ownership is settled when an object is added: turning the flag on now covers the next object
    // but not the borrowed one.
    storage.SetOwnsObjects(true);
    QPointer<QObject> adopted = new QObject;
    storage.Add(adopted.data());
    // The caller's pointer was moved in, so the storage now holds the only reference to this
    // object.
    EXPECT_FALSE(weakShared.expired());
    storage.Clear();
    EXPECT_TRUE(weakShared.expired());
    EXPECT_TRUE(adopted.isNull());
    EXPECT_FALSE(borrowed.isNull()); // not the storage's to destroy
    delete borrowed.data();
}

TEST(ListStorage, RemoveObserverWaitsForACallOnAnotherThread)
{
    TListStorage storage;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> callDone{false};
    Recorder recorder;
    recorder.onCall = [&](TListStorage&, StorageChange, QObject*) {
        entered = true;
        // Keeps the changing thread inside the notification until the test lets it go.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        callDone = true;
    };
    storage.AddObserver(&recorder);
    std::thread changer([&] { storage.Add(new QObject); });
    // The call must be in progress before the remover starts; otherwise the observer could be gone
    // before it is called at all.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> removed{false};
    // A plain bool is enough, because it is read only after the thread that writes it has been
    // joined.
    bool callDoneWhenRemoved = false;
    std::thread remover([&] {
        storage.RemoveObserver(&recorder);
        // Read straight after the removal: true here means that the removal returned only when the
        // call was over.
        callDoneWhenRemoved = callDone;
        removed = true;
    });
    // A remover that does not wait would be through long before this.
    for (int i = 0; i < 200 && !removed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release = true;
    changer.join();
    remover.join();
    EXPECT_TRUE(callDoneWhenRemoved);
}

TEST(ListStorage, CriticalSectionKindLocksASectionNamedAfterTheClass)
{
    TNlmList storage;
    EXPECT_EQ(storage.LockName(), QStringLiteral("TNlmList.Lock"));
    EXPECT_FALSE(storage.IsLocked());

    // A worker holds the list; the main thread's wait reports the section's name.
    CapturedDebugOutput output;
    TestClock clock(1000);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        storage.BeginWrite();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        storage.EndWrite();
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(storage.IsLocked());
    // A wait of 0 gives up at once, as the other thread holds the section.
    EXPECT_FALSE(storage.TryLock(0));
    // The lock is released only when the warning has appeared, so the main thread is certain to
    // wait long enough to report. Without the warning the test would not end.
    std::thread releaser([&] {
        while (output.CountStartingWith(QStringLiteral("Main Thread waiting too long for: TNlmList.Lock")) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
    });
    {
        // Moves the test clock while the main thread is blocked in Add, so the wait counts as too
        // long although little real time passes.
        ClockAdvancer advancer(clock, 5);
        storage.Add(new QObject); // waits for the holder
    }
    holder.join();
    releaser.join();
    EXPECT_EQ(storage.Count(), 1);
    EXPECT_FALSE(storage.IsLocked());
}

TEST(ListStorage, ReadWriteKindSharesReadsAndNestsWrites)
{
    TListStorage storage(StorageLockKind::ReadWrite);
    EXPECT_FALSE(storage.IsLocked()); // only the section kind reports a holder

    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    std::thread reader([&] {
        storage.BeginRead();
        reading = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        storage.EndRead();
    });
    while (!reading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    storage.BeginRead(); // readers share
    EXPECT_EQ(storage.Count(), 0);
    storage.EndRead();
    // The main thread has given back its own read, so it is the other thread's read that keeps the
    // writer out.
    EXPECT_FALSE(storage.TryLock(0)); // a writer waits for the reader
    release = true;
    reader.join();

    // The nested calls that follow would block on themselves if the lock did not recognise the
    // thread that already writes. Each is paired with its own end, and Unlock gives back this
    // outermost level.
    ASSERT_TRUE(storage.TryLock(-1));
    storage.BeginRead(); // a writer may read
    storage.Add(new QObject); // and write again
    storage.EndRead();
    storage.Unlock();

    // This has to be tried from another thread: the main thread could get the lock again even if a
    // level were still held. Success shows that each nested level was released.
    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        otherGotIt = storage.TryLock(0);
        if (otherGotIt)
            storage.Unlock();
    });
    other.join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_EQ(storage.Count(), 1);
}
