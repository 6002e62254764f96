/*
 * Stands between data-list clients and a source in two ways: one provider forwards each read to
 * the source, the other fills a sorted, versioned copy and keeps it current from the source's
 * notifications. A reader calls GetChangedRows, which returns with a read lock held, fetches rows
 * with GetItem and ends with EndRead. In the cached provider lock_ guards rows and versions, while
 * stateLock_ guards subscribers, source, manager and callback; notifications and the release
 * callback run with neither held. Detach cuts a provider off from its source, after which
 * GetChangedRows throws ESourceReleased.
 */
#include "monitor/datalists/DataProviders.h"

#include "foundation/MainThreadDispatcher.h"
#include "foundation/Packet.h"

#include <algorithm>
#include <exception>

IPacket FieldDefsPacket(const TFieldList& fields)
{
    auto packet = NewPacket();
    for (const auto& field : fields) {
        packet->WriteString(field.Name);
        packet->WriteInteger(field.TypeCode);
    }
    packet->SetSize(qint32(packet->GetPosition()));
    // The reader starts at the first field, not behind the last one.
    packet->Rewind();
    return packet;
}

// ---- simple provider

TSimpleDataProvider::TSimpleDataProvider(const QString& name, ProviderReleaseCallback callback,
                                         DataListSourcePtr source)
    : name_(name), source_(std::move(source)), callback_(std::move(callback))
{
    // Read once and kept, so the field list can still be given after Detach.
    if (source_)
        source_->GetFields(fields_, keyName_);
}

DataListSourcePtr TSimpleDataProvider::Source()
{
    // The returned copy keeps the source alive for the caller's whole call, even if Detach runs
    // meanwhile on another thread.
    std::lock_guard guard(lock_);
    return source_;
}

int TSimpleDataProvider::Count()
{
    const auto source = Source();
    return source ? source->Count() : 0;
}

// The version is 0 for every row, since none is tracked here; without a source, row and key stay
// as the caller passed them.
qint32 TSimpleDataProvider::GetItem(int index, IPacket& row, qint32& key)
{
    if (const auto source = Source())
        source->GetItem(index, row, key);
    return 0;
}

bool TSimpleDataProvider::Lock()
{
    const auto source = Source();
    return source ? source->Lock() : true;
}

void TSimpleDataProvider::Unlock()
{
    if (const auto source = Source())
        source->Unlock();
}

// Only counts, so subscribing twice takes two calls of Unsubscribe.
void TSimpleDataProvider::Subscribe(const DataListSubscriberPtr&) { ++users_; }

void TSimpleDataProvider::Unsubscribe(const IDataListSourceSubscriber*)
{
    // The atomic decrement lets just one thread see zero. The callback is copied and called
    // without lock_, because the server answers it with Detach, which takes lock_ and clears
    // callback_.
    if (--users_ == 0) {
        ProviderReleaseCallback callback;
        {
            std::lock_guard guard(lock_);
            callback = callback_;
        }
        if (callback)
            callback(this);
    }
}

std::vector<int> TSimpleDataProvider::GetChangedRows(qint32)
{
    const auto source = Source();
    if (!source)
        throw ESourceReleased();
    // Stays locked on return, so that the positions hold while the caller reads the rows; EndRead
    // unlocks. The throw above comes before the lock, so a failed call needs no EndRead.
    source->Lock();
    std::vector<int> positions(size_t(qMax(0, source->Count())));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = int(i);
    return positions;
}

qint32 TSimpleDataProvider::Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply)
{
    const auto source = Source();
    IDataListPerform* perform = source ? source->AsPerform() : nullptr;
    return perform ? perform->Perform(name, vars, reply) : -1;
}

void TSimpleDataProvider::Detach()
{
    std::lock_guard guard(lock_);
    source_.reset();
    callback_ = nullptr;
}

// ---- synchronized manager

DataListManagerPtr TSynchronizedManager::Inner()
{
    std::lock_guard guard(innerLock_);
    return inner_;
}

void TSynchronizedManager::ReleaseManager()
{
    std::lock_guard guard(innerLock_);
    inner_.reset();
}

// Gives the call's own result, or -1 when the manager has been released or the dispatcher reports
// that the call did not run. The lambda works on this method's locals by reference, so it must be
// finished before Call returns.
qint32 TSynchronizedManager::RunSynchronized(const std::function<qint32(IDataListManager&)>& call)
{
    std::lock_guard serial(callLock_);
    // Taken after callLock_, so a call that had to wait its turn notices a ReleaseManager made in
    // the meantime.
    const auto inner = Inner();
    if (!inner)
        return -1;
    qint32 result = -1;
    std::exception_ptr failure;
    const bool ran = MainThreadDispatcher::Call([&] {
        inner->Lock();
        // An exception is carried back and rethrown on the calling thread; the main thread does
        // not see it, and the inner manager is unlocked either way.
        try {
            result = call(*inner);
        } catch (...) {
            failure = std::current_exception();
        }
        inner->Unlock();
    });
    if (failure)
        std::rethrow_exception(failure);
    return ran ? result : -1;
}

qint32 TSynchronizedManager::Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply)
{
    return RunSynchronized([&](IDataListManager& m) { return m.Perform(name, vars, reply); });
}

qint32 TSynchronizedManager::ApplyRow(qint32 key, TPacket& row)
{
    return RunSynchronized([&](IDataListManager& m) { return m.ApplyRow(key, row); });
}

qint32 TSynchronizedManager::DeleteRows(const QList<qint32>& keys)
{
    return RunSynchronized([&](IDataListManager& m) { return m.DeleteRows(keys); });
}

qint32 TSynchronizedManager::ClearRows()
{
    return RunSynchronized([](IDataListManager& m) { return m.ClearRows(); });
}

qint32 TSynchronizedManager::NewKey(qint32 count)
{
    return RunSynchronized([count](IDataListManager& m) { return m.NewKey(count); });
}

// Runs on the calling thread, as do Unlock, BeginUpdate and EndUpdate; without an inner manager it
// reports success.
bool TSynchronizedManager::Lock()
{
    const auto inner = Inner();
    return inner ? inner->Lock() : true;
}

void TSynchronizedManager::Unlock()
{
    if (const auto inner = Inner())
        inner->Unlock();
}

void TSynchronizedManager::BeginUpdate()
{
    if (const auto inner = Inner())
        inner->BeginUpdate();
}

void TSynchronizedManager::EndUpdate()
{
    if (const auto inner = Inner())
        inner->EndUpdate();
}

// ---- cached provider

TCachedDataProvider::TCachedDataProvider(const QString& name, ProviderReleaseCallback callback,
                                         DataListSourcePtr source)
    : name_(name), source_(std::move(source)), callback_(std::move(callback))
{
    if (source_)
        source_->GetFields(fields_, keyName_);
}

// A factory, because the source needs a shared pointer to its subscriber and a constructor cannot
// give one. Subscribing comes before loading: a change that arrives between the two is covered by
// the load, whereas the reverse order could miss it.
std::shared_ptr<TCachedDataProvider> TCachedDataProvider::Create(const QString& name,
                                                                 ProviderReleaseCallback callback,
                                                                 DataListSourcePtr source)
{
    std::shared_ptr<TCachedDataProvider> provider(new TCachedDataProvider(name, std::move(callback), source));
    if (source) {
        source->Subscribe(provider);
        provider->Reset();
    }
    return provider;
}

TCachedDataProvider::~TCachedDataProvider()
{
    // Null after Detach, which has then already unsubscribed.
    if (source_)
        source_->Unsubscribe(this);
}

DataListSourcePtr TCachedDataProvider::Source()
{
    std::lock_guard guard(stateLock_);
    return source_;
}

// Takes no lock, and neither does GetItem: the caller must hold the read lock from Lock or
// GetChangedRows, and one thread may not lock a shared_mutex twice.
int TCachedDataProvider::Count() { return int(rows_.size()); }

qint32 TCachedDataProvider::GetItem(int index, IPacket& row, qint32& key)
{
    if (index < 0 || size_t(index) >= rows_.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    const Entry& entry = rows_[size_t(index)];
    // A view shares the stored bytes; nothing is copied.
    row = entry.row ? TPacket::MakeView(*entry.row, entry.row->GetSize()) : NewPacket();
    key = entry.key;
    return entry.version;
}

bool TCachedDataProvider::Lock()
{
    lock_.lock_shared();
    return true;
}

void TCachedDataProvider::Unlock() { lock_.unlock_shared(); }

void TCachedDataProvider::Subscribe(const DataListSubscriberPtr& subscriber)
{
    std::lock_guard guard(stateLock_);
    // Matched by address, because a subscriber that unsubscribes in its destructor can no longer
    // be reached through its weak pointer. The two vectors run in parallel, index for index.
    if (std::find(subscriberIds_.begin(), subscriberIds_.end(), subscriber.get()) != subscriberIds_.end())
        return;
    subscriberIds_.push_back(subscriber.get());
    subscribers_.push_back(subscriber);
}

void TCachedDataProvider::Unsubscribe(const IDataListSourceSubscriber* subscriber)
{
    ProviderReleaseCallback callback;
    {
        std::lock_guard guard(stateLock_);
        const auto it = std::find(subscriberIds_.begin(), subscriberIds_.end(), subscriber);
        // An unknown subscriber ends here, so a repeated call cannot fire the release callback
        // again.
        if (it == subscriberIds_.end())
            return;
        subscribers_.erase(subscribers_.begin() + (it - subscriberIds_.begin()));
        subscriberIds_.erase(it);
        if (subscriberIds_.empty())
            callback = callback_;
    }
    if (callback)
        callback(this);
}

int TCachedDataProvider::SubscriberCount()
{
    std::lock_guard guard(stateLock_);
    return int(subscriberIds_.size());
}

// Strong references collected under the lock let the caller notify without it, so a subscriber may
// unsubscribe from inside a notification.
std::vector<DataListSubscriberPtr> TCachedDataProvider::Subscribers()
{
    std::lock_guard guard(stateLock_);
    std::vector<DataListSubscriberPtr> live;
    for (const auto& weak : subscribers_)
        if (auto subscriber = weak.lock())
            live.push_back(std::move(subscriber));
    return live;
}

size_t TCachedDataProvider::LowerBound(qint32 key) const
{
    // With keys 3, 7 and 9, key 7 gives 1, key 8 gives 2 and key 10 gives 3, the end.
    return size_t(std::lower_bound(rows_.begin(), rows_.end(), key,
                                   [](const Entry& entry, qint32 k) { return entry.key < k; })
                  - rows_.begin());
}

// A changed row moves the counter by one, a new row by two. From empty, storing key 5 gives it
// version 2, storing it again version 3, and then key 3 gets version 5 at position 0. The caller
// holds lock_ for writing.
void TCachedDataProvider::Store(qint32 key, const IPacket& row)
{
    ++version_;
    const size_t at = LowerBound(key);
    if (at < rows_.size() && rows_[at].key == key) {
        // Dropping the old version keeps one index entry per row; a stale one would report the row
        // twice.
        changes_.erase(rows_[at].version);
        rows_[at].row = row;
        rows_[at].version = version_;
    } else {
        ++version_;
        rows_.insert(rows_.begin() + qsizetype(at), Entry{key, version_, row});
    }
    changes_[version_] = key;
}

void TCachedDataProvider::ItemChanged(qint32 key, const IPacket& row)
{
    {
        std::unique_lock guard(lock_);
        Store(key, row);
    }
    // Sent after the write lock is released, since a subscriber that reads back needs the read
    // lock.
    for (const auto& subscriber : Subscribers())
        subscriber->ItemChanged(key, row);
}

void TCachedDataProvider::ItemDeleted(qint32 key)
{
    {
        std::unique_lock guard(lock_);
        // Moves even when the key is absent. No index entry is made for a deletion, so
        // GetChangedRows reports no position for it; only Version shows that something happened.
        ++version_;
        const size_t at = LowerBound(key);
        if (at < rows_.size() && rows_[at].key == key) {
            changes_.erase(rows_[at].version);
            rows_.erase(rows_.begin() + qsizetype(at));
        }
    }
    for (const auto& subscriber : Subscribers())
        subscriber->ItemDeleted(key);
}

void TCachedDataProvider::Reset()
{
    const auto source = Source();
    if (!source)
        return;
    {
        // The source's lock first, then the write lock: the order in which
        // the source's own notifications arrive, so the two never wait for
        // each other.
        source->Lock();
        // Unlocks the source on an exception from GetItem too. Being declared before the guard, it
        // is destroyed after it, so the write lock goes first.
        struct Unlocker {
            IDataListSource& source;
            ~Unlocker() { source.Unlock(); }
        } unlocker{*source};
        std::unique_lock guard(lock_);
        // The count starts over, so versions from before a reload cannot be compared with later
        // ones. Three rows with different keys end up with versions 2, 4 and 6.
        version_ = 0;
        rows_.clear();
        changes_.clear();
        const int count = source->Count();
        rows_.reserve(size_t(qMax(0, count)));
        for (int i = 0; i < count; ++i) {
            IPacket row;
            qint32 key = 0;
            source->GetItem(i, row, key);
            // Sorts the rows by key whatever order the source has; of two rows with the same key
            // the later one stays.
            Store(key, row);
        }
    }
    // Subscribers hear of the reload once, after every lock is released;
    // they reload all rows, which covers the single rows as well.
    for (const auto& subscriber : Subscribers())
        subscriber->Reset();
}

qint32 TCachedDataProvider::Version()
{
    // Takes the read lock itself, so a thread inside Lock or GetChangedRows must not call it.
    std::shared_lock guard(lock_);
    return version_;
}

std::vector<int> TCachedDataProvider::GetChangedRows(qint32 since)
{
    if (!Source())
        throw ESourceReleased();
    // Held on return for the reads that follow, until EndRead.
    lock_.lock_shared();
    std::vector<int> positions;
    if (since == 0) {
        positions.resize(rows_.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = int(i);
    } else if (rows_.size() >= size_t(ChangeIndexThreshold)) {
        // Walks only the newer versions, so positions come in order of change, while the scan
        // below gives them in key order. With key 3 at version 5 and key 5 at version 3, asking
        // since 2 gives 1, 0 here and 0, 1 there.
        for (auto it = changes_.upper_bound(since); it != changes_.end(); ++it)
            positions.push_back(int(LowerBound(it->second)));
    } else {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].version > since)
                positions.push_back(int(i));
    }
    return positions;
}

DataListManagerPtr TCachedDataProvider::GetManager()
{
    std::lock_guard guard(stateLock_);
    // One wrapper serves all callers, because its callLock_ is what keeps their calls apart; a
    // wrapper for each caller would let them overlap.
    if (wrapped_)
        return wrapped_;
    if (!source_)
        return nullptr;
    auto manager = source_->GetManager();
    if (manager && manager->NeedsSynchronization()) {
        wrapped_ = std::make_shared<TSynchronizedManager>(manager);
        return wrapped_;
    }
    return manager;
}

qint32 TCachedDataProvider::Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply)
{
    // The manager takes precedence; the source's own command interface is used only when there is
    // none.
    if (const auto manager = GetManager())
        return manager->Perform(name, vars, reply);
    const auto source = Source();
    IDataListPerform* perform = source ? source->AsPerform() : nullptr;
    return perform ? perform->Perform(name, vars, reply) : -1;
}

void TCachedDataProvider::Detach()
{
    DataListSourcePtr source;
    {
        std::lock_guard guard(stateLock_);
        source = std::move(source_);
        source_.reset();
        // Callers may still hold the wrapper; emptied, it answers -1 to their calls.
        if (wrapped_)
            wrapped_->ReleaseManager();
        wrapped_.reset();
        callback_ = nullptr;
    }
    // Called without stateLock_. A second Detach finds no source and does nothing here.
    if (source)
        source->Unsubscribe(this);
}
