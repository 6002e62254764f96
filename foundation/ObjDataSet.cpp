#include "foundation/ObjDataSet.h"

#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "platform/DelphiDateTime.h"

#include <QDateTime>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>

#include <algorithm>

namespace {

const QString RecNoName = QStringLiteral("RecNo");

bool isRecNo(const QString& name) { return name.compare(RecNoName, Qt::CaseInsensitive) == 0; }

bool isDateType(QMetaType type)
{
    const int id = type.id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Orders two values of one field: missing values first, texts as texts,
// everything else as Qt orders variants (after converting b to a's type
// when the two are of different kinds).
int compareValues(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isText(a) || isText(b))
        return sign(a.toString().compare(b.toString(), cs));
    QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Unordered) {
        QVariant converted = b;
        if (converted.convert(a.metaType()))
            order = QVariant::compare(a, converted);
    }
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return sign(a.toString().compare(b.toString(), cs));
}

} // namespace

// --- the property adapter ----------------------------------------------------

int TPropertyObjectFieldAdapter::PropertyIndex(const QObject* object, const QString& name)
{
    const QMetaObject* meta = object->metaObject();
    const auto key = qMakePair(meta, name);
    const auto cached = cache_.constFind(key);
    if (cached != cache_.constEnd())
        return *cached;
    int found = meta->indexOfProperty(name.toUtf8().constData());
    for (int i = 0; found < 0 && i < meta->propertyCount(); ++i) {
        if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            found = i;
    }
    cache_.insert(key, found);
    return found;
}

QVariant TPropertyObjectFieldAdapter::GetValue(QObject* object, const TObjField& field)
{
    if (!object)
        return {};
    const int index = PropertyIndex(object, field.name);
    if (index >= 0)
        return object->metaObject()->property(index).read(object);
    return object->property(field.name.toUtf8().constData()); // a dynamic property, or nothing
}

bool TPropertyObjectFieldAdapter::CanSetValue(QObject* object, const TObjField& field)
{
    if (!object)
        return false;
    const int index = PropertyIndex(object, field.name);
    return index >= 0 && object->metaObject()->property(index).isWritable();
}

bool TPropertyObjectFieldAdapter::SetValue(QObject* object, const TObjField& field, const QVariant& value)
{
    if (!CanSetValue(object, field))
        return false;
    const QMetaProperty property = object->metaObject()->property(PropertyIndex(object, field.name));
    QVariant written = value;
    if (property.metaType().id() == QMetaType::Double) {
        // Date-times kept as day counts.
        if (value.typeId() == QMetaType::QDateTime)
            written = platform::toDelphiDateTime(value.toDateTime());
        else if (value.typeId() == QMetaType::QDate)
            written = platform::toDelphiDateTime(value.toDate().startOfDay());
    }
    if (written.isValid() && written.metaType() != property.metaType() && !written.convert(property.metaType()))
        return false;
    return property.write(object, written);
}

// --- the data set ------------------------------------------------------------

TObjDataSet::TObjDataSet(QObject* parent) : QAbstractTableModel(parent)
{
    adapter_ = std::make_shared<TPropertyObjectFieldAdapter>();
    ColumnsChanged();
    SetStorage(std::make_shared<TListStorage>());
}

TObjDataSet::~TObjDataSet()
{
    if (storage_)
        storage_->RemoveObserver(this);
}

void TObjDataSet::SetStorage(std::shared_ptr<TListStorage> storage)
{
    if (storage == storage_)
        return;
    indexes_.clear();
    beginResetModel();
    if (storage_)
        storage_->RemoveObserver(this);
    storage_ = std::move(storage);
    if (storage_)
        storage_->AddObserver(this, ObserverMode::QuietDuringUpdate);
    pendingRemoveRow_ = -1;
    rowCount_ = active_ && storage_ ? storage_->Count() : 0;
    endResetModel();
    SetCurrent(rowCount_ > 0 ? 1 : 0);
}

void TObjDataSet::SetFieldAdapter(std::shared_ptr<IObjectFieldAdapter> adapter)
{
    beginResetModel();
    adapter_ = adapter ? std::move(adapter) : std::make_shared<TPropertyObjectFieldAdapter>();
    indexes_.clear();
    endResetModel();
}

// --- fields -------------------------------------------------------------------

void TObjDataSet::ColumnsChanged()
{
    beginResetModel();
    columns_ = fields_;
    if (columns_.empty())
        columns_.push_back(TObjField{RecNoName, {}, FieldKind::Data, QMetaType::fromType<int>()});
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].index = int(i);
    indexes_.clear();
    endResetModel();
}

int TObjDataSet::AddField(TObjField field)
{
    if (field.name.isEmpty())
        throw Exception(QStringLiteral("A field needs a name"));
    for (const TObjField& existing : fields_) {
        if (existing.name.compare(field.name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Duplicate field name '%1'").arg(field.name));
    }
    fields_.push_back(std::move(field));
    ColumnsChanged();
    return int(fields_.size()) - 1;
}

int TObjDataSet::AddField(const QString& name, QMetaType type, int size)
{
    return AddField(TObjField{name, {}, FieldKind::Data, type, size});
}

int TObjDataSet::AddCalculatedField(const QString& name, QMetaType type)
{
    return AddField(TObjField{name, {}, FieldKind::Calculated, type});
}

void TObjDataSet::AddFieldsOf(const QMetaObject& metaObject)
{
    for (int i = 0; i < metaObject.propertyCount(); ++i) {
        const QMetaProperty property = metaObject.property(i);
        const QString name = QLatin1String(property.name());
        const bool known = std::any_of(fields_.begin(), fields_.end(), [&](const TObjField& field) {
            return field.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known && name != QLatin1String("objectName"))
            fields_.push_back(TObjField{name, {}, FieldKind::Data, property.metaType()});
    }
    ColumnsChanged();
}

void TObjDataSet::ClearFields()
{
    fields_.clear();
    ColumnsChanged();
}

int TObjDataSet::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant TObjDataSet::Converted(const TObjField& field, QVariant value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isDateType(field.type) && isNumeric(value)) {
        // Day counts: a negative one is no date.
        const double days = value.toDouble();
        if (days < 0)
            return {};
        const QDateTime time = platform::fromDelphiDateTime(days);
        if (!time.isValid())
            return {};
        if (field.type.id() == QMetaType::QDate)
            return time.date();
        if (field.type.id() == QMetaType::QTime)
            return time.time();
        return time;
    }
    if (field.type.isValid() && value.metaType() != field.type) {
        QVariant converted = value;
        if (converted.convert(field.type))
            value = converted;
    }
    if (field.size > 0 && isText(value)) {
        const QString text = value.toString();
        if (text.size() > field.size)
            value = text.left(field.size);
    }
    return value;
}

QVariant TObjDataSet::ValueOf(QObject* object, int position, const TObjField& field) const
{
    if (isRecNo(field.name))
        return position + 1;
    if (!object)
        return {};
    if (field.kind == FieldKind::Calculated)
        return onCalculated_ ? Converted(field, onCalculated_(field, object)) : QVariant();
    return Converted(field, adapter_->GetValue(object, field));
}

QVariant TObjDataSet::FieldValue(int recNo, const QString& fieldName) const
{
    if (isRecNo(fieldName))
        return recNo >= 1 && recNo <= rowCount_ ? QVariant(recNo) : QVariant();
    const int column = FieldIndex(fieldName);
    if (column < 0 || !storage_ || recNo < 1 || recNo > rowCount_)
        return {};
    TStorageReadLock lock(*storage_);
    return ValueOf(storage_->Items(recNo - 1), recNo - 1, columns_[size_t(column)]);
}

// --- opening and records -----------------------------------------------------------

void TObjDataSet::SetActive(bool active)
{
    if (active == active_)
        return;
    beginResetModel();
    active_ = active;
    pendingRemoveRow_ = -1;
    rowCount_ = active_ && storage_ ? storage_->Count() : 0;
    endResetModel();
    SetCurrent(rowCount_ > 0 ? 1 : 0);
}

void TObjDataSet::SetCurrent(int recNo)
{
    if (recNo == recNo_)
        return;
    recNo_ = recNo;
    Q_EMIT currentRecordChanged(recNo_);
}

void TObjDataSet::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > rowCount_)
        throw Exception(QStringLiteral("SetRecNo: out of range!"));
    SetCurrent(recNo);
}

bool TObjDataSet::First()
{
    SetCurrent(rowCount_ > 0 ? 1 : 0);
    return rowCount_ > 0;
}

bool TObjDataSet::Last()
{
    SetCurrent(rowCount_);
    return rowCount_ > 0;
}

bool TObjDataSet::Next()
{
    if (recNo_ >= rowCount_)
        return false;
    SetCurrent(recNo_ + 1);
    return true;
}

bool TObjDataSet::Prior()
{
    if (recNo_ <= 1)
        return false;
    SetCurrent(recNo_ - 1);
    return true;
}

QObject* TObjDataSet::ObjectAt(int recNo) const
{
    if (!storage_ || recNo < 1 || recNo > rowCount_)
        return nullptr;
    return storage_->Items(recNo - 1);
}

int TObjDataSet::RefreshData()
{
    if (!IsMainThread()) {
        // The model and its views belong to the main thread.
        QMetaObject::invokeMethod(this, [this] { RefreshData(); }, Qt::QueuedConnection);
        return storage_ ? storage_->Count() : 0;
    }
    if (rebuildIndexOnRefresh_) {
        for (auto& index : indexes_)
            index->needsSort = true;
    }
    if (onRefresh_)
        onRefresh_(*this);
    if (storage_ && active_ && pendingRemoveRow_ < 0) {
        const int remembered = recNo_;
        beginResetModel();
        rowCount_ = storage_->Count();
        endResetModel();
        SetCurrent(remembered >= 1 && remembered <= rowCount_ ? remembered : (rowCount_ > 0 ? 1 : 0));
    }
    return storage_ ? storage_->Count() : 0;
}

void TObjDataSet::RecNoColumnChanged(int firstRow)
{
    const int column = FieldIndex(RecNoName);
    if (column >= 0 && firstRow < rowCount_)
        Q_EMIT dataChanged(index(firstRow, column), index(rowCount_ - 1, column));
}

// --- storage notifications ------------------------------------------------------

void TObjDataSet::StorageChanged(TListStorage& storage, bool, StorageChange change, QObject* object)
{
    if (!IsMainThread() || internalChange_ || !active_ || &storage != storage_.get())
        return;
    switch (change) {
    case StorageChange::Added: {
        const int row = storage.IndexOf(object);
        if (row == rowCount_ && storage.Count() == rowCount_ + 1 && pendingRemoveRow_ < 0) {
            beginInsertRows({}, row, row);
            ++rowCount_;
            endInsertRows();
            if (recNo_ == 0)
                SetCurrent(1);
        } else {
            RefreshData(); // inserted inside the list, or other changes were missed
        }
        break;
    }
    case StorageChange::BeforeDelete: {
        const int row = storage.IndexOf(object);
        if (pendingRemoveRow_ < 0 && row >= 0 && row < rowCount_ && storage.Count() == rowCount_) {
            beginRemoveRows({}, row, row);
            pendingRemoveRow_ = row;
        }
        break;
    }
    case StorageChange::AfterDelete:
        if (pendingRemoveRow_ >= 0) {
            const int row = pendingRemoveRow_;
            pendingRemoveRow_ = -1;
            --rowCount_;
            endRemoveRows();
            RecNoColumnChanged(row);
            if (recNo_ > rowCount_ || recNo_ > row + 1)
                SetCurrent(recNo_ > row + 1 ? recNo_ - 1 : rowCount_);
        } else {
            RefreshData();
        }
        break;
    case StorageChange::Changed: {
        const int row = storage.IndexOf(object);
        if (row >= 0 && row < rowCount_)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case StorageChange::BeforeClear:
        break;
    case StorageChange::AfterClear:
    case StorageChange::Reset:
        RefreshData();
        break;
    }
}

// --- the model ----------------------------------------------------------------------

int TObjDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int TObjDataSet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TObjDataSet::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TObjField& field = columns_[size_t(index.column())];
    if (isRecNo(field.name))
        return index.row() + 1;
    TStorageReadLock lock(*storage_);
    return ValueOf(storage_->Items(index.row()), index.row(), field);
}

QVariant TObjDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowCount_ ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= int(columns_.size()))
        return {};
    return columns_[size_t(section)].Caption();
}

Qt::ItemFlags TObjDataSet::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const TObjField& field = columns_[size_t(index.column())];
    if (field.kind == FieldKind::Data && !isRecNo(field.name)) {
        TStorageReadLock lock(*storage_);
        if (adapter_->CanSetValue(storage_->Items(index.row()), field))
            result |= Qt::ItemIsEditable;
    }
    return result;
}

bool TObjDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const TObjField& field = columns_[size_t(index.column())];
    if (field.kind != FieldKind::Data || isRecNo(field.name))
        return false;
    QObject* object = nullptr;
    {
        TStorageReadLock lock(*storage_);
        object = storage_->Items(index.row());
        if (!object || !adapter_->SetValue(object, field, value))
            return false;
    }
    // The change notification re-sorts the indexes and repaints the row.
    storage_->Changed(object);
    Q_EMIT recordPosted(index.row() + 1);
    return true;
}

bool TObjDataSet::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > rowCount_ || !onCreateObject_ || !storage_ || !active_)
        return false;
    if (rowCount_ != storage_->Count())
        RefreshData();
    row = std::min(row, rowCount_);
    std::vector<QObject*> created;
    for (int i = 0; i < count; ++i) {
        QObject* object = onCreateObject_(*this);
        if (!object)
            break;
        created.push_back(object);
    }
    if (created.empty())
        return false;
    const int added = int(created.size());
    beginInsertRows({}, row, row + added - 1);
    internalChange_ = true;
    int inserted = 0;
    try {
        for (QObject* object : created) {
            storage_->Insert(row + inserted, object);
            ++inserted;
        }
    } catch (...) {
        // The storage took the object that failed; the others are ours.
        if (storage_->OwnsObjects()) {
            for (size_t i = size_t(inserted) + 1; i < created.size(); ++i)
                delete created[i];
        }
        internalChange_ = false;
        rowCount_ += added;
        endInsertRows();
        RefreshData(); // back to what the storage holds
        throw;
    }
    internalChange_ = false;
    rowCount_ += added;
    endInsertRows();
    RecNoColumnChanged(row + added);
    return true;
}

bool TObjDataSet::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount_ || !storage_)
        return false;
    TStorageWriteLock lock(*storage_);
    if (rowCount_ != storage_->Count())
        return false; // the model has not caught up with the storage yet
    // One block for the views rather than a signal per row.
    beginRemoveRows({}, row, row + count - 1);
    internalChange_ = true;
    try {
        for (int i = 0; i < count; ++i)
            storage_->Delete(row);
    } catch (...) {
        // An observer failed: finish the block, then show what is left.
        internalChange_ = false;
        rowCount_ -= count;
        endRemoveRows();
        RefreshData();
        throw;
    }
    internalChange_ = false;
    rowCount_ -= count;
    endRemoveRows();
    RecNoColumnChanged(row);
    if (recNo_ > rowCount_ || recNo_ > row + count)
        SetCurrent(recNo_ > row + count ? recNo_ - count : rowCount_);
    else if (recNo_ > row)
        SetCurrent(std::min(row + 1, rowCount_));
    return true;
}

// --- finding ------------------------------------------------------------------------

bool TObjDataSet::ResolveKey(const QString& keyFields, const QVariant& keyValues, Key& key) const
{
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (isRecNo(name)) {
            key.fields.push_back(-1);
            continue;
        }
        const int column = FieldIndex(name);
        if (column < 0)
            throw Exception(QStringLiteral("Field '%1' not found").arg(name));
        key.fields.push_back(column);
    }
    if (key.fields.empty())
        return false;
    const bool isList = keyValues.typeId() == QMetaType::QVariantList;
    if (key.fields.size() == 1) {
        if (isList)
            return false;
        key.values = {keyValues};
        return true;
    }
    if (!isList)
        return false;
    key.values = keyValues.toList();
    if (key.values.size() != qsizetype(key.fields.size()))
        return false;
    return std::none_of(key.values.begin(), key.values.end(),
                        [](const QVariant& v) { return v.typeId() == QMetaType::QVariantList; });
}

QVariantList TObjDataSet::KeyValuesAt(int position, const std::vector<int>& fields) const
{
    QObject* object = storage_->Items(position);
    QVariantList values;
    values.reserve(qsizetype(fields.size()));
    for (int column : fields)
        values.append(column < 0 ? QVariant(position + 1) : ValueOf(object, position, columns_[size_t(column)]));
    return values;
}

int TObjDataSet::CompareWithKey(const QVariantList& values, int position, const Key& key, LocateOptions options) const
{
    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < key.fields.size(); ++i) {
        const QVariant& wanted = key.values[qsizetype(i)];
        int result = 0;
        if (key.fields[i] < 0) {
            result = sign(position + 1 - wanted.toInt());
        } else {
            const QVariant& value = values[qsizetype(i)];
            if (!value.isValid() || value.isNull())
                result = -1;
            else if (!wanted.isValid() || wanted.isNull())
                result = 1;
            else if (options.testFlag(LocateOption::PartialKey) && (isText(value) || isText(wanted))
                     && value.toString().startsWith(wanted.toString(), cs))
                result = 0;
            else
                result = compareValues(value, wanted, cs);
        }
        if (result != 0)
            return result;
    }
    return 0;
}

void TObjDataSet::Bring(Index& index, int count)
{
    const std::uint64_t version = storage_->ChangeCount();
    if (!index.needsSort && index.builtFor == version && int(index.order.size()) == count)
        return;
    index.keys.clear();
    index.keys.reserve(size_t(count));
    for (int position = 0; position < count; ++position)
        index.keys.push_back(KeyValuesAt(position, index.fields));
    index.order.resize(size_t(count));
    for (int position = 0; position < count; ++position)
        index.order[size_t(position)] = position;
    const Qt::CaseSensitivity cs = index.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The same order the searches compare with; equal keys by position, so
    // the first match found is the first record, as a scan would find it.
    std::sort(index.order.begin(), index.order.end(), [&](int a, int b) {
        for (size_t i = 0; i < index.fields.size(); ++i) {
            const int result = index.fields[i] < 0 ? sign(a - b)
                                                   : compareValues(index.keys[size_t(a)][qsizetype(i)],
                                                                   index.keys[size_t(b)][qsizetype(i)], cs);
            if (result != 0)
                return result < 0;
        }
        return a < b;
    });
    index.builtFor = version;
    index.needsSort = false;
}

int TObjDataSet::SearchIndex(Index& index, const Key& key, LocateOptions options, int count)
{
    Bring(index, count);
    const auto found = std::partition_point(index.order.begin(), index.order.end(), [&](int position) {
        return CompareWithKey(index.keys[size_t(position)], position, key, options) < 0;
    });
    // Every match lies in one run from here (a partial key matches several
    // different keys); the first record among them is what a scan finds.
    int first = -1;
    for (auto it = found; it != index.order.end(); ++it) {
        if (CompareWithKey(index.keys[size_t(*it)], *it, key, options) != 0)
            break;
        if (first < 0 || *it < first)
            first = *it;
    }
    return first + 1;
}

void TObjDataSet::AddIndex(const QString& keyFields, bool caseInsensitive)
{
    Key key;
    ResolveKey(keyFields, {}, key);
    if (key.fields.empty())
        throw Exception(QStringLiteral("An index needs key fields"));
    for (const auto& index : indexes_) {
        if (index->keyFields.compare(keyFields, Qt::CaseInsensitive) == 0 && index->caseInsensitive == caseInsensitive)
            return;
    }
    auto index = std::make_unique<Index>();
    index->keyFields = keyFields;
    index->fields = key.fields;
    index->caseInsensitive = caseInsensitive;
    indexes_.push_back(std::move(index));
}

void TObjDataSet::SetUseAutoIndex(bool on)
{
    useAutoIndex_ = on;
    if (!on)
        indexes_.clear();
}

int TObjDataSet::FindRecord(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    if (!storage_ || rowCount_ == 0)
        return 0;
    Key key;
    if (!ResolveKey(keyFields, keyValues, key))
        return 0;
    if (key.fields.size() == 1 && key.fields[0] < 0) {
        bool ok = false;
        const int recNo = keyValues.toInt(&ok);
        return ok && recNo >= 1 && recNo <= rowCount_ ? recNo : 0;
    }
    TStorageReadLock lock(*storage_);
    const int count = std::min(rowCount_, storage_->Count());
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    // A partial key on one of several fields does not follow the index
    // order (the fields after it are unordered within the prefix): scan.
    const bool indexable = !(options.testFlag(LocateOption::PartialKey) && key.fields.size() > 1);
    if (indexable) {
        for (auto& index : indexes_) {
            if (index->keyFields.compare(keyFields, Qt::CaseInsensitive) == 0 && index->caseInsensitive == caseInsensitive)
                return SearchIndex(*index, key, options, count);
        }
        if (useAutoIndex_) {
            auto index = std::make_unique<Index>();
            index->keyFields = keyFields;
            index->fields = key.fields;
            index->caseInsensitive = caseInsensitive;
            indexes_.push_back(std::move(index));
            return SearchIndex(*indexes_.back(), key, options, count);
        }
    }
    for (int position = 0; position < count; ++position) {
        if (CompareWithKey(KeyValuesAt(position, key.fields), position, key, options) == 0)
            return position + 1;
    }
    return 0;
}

bool TObjDataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    const int recNo = FindRecord(keyFields, keyValues, options);
    if (recNo == 0)
        return false;
    SetCurrent(recNo);
    return true;
}

QVariant TObjDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField)
{
    const int recNo = FindRecord(keyFields, keyValues);
    if (recNo == 0)
        return {};
    return FieldValue(recNo, resultField);
}
