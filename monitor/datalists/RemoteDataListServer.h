#pragma once
// The remote object through which a client reads one data list (class
// 213008): it opens a list by name with a filter, loads all rows once and
// afterwards hands out only the rows changed since the last fetch and the
// keys of rows that went away. A change event (536875009, the list's name)
// tells the owning connection that there is something to fetch; it is sent
// once until the client's next reload.
//
//   1 field list      2 open (name, filter)   3 refresh     4 fetch rows
//   5 change info     6 key field name        7 fetch deleted keys
//   8 read-only       9 apply rows           10 delete rows 11 clear rows
//  12 perform        13 close                14 new key     15 snapshot
#include "foundation/DataListChangeInfo.h"
#include "foundation/ProtocolFrames.h"
#include "monitor/datalists/DataAccessIntf.h"
#include "monitor/datalists/DataFilter.h"
#include "monitor/server/ServerObjects.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

inline constexpr qint32 RemoteDataListClassId = 213008;


// The list object of one client's opened list.
class TInternalRemoteDataListClass : public IDataListSourceSubscriber,
                                     public std::enable_shared_from_this<TInternalRemoteDataListClass> {
public:
    TInternalRemoteDataListClass(DataListServerPtr server, qint32 ownerId);
    ~TInternalRemoteDataListClass() override;

    IPacket GetFieldList();
    QString GetKeyFieldName();
    // Opens the name after the "@" and "#" expansions; an unknown name
    // leaves the object closed. Filter errors raise.
    void Open(const QString& name, const QString& filter);
    void Close();
    qint32 Refresh();
    qint32 NewKey(qint32 count);
    TDataListChangeInfo GetChangeInfo();
    // As many rows from start as fit the reply's room (at least one).
    void FetchRows(qint32 start, TPacket& reply);
    void FetchDeletedKeys(qint32 start, TPacket& reply);
    bool IsSnapshotList();
    bool IsReadOnly();
    bool ChangePending();
    bool IsOpen();
    qint32 ApplyRows(TPacket& args);
    qint32 DeleteRows(const QList<qint32>& keys);
    bool ClearRows();
    qint32 Perform(const QString& command, const PacketVarsPtr& vars, TPacket& reply);

    const QString& ListName() const { return listName_; }
    qint32 OwnerId() const { return ownerId_; }

    void ItemChanged(qint32 key, const IPacket& row) override;
    void ItemDeleted(qint32 key) override;
    void Reset() override;

private:
    qint32 Reload(qint32 since);
    void Notify();
    // Empties the list's state; the caller unsubscribes from what it returns.
    DataProviderPtr CloseLocked();

    const DataListServerPtr server_;
    const qint32 ownerId_;
    std::recursive_mutex lock_; // the list lock
    DataProviderPtr provider_;
    QString listName_;
    DataListManagerPtr manager_;
    std::vector<IPacket> rows_;
    qint32 highestVersion_ = 0;
    QList<qint32> deletedKeys_;
    bool fullReload_ = false;
    bool notified_ = false;
    TDataFilter filter_;
};

class TInternalRemoteDataListServerObject : public TCustomSrvObject {
public:
    TInternalRemoteDataListServerObject(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle);
    ~TInternalRemoteDataListServerObject() override;

    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return RemoteDataListClassId; }
    const std::shared_ptr<TInternalRemoteDataListClass>& List() const { return list_; }

private:
    std::shared_ptr<TInternalRemoteDataListClass> list_;
};

// Registers class 213008 over the process's data-list server (once).
void RegisterRemoteDataListClass();
