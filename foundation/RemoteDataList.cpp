/*
 * Keeps a cached, id-sorted copy of a server table and carries local edits back. A change report
 * reaches OnChanged; a later Refresh asks the proxy what changed, and LoadRows fetches it in
 * batches and hands each row to RowAdded, RowUpdated or RowDeleted, which alter the cache. Edits
 * wait inside each row and deletions in pendingDeletes_ until ApplyUpdates sends them, then
 * refreshes. Columns must be loaded before rows are decoded, since a row packet holds bare values
 * that only the column types can split. The cache lock is recursive, because loading holds it
 * while calling cache methods that take it again.
 */
#include "foundation/RemoteDataList.h"

#include "foundation/Exception.h"
#include "foundation/Packet.h"

#include <QDebug>

#include <algorithm>

// ---- columns

void TDataListColumns::Clear()
{
    Fields.clear();
    KeyFieldName.clear();
    KeyIndex = -1;
}

// Without a key field name the load stops with no columns, and Refresh reads a column count of 0
// as a sign that reopening did not help.
void TDataListColumns::Load(TInternalRemoteRemoteDataListIntf& proxy)
{
    Clear();
    KeyFieldName = proxy.GetKeyFieldName();
    if (KeyFieldName.isEmpty())
        return;
    ReadOnly = proxy.IsReadOnly();
    const IPacket packet = proxy.GetColumnsPacket();
    if (!packet)
        return;
    packet->Rewind();
    while (!packet->Eof()) {
        const QString name = packet->ReadString();
        const qint32 type = packet->ReadInteger();
        // The size before the append is the index this column is about to get: with two columns
        // already stored, a matching third one gives KeyIndex 2.
        if (QString::compare(name, KeyFieldName, Qt::CaseInsensitive) == 0)
            KeyIndex = int(Fields.size());
        Fields.emplace_back(name, type);
    }
}

int TDataListColumns::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < Fields.size(); ++i)
        if (QString::compare(Fields[i].Name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    // The -1 may be passed straight on: GetValue answers it with Null and SetValue ignores it.
    qDebug().noquote() << QStringLiteral("Can't find field: ") + name;
    return -1;
}

// ---- rows

TDataListRowImpl::TDataListRowImpl(TCustomRemoteDataList& owner, TPacket* packet) : owner_(owner)
{
    values_.resize(size_t(owner.Columns().Count()));
    const int key = owner.Columns().KeyIndex;
    // A row without a packet keeps -1 in its key column, matching the -1 in Id that marks a row
    // the server has not numbered.
    if (key >= 0 && size_t(key) < values_.size())
        values_[size_t(key)] = TPacketVariant(qint32(-1));
    if (packet)
        Decode(*packet);
}

void TDataListRowImpl::Decode(TPacket& packet)
{
    const auto& columns = owner_.Columns();
    // The columns may have been reloaded since this row was built. A row made for 5 columns cannot
    // be read with 6, so it is refused before its values are touched.
    if (values_.size() != size_t(columns.Count()))
        throw Exception(QStringLiteral("Invalid value list to decode"));
    // Received values replace the row's state as a whole, so local edits on it are dropped here.
    changes_.reset();
    packet.Rewind();
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i] = GetFieldValueOrDefault(packet, columns.Fields[i].TypeCode);
    packet.Rewind();
    // The id is taken only while the row has none. Later decodes leave it alone, because the cache
    // is sorted by Id and a change in place would break its order.
    if (Id == -1 && columns.KeyIndex >= 0)
        Id = values_[size_t(columns.KeyIndex)].ToInt();
}

TPacketVariant TDataListRowImpl::GetValue(int column) const
{
    if (column < 0 || size_t(column) >= values_.size())
        return TPacketVariant::Null();
    // Edits are stored by column name and hide the received value. A Null from the lookup counts
    // as no edit for that column.
    if (changes_) {
        const TPacketVariant changed = changes_->GetValue(owner_.Columns().Fields[size_t(column)].Name);
        if (!changed.IsNull())
            return changed;
    }
    return values_[size_t(column)];
}

TPacketVariant TDataListRowImpl::GetValueByName(const QString& name) const
{
    return GetValue(owner_.Columns().IndexOf(name));
}

void TDataListRowImpl::SetValue(int column, const TPacketVariant& value)
{
    const auto& columns = owner_.Columns();
    // This check comes before the column check, so a read-only list throws even for a column that
    // would be ignored.
    if (columns.ReadOnly)
        throw Exception(QStringLiteral("Data list is read only!"));
    if (column < 0 || column >= columns.Count() || column == columns.KeyIndex)
        return;
    if (!changes_)
        changes_ = std::make_unique<TPacketVars>();
    changes_->SetValue(columns.Fields[size_t(column)].Name, value);
}

void TDataListRowImpl::SetValueByName(const QString& name, const TPacketVariant& value)
{
    SetValue(owner_.Columns().IndexOf(name), value);
}

// Numbers a row once; later calls do nothing. The id is also recorded as an edit under the key
// field name, so it travels with the row's values in GetChanges. A row already in the cache must
// be numbered through the cache's SetRowId, which keeps the order.
void TDataListRowImpl::SetId(qint32 id)
{
    if (Id != -1)
        return;
    if (!changes_)
        changes_ = std::make_unique<TPacketVars>();
    changes_->SetValue(owner_.Columns().KeyFieldName, TPacketVariant(id));
    Id = id;
}

// A new row yields a packet even when nothing was set in it, since otherwise the server would not
// hear of it. The packet is returned without a rewind: callers take GetPosition() as its length.
IPacket TDataListRowImpl::GetChanges() const
{
    if (Id != -1 && !changes_)
        return nullptr;
    auto packet = NewPacket();
    packet->WriteByte(1);
    const IPacket block = changes_ ? changes_->SaveToPacket() : TPacketVars().SaveToPacket();
    packet->WriteBuffer(block->Memory(), block->GetSize());
    return packet;
}

qint32 TDataListRowImpl::CallFunction(const QString& name, const QStringList& names,
                                      const QList<TPacketVariant>& values, TPacket* result)
{
    TPacketVars vars;
    vars.SetValues(names, values);
    // The row's id goes along under the key field name, so the server's function can tell which
    // row it was called on.
    vars.SetValue(owner_.Columns().KeyFieldName, TPacketVariant(Id));
    return owner_.CallFunction(name, &vars, result);
}

// Only queues the id in the owning list; the row stays in the cache and the server is told by
// ApplyUpdates. With another kind of list this does nothing.
void TDataListRowImpl::Delete()
{
    if (auto* list = dynamic_cast<TRemoteDataList*>(&owner_))
        list->DeleteRow(Id);
}

// Works for numbered rows only; new rows go through ApplyUpdates, which can get ids for them.
// Having nothing to send counts as success, and a refused update keeps the edits for another try.
bool TDataListRowImpl::Post()
{
    if (Id == -1)
        return false;
    const IPacket changes = GetChanges();
    if (!changes)
        return true;
    TPacket update;
    // One entry has the same layout as in the batch that ApplyUpdates builds: the id, then the
    // changes with their length.
    update.WriteInteger(Id);
    update.WritePacket(changes, qint32(changes->GetPosition()));
    if (owner_.Proxy().ApplyRowUpdates(update) < 0)
        return false;
    ClearChanges();
    return true;
}

// ---- cache

namespace {
bool IdLess(const DataListRowPtr& row, qint32 id) { return row->Id < id; }
} // namespace

int TSimpleDataCache::Add(const DataListRowPtr& row)
{
    std::lock_guard guard(lock_);
    // The upper bound places a row behind others with the same id, so new rows keep the order they
    // were made in. With ids -1, -1, 5, 9, another -1 goes to index 2 and a 7 to index 3.
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), row->Id,
                                     [](qint32 id, const DataListRowPtr& r) { return id < r->Id; });
    return int(rows_.insert(it, row) - rows_.begin());
}

void TSimpleDataCache::Remove(const DataListRowPtr& row)
{
    std::lock_guard guard(lock_);
    // Compares pointers, not ids, because several new rows can share the id -1.
    rows_.erase(std::remove(rows_.begin(), rows_.end(), row), rows_.end());
}

void TSimpleDataCache::Delete(int index)
{
    std::lock_guard guard(lock_);
    if (index >= 0 && size_t(index) < rows_.size())
        rows_.erase(rows_.begin() + index);
}

void TSimpleDataCache::ClearRows()
{
    std::lock_guard guard(lock_);
    rows_.clear();
}

// Takes no lock itself: RowUpdated and RowDeleted call it while LoadRows holds the cache lock. The
// binary search relies on rows_ being sorted by id.
bool TSimpleDataCache::FindId(qint32 id, int& index) const
{
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), id, IdLess);
    if (it != rows_.end() && (*it)->Id == id) {
        index = int(it - rows_.begin());
        return true;
    }
    index = -1;
    return false;
}

void TSimpleDataCache::SetRowId(const DataListRowPtr& row, qint32 id)
{
    std::lock_guard guard(lock_);
    if (row->Id == id)
        return;
    // The row is taken out before its id changes and put back at its new place; changing the id in
    // place would leave rows_ unsorted and FindId would miss rows. The qualified calls bypass
    // overrides of Remove and Add in derived caches.
    TSimpleDataCache::Remove(row);
    row->SetId(id);
    TSimpleDataCache::Add(row);
}

// ---- the list

TCustomRemoteDataList::TCustomRemoteDataList(std::shared_ptr<IRemoteClient> client, const QString& listName)
    : listName_(listName)
{
    // The server object is not created at once, because the created handler set below must be in
    // place first: it is what opens the list.
    proxy_ = TInternalRemoteRemoteDataListIntf::Create(std::move(client), false,
                                                       [this](TInternalRemoteRemoteDataListIntf&) {
                                                           if (OnChanged)
                                                               OnChanged(*this);
                                                       });
    proxy_->SetOnCreated([this](IRemoteObject&) { Open(); });
}

TCustomRemoteDataList::~TCustomRemoteDataList()
{
    // The event thread may be about to report a change: it must not reach
    // this list once it is going.
    proxy_->SetOnChanged(nullptr);
    proxy_->SetOnCreated(nullptr);
}

void TCustomRemoteDataList::Reopen()
{
    Clear();
    if (listName_.isEmpty() || !HasServerObject())
        return;
    if (proxy_->OpenList(listName_, filter_))
        SetActive();
    columns_.Load(*proxy_);
    // Asking for zero ids is a probe: any answer but -1 means ApplyUpdates may request ids for new
    // rows.
    canAllocateIds_ = proxy_->AllocateRowIds(0) != -1;
}

void TCustomRemoteDataList::Open()
{
    Reopen();
    // Makes the next RowCount ask the server again whether this is a snapshot list.
    incremental_ = false;
    proxy_->NotifyChanged();
}

void TCustomRemoteDataList::SetFilter(const QString& text)
{
    if (text == filter_)
        return;
    filter_ = text;
    // Clears the rows and sends the new filter with the open call; no rows are loaded here.
    Reopen();
}

qint32 TCustomRemoteDataList::RowCount()
{
    const qint32 count = proxy_->GetRowCount();
    // Asked lazily: once the answer is true it is kept until Open resets it, while a false answer
    // is asked for again with each count.
    if (!incremental_)
        incremental_ = proxy_->SupportsIncrementalUpdates();
    return count;
}

// Asks what changed, settles how many rows to fetch, then loads them.
bool TCustomRemoteDataList::Refresh(bool force)
{
    // GetChangeInfo skips the server while the changed flag is down, so a snapshot list or a
    // forced refresh raises it first.
    if (incremental_ || force)
        proxy_->NotifyChanged();
    TDataListChangeInfo info = proxy_->GetChangeInfo();
    if (!HasServerObject()) {
        if (active_)
            SetInactive();
        return false;
    }
    bool result = info.HasWork();
    // A full reload uses a fresh row count instead of the reported one. A negative count means the
    // call failed, so the list is reopened and counted once more, provided columns arrived: -1,
    // then a reopen with 4 columns, then 120 loads 120 rows.
    if (info.FullReload) {
        info.ChangedCount = RowCount();
        if (info.ChangedCount < 0) {
            Reopen();
            if (columns_.Count() > 0)
                info.ChangedCount = RowCount();
        }
    } else if (force && incremental_) {
        // A forced refresh of a snapshot list fetches every row, even when the server reported no
        // work.
        info.ChangedCount = RowCount();
        result = true;
    }
    if (result)
        LoadRows(info);
    return result;
}

qint32 TCustomRemoteDataList::DecodeRowId(TPacket& row) const
{
    // Rewinds the packet on every way out, exceptions included, so the caller can read the same
    // row from its start.
    struct Rewinder {
        TPacket& packet;
        ~Rewinder() { packet.Rewind(); }
    } rewind{row};
    row.Rewind();
    if (columns_.KeyIndex < 0)
        return -1;
    // Values have no offsets, so those before the key are read and thrown away. With KeyIndex 2,
    // two values are skipped and the third is returned.
    for (int i = 0; i < columns_.KeyIndex; ++i)
        GetFieldValueOrDefault(row, columns_.Fields[size_t(i)].TypeCode);
    return GetFieldValueOrDefault(row, columns_.Fields[size_t(columns_.KeyIndex)].TypeCode).ToInt();
}

void TCustomRemoteDataList::LoadRows(const TDataListChangeInfo& info)
{
    // Deletions come first, in batches as large as the server chooses. With 250 deleted ids and
    // batches of 100, start runs 0, 100, 200 and the last 50 end the loop.
    if (!info.FullReload && info.DeletedCount > 0) {
        qint32 start = 0;
        while (start < info.DeletedCount) {
            TPacket packet;
            if (!proxy_->FetchDeletedIds(start, packet) || !packet.HasBytes(4))
                break;
            const qint32 n = packet.ReadInteger();
            // The product is taken in 64 bits, since a large n times 4 would overflow 32. An empty
            // batch also ends the loop, which would otherwise never advance.
            if (n <= 0 || qint64(n) * 4 > packet.Remaining())
                break;
            for (qint32 i = 0; i < n; ++i)
                RowDeleted(packet.ReadInteger());
            start += n;
        }
    }
    if (info.FullReload)
        Clear();
    QList<qint32> unseen;
    const bool sweep = !info.FullReload && incremental_;
    // Starts with every local id and strikes out those that arrive. With 3, 5 and 8 held locally
    // and 3 and 8 received, 5 is left over and gets deleted.
    if (sweep)
        unseen = GetLocalIds();
    qint32 start = 0;
    qint32 remaining = info.ChangedCount;
    while (remaining > 0) {
        TPacket packet;
        if (!proxy_->FetchRows(start, packet) || !packet.HasBytes(4))
            break;
        const qint32 n = packet.ReadInteger();
        if (n <= 0)
            break;
        for (qint32 i = 0; i < n; ++i) {
            IPacket row = packet.ReadPacket();
            if (info.FullReload) {
                // The cache was just cleared, so no lookup is needed; otherwise RowUpdated
                // searches by id and adds the row when it finds none.
                RowAdded(*row);
            } else {
                RowUpdated(*row);
                if (sweep)
                    unseen.removeAll(DecodeRowId(*row));
            }
        }
        remaining -= n;
        start += n;
    }
    // A snapshot list answers every row it has: what did not come is gone.
    if (sweep)
        for (const qint32 id : unseen)
            RowDeleted(id);
}

qint32 TCustomRemoteDataList::CallFunction(const QString& name, const IPacketVars* vars, TPacket* result)
{
    return proxy_->CallFunction(name, vars, result);
}

qint32 TCustomRemoteDataList::CallWithArgs(const QString& name, const QStringList& names, TPacket* result,
                                           const QList<TPacketVariant>& values)
{
    TPacketVars vars;
    vars.SetValues(names, values);
    return CallFunction(name, &vars, result);
}

AsyncPerformPtr TCustomRemoteDataList::CallMethod(const QString& name, const IPacketVars* vars)
{
    return proxy_->CallFunctionAsync(name, vars);
}

// ---- the object list

TRemoteDataList::TRemoteDataList(std::shared_ptr<IRemoteClient> client, bool openNow,
                                 std::shared_ptr<TSimpleDataCache> cache, const QString& listName)
    : TCustomRemoteDataList(std::move(client), listName),
      cache_(cache ? std::move(cache) : std::make_shared<TSimpleDataCache>())
{
    // Called here rather than in the base constructor, because by now cache_ exists and the
    // virtual calls reach this class's overrides.
    if (openNow)
        OpenAndLoadAll();
}

void TRemoteDataList::OpenAndLoadAll()
{
    // Creating the server object runs the created handler, which opens the list and loads the
    // columns that LoadRows needs below.
    proxy_->Open();
    Clear();
    TDataListChangeInfo info;
    info.DeletedCount = 0;
    info.ChangedCount = RowCount();
    info.FullReload = true;
    LoadRows(info);
}

// Rows hold a reference to this list, and a cache passed in by the caller may outlive it, so no
// row may stay behind in it.
TRemoteDataList::~TRemoteDataList() { cache_->ClearRows(); }

void TRemoteDataList::Clear()
{
    if (!cache_)
        return;
    std::lock_guard guard(*cache_);
    // Action 2 announces a row that is leaving, 0 one that was added and 1 one decoded again. Here
    // the handler runs before the removal, so the row is still in the cache.
    if (OnRowObject)
        for (int i = 0; i < cache_->Count(); ++i)
            OnRowObject(*this, *cache_->RowAt(i), 2);
    cache_->ClearRows();
}

QList<qint32> TRemoteDataList::GetLocalIds()
{
    std::lock_guard guard(*cache_);
    QList<qint32> ids;
    for (int i = 0; i < cache_->Count(); ++i)
        ids.append(cache_->RowAt(i)->Id);
    return ids;
}

void TRemoteDataList::RowAdded(TPacket& packet)
{
    // The row is decoded before it is added, since the cache needs its id to place it.
    auto row = std::make_shared<TDataListRowImpl>(*this, &packet);
    cache_->Add(row);
    if (OnRowObject)
        OnRowObject(*this, *row, 0);
}

void TRemoteDataList::RowUpdated(TPacket& packet)
{
    int index = -1;
    if (cache_->FindId(DecodeRowId(packet), index)) {
        const auto row = cache_->RowAt(index);
        // The existing object is refreshed rather than replaced, so pointers held elsewhere, and
        // its RowObject, stay attached to the row.
        row->Decode(packet);
        if (OnRowObject)
            OnRowObject(*this, *row, 1);
        return;
    }
    RowAdded(packet);
}

void TRemoteDataList::RowDeleted(qint32 id)
{
    int index = -1;
    if (cache_->FindId(id, index)) {
        if (OnRowObject)
            OnRowObject(*this, *cache_->RowAt(index), 2);
        cache_->Delete(index);
    }
}

void TRemoteDataList::LoadRows(const TDataListChangeInfo& info)
{
    // Held for the whole load, so another thread that takes the lock sees the list before or after
    // it, not halfway. OnRowObject handlers therefore run with the lock held.
    std::lock_guard guard(*cache_);
    TCustomRemoteDataList::LoadRows(info);
}

bool TRemoteDataList::Refresh(bool force)
{
    const bool result = TCustomRemoteDataList::Refresh(force);
    // By now LoadRows has released its hold on the cache lock.
    if (result && OnRefreshed)
        OnRefreshed(*this);
    return result;
}

// The returned index holds only until the cache changes. ReadOnly starts out true, so this also
// throws before the columns have been loaded.
int TRemoteDataList::NewRow()
{
    if (columns_.ReadOnly)
        throw Exception(QStringLiteral("Data list is read-only"));
    auto row = std::make_shared<TDataListRowImpl>(*this, nullptr);
    const int index = cache_->Add(row);
    if (OnRowObject)
        OnRowObject(*this, *row, 0);
    return index;
}

void TRemoteDataList::DeleteRow(qint32 id)
{
    if (columns_.ReadOnly)
        throw Exception(QStringLiteral("Data list is read-only"));
    pendingDeletes_.append(id);
}

void TRemoteDataList::CancelUpdates()
{
    if (columns_.ReadOnly)
        return;
    pendingDeletes_.clear();
    std::lock_guard guard(*cache_);
    for (int i = 0; i < cache_->Count(); ++i)
        cache_->RowAt(i)->ClearChanges();
}

// Sends deletions first, then numbers new rows, then sends all edits in one batch, and finally
// refreshes. On a list without a server object the local edits and rows are dropped before it
// throws.
bool TRemoteDataList::ApplyUpdates()
{
    if (!HasServerObject()) {
        CancelUpdates();
        Clear();
        throw Exception(QStringLiteral("Can't perform operations on disconnected data list"));
    }
    if (columns_.ReadOnly)
        return true;
    if (!pendingDeletes_.isEmpty()) {
        // On failure the queue is kept for another try and no edits are sent.
        if (proxy_->DeleteRowIds(pendingDeletes_) < 0)
            return false;
        pendingDeletes_.clear();
    }
    bool applied = true;
    {
        std::lock_guard guard(*cache_);
        if (canAllocateIds_) {
            // The rows are collected first because numbering moves them within the cache. They are
            // gathered from the back: with three new rows and a first id of 40, index 2 gets 40,
            // index 1 gets 41 and index 0 gets 42. If no ids come, they are sent with -1.
            std::vector<DataListRowPtr> unnumbered;
            for (int i = cache_->Count() - 1; i >= 0; --i)
                if (cache_->RowAt(i)->Id == -1)
                    unnumbered.push_back(cache_->RowAt(i));
            if (!unnumbered.empty()) {
                const qint32 first = proxy_->AllocateRowIds(qint32(unnumbered.size()));
                if (first >= 0)
                    for (size_t k = 0; k < unnumbered.size(); ++k)
                        cache_->SetRowId(unnumbered[k], first + qint32(k));
            }
        }
        TPacket updates;
        updates.Reserve(4096);
        std::vector<DataListRowPtr> sent;
        for (int i = cache_->Count() - 1; i >= 0; --i) {
            const auto row = cache_->RowAt(i);
            const IPacket changes = row->GetChanges();
            if (!changes)
                continue;
            updates.WriteInteger(row->Id);
            updates.WritePacket(changes, qint32(changes->GetPosition()));
            sent.push_back(row);
        }
        if (updates.GetPosition() > 0) {
            // Edits and new rows stay until the server has taken them.
            applied = proxy_->ApplyRowUpdates(updates) >= 0;
            if (applied) {
                // The vector holds its own pointers, so removing rows from the cache does not
                // disturb this loop.
                for (const auto& row : sent) {
                    row->ClearChanges();
                    if (row->Id == -1)
                        cache_->Remove(row); // back, numbered, with the next refresh
                }
            }
        }
    }
    // Raises the flag so that the refresh queries the server without waiting for its change event.
    // Both calls come after the block above has released the cache lock.
    proxy_->NotifyChanged();
    Refresh(false);
    return applied;
}
