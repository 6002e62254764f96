/*
 * Presents the objects of a list storage as rows of typed fields and passes the storage's changes
 * on to one subscriber. Reading runs from GetItem or a notification through BuildRow to the column
 * getters; writing runs from ApplyRow through Fill to the setters, and the storage's own change
 * notice then brings the new row back to the subscriber. GetFields has to run before rows are read
 * or written, because it records the field list and key position that both directions use.
 */
#include "monitor/datalists/ObjDataListSource.h"

#include "foundation/Exception.h"
#include "foundation/ListStorage.h"
#include "foundation/Packet.h"

#include <QObject>

// Hears the storage for the source without keeping the source alive: the
// storage holds the adapter, the adapter only points at the source, and
// the source detaches it before it goes.
class TListNotificationAdapter : public IStorageListObserver {
public:
    explicit TListNotificationAdapter(TObjDataListSource* source) : source_(source) {}

    void StorageChanged(TListStorage&, bool, StorageChange change, QObject* object) override
    {
        // The lock is held through the whole call, so Detach on another thread waits for a
        // notification in progress. Being recursive, it also lets the same thread back in when a
        // subscriber's reaction changes the storage again.
        std::lock_guard guard(lock_);
        if (source_)
            source_->StorageChanged(int(change), object);
    }
    void Detach()
    {
        std::lock_guard guard(lock_);
        source_ = nullptr;
    }

private:
    std::recursive_mutex lock_;
    TObjDataListSource* source_;
};

// ---- adapter

TObjColumnAdapter::TObjColumnAdapter(std::vector<TObjColumn> columns, const QString& keyName,
                                     std::function<QObject*()> newObject)
    : keyName_(keyName), newObject_(std::move(newObject))
{
    // Columns that cannot be fields (code 6) are left out.
    for (auto& column : columns)
        if (column.typeCode >= 0 && column.typeCode <= 5 && column.get)
            columns_.push_back(std::move(column));
    // Positions count the kept columns, not those passed in: of name, a code 6 column and id, with
    // id as the key, the key position is 1. It stays -1 when no kept column has the key name.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (QString::compare(columns_[i].name, keyName_, Qt::CaseInsensitive) == 0) {
            keyPosition_ = int(i);
            break;
        }
}

void TObjColumnAdapter::GetFields(TFieldList& fields, QString& keyName) const
{
    for (const auto& column : columns_)
        fields.emplace_back(column.name, column.typeCode);
    keyName = keyName_;
}

TPacketVariant TObjColumnAdapter::GetValue(const QObject* object, int index) const
{
    if (!object || index < 0 || size_t(index) >= columns_.size())
        return TPacketVariant::Null();
    return columns_[size_t(index)].get(*object);
}

void TObjColumnAdapter::SetValue(QObject& object, int index, const TPacketVariant& value)
{
    // A column without a setter is skipped silently, so a full row that also holds read-only
    // columns can still be applied.
    if (index < 0 || size_t(index) >= columns_.size() || !columns_[size_t(index)].set)
        return;
    TPacketVariant v = value;
    if (index == keyPosition_ && !v.IsNull() && v.ToInt64() == -1)
        v = TPacketVariant(NewKey(1));
    columns_[size_t(index)].set(object, v);
}

qint32 TObjColumnAdapter::GetKey(const QObject& object) const
{
    return keyPosition_ < 0 ? -1 : GetValue(&object, keyPosition_).ToInt();
}

// ---- source

TObjDataListSource::TObjDataListSource(std::shared_ptr<TListStorage> storage, bool readOnly, CommandHandler handler,
                                       std::shared_ptr<TObjColumnAdapter> adapter)
    : storage_(std::move(storage)), adapter_(std::move(adapter)), handler_(std::move(handler)), readOnly_(readOnly)
{
}

std::shared_ptr<TObjDataListSource> TObjDataListSource::Create(std::shared_ptr<TListStorage> storage, bool readOnly,
                                                               CommandHandler handler,
                                                               std::shared_ptr<TObjColumnAdapter> adapter)
{
    std::shared_ptr<TObjDataListSource> source(
        new TObjDataListSource(std::move(storage), readOnly, std::move(handler), std::move(adapter)));
    // The notifier needs the address of the finished source, so it is made after construction. The
    // source keeps it alive, as AddObserver is given only a raw pointer.
    source->notifier_ = std::make_shared<TListNotificationAdapter>(source.get());
    // Every change, also inside updates, so the provider's copy stays exact.
    source->storage_->AddObserver(source->notifier_.get(), ObserverMode::EveryChange);
    return source;
}

TObjDataListSource::~TObjDataListSource() { DetachStorage(); }

void TObjDataListSource::DetachStorage()
{
    if (!notifier_)
        return;
    // Silencing comes first, so a notice that arrives before RemoveObserver is done finds no
    // source. The notifier is released last because the storage knows its address until then.
    notifier_->Detach();
    if (storage_)
        storage_->RemoveObserver(notifier_.get());
    notifier_.reset();
}

int TObjDataListSource::Count() { return storage_->Count(); }

void TObjDataListSource::BuildRow(const QObject& object, TPacket& row, qint32& key)
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TPacketVariant value = adapter_->GetValue(&object, int(i));
        PutFieldValue(row, value);
        if (int(i) == keyPosition_)
            key = value.ToInt();
    }
    row.SetSize(qint32(row.GetPosition()));
    row.Rewind();
}

// Returns 0 with a row and 1 without one: no adapter, no fields yet or no object at the index. It
// takes no lock itself, so the caller holds Lock() around it.
qint32 TObjDataListSource::GetItem(int index, IPacket& row, qint32& key)
{
    row = NewPacket();
    QObject* object = storage_->Items(index);
    if (!adapter_ || fields_.empty() || !object)
        return 1;
    BuildRow(*object, *row, key);
    return 0;
}

bool TObjDataListSource::Lock()
{
    storage_->Lock();
    return true;
}

void TObjDataListSource::Unlock() { storage_->Unlock(); }

void TObjDataListSource::Subscribe(const DataListSubscriberPtr& subscriber)
{
    std::lock_guard guard(subscriberLock_);
    subscriber_ = subscriber;
}

void TObjDataListSource::Unsubscribe(const IDataListSourceSubscriber*)
{
    std::lock_guard guard(subscriberLock_);
    subscriber_.reset();
}

// Hands out a strong pointer and drops the lock on return, so the subscriber lives through the
// call made on it and may unsubscribe from within.
DataListSubscriberPtr TObjDataListSource::Subscriber()
{
    std::lock_guard guard(subscriberLock_);
    return subscriber_.lock();
}

void TObjDataListSource::GetFields(TFieldList& fields, QString& keyName)
{
    keyName.clear();
    if (adapter_)
        adapter_->GetFields(fields, keyName);
    // Positions in this copy are used directly as column positions, so the list must come in
    // empty: the adapter appends to it.
    fields_ = fields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].Name == keyName) {
            keyPosition_ = int(i);
            break;
        }
}

DataListManagerPtr TObjDataListSource::GetManager()
{
    if (readOnly_ || !adapter_ || !adapter_->CanWrite())
        return nullptr;
    // The manager pointer shares ownership with the source, so a client holding only the manager
    // keeps the source alive.
    return std::shared_ptr<IDataListManager>(shared_from_this(), static_cast<IDataListManager*>(this));
}

qint32 TObjDataListSource::Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply)
{
    return handler_ ? handler_(*this, name, reply, vars) : -1;
}

void TObjDataListSource::StorageChanged(int change, QObject* object)
{
    const auto subscriber = Subscriber();
    if (!subscriber)
        return;
    switch (StorageChange(change)) {
    case StorageChange::BeforeDelete:
        // The key is read before the deletion, while the object can still be asked for it.
        if (object)
            subscriber->ItemDeleted(adapter_->GetValue(object, keyPosition_).ToInt());
        break;
    case StorageChange::Added:
    case StorageChange::Changed:
        if (object) {
            auto row = NewPacket();
            qint32 key = 0;
            BuildRow(*object, *row, key);
            subscriber->ItemChanged(key, row);
        }
        break;
    case StorageChange::AfterClear:
    case StorageChange::Reset:
        // A reset of the storage asks for a reload just as a clear does.
        subscriber->Reset();
        break;
    default:
        break;
    }
}

// A linear search: the first match wins and null items are passed over. ApplyRow and DeleteRows
// already hold the write lock when they call this, so the lock has to let the same thread in
// again.
bool TObjDataListSource::FindKey(qint32 key, int& position)
{
    TStorageWriteLock hold(*storage_);
    for (int i = 0; i < storage_->Count(); ++i) {
        QObject* object = storage_->Items(i);
        if (object && adapter_->GetKey(*object) == key) {
            position = i;
            return true;
        }
    }
    position = -1;
    return false;
}

// Form 1 carries names with values: unknown names are dropped and fields not named keep what they
// had. Any other form carries the values in field order, and each is read even if its column can't
// be written, so the ones after it stay aligned.
void TObjDataListSource::Fill(QObject& object, qint32 key, TPacket& row, quint8 form)
{
    if (form == 1) {
        const IPacket rest = row.ReadPacket(0);
        TPacketVars vars(*rest);
        if (key == -1)
            adapter_->SetValue(object, 0, TPacketVariant(qint32(-1)));
        for (int v = 0; v < vars.Count(); ++v) {
            const QString name = vars.GetName(v);
            for (size_t i = 0; i < fields_.size(); ++i)
                if (QString::compare(fields_[i].Name, name, Qt::CaseInsensitive) == 0) {
                    adapter_->SetValue(object, int(i), vars.GetValueAt(v));
                    break;
                }
        }
        return;
    }
    for (size_t i = 0; i < fields_.size(); ++i)
        adapter_->SetValue(object, int(i), GetFieldValueOrDefault(row, fields_[i].TypeCode));
}

qint32 TObjDataListSource::ApplyRow(qint32 key, TPacket& row)
{
    TStorageWriteLock hold(*storage_);
    row.Rewind();
    const quint8 form = row.ReadByte();
    int position = -1;
    // A key of -1 skips the search and makes a new object, and so does a key that no object has.
    if (key != -1 && FindKey(key, position)) {
        QObject* object = storage_->Items(position);
        Fill(*object, key, row, form);
        storage_->ChangedAt(position);
        return 1;
    }
    QObject* object = adapter_->NewObject();
    if (!object)
        throw Exception(QStringLiteral("Data list can't make new rows"));
    // Until Add the new object belongs to this method, which must free it when filling fails.
    // Adding it only once filled lets observers see the complete row.
    try {
        Fill(*object, key, row, form);
    } catch (...) {
        delete object;
        throw;
    }
    storage_->Add(object);
    return 1;
}

qint32 TObjDataListSource::DeleteRows(const QList<qint32>& keys)
{
    TStorageWriteLock hold(*storage_);
    qint32 deleted = 0;
    // The position is looked up anew for each key, because a deletion shifts the items behind it.
    // Keys without an object don't count: 5, 5, 9 over a single row with key 5 gives 1.
    for (const qint32 key : keys) {
        int position = -1;
        if (FindKey(key, position)) {
            storage_->Delete(position);
            ++deleted;
        }
    }
    return deleted;
}

qint32 TObjDataListSource::ClearRows()
{
    TStorageWriteLock hold(*storage_);
    const qint32 count = storage_->Count();
    storage_->Clear();
    return count;
}
