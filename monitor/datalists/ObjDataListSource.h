#pragma once
// A data list source over an object list storage: the columns are those of
// an explicit column table of the stored class (name, type code, getter,
// setter), a row is the column values of one object, the key is the value
// of one integer column, and the storage's notifications become the
// source's ItemChanged, ItemDeleted and Reset. Unless read-only, the source
// is also the list's manager and writes rows sent by clients into objects.
#include "monitor/datalists/DataAccessIntf.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class TListStorage;
class TListNotificationAdapter;

// One column of a record class.
struct TObjColumn {
    QString name;
    qint32 typeCode = 5;
    std::function<TPacketVariant(const QObject&)> get;
    // None: the column cannot be written.
    std::function<void(QObject&, const TPacketVariant&)> set;
};

// Reads and writes the columns of one record class by position.
class TObjColumnAdapter {
public:
    // newObject: makes an empty object of the class; without it the
    // adapter cannot write (a source over it is read-only).
    TObjColumnAdapter(std::vector<TObjColumn> columns, const QString& keyName,
                      std::function<QObject*()> newObject = {});

    void GetFields(TFieldList& fields, QString& keyName) const;
    TPacketVariant GetValue(const QObject* object, int index) const;
    // At the key position, -1 is replaced by NewKey(1) first.
    void SetValue(QObject& object, int index, const TPacketVariant& value);
    QObject* NewObject() const { return newObject_ ? newObject_() : nullptr; }
    bool CanWrite() const { return bool(newObject_); }
    qint32 GetKey(const QObject& object) const;
    // Column adapters make no keys.
    qint32 NewKey(qint32) const { return -1; }
    int KeyPosition() const { return keyPosition_; }

private:
    std::vector<TObjColumn> columns_;
    QString keyName_;
    int keyPosition_ = -1;
    std::function<QObject*()> newObject_;
};

class TObjDataListSource : public IDataListSource,
                           public IDataListManager,
                           public std::enable_shared_from_this<TObjDataListSource> {
public:
    using CommandHandler = std::function<qint32(TObjDataListSource& sender, const QString& name, TPacket& reply,
                                                const PacketVarsPtr& vars)>;

    static std::shared_ptr<TObjDataListSource> Create(std::shared_ptr<TListStorage> storage, bool readOnly,
                                                      CommandHandler handler,
                                                      std::shared_ptr<TObjColumnAdapter> adapter);
    ~TObjDataListSource() override;

    // ---- IDataListSource
    int Count() override;
    qint32 GetItem(int index, IPacket& row, qint32& key) override;
    bool Lock() override;
    void Unlock() override;
    void Subscribe(const DataListSubscriberPtr& subscriber) override;
    void Unsubscribe(const IDataListSourceSubscriber* subscriber) override;
    void GetFields(TFieldList& fields, QString& keyName) override;
    DataListManagerPtr GetManager() override;
    IDataListPerform* AsPerform() override { return this; }

    // ---- IDataListManager
    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;
    qint32 ApplyRow(qint32 key, TPacket& row) override;
    qint32 DeleteRows(const QList<qint32>& keys) override;
    qint32 ClearRows() override;
    bool NeedsSynchronization() override { return false; }
    qint32 NewKey(qint32 count) override { return adapter_->NewKey(count); }
    void BeginUpdate() override {}
    void EndUpdate() override {}

    bool FindKey(qint32 key, int& position);
    // Stops hearing the storage and lets it go.
    void DetachStorage();

    // From the notification adapter.
    void StorageChanged(int change, QObject* object);

private:
    TObjDataListSource(std::shared_ptr<TListStorage> storage, bool readOnly, CommandHandler handler,
                       std::shared_ptr<TObjColumnAdapter> adapter);
    // The row of an object; key from the key position.
    void BuildRow(const QObject& object, TPacket& row, qint32& key);
    void Fill(QObject& object, qint32 key, TPacket& row, quint8 form);
    DataListSubscriberPtr Subscriber();

    std::shared_ptr<TListStorage> storage_;
    std::shared_ptr<TObjColumnAdapter> adapter_;
    CommandHandler handler_;
    bool readOnly_;
    TFieldList fields_;
    int keyPosition_ = 0;
    std::mutex subscriberLock_;
    std::weak_ptr<IDataListSourceSubscriber> subscriber_;
    std::shared_ptr<TListNotificationAdapter> notifier_;
};
