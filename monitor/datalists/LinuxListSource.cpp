/*
 * Serves an observed list of records as rows, and refills it over SSH when a client performs
 * "Refresh". RefreshList takes the session lock, checks the interval, connects through
 * EnsureConnected and calls the derived ReadList; the list's changes then come back through
 * StorageChanged, which passes rows or keys to the subscriber. Besides the list's own locking, the
 * session lock covers the connection and the refresh time, and subscriberLock_ just the subscriber
 * pointer.
 */
#include "monitor/datalists/LinuxListSource.h"

#include "foundation/ListFieldDef.h"
#include "foundation/Packet.h"
#include "foundation/PacketVars.h"

#include <QElapsedTimer>

namespace {

qint64 monotonicMs()
{
    // One timer for the whole process, started at the first call. Only differences between
    // readings matter, and changes of the wall clock do not disturb them.
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

// Holds the session's lock for a scope.
class SessionLock {
public:
    // RefreshList already holds this lock when EnsureConnected takes it again on the same thread,
    // so the client's lock has to be re-entrant.
    explicit SessionLock(TAutoSshClient& client) : client_(client) { client_.Lock(); }
    ~SessionLock() { client_.Unlock(); }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    TAutoSshClient& client_;
};

} // namespace

TLinuxListSource::TLinuxListSource(MonitoredSshServerPtr server, std::shared_ptr<TListStorage> list,
    std::vector<TLinuxListColumn> columns, const QString& keyName, int refreshIntervalMs)
    : server_(std::move(server))
    , list_(std::move(list))
    , columns_(std::move(columns))
    , keyName_(keyName)
    , refreshIntervalMs_(refreshIntervalMs)
    , ssh_(std::make_shared<TAutoSshClient>())
    , clock_(monotonicMs)
{
    // When no column bears the key's name, keyColumn_ stays 0 and the first column serves as key.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].Name == keyName_)
            keyColumn_ = int(i);
    }
    ssh_->SetShellMode(1); // bash without profile
    list_->AddObserver(this, ObserverMode::EveryChange);
}

// The list is shared and may outlive this source; it must not go on calling an observer that is
// gone.
TLinuxListSource::~TLinuxListSource() { list_->RemoveObserver(this); }

int TLinuxListSource::Count() { return list_->Count(); }

qint32 TLinuxListSource::GetItem(int index, IPacket& row, qint32& key)
{
    // Held until the row is built, so that the record is not removed while its values are read.
    TStorageReadLock lock(*list_);
    key = 0;
    const QObject* record = list_->Items(index);
    if (!record) {
        row = NewPacket();
        return 1;
    }
    row = BuildRow(*record, key);
    return 0;
}

bool TLinuxListSource::Lock()
{
    list_->BeginWrite();
    return true;
}

void TLinuxListSource::Unlock() { list_->EndWrite(); }

void TLinuxListSource::Subscribe(const DataListSubscriberPtr& subscriber)
{
    std::lock_guard guard(subscriberLock_);
    subscriber_ = subscriber;
}

void TLinuxListSource::Unsubscribe(const IDataListSourceSubscriber*)
{
    std::lock_guard guard(subscriberLock_);
    subscriber_.reset();
}

DataListSubscriberPtr TLinuxListSource::Subscriber()
{
    std::lock_guard guard(subscriberLock_);
    // The strong pointer keeps the subscriber alive during a notification, while the mutex is
    // already free again, so a callback may subscribe or unsubscribe without blocking on it.
    return subscriber_.lock();
}

void TLinuxListSource::GetFields(TFieldList& fields, QString& keyName)
{
    for (const TLinuxListColumn& column : columns_)
        fields.emplace_back(column.Name, column.TypeCode);
    keyName = keyName_;
}

IPacket TLinuxListSource::BuildRow(const QObject& record, qint32& key) const
{
    IPacket row = NewPacket();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TPacketVariant value = columns_[i].Value(record);
        PutFieldValue(*row, value);
        if (int(i) == keyColumn_)
            key = value.ToInt();
    }
    row->Rewind(); // readers take the row from its start
    return row;
}

void TLinuxListSource::StorageChanged(TListStorage&, bool, StorageChange change, QObject* object)
{
    const DataListSubscriberPtr subscriber = Subscriber();
    if (!subscriber)
        return;
    qint32 key = 0;
    switch (change) {
    case StorageChange::BeforeDelete:
        if (object) {
            // Done before the deletion because the key can only be read while the record exists;
            // the row itself is dropped.
            BuildRow(*object, key);
            subscriber->ItemDeleted(key);
        }
        break;
    case StorageChange::Added:
    case StorageChange::Changed:
        if (object) {
            const IPacket row = BuildRow(*object, key);
            subscriber->ItemChanged(key, row);
        }
        break;
    case StorageChange::AfterClear:
        subscriber->Reset();
        break;
    default:
        break;
    }
}

bool TLinuxListSource::EnsureConnected()
{
    SessionLock lock(*ssh_);
    const QString address = server_->GetSSHAddress();
    if (ssh_->IsConnected()) {
        if (ssh_->GetHost() == address)
            return true;
        // The address set for the server changed: its lists come from there.
        ssh_->Disconnect();
    }
    QString user, password;
    qint32 port = 22;
    server_->GetSSHData(user, password, port);
    if (user.isEmpty())
        return false;
    ssh_->SetHost(address);
    ssh_->SetPort(port);
    ssh_->SetUserName(user);
    ssh_->SetPassword(password);
    if (!ssh_->Connect())
        return false;
    Connected();
    // Asked again, as the connection may have been lost while the hook ran.
    return ssh_->IsConnected();
}

void TLinuxListSource::RefreshList()
{
    if (!ssh_->TryLock())
        return; // another refresh or a command uses the session
    try {
        // The time of the last refresh is the session lock's to guard, as
        // clients refresh from their own threads.
        const qint64 now = clock_();
        if (!refreshed_ || now - lastRefresh_ >= refreshIntervalMs_) {
            refreshed_ = true;
            // Noted before connecting, so an unreachable server is also tried at most once per
            // interval. With 2000 ms and a refresh at 5000, a call at 6999 is skipped and one at
            // 7000 reads again.
            lastRefresh_ = now;
            if (EnsureConnected())
                ReadList();
        }
    } catch (...) {
        ssh_->Unlock();
        throw;
    }
    ssh_->Unlock();
}

qint32 TLinuxListSource::Perform(const QString& name, const PacketVarsPtr&, TPacket& reply)
{
    if (name == QLatin1String("Refresh")) {
        RefreshList();
        return 0;
    }
    if (name == QLatin1String("GetUserName")) {
        QString user, password;
        qint32 port = 22;
        server_->GetSSHData(user, password, port);
        reply.WriteString(user);
        return 0;
    }
    return -1;
}

qint32 ProcessIdVariable(const PacketVarsPtr& vars)
{
    if (!vars)
        return 0;
    const TPacketVariant value = vars->GetValue(QStringLiteral("ID"));
    switch (value.Type()) {
    case TPacketVariant::varSmallint:
    case TPacketVariant::varInteger:
    case TPacketVariant::varShortInt:
    case TPacketVariant::varByte:
    case TPacketVariant::varWord:
    case TPacketVariant::varLongWord:
    case TPacketVariant::varInt64: {
        // Checked at 64 bits before narrowing: 4294967297 would turn into process 1 if cast first.
        const qint64 id = value.ToInt64();
        return id > 0 && id <= 0x7FFFFFFF ? qint32(id) : 0;
    }
    case TPacketVariant::varString:
    case TPacketVariant::varOleStr: {
        const QString text = value.ToString();
        // Ten digits hold 2147483647, the largest accepted number, and cannot overflow the 64-bit
        // conversion below.
        if (text.isEmpty() || text.size() > 10)
            return 0;
        // The conversion itself would take a sign or surrounding spaces, as in "+5"; this loop
        // turns them away.
        for (QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
        }
        const qint64 id = text.toLongLong();
        return id > 0 && id <= 0x7FFFFFFF ? qint32(id) : 0;
    }
    default:
        return 0;
    }
}
