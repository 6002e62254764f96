#pragma once
// The client's mirror of a remote data list: it opens the monitor's table
// by name with an optional filter, learns its columns, keeps its rows in a
// local cache by row id, keeps the cache current with incremental change
// reports, and sends edits, new rows and deletions back.
#include "foundation/DataListChangeInfo.h"
#include "foundation/ListFieldDef.h"
#include "foundation/PacketVars.h"
#include "foundation/RemoteDataListIntf.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TCustomRemoteDataList;

class TDataListColumns {
public:
    void Load(TInternalRemoteRemoteDataListIntf& proxy);
    void Clear();
    // The first column of that name, ignoring case; -1 when there is none.
    int IndexOf(const QString& name) const;
    int Count() const { return int(Fields.size()); }

    std::vector<TListFieldDef> Fields;
    QString KeyFieldName;
    int KeyIndex = -1;
    bool ReadOnly = true;
};

// One row as its users see it: the values last received and the local
// edits made since. A QObject, so that an object dataset can show it.
class TDataListRowImpl : public QObject {
public:
    TDataListRowImpl(TCustomRemoteDataList& owner, TPacket* packet);

    // Reads one value per column; "Invalid value list to decode" when the
    // columns changed under the row.
    void Decode(TPacket& packet);
    TPacketVariant GetValue(int column) const;
    TPacketVariant GetValueByName(const QString& name) const;
    // "Data list is read only!" on a read-only list; the key column and
    // unknown columns are left alone.
    void SetValue(int column, const TPacketVariant& value);
    void SetValueByName(const QString& name, const TPacketVariant& value);
    void SetId(qint32 id);
    // The form byte 1 and the named values of the edits; none for a
    // numbered row without edits.
    IPacket GetChanges() const;
    void ClearChanges() { changes_.reset(); }
    bool HasChanges() const { return bool(changes_); }
    qint32 CallFunction(const QString& name, const QStringList& names, const QList<TPacketVariant>& values,
                        TPacket* result);
    void Delete();
    // Sends the row's edits at once.
    bool Post();

    qint32 Id = -1;
    std::shared_ptr<void> RowObject;

private:
    TCustomRemoteDataList& owner_;
    std::vector<TPacketVariant> values_;
    std::unique_ptr<TPacketVars> changes_;
};
using DataListRowPtr = std::shared_ptr<TDataListRowImpl>;

// The row cache: rows ordered by id (rows the server has not numbered, id
// -1, first), with its lock.
class TSimpleDataCache {
public:
    virtual ~TSimpleDataCache() = default;

    virtual int Add(const DataListRowPtr& row);
    virtual void Remove(const DataListRowPtr& row);
    virtual void Delete(int index);
    virtual void ClearRows();
    bool FindId(qint32 id, int& index) const;
    DataListRowPtr RowAt(int index) const { return rows_[size_t(index)]; }
    int Count() const { return int(rows_.size()); }
    void SetRowId(const DataListRowPtr& row, qint32 id);
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // For std::lock_guard.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

protected:
    std::recursive_mutex lock_;
    std::vector<DataListRowPtr> rows_;
};

class TCustomRemoteDataList {
public:
    TCustomRemoteDataList(std::shared_ptr<IRemoteClient> client, const QString& listName);
    virtual ~TCustomRemoteDataList();
    TCustomRemoteDataList(const TCustomRemoteDataList&) = delete;
    TCustomRemoteDataList& operator=(const TCustomRemoteDataList&) = delete;

    virtual void Open();
    virtual void Reopen();
    // True when rows were loaded.
    virtual bool Refresh(bool force);
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }
    qint32 RowCount();
    qint32 CallFunction(const QString& name, const IPacketVars* vars, TPacket* result);
    qint32 CallWithArgs(const QString& name, const QStringList& names, TPacket* result,
                        const QList<TPacketVariant>& values);
    AsyncPerformPtr CallMethod(const QString& name, const IPacketVars* vars);
    qint32 DecodeRowId(TPacket& row) const;

    const TDataListColumns& Columns() const { return columns_; }
    TInternalRemoteRemoteDataListIntf& Proxy() { return *proxy_; }
    bool Active() const { return active_; }
    bool Incremental() const { return incremental_; }
    bool CanAllocateIds() const { return canAllocateIds_; }
    const QString& ListName() const { return listName_; }

    std::function<void(TCustomRemoteDataList&)> OnChanged;

protected:
    virtual void LoadRows(const TDataListChangeInfo& info);
    virtual void Clear() = 0;
    virtual QList<qint32> GetLocalIds() = 0;
    virtual void RowUpdated(TPacket& row) = 0;
    virtual void RowAdded(TPacket& row) = 0;
    virtual void RowDeleted(qint32 id) = 0;
    virtual void SetInactive() { active_ = false; }
    virtual void SetActive() { active_ = true; }
    bool HasServerObject() const { return proxy_->GetHandle() != 0; }

    RemoteDataListProxyPtr proxy_;
    TDataListColumns columns_;
    QString listName_;
    QString filter_;
    bool canAllocateIds_ = false;
    bool active_ = false;
    bool incremental_ = false;
};

class TRemoteDataList : public TCustomRemoteDataList {
public:
    // Opens the list and loads every row when openNow is set.
    TRemoteDataList(std::shared_ptr<IRemoteClient> client, bool openNow, std::shared_ptr<TSimpleDataCache> cache,
                    const QString& listName);
    ~TRemoteDataList() override;

    bool Refresh(bool force) override;
    // "Data list is read-only" on a read-only list.
    int NewRow();
    void DeleteRow(qint32 id);
    // Sends deletions, new rows and edits. Edits are dropped only once the
    // server took them; false (edits kept) when it did not.
    bool ApplyUpdates();
    void CancelUpdates();

    TSimpleDataCache& Cache() { return *cache_; }
    const QList<qint32>& PendingDeletes() const { return pendingDeletes_; }
    // Whether every row of the last load arrived.
    std::function<void(TRemoteDataList&)> OnRefreshed;
    std::function<void(TRemoteDataList&, TDataListRowImpl&, int action)> OnRowObject;

protected:
    void Clear() override;
    QList<qint32> GetLocalIds() override;
    void RowUpdated(TPacket& row) override;
    void RowAdded(TPacket& row) override;
    void RowDeleted(qint32 id) override;
    void LoadRows(const TDataListChangeInfo& info) override;
    // Opens the server's list (its object's creation opens it) and loads
    // every row.
    void OpenAndLoadAll();

    std::shared_ptr<TSimpleDataCache> cache_;
    QList<qint32> pendingDeletes_;
};
