#pragma once
// The bridge from a TListStorage to the grids: a table model with one row
// per object of the storage and one column per field.
//
// A data field reads and writes a value of the object through the field
// adapter: by default the object's property of the field's name (case is
// ignored), as Q_PROPERTY or dynamic property. A calculated field gets its
// value from OnGetCalculatedFieldValue. The pseudo-field "RecNo" is the
// 1-based record number; a data set without fields shows it as its only
// column, and the vertical header always shows it.
//
// The model shows a snapshot: the values of every field of every object,
// read under the storage's read lock on the main thread. Views read only
// the snapshot, never the live list, so a worker changing the list (under
// its write lock) never changes what a view is reading. The model follows
// the storage's notifications made on the main thread: additions,
// deletions and changes become row inserts, removes and data changes; a
// clear, a reset or the end of an update a new snapshot. Notifications
// from other threads are ignored: the model keeps showing its snapshot
// until RefreshData runs on the main thread, which takes a new one and
// merges it by object (rows that stayed keep their selection). The model
// lives on the main thread; RefreshData called elsewhere is posted there.
//
// Locate and Lookup find a record by the values of key fields, through a
// sorted index of those fields (made on demand unless UseAutoIndex is off),
// or by a scan.
#include "foundation/ListStorage.h"
#include "foundation/MainThreadDispatcher.h"

#include <QAbstractTableModel>
#include <QFlags>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

enum class FieldKind { Data, Calculated };

struct TObjField {
    QString name;
    QString caption;       // column header; the name when empty
    FieldKind kind = FieldKind::Data;
    QMetaType type;        // invalid: values as the object gives them
    int size = 0;          // text fields: at most this many characters; 0: no limit
    int index = -1;        // position among the data set's fields (set by the data set)

    QString Caption() const { return caption.isEmpty() ? name : caption; }
};

// Reads and writes the value of a data field of an object.
class IObjectFieldAdapter {
public:
    virtual ~IObjectFieldAdapter() = default;
    // An invalid QVariant when the object has no such value.
    virtual QVariant GetValue(QObject* object, const TObjField& field) = 0;
    // False when the value could not be set.
    virtual bool SetValue(QObject* object, const TObjField& field, const QVariant& value) = 0;
    virtual bool CanSetValue(QObject* object, const TObjField& field) = 0;
};

// The object's property named like the field (exact name first, then
// ignoring case). Writing a date-time into a property of type double
// stores the day count since 1899-12-30.
class TPropertyObjectFieldAdapter : public IObjectFieldAdapter {
public:
    QVariant GetValue(QObject* object, const TObjField& field) override;
    bool SetValue(QObject* object, const TObjField& field, const QVariant& value) override;
    bool CanSetValue(QObject* object, const TObjField& field) override;

private:
    // Index of the property in the object's class, -1 when it has none.
    int PropertyIndex(const QObject* object, const QString& name);

    QHash<QPair<const QMetaObject*, QString>, int> cache_; // main thread only
};

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

class TObjDataSet : public QAbstractTableModel, private IStorageListObserver {
    Q_OBJECT

public:
    using RefreshEvent = std::function<void(TObjDataSet& dataSet)>;
    using CreateObjectEvent = std::function<QObject*(TObjDataSet& dataSet)>;
    using CalculatedFieldEvent = std::function<QVariant(const TObjField& field, QObject* object)>;

    // Starts with a new, empty storage of the critical-section kind, the
    // property adapter, and closed.
    explicit TObjDataSet(QObject* parent = nullptr);
    ~TObjDataSet() override;

    // --- storage and adapter
    const std::shared_ptr<TListStorage>& Storage() const { return storage_; }
    // Drops the indexes, leaves the old storage and observes the new one
    // (quiet during its updates). An empty pointer leaves the data set empty.
    void SetStorage(std::shared_ptr<TListStorage> storage);
    const std::shared_ptr<IObjectFieldAdapter>& FieldAdapter() const { return adapter_; }
    // An empty adapter installs a new property adapter.
    void SetFieldAdapter(std::shared_ptr<IObjectFieldAdapter> adapter);

    // --- fields (each change resets the model and drops the indexes)
    int AddField(TObjField field);
    int AddField(const QString& name, QMetaType type = {}, int size = 0);
    int AddCalculatedField(const QString& name, QMetaType type = {});
    // A data field for every property of the class but "objectName".
    void AddFieldsOf(const QMetaObject& metaObject);
    void ClearFields();
    int FieldCount() const { return int(columns_.size()); }
    const TObjField& Field(int index) const { return columns_.at(size_t(index)); }
    // Ignoring case; -1 when there is none.
    int FieldIndex(const QString& name) const;
    // Calculated values are read with the other values of a row; setting
    // the handler reads every row again.
    void SetOnGetCalculatedFieldValue(CalculatedFieldEvent handler);

    // --- opening
    bool Active() const { return active_; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // --- records (record numbers are 1-based; 0 means none)
    int RecordCount() const { return int(rows_.size()); }
    int RecNo() const { return recNo_; }
    // Raises "SetRecNo: out of range!" outside 1..RecordCount.
    void SetRecNo(int recNo);
    bool First();
    bool Last();
    // False at the end (or start); the record stays.
    bool Next();
    bool Prior();
    QObject* CurrentObject() const { return ObjectAt(recNo_); }
    // The object of the record while it is still in the storage, else
    // nullptr.
    QObject* ObjectAt(int recNo) const;
    // The value the grid shows, by field name ("RecNo" too); invalid when
    // there is none.
    QVariant FieldValue(int recNo, const QString& fieldName) const;

    // Takes a new snapshot of the storage and merges it into the rows: rows
    // whose object went are removed, new objects inserted, changed values
    // reported; when the objects that stayed changed their order, a model
    // reset. The current record follows its object (else keeps its number
    // when it still exists). OnRefresh, when set, runs first. Returns the
    // count.
    int RefreshData();
    void SetOnRefresh(RefreshEvent handler) { onRefresh_ = std::move(handler); }
    bool RebuildIndexOnRefresh() const { return rebuildIndexOnRefresh_; }
    void SetRebuildIndexOnRefresh(bool on) { rebuildIndexOnRefresh_ = on; }
    // Makes the objects insertRows adds.
    void SetOnCreateObject(CreateObjectEvent handler) { onCreateObject_ = std::move(handler); }

    // --- finding
    // keyFields: field names separated by ';'; keyValues: one value per
    // field (a QVariantList for several). Unknown field names raise
    // "Field '<name>' not found"; values that do not fit the fields find
    // nothing.
    bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {});
    // The value of resultField at the record found; invalid when nothing
    // was found or the field does not exist.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField);
    // The record number found, 0 for none.
    int FindRecord(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {});

    // --- indexes
    bool UseAutoIndex() const { return useAutoIndex_; }
    // Off drops every index.
    void SetUseAutoIndex(bool on);
    void AddIndex(const QString& keyFields, bool caseInsensitive = false);
    int IndexCount() const { return int(indexes_.size()); }
    void DropIndexes() { indexes_.clear(); }
    // The record numbers in the order of the index over the key fields (made
    // when there is none), as Locate searches it.
    std::vector<int> SortedRecords(const QString& keyFields, LocateOptions options = {});

    // --- QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Needs OnCreateObject; the new objects go into the storage.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    // Deletes the objects from the storage.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

Q_SIGNALS:
    void currentRecordChanged(int recNo);
    // An edit through setData reached the object (the storage was told).
    void recordPosted(int recNo);

private:
    struct Key {
        std::vector<int> fields; // column index, or -1 for "RecNo"
        QVariantList values;
    };
    struct Index {
        QString keyFields;
        std::vector<int> fields;
        bool caseInsensitive = false;
        std::vector<int> order;          // positions in key order
        std::uint64_t builtFor = 0;      // rowsVersion_ at the build
        bool needsSort = true;
    };
    // One record of the snapshot. The object only names the row (merging,
    // edits); the view never reads it.
    struct Row {
        QObject* object = nullptr;
        QVariantList values;             // by column; "RecNo" is left empty
        std::vector<bool> editable;      // by column
    };

    void StorageChanged(TListStorage& storage, bool inUpdate, StorageChange change, QObject* object) override;

    void ColumnsChanged();
    // Caller holds the storage's read lock.
    Row ReadRow(QObject* object, int position) const;
    std::vector<Row> TakeSnapshot() const;
    // Replaces the rows and resets the model.
    void ResetRows(std::vector<Row> rows);
    void Merge(std::vector<Row> rows);
    // The row showing the object, -1 when none; hint: where to look first.
    int RowOf(const QObject* object, int hint) const;
    // Whether the object is still in the storage (caller holds a lock).
    bool InStorage(const QObject* object, int hint) const;
    // The snapshot matches the storage object by object.
    bool InStep() const;
    void RowsChanged() { ++rowsVersion_; }
    QVariant ValueOf(QObject* object, int position, const TObjField& field) const;
    QVariant Converted(const TObjField& field, QVariant value) const;
    void SetCurrent(int recNo);
    void RecNoColumnChanged(int firstRow);
    // Resolves the key fields; false when the values do not fit them.
    bool ResolveKey(const QString& keyFields, const QVariant& keyValues, Key& key) const;
    int CompareWithKey(int position, const Key& key, LocateOptions options) const;
    QVariant KeyValue(int position, int column) const;
    Index& FindOrMakeIndex(const QString& keyFields, const Key& key, bool caseInsensitive);
    void Bring(Index& index);
    int SearchIndex(Index& index, const Key& key, LocateOptions options);

    std::shared_ptr<TListStorage> storage_;
    std::shared_ptr<IObjectFieldAdapter> adapter_;
    std::vector<TObjField> fields_;  // as declared
    std::vector<TObjField> columns_; // fields_, or "RecNo" alone
    std::vector<std::unique_ptr<Index>> indexes_;
    std::vector<Row> rows_;          // the snapshot the views read
    PostGuard postGuard_;            // made on the main thread, for refreshes asked by workers
    std::uint64_t rowsVersion_ = 1;  // counts changes of rows_

    bool active_ = false;
    int recNo_ = 0;
    int pendingRemoveRow_ = -1;
    bool internalChange_ = false;
    bool useAutoIndex_ = true;
    bool rebuildIndexOnRefresh_ = false;

    RefreshEvent onRefresh_;
    CreateObjectEvent onCreateObject_;
    CalculatedFieldEvent onCalculated_;
};
