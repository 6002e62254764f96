/*
 * Presents a list of QObjects as a Qt table model with a current record, key searches and editing.
 * Views do not read the objects: each row is a snapshot of field values and editable flags, taken
 * under the storage's read lock. Storage notifications patch single rows on the main thread, and
 * RefreshData merges a whole new snapshot where a patch is not enough. Searches go through sorted
 * lists of row positions, brought up to date just before use, or scan the rows. Record numbers
 * count from 1, with 0 for no current record, while row positions count from 0.
 */
#include "foundation/ObjDataSet.h"

#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/VariantOrder.h"
#include "platform/DelphiDateTime.h"

#include <QDateTime>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

#include <algorithm>

namespace {

// A column of this name holds no stored value: its number is worked out from the row's position
// wherever it is asked for.
const QString RecNoName = QStringLiteral("RecNo");

bool isRecNo(const QString& name) { return name.compare(RecNoName, Qt::CaseInsensitive) == 0; }

bool isDateType(QMetaType type)
{
    const int id = type.id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

// Numeric text does not count as a number here, so Converted does not take it for a day count but
// sends it through the ordinary conversion.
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

bool isMissing(const QVariant& value) { return !value.isValid() || value.isNull(); }

} // namespace

// --- the property adapter ----------------------------------------------------

int TPropertyObjectFieldAdapter::PropertyIndex(const QObject* object, const QString& name)
{
    // An exact match wins; otherwise the first property whose name differs just in case is taken.
    // The result is cached per class and spelling, and a miss is cached too, as -1, so an unknown
    // name costs one search per class.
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
    // A dynamic property has no index in the meta-object, so it can be read through GetValue but
    // counts as not writable.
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
    // An invalid value goes to write unconverted. A value that cannot take the property's type is
    // refused before the property is touched.
    if (written.isValid() && written.metaType() != property.metaType() && !written.convert(property.metaType()))
        return false;
    return property.write(object, written);
}

// --- the data set ------------------------------------------------------------

TObjDataSet::TObjDataSet(QObject* parent) : QAbstractTableModel(parent)
{
    // RefreshData hands this guard to the dispatcher when it is called from another thread and has
    // to post itself.
    if (IsMainThread())
        postGuard_ = PostGuard(this);
    // ReadRow uses the adapter without a null test, so it must be in place before a storage brings
    // rows. ColumnsChanged runs first of the two so that the rows are read against a filled column
    // list.
    adapter_ = std::make_shared<TPropertyObjectFieldAdapter>();
    ColumnsChanged();
    SetStorage(std::make_shared<TListStorage>());
}

TObjDataSet::~TObjDataSet()
{
    // The storage is shared and may outlive the data set, and it was given a bare this pointer as
    // its observer.
    if (storage_)
        storage_->RemoveObserver(this);
}

void TObjDataSet::SetStorage(std::shared_ptr<TListStorage> storage)
{
    if (storage == storage_)
        return;
    // Drops the indexes made with AddIndex as well as the automatic ones; a caller that wants them
    // has to add them again after a change of storage.
    indexes_.clear();
    if (storage_)
        storage_->RemoveObserver(this);
    storage_ = std::move(storage);
    if (storage_)
        storage_->AddObserver(this, ObserverMode::QuietDuringUpdate);
    // A removal announced by the old storage gets no AfterDelete from the new one, and a row
    // number left here would block every later merge.
    pendingRemoveRow_ = -1;
    ResetRows(TakeSnapshot());
    SetCurrent(rows_.empty() ? 0 : 1);
}

void TObjDataSet::SetFieldAdapter(std::shared_ptr<IObjectFieldAdapter> adapter)
{
    // A null adapter brings the property adapter back. The indexes go because they were sorted by
    // values the former adapter read.
    adapter_ = adapter ? std::move(adapter) : std::make_shared<TPropertyObjectFieldAdapter>();
    indexes_.clear();
    ResetRows(TakeSnapshot());
}

// --- the snapshot -------------------------------------------------------------

TObjDataSet::Row TObjDataSet::ReadRow(QObject* object, int position) const
{
    // The caller holds the storage's read lock. Both vectors run parallel to columns_, so a column
    // number found by FieldIndex fits either of them.
    Row row;
    row.object = object;
    row.values.reserve(qsizetype(columns_.size()));
    row.editable.resize(columns_.size(), false);
    for (size_t c = 0; c < columns_.size(); ++c) {
        const TObjField& field = columns_[c];
        if (isRecNo(field.name)) {
            // Left empty on purpose: the number shifts whenever a row above comes or goes, and a
            // stored one would make Merge see changes in rows that merely moved.
            row.values.append(QVariant());
            continue;
        }
        row.values.append(ValueOf(object, position, field));
        // Asked per object and not per column, since the objects of one list may be of different
        // classes. Calculated fields stay read-only.
        row.editable[c] = field.kind == FieldKind::Data && adapter_->CanSetValue(object, field);
    }
    return row;
}

std::vector<TObjDataSet::Row> TObjDataSet::TakeSnapshot() const
{
    std::vector<Row> rows;
    if (!storage_ || !active_)
        return rows;
    // Held over the whole loop, so the count and the items belong to the same state of the list.
    TStorageReadLock lock(*storage_);
    const int count = storage_->Count();
    rows.reserve(size_t(count));
    for (int position = 0; position < count; ++position)
        rows.push_back(ReadRow(storage_->Items(position), position));
    return rows;
}

// Replaces all rows at once, which makes views drop their selection and scroll state; Merge avoids
// it where it can. The current record is left alone here: SetStorage, SetActive and RefreshData
// set it afterwards.
void TObjDataSet::ResetRows(std::vector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    RowsChanged();
    endResetModel();
}

// Brings rows_ to the new snapshot with the smallest model signals it can, matching rows by object
// pointer. For example, from A B C D to A C X D: B goes at row 1, the remaining A C D are found in
// order, X is inserted at row 2, and the record numbers are announced as changed from row 1 on.
void TObjDataSet::Merge(std::vector<Row> rows)
{
    QSet<const QObject*> wanted;
    wanted.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        wanted.insert(row.object);
    const size_t before = rows_.size();
    int firstMoved = int(before); // the first row whose record number may have changed

    // Rows whose object went, in blocks from the end.
    for (int r = int(rows_.size()) - 1; r >= 0; --r) {
        if (wanted.contains(rows_[size_t(r)].object))
            continue;
        // Walks down to the start of the block. If rows 3 to 5 are gone, r goes from 5 to 3, one
        // signal covers all three, and the loop goes on at row 2.
        const int last = r;
        while (r > 0 && !wanted.contains(rows_[size_t(r) - 1].object))
            --r;
        beginRemoveRows({}, r, last);
        rows_.erase(rows_.begin() + r, rows_.begin() + last + 1);
        endRemoveRows();
        firstMoved = std::min(firstMoved, r);
    }

    // The rows that stayed must keep their order; otherwise start afresh.
    size_t kept = 0;
    // Counts how many of the remaining rows turn up in the same order. With A B C shown and A C B
    // wanted, A matches, C is passed over and B matches: 2 of 3, so the rows are reset.
    for (const Row& row : rows) {
        if (kept < rows_.size() && rows_[kept].object == row.object)
            ++kept;
    }
    if (kept != rows_.size()) {
        ResetRows(std::move(rows));
        return;
    }

    // New objects in blocks; values of the others as they are now.
    std::vector<int> changed;
    size_t j = 0;
    for (size_t i = 0; i < rows.size();) {
        if (j < rows_.size() && rows_[j].object == rows[i].object) {
            if (rows_[j].values != rows[i].values || rows_[j].editable != rows[i].editable) {
                rows_[j] = std::move(rows[i]);
                // The number stays valid although later blocks are still to be inserted, because
                // insertions happen at j or after it and j has passed this row.
                changed.push_back(int(j));
            }
            ++i;
            ++j;
            continue;
        }
        const size_t start = i;
        // The block ends at the next row that is already shown, or takes all the rest once the
        // shown rows are used up.
        while (i < rows.size() && !(j < rows_.size() && rows_[j].object == rows[i].object))
            ++i;
        const int count = int(i - start);
        beginInsertRows({}, int(j), int(j) + count - 1);
        rows_.insert(rows_.begin() + qsizetype(j), std::make_move_iterator(rows.begin() + qsizetype(start)),
                     std::make_move_iterator(rows.begin() + qsizetype(i)));
        endInsertRows();
        firstMoved = std::min(firstMoved, int(j));
        j += size_t(count);
    }
    // The numbers are in ascending order, so neighbours join into one signal: 2, 3, 4 and 7 give
    // one for rows 2 to 4 and one for row 7.
    for (size_t k = 0; k < changed.size();) {
        size_t end = k;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1)
            ++end;
        Q_EMIT dataChanged(index(changed[k], 0), index(changed[end], columnCount() - 1));
        k = end + 1;
    }
    // The count alone would miss one row removed and another inserted; in that case firstMoved
    // lies below the old count.
    if (!changed.empty() || rows_.size() != before || firstMoved < int(before))
        RowsChanged();
    RecNoColumnChanged(firstMoved);
}

// The hint spares the scan when the row is where the caller expects it. A hint of -1, as for an
// object not found in the storage, is allowed and leads to the scan.
int TObjDataSet::RowOf(const QObject* object, int hint) const
{
    if (hint >= 0 && hint < int(rows_.size()) && rows_[size_t(hint)].object == object)
        return hint;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].object == object)
            return int(r);
    }
    return -1;
}

// Rows keep bare pointers that may be out of date, so this is asked before an object from a row is
// handed out or used. The callers hold the read lock, and those that use the object keep it until
// they are done.
bool TObjDataSet::InStorage(const QObject* object, int hint) const
{
    return object && storage_ && (storage_->Items(hint) == object || storage_->IndexOf(object) >= 0);
}

// True when row r and storage position r mean the same object throughout. insertRows depends on
// it, as it uses one number for both lists. The caller holds the read lock.
bool TObjDataSet::InStep() const
{
    if (!storage_ || storage_->Count() != int(rows_.size()))
        return false;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (storage_->Items(int(r)) != rows_[r].object)
            return false;
    }
    return true;
}

// --- fields -------------------------------------------------------------------

void TObjDataSet::ColumnsChanged()
{
    // fields_ is what was added and columns_ what the model shows. Without fields a single RecNo
    // column stands in, so there is at least one column. The indexes go because they refer to
    // column numbers.
    columns_ = fields_;
    if (columns_.empty())
        columns_.push_back(TObjField{RecNoName, {}, FieldKind::Data, QMetaType::fromType<int>()});
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].index = int(i);
    indexes_.clear();
    ResetRows(TakeSnapshot());
}

// Field names are unique without regard to case, since FieldIndex finds them that way. Each call
// re-reads the whole storage. The returned number is also the column number, because columns_
// keeps the order of fields_.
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

// Adds inherited properties too, except objectName. A field already defined under the same name
// stays as it is, so special definitions can be added beforehand. The storage is re-read once at
// the end, not per property.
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

void TObjDataSet::SetOnGetCalculatedFieldValue(CalculatedFieldEvent handler)
{
    // Calculated values are part of the snapshot, so a new handler has no effect on the shown rows
    // until they are read again.
    onCalculated_ = std::move(handler);
    ResetRows(TakeSnapshot());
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

// Fits a raw value to the field: missing values become invalid, numbers in date fields are read as
// day counts, other types are converted where possible, and text is cut to the field size.
QVariant TObjDataSet::Converted(const TObjField& field, QVariant value) const
{
    if (isMissing(value))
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
        // Converted in a copy, since a failed convert does not keep the old value; the field then
        // shows the value unconverted.
        QVariant converted = value;
        if (converted.convert(field.type))
            value = converted;
    }
    // A size of 0 means no limit. With size 3, "abcdef" becomes "abc".
    if (field.size > 0 && isText(value)) {
        const QString text = value.toString();
        if (text.size() > field.size)
            value = text.left(field.size);
    }
    return value;
}

QVariant TObjDataSet::ValueOf(QObject* object, int position, const TObjField& field) const
{
    // Comes before the null test, so a list entry without an object still has its number while its
    // other fields are empty.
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
    // An unknown field or a number out of range gives an invalid value, not an exception. RecNo is
    // answered even when it is not among the columns; record 3 is rows_[2].
    if (recNo < 1 || recNo > RecordCount())
        return {};
    if (isRecNo(fieldName))
        return recNo;
    const int column = FieldIndex(fieldName);
    return column < 0 ? QVariant() : rows_[size_t(recNo) - 1].values[column];
}

// --- opening and records -----------------------------------------------------------

void TObjDataSet::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    // Closing in the middle of a removal forgets it; otherwise the row kept here would stop the
    // merges after the next opening.
    pendingRemoveRow_ = -1;
    ResetRows(TakeSnapshot());
    SetCurrent(rows_.empty() ? 0 : 1);
}

// Makes no range check; the callers pass a number that exists, or 0 for none. The signal follows a
// change of number, so it stays out when another object takes the same number. The member is set
// first, so slots already read the new record.
void TObjDataSet::SetCurrent(int recNo)
{
    if (recNo == recNo_)
        return;
    recNo_ = recNo;
    Q_EMIT currentRecordChanged(recNo_);
}

void TObjDataSet::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > RecordCount())
        throw Exception(QStringLiteral("SetRecNo: out of range!"));
    SetCurrent(recNo);
}

bool TObjDataSet::First()
{
    SetCurrent(rows_.empty() ? 0 : 1);
    return !rows_.empty();
}

bool TObjDataSet::Last()
{
    SetCurrent(RecordCount());
    return !rows_.empty();
}

bool TObjDataSet::Next()
{
    if (recNo_ >= RecordCount())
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
    if (!storage_ || recNo < 1 || recNo > RecordCount())
        return nullptr;
    // The snapshot may still list an object that has left the storage, so the pointer is checked
    // against the storage before it is handed out.
    QObject* object = rows_[size_t(recNo) - 1].object;
    TStorageReadLock lock(*storage_);
    return InStorage(object, recNo - 1) ? object : nullptr;
}

int TObjDataSet::RefreshData()
{
    if (!IsMainThread()) {
        // The model and its views belong to the main thread.
        MainThreadDispatcher::Post(postGuard_, [this] { RefreshData(); });
        // The rows are brought up to date later, on the main thread, so the storage's own count is
        // returned instead of RecordCount.
        return storage_ ? storage_->Count() : 0;
    }
    if (rebuildIndexOnRefresh_) {
        for (auto& index : indexes_)
            index->needsSort = true;
    }
    // Runs before the snapshot, so whatever the handler does to the storage is already in the rows
    // read below.
    if (onRefresh_)
        onRefresh_(*this);
    // Between BeforeDelete and AfterDelete the model has begun a removal, and Qt does not allow
    // another change to start inside it.
    if (storage_ && active_ && pendingRemoveRow_ < 0) {
        QObject* current = recNo_ >= 1 && recNo_ <= RecordCount() ? rows_[size_t(recNo_) - 1].object : nullptr;
        const int remembered = recNo_;
        Merge(TakeSnapshot());
        const int row = current ? RowOf(current, remembered - 1) : -1;
        const int count = RecordCount();
        // The current record follows its object: if that moves from row 3 to row 6, record 7
        // becomes current. If the object is gone, the old number stays while it exists. With
        // record 5 current and 3 left, record 1 is taken, and 0 when none is left.
        SetCurrent(row >= 0 ? row + 1 : (remembered >= 1 && remembered <= count ? remembered : (count > 0 ? 1 : 0)));
    }
    return RecordCount();
}

void TObjDataSet::RecNoColumnChanged(int firstRow)
{
    // Does nothing when RecNo is not shown or when no row lies at or after firstRow, so callers
    // may pass the row count after a change at the end.
    const int column = FieldIndex(RecNoName);
    if (column >= 0 && firstRow >= 0 && firstRow < RecordCount())
        Q_EMIT dataChanged(index(firstRow, column), index(RecordCount() - 1, column));
}

// --- storage notifications ------------------------------------------------------

void TObjDataSet::StorageChanged(TListStorage& storage, bool, StorageChange change, QObject* object)
{
    // insertRows and removeRows announce their own changes and set internalChange_ meanwhile, so
    // that rows are not added or removed twice. Changes made on other threads leave the rows as
    // they are until a RefreshData.
    if (!IsMainThread() || internalChange_ || !active_ || &storage != storage_.get())
        return;
    switch (change) {
    case StorageChange::Added: {
        const int count = RecordCount();
        Row row;
        bool atEnd = false;
        {
            TStorageReadLock lock(storage);
            // The cheap case is a plain append to rows that are in step: with 10 rows, the storage
            // must hold 11 and the new object must be at position 10. The lock covers both the
            // test and the reading of the row.
            atEnd = pendingRemoveRow_ < 0 && storage.Count() == count + 1 && storage.Items(count) == object;
            if (atEnd)
                row = ReadRow(object, count);
        }
        if (!atEnd) {
            RefreshData(); // inserted inside the list, or other changes were missed
            break;
        }
        beginInsertRows({}, count, count);
        rows_.push_back(std::move(row));
        RowsChanged();
        endInsertRows();
        if (recNo_ == 0)
            SetCurrent(1);
        break;
    }
    case StorageChange::BeforeDelete: {
        // Qt wants the removal announced while the row is still there, so it begins here and ends
        // in AfterDelete, with pendingRemoveRow_ carrying the row in between. A second deletion
        // that starts meanwhile is not announced.
        const int row = RowOf(object, storage.IndexOf(object));
        if (pendingRemoveRow_ < 0 && row >= 0) {
            beginRemoveRows({}, row, row);
            pendingRemoveRow_ = row;
        }
        break;
    }
    case StorageChange::AfterDelete:
        if (pendingRemoveRow_ >= 0) {
            const int row = pendingRemoveRow_;
            // Reset before endRemoveRows, whose slots may refresh the data: RefreshData skips its
            // merge while a removal is pending.
            pendingRemoveRow_ = -1;
            rows_.erase(rows_.begin() + row);
            RowsChanged();
            endRemoveRows();
            RecNoColumnChanged(row);
            // With 5 records and record 4 current, deleting record 2 makes record 3 current, which
            // is the same object. Deleting record 4 itself keeps the number, now on the object
            // that followed. Deleting the current last record moves to the new last one.
            if (recNo_ > RecordCount() || recNo_ > row + 1)
                SetCurrent(recNo_ > row + 1 ? recNo_ - 1 : RecordCount());
        } else {
            // No row was announced for this deletion, so the merge finds out what is gone.
            RefreshData();
        }
        break;
    case StorageChange::Changed: {
        const int row = RowOf(object, storage.IndexOf(object));
        if (row < 0)
            break;
        // The row is read afresh under the lock, after a check that the object has not left the
        // storage since the notification was sent.
        Row fresh;
        {
            TStorageReadLock lock(storage);
            if (!InStorage(object, row))
                break;
            fresh = ReadRow(object, row);
        }
        Row& shown = rows_[size_t(row)];
        // Indexes depend on values and not on the editable flags, so they stay valid when just the
        // flags differ. The views are told in both cases.
        if (fresh.values != shown.values)
            RowsChanged();
        shown = std::move(fresh);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    // The rows hold copies of the values, so they can stay on show until AfterClear removes them
    // through a refresh.
    case StorageChange::BeforeClear:
        break;
    case StorageChange::AfterClear:
    case StorageChange::Reset:
        RefreshData();
        break;
    }
}

// --- the model ----------------------------------------------------------------------

int TObjDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RecordCount(); }

int TObjDataSet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TObjDataSet::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The snapshot's cell for this column is empty; the number comes from where the row is now.
    if (isRecNo(columns_[size_t(index.column())].name))
        return index.row() + 1;
    return rows_[size_t(index.row())].values[index.column()];
}

QVariant TObjDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < RecordCount() ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= int(columns_.size()))
        return {};
    return columns_[size_t(section)].Caption();
}

Qt::ItemFlags TObjDataSet::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Taken from the snapshot, so painting does not touch the object. setData asks the adapter
    // again before it writes.
    if (rows_[size_t(index.row())].editable[size_t(index.column())])
        result |= Qt::ItemIsEditable;
    return result;
}

bool TObjDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const TObjField& field = columns_[size_t(index.column())];
    if (field.kind != FieldKind::Data || isRecNo(field.name))
        return false;
    QObject* object = rows_[size_t(index.row())].object;
    {
        // Keeps the object in the storage while it is written. The lock ends before Changed is
        // called, because the notification takes a read lock of its own.
        TStorageReadLock lock(*storage_);
        if (!InStorage(object, index.row()) || !adapter_->SetValue(object, field, value))
            return false;
    }
    // The change notification re-reads the row for the views and indexes.
    storage_->Changed(object);
    Q_EMIT recordPosted(index.row() + 1);
    return true;
}

// Needs a handler that creates the objects, an open data set and a storage. If the handler returns
// null partway, fewer rows than asked for are inserted and the result is still true.
bool TObjDataSet::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > RecordCount() || !onCreateObject_ || !storage_ || !active_)
        return false;
    bool inStep = false;
    {
        TStorageReadLock lock(*storage_);
        // The row is a position on show, but Insert takes a position in the storage. They agree
        // when both lists are in step, so missed changes are merged first.
        inStep = InStep();
    }
    if (!inStep)
        RefreshData();
    // The refresh may have left fewer rows than the caller counted on.
    row = std::min(row, RecordCount());
    std::vector<QObject*> created;
    for (int i = 0; i < count; ++i) {
        QObject* object = onCreateObject_(*this);
        if (!object)
            break;
        created.push_back(object);
    }
    if (created.empty())
        return false;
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
            // With 4 objects created and the second one failing, inserted is 1: object 0 is in,
            // object 1 belongs to the storage, and objects 2 and 3 are deleted here.
            for (size_t i = size_t(inserted) + 1; i < created.size(); ++i)
                delete created[i];
        }
        internalChange_ = false;
        RefreshData(); // back to what the storage holds
        throw;
    }
    internalChange_ = false;
    std::vector<Row> rows;
    {
        // The rows are read once all objects are in, so each is read at its final position.
        TStorageReadLock lock(*storage_);
        for (int i = 0; i < inserted; ++i)
            rows.push_back(ReadRow(created[size_t(i)], row + i));
    }
    beginInsertRows({}, row, row + inserted - 1);
    rows_.insert(rows_.begin() + row, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    RowsChanged();
    endInsertRows();
    RecNoColumnChanged(row + inserted);
    return true;
}

bool TObjDataSet::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > RecordCount() || !storage_)
        return false;
    // Held to the end, so that no other thread changes the storage between the single removals and
    // the update of the rows.
    TStorageWriteLock lock(*storage_);
    // One block for the views rather than a signal per row. Each row's
    // object leaves the storage wherever it is now.
    beginRemoveRows({}, row, row + count - 1);
    internalChange_ = true;
    std::exception_ptr failure;
    for (int i = 0; i < count; ++i) {
        try {
            // rows_ is not shortened until the loop is over, so row + i keeps naming the right
            // object while the storage shrinks.
            storage_->Remove(rows_[size_t(row + i)].object);
        } catch (...) {
            // An observer failed after the object went: go on, report later.
            if (!failure)
                failure = std::current_exception();
        }
    }
    internalChange_ = false;
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    RowsChanged();
    endRemoveRows();
    RecNoColumnChanged(row);
    // Example with 10 records and records 3 to 5 removed: current record 8 becomes 5 and stays on
    // its object, while current record 4 becomes 3, the first one after the block. When the block
    // was the end of the list, the new last record is taken.
    if (recNo_ > RecordCount() || recNo_ > row + count)
        SetCurrent(recNo_ > row + count ? recNo_ - count : RecordCount());
    else if (recNo_ > row)
        SetCurrent(std::min(row + 1, RecordCount()));
    // Raised last, when the rows, the views and the current record fit together again.
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

// --- finding ------------------------------------------------------------------------

bool TObjDataSet::ResolveKey(const QString& keyFields, const QVariant& keyValues, Key& key) const
{
    // Splits "Name;Age" into column numbers, with -1 for RecNo. An unknown name raises; a key
    // whose values do not fit gives false. The fields are filled in even then, and AddIndex and
    // SortedRecords rely on that, as they pass no values.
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
    // One field takes a plain value and several take a list of the same length: "Name" goes with
    // "Ann", "Name;Age" with the list of "Ann" and 30. A list for a single field is refused, even
    // one of one entry.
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

QVariant TObjDataSet::KeyValue(int position, int column) const
{
    return column < 0 ? QVariant(position + 1) : rows_[size_t(position)].values[column];
}

// Tells whether a row lies before (negative), at (0) or after the key; the first field that
// differs decides. SearchIndex needs this to agree with the order Bring sorts by.
int TObjDataSet::CompareWithKey(int position, const Key& key, LocateOptions options) const
{
    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < key.fields.size(); ++i) {
        const QVariant& wanted = key.values[qsizetype(i)];
        int result = 0;
        if (key.fields[i] < 0) {
            result = sign(position + 1 - wanted.toInt());
        } else {
            const QVariant value = KeyValue(position, key.fields[i]);
            // A missing value lies below any key, even a missing one, so apart from RecNo a search
            // for an empty value finds no record.
            if (isMissing(value))
                result = -1;
            else if (isMissing(wanted))
                result = 1;
            else if (options.testFlag(LocateOption::PartialKey) && isText(value)
                     && value.toString().startsWith(wanted.toString(), cs))
                result = 0;
            else
                result = CompareVariants(value, wanted, cs);
        }
        if (result != 0)
            return result;
    }
    return 0;
}

// Sorts again when a refresh asked for it, when the rows have another version than the one sorted,
// or when the count differs; otherwise the order is used as it is.
void TObjDataSet::Bring(Index& index)
{
    const int count = RecordCount();
    if (!index.needsSort && index.builtFor == rowsVersion_ && int(index.order.size()) == count)
        return;
    index.order.resize(size_t(count));
    for (int position = 0; position < count; ++position)
        index.order[size_t(position)] = position;
    const Qt::CaseSensitivity cs = index.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The order the searches compare with (the grids' order too); equal keys
    // by position, so the first match found is the first record, as a scan
    // would find it.
    std::stable_sort(index.order.begin(), index.order.end(), [&](int a, int b) {
        for (const int column : index.fields) {
            const int result = column < 0 ? sign(a - b) : CompareVariants(KeyValue(a, column), KeyValue(b, column), cs);
            if (result != 0)
                return result < 0;
        }
        return false;
    });
    index.builtFor = rowsVersion_;
    index.needsSort = false;
}

int TObjDataSet::SearchIndex(Index& index, const Key& key, LocateOptions options)
{
    Bring(index);
    // A partial key on one text field: the texts beginning with it, in any
    // case, lie in one run of the order (it folds case first); the options
    // then pick among them. Otherwise the options match the index's order.
    const bool partial = options.testFlag(LocateOption::PartialKey) && key.fields.size() == 1 && key.fields[0] >= 0;
    const LocateOptions runOptions = partial ? (options | LocateOption::CaseInsensitive) : options;
    // Skips the rows below the key by halving. With "bee", "bee", "ant" at positions 0 to 2 the
    // order is 2, 0, 1: a search for "bee" skips position 2, finds the run 0, 1 and returns record
    // 1.
    const auto found = std::partition_point(index.order.begin(), index.order.end(), [&](int position) {
        return CompareWithKey(position, key, runOptions) < 0;
    });
    int first = -1;
    for (auto it = found; it != index.order.end(); ++it) {
        if (CompareWithKey(*it, key, runOptions) != 0)
            break;
        // The whole run is looked through, because with a partial key it is ordered by text and
        // not by position: for "Smi", "Smith" at position 5 comes before "Smithson" at position 1,
        // and record 2 is the answer.
        if ((first < 0 || *it < first) && (runOptions == options || CompareWithKey(*it, key, options) == 0))
            first = *it;
    }
    // Turns the position into a record number, and -1, for no match, into 0.
    return first + 1;
}

TObjDataSet::Index& TObjDataSet::FindOrMakeIndex(const QString& keyFields, const Key& key, bool caseInsensitive)
{
    // Indexes are told apart by the text of the key: "Name;Age" and "Name; Age" get one each,
    // though they mean the same fields.
    for (auto& index : indexes_) {
        if (index->keyFields.compare(keyFields, Qt::CaseInsensitive) == 0 && index->caseInsensitive == caseInsensitive)
            return *index;
    }
    auto index = std::make_unique<Index>();
    index->keyFields = keyFields;
    index->fields = key.fields;
    index->caseInsensitive = caseInsensitive;
    indexes_.push_back(std::move(index));
    // The entries are held by unique_ptr, so this reference survives a growing list, but not a
    // change of columns, storage or adapter, which clears it.
    return *indexes_.back();
}

void TObjDataSet::AddIndex(const QString& keyFields, bool caseInsensitive)
{
    Key key;
    // The result is ignored: without values it is false for several fields, and just the field
    // list matters here. The sorting waits until the index is first used.
    ResolveKey(keyFields, {}, key);
    if (key.fields.empty())
        throw Exception(QStringLiteral("An index needs key fields"));
    FindOrMakeIndex(keyFields, key, caseInsensitive);
}

std::vector<int> TObjDataSet::SortedRecords(const QString& keyFields, LocateOptions options)
{
    Key key;
    ResolveKey(keyFields, {}, key);
    if (key.fields.empty())
        throw Exception(QStringLiteral("An index needs key fields"));
    // The index stays behind, and later searches with the same key text and case option use it
    // even when automatic indexes are off.
    Index& index = FindOrMakeIndex(keyFields, key, options.testFlag(LocateOption::CaseInsensitive));
    Bring(index);
    std::vector<int> records;
    records.reserve(index.order.size());
    for (const int position : index.order)
        records.push_back(position + 1);
    return records;
}

void TObjDataSet::SetUseAutoIndex(bool on)
{
    useAutoIndex_ = on;
    // Removes all indexes, those from AddIndex included.
    if (!on)
        indexes_.clear();
}

int TObjDataSet::FindRecord(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    const int count = RecordCount();
    if (count == 0)
        return 0;
    Key key;
    if (!ResolveKey(keyFields, keyValues, key))
        return 0;
    // A record number is its own answer and needs neither index nor scan, just a range check. Text
    // that is not a number finds nothing.
    if (key.fields.size() == 1 && key.fields[0] < 0) {
        bool ok = false;
        const int recNo = keyValues.toInt(&ok);
        return ok && recNo >= 1 && recNo <= count ? recNo : 0;
    }
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    // A partial key on one of several fields does not follow the index
    // order (the fields after it are unordered within the prefix): scan.
    const bool indexable = !(options.testFlag(LocateOption::PartialKey) && key.fields.size() > 1);
    if (indexable) {
        for (auto& index : indexes_) {
            // The case option has to match, because the halving search relies on the order having
            // been sorted by the same comparison.
            if (index->keyFields.compare(keyFields, Qt::CaseInsensitive) == 0 && index->caseInsensitive == caseInsensitive)
                return SearchIndex(*index, key, options);
        }
        if (useAutoIndex_)
            return SearchIndex(FindOrMakeIndex(keyFields, key, caseInsensitive), key, options);
    }
    for (int position = 0; position < count; ++position) {
        if (CompareWithKey(position, key, options) == 0)
            return position + 1;
    }
    return 0;
}

bool TObjDataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    // A failed search leaves the current record where it was.
    const int recNo = FindRecord(keyFields, keyValues, options);
    if (recNo == 0)
        return false;
    SetCurrent(recNo);
    return true;
}

QVariant TObjDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField)
{
    // Reads from the record found without moving the current one, so no currentRecordChanged is
    // sent.
    const int recNo = FindRecord(keyFields, keyValues);
    if (recNo == 0)
        return {};
    return FieldValue(recNo, resultField);
}
