#pragma once
// The interfaces between the sources of table data, the data-list server
// with its providers, and the remote list objects that clients open.
//
// Rows are packets holding one variant per field in field order; keys are
// 32-bit integers chosen by the source; a position is an index into a
// provider's current row order; a row version is a 32-bit number (0: before
// any change). Subscribers are held weakly, so a subscription never keeps
// its subscriber alive.
#include "foundation/ListFieldDef.h"
#include "foundation/PacketVars.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;

using TFieldList = std::vector<TListFieldDef>;

class IDataListSourceSubscriber {
public:
    virtual ~IDataListSourceSubscriber() = default;
    virtual void ItemChanged(qint32 key, const IPacket& row) = 0;
    virtual void ItemDeleted(qint32 key) = 0;
    virtual void Reset() = 0;
};
using DataListSubscriberPtr = std::shared_ptr<IDataListSourceSubscriber>;

class IListSource {
public:
    virtual ~IListSource() = default;
    virtual int Count() = 0;
    // Fills row and key of the row at index; answers the row's version.
    virtual qint32 GetItem(int index, IPacket& row, qint32& key) = 0;
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual void Subscribe(const DataListSubscriberPtr& subscriber) = 0;
    virtual void Unsubscribe(const IDataListSourceSubscriber* subscriber) = 0;
};

class IDataListPerform {
public:
    virtual ~IDataListPerform() = default;
    // Runs a named command; it may append its answer to reply. -1 when the
    // command is unknown.
    virtual qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) = 0;
};

class IDataListManager : public IDataListPerform {
public:
    virtual qint32 ApplyRow(qint32 key, TPacket& row) = 0;
    virtual qint32 DeleteRows(const QList<qint32>& keys) = 0;
    virtual qint32 ClearRows() = 0;
    virtual bool NeedsSynchronization() = 0;
    // The first of count new keys; -1 when the list makes no keys.
    virtual qint32 NewKey(qint32 count) = 0;
    // Same signature as IListSource's, so one object can be both.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};
using DataListManagerPtr = std::shared_ptr<IDataListManager>;

class IDataListSource : public IListSource {
public:
    virtual void GetFields(TFieldList& fields, QString& keyName) = 0;
    virtual DataListManagerPtr GetManager() = 0;
    // The source's command receiver; none when it runs no commands.
    virtual IDataListPerform* AsPerform() { return nullptr; }
};
using DataListSourcePtr = std::shared_ptr<IDataListSource>;

// Raised when a provider is asked for rows after its source has gone.
class ESourceReleased;

class ICommonDataProvider : public IListSource {
public:
    virtual IPacket GetFieldList() = 0;
    virtual QString GetKeyFieldName() = 0;
    virtual bool IsSnapshotList() = 0;
    // Positions of the rows changed after since (0: all rows). Takes the
    // provider's read lock, kept until EndRead, also when it raises nothing.
    virtual std::vector<int> GetChangedRows(qint32 since) = 0;
    virtual void EndRead() = 0;
    virtual DataListManagerPtr GetManager() = 0;
    virtual qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) = 0;
    virtual void Detach() = 0;
    virtual int SubscriberCount() = 0;
};
using DataProviderPtr = std::shared_ptr<ICommonDataProvider>;

class IDataListSourceProvider {
public:
    virtual ~IDataListSourceProvider() = default;
    // Makes the source of a name it knows; false for any other name.
    virtual bool CreateSource(const QString& name, DataListSourcePtr& source, bool& autoRemove, bool& snapshot) = 0;
};
using DataListSourceProviderPtr = std::shared_ptr<IDataListSourceProvider>;

class IDataListServer {
public:
    virtual ~IDataListServer() = default;
    virtual void RegisterSourceProvider(const DataListSourceProviderPtr& provider) = 0;
    virtual void UnregisterSourceProvider(const DataListSourceProviderPtr& provider) = 0;
    virtual void RegisterSource(const QString& name, const DataListSourcePtr& source, bool snapshot) = 0;
    virtual void UnregisterSource(const QString& name) = 0;
    virtual DataProviderPtr GetProvider(const QString& name) = 0;
    // -1 for an unknown name, 0 while it has no provider.
    virtual int GetSubscriberCount(const QString& name) = 0;
};
using DataListServerPtr = std::shared_ptr<IDataListServer>;
