#pragma once
// Binds a remote data list to an object dataset: the list's cached rows are
// the dataset's objects, its fields read and write the rows' columns by
// name, a posted edit or a deleted record goes to the monitor at once, and
// a refresh keeps the current record.
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteDataList.h"

#include <QMetaObject>

#include <memory>
#include <vector>

class TRemoteObjDataSetAdapter;

// The adapter's row cache: every change is mirrored into the bound
// dataset's storage.
class TObjDataListCache : public TSimpleDataCache {
public:
    explicit TObjDataListCache(TRemoteObjDataSetAdapter& adapter) : adapter_(adapter) {}

    int Add(const DataListRowPtr& row) override;
    void Remove(const DataListRowPtr& row) override;
    void Delete(int index) override;
    void ClearRows() override;
    // Leaves the cache only (the dataset's storage is removing it itself).
    void Forget(const DataListRowPtr& row) { TSimpleDataCache::Remove(row); }

private:
    TRemoteObjDataSetAdapter& adapter_;
};

// Dataset fields to list columns by name.
class TDataListFieldAdapter : public IObjectFieldAdapter {
public:
    void MapFields(const TObjDataSet& dataSet, const TDataListColumns& columns);
    QVariant GetValue(QObject* object, const TObjField& field) override;
    bool SetValue(QObject* object, const TObjField& field, const QVariant& value) override;
    bool CanSetValue(QObject* object, const TObjField& field) override;

private:
    int Column(const TObjField& field) const;
    std::vector<int> map_;
};

class TRemoteObjDataSetAdapter : public TRemoteDataList, private IStorageListObserver {
public:
    TRemoteObjDataSetAdapter(std::shared_ptr<IRemoteClient> client, TObjDataSet* dataSet, const QString& listName);
    ~TRemoteObjDataSetAdapter() override;

    void SetDataSet(TObjDataSet* dataSet);
    TObjDataSet* DataSet() const { return dataSet_; }
    void UpdateFieldMap();
    bool Refresh(bool force) override;
    void Reopen() override;

    bool Updating = false;

protected:
    void SetActive() override;
    void SetInactive() override;

private:
    friend class TObjDataListCache;
    void StorageChanged(TListStorage& storage, bool inUpdate, StorageChange change, QObject* object) override;
    DataListRowPtr RowOf(QObject* object);

    TObjDataSet* dataSet_ = nullptr;
    std::shared_ptr<TDataListFieldAdapter> fieldAdapter_;
    QMetaObject::Connection posted_;
    qint32 savedId_ = -1;
};
