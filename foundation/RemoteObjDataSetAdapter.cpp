/*
 * Shows a remote data list in a TObjDataSet and sends edits made there back to the server. The
 * list's cache holds the rows and the dataset's storage holds the same row objects, so the cache
 * class repeats its adds, removals and clears in the storage. The field adapter maps dataset
 * fields to list columns. Posting a record or deleting a numbered one ends in ApplyUpdates. The
 * shared flag Updating marks storage changes the adapter makes itself, so that StorageChanged does
 * not take them for deletions by the user.
 */
#include "foundation/RemoteObjDataSetAdapter.h"

#include "foundation/ListStorage.h"

#include <QDateTime>

namespace {

// Types without a case of their own go through the default: arrays become text and the rest int.
// varLongWord goes as 64 bits, since a value such as 4294967295 does not fit an int.
QVariant ToQVariant(const TPacketVariant& v)
{
    switch (v.Type()) {
    case TPacketVariant::varEmpty:
    case TPacketVariant::varNull:
        return {};
    case TPacketVariant::varBoolean:
        return v.ToBool();
    case TPacketVariant::varSingle:
    case TPacketVariant::varDouble:
    case TPacketVariant::varCurrency:
        return v.ToDouble();
    case TPacketVariant::varDate:
        return v.ToDateTime();
    case TPacketVariant::varString:
    case TPacketVariant::varOleStr:
        return v.ToString();
    case TPacketVariant::varInt64:
    case TPacketVariant::varLongWord:
        return v.ToInt64();
    default:
        return v.IsArray() ? QVariant(v.ToString()) : QVariant(v.ToInt());
    }
}

TPacketVariant FromQVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return TPacketVariant::Null();
    case QMetaType::Bool:
        return TPacketVariant(v.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return TPacketVariant(v.toDouble());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TPacketVariant(qint32(v.toInt()));
    // UInt is widened too: 3000000000 is beyond qint32.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TPacketVariant(qint64(v.toLongLong()));
    case QMetaType::QDateTime:
        return TPacketVariant::Date(v.toDateTime());
    default:
        return TPacketVariant(v.toString());
    }
}

} // namespace

// ---- cache

int TObjDataListCache::Add(const DataListRowPtr& row)
{
    // A numbered row already cached is not added twice: its index is returned and the given row is
    // ignored. Rows with Id -1 skip this test, as they all share that value.
    int index = -1;
    if (row->Id != -1 && FindId(row->Id, index))
        return index;
    index = TSimpleDataCache::Add(row);
    TObjDataSet* dataSet = adapter_.DataSet();
    // With Updating already set, only the cache takes the row.
    if (dataSet && !adapter_.Updating) {
        adapter_.Updating = true;
        dataSet->Storage()->Add(std::shared_ptr<QObject>(row));
        adapter_.Updating = false;
    }
    return index;
}

void TObjDataListCache::Remove(const DataListRowPtr& row)
{
    if (TObjDataSet* dataSet = adapter_.DataSet()) {
        // Unlike Add, this reaches the storage even while Updating is set, so the old value is put
        // back instead of false.
        const bool was = adapter_.Updating;
        adapter_.Updating = true;
        dataSet->Storage()->Remove(row.get());
        adapter_.Updating = was;
    }
    TSimpleDataCache::Remove(row);
}

void TObjDataListCache::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    Remove(RowAt(index));
}

void TObjDataListCache::ClearRows()
{
    TObjDataSet* dataSet = adapter_.DataSet();
    if (dataSet && !adapter_.Updating) {
        // Set so that any delete notices from Clear do not send the rows' deletion to the server.
        adapter_.Updating = true;
        dataSet->Storage()->Clear();
        adapter_.Updating = false;
    }
    TSimpleDataCache::ClearRows();
}

// ---- fields

void TDataListFieldAdapter::MapFields(const TObjDataSet& dataSet, const TDataListColumns& columns)
{
    map_.assign(size_t(dataSet.FieldCount()), 0);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TObjField& field = dataSet.Field(i);
        if (field.kind == FieldKind::Data && field.name != QLatin1String("RecNo"))
            map_[size_t(i)] = columns.IndexOf(field.name);
    }
}

// Gives -1 for a field beyond the map, as all are until MapFields has run; values then read as
// empty and writes are refused.
int TDataListFieldAdapter::Column(const TObjField& field) const
{
    return field.index >= 0 && size_t(field.index) < map_.size() ? map_[size_t(field.index)] : -1;
}

QVariant TDataListFieldAdapter::GetValue(QObject* object, const TObjField& field)
{
    auto* row = dynamic_cast<TDataListRowImpl*>(object);
    const int column = Column(field);
    return row && column >= 0 ? ToQVariant(row->GetValue(column)) : QVariant();
}

bool TDataListFieldAdapter::SetValue(QObject* object, const TObjField& field, const QVariant& value)
{
    auto* row = dynamic_cast<TDataListRowImpl*>(object);
    const int column = Column(field);
    if (!row || column < 0)
        return false;
    row->SetValue(column, FromQVariant(value));
    return true;
}

bool TDataListFieldAdapter::CanSetValue(QObject* object, const TObjField& field)
{
    return dynamic_cast<TDataListRowImpl*>(object) && Column(field) >= 0;
}

// ---- adapter

TRemoteObjDataSetAdapter::TRemoteObjDataSetAdapter(std::shared_ptr<IRemoteClient> client, TObjDataSet* dataSet,
                                                   const QString& listName)
    : TRemoteDataList(std::move(client), false, nullptr, listName)
{
    cache_ = std::make_shared<TObjDataListCache>(*this);
    // Opened only now: the rows load into the dataset's cache.
    OpenAndLoadAll();
    SetDataSet(dataSet);
}

TRemoteObjDataSetAdapter::~TRemoteObjDataSetAdapter() { SetDataSet(nullptr); }

void TRemoteObjDataSetAdapter::SetDataSet(TObjDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_) {
        dataSet_->SetFieldAdapter(nullptr);
        QObject::disconnect(posted_);
        // The observer goes before the storage is cleared, so taking the rows out of the dataset
        // deletes nothing on the server.
        dataSet_->Storage()->RemoveObserver(this);
        Updating = true;
        dataSet_->Storage()->Clear();
        Updating = false;
    }
    dataSet_ = dataSet;
    fieldAdapter_.reset();
    if (!dataSet_)
        return;
    if (!dataSet_->Storage())
        dataSet_->SetStorage(std::make_shared<TListStorage>());
    fieldAdapter_ = std::make_shared<TDataListFieldAdapter>();
    dataSet_->SetFieldAdapter(fieldAdapter_);
    // The cache shares these rows, so the storage must not own them.
    dataSet_->Storage()->SetOwnsObjects(false);
    dataSet_->Storage()->AddObserver(this, ObserverMode::EveryChange);
    posted_ = QObject::connect(dataSet_, &TObjDataSet::recordPosted, dataSet_, [this](int) {
        ApplyUpdates();
        dataSet_->RefreshData();
    });
    dataSet_->SetOnCreateObject([this](TObjDataSet&) -> QObject* {
        // Updating keeps the new row out of the storage while NewRow puts it in the cache, which
        // keeps the returned pointer valid.
        Updating = true;
        const int index = NewRow();
        Updating = false;
        return Cache().RowAt(index).get();
    });
    dataSet_->SetActive(Active());
    if (Active()) {
        UpdateFieldMap();
        Updating = true;
        dataSet_->Storage()->BeginUpdate();
        for (int i = 0; i < Cache().Count(); ++i)
            dataSet_->Storage()->Add(std::shared_ptr<QObject>(Cache().RowAt(i)));
        dataSet_->Storage()->EndUpdate();
        Updating = false;
    }
}

void TRemoteObjDataSetAdapter::UpdateFieldMap()
{
    if (dataSet_ && fieldAdapter_)
        fieldAdapter_->MapFields(*dataSet_, Columns());
}

void TRemoteObjDataSetAdapter::Reopen()
{
    // Reopening can change the columns, so the map is rebuilt from them afterwards.
    TRemoteDataList::Reopen();
    UpdateFieldMap();
}

void TRemoteObjDataSetAdapter::SetActive()
{
    TRemoteDataList::SetActive();
    if (dataSet_)
        dataSet_->SetActive(true);
}

void TRemoteObjDataSetAdapter::SetInactive()
{
    TRemoteDataList::SetInactive();
    if (dataSet_)
        dataSet_->SetActive(false);
}

bool TRemoteObjDataSetAdapter::Refresh(bool force)
{
    if (!dataSet_)
        return false;
    // The current record by its row, found again after the refresh.
    QObject* current = dataSet_->CurrentObject();
    const auto currentRow = RowOf(current);
    // The Id is kept rather than the pointer, because a refresh may replace row objects. -1 covers
    // both no current record and a row not yet numbered, and then the position is not restored.
    const qint32 currentId = currentRow ? currentRow->Id : -1;
    dataSet_->Storage()->BeginUpdate();
    bool result = false;
    try {
        result = TRemoteDataList::Refresh(force);
    } catch (...) {
        dataSet_->Storage()->EndUpdate();
        throw;
    }
    dataSet_->Storage()->EndUpdate();
    int index = -1;
    if (currentId != -1 && dataSet_->Active() && Cache().FindId(currentId, index)) {
        QObject* row = Cache().RowAt(index).get();
        // Record numbers start at 1 and need not follow the cache's order, so the dataset is
        // searched: a row found by ObjectAt(3) makes record 3 current.
        for (int recNo = 1; recNo <= dataSet_->RecordCount(); ++recNo)
            if (dataSet_->ObjectAt(recNo) == row) {
                dataSet_->SetRecNo(recNo);
                break;
            }
    }
    return result;
}

// Finds the shared pointer for a raw one by searching the cache; making a new shared_ptr from
// object would give the row a second, separate owner.
DataListRowPtr TRemoteObjDataSetAdapter::RowOf(QObject* object)
{
    if (!object)
        return nullptr;
    for (int i = 0; i < Cache().Count(); ++i)
        if (Cache().RowAt(i).get() == object)
            return Cache().RowAt(i);
    return nullptr;
}

void TRemoteObjDataSetAdapter::StorageChanged(TListStorage&, bool, StorageChange change, QObject* object)
{
    if (Updating)
        return;
    // A deletion comes in two notices. Before it, the row can still be looked up, so its Id is
    // saved; after it, the server is told. For Id 42, savedId_ becomes 42, then DeleteRow(42) and
    // ApplyUpdates run. For Id -1 the second notice finds nothing to send.
    if (change == StorageChange::BeforeDelete) {
        const auto row = RowOf(object);
        savedId_ = row ? row->Id : -1;
        // A row the server never numbered only leaves the cache; the
        // storage holds its own reference until its deletion is done.
        if (row && row->Id == -1)
            static_cast<TObjDataListCache&>(Cache()).Forget(row);
    } else if (change == StorageChange::AfterDelete) {
        if (savedId_ != -1) {
            DeleteRow(savedId_);
            // Cleared before ApplyUpdates, so another notice arriving meanwhile does not send the
            // deletion again.
            savedId_ = -1;
            ApplyUpdates();
        }
    }
}
