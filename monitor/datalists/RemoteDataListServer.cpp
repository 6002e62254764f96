/*
 * Keeps one client's filtered view of a data list and serves it through numbered calls. Open()
 * subscribes to a provider; Refresh() and GetChangeInfo() use Reload() to stage matching rows in
 * rows_, which FetchRows() hands out in batches. In the other direction the source's callbacks
 * collect deleted keys and raise one event, and Reload() arms the next. Calls and callbacks share
 * this state under a recursive lock, since locked methods call one another. Changes to the source
 * go through a manager pointer copied out first, with the list lock released.
 */
#include "monitor/datalists/RemoteDataListServer.h"

#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"
#include "monitor/server/CustomServer.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/DataProviders.h"

namespace {

// Ends a provider's read window on every way out of a reload.
struct ReadWindow {
    ICommonDataProvider& provider;
    ~ReadWindow() { provider.EndRead(); }
};

} // namespace

TInternalRemoteDataListClass::TInternalRemoteDataListClass(DataListServerPtr server, qint32 ownerId)
    : server_(std::move(server)), ownerId_(ownerId)
{
}

TInternalRemoteDataListClass::~TInternalRemoteDataListClass()
{
    if (provider_)
        provider_->Unsubscribe(this);
}

IPacket TInternalRemoteDataListClass::GetFieldList()
{
    std::lock_guard guard(lock_);
    if (!provider_)
        return NewPacket();
    return filter_.GetFieldDefs();
}

QString TInternalRemoteDataListClass::GetKeyFieldName()
{
    std::lock_guard guard(lock_);
    return provider_ ? provider_->GetKeyFieldName() : QString();
}

void TInternalRemoteDataListClass::Open(const QString& requested, const QString& filter)
{
    QString name = requested;
    const QString owner = QString::number(ownerId_);
    // For owner 7, "jobs@" becomes "jobs@7" and an empty name becomes "7", while "jobs" and
    // "jobs@3" stay as they are. Only the first "@" is looked at, and it counts only as the last
    // character.
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at < 0 ? name.isEmpty() : at == name.size() - 1)
        name += owner;
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    // With owner 7, "tmp#" becomes "tmp#7:1000"; if that name is taken, the suffix is added again
    // and gives "tmp#7:10007:1000". Only a count of -1 ends the loop, so a list with 0 subscribers
    // still blocks its name.
    if (hash >= 0 && hash == name.size() - 1) {
        // A private name: extended until no list of that name exists.
        const QString suffix = owner + QStringLiteral(":1000");
        do
            name += suffix;
        while (server_->GetSubscriberCount(name) != -1);
    }

    // The provider is asked for outside the list lock: making one loads the
    // source under the source's lock, and the source's notifications take
    // that lock first and the list lock second.
    bool reopen = false;
    {
        std::lock_guard guard(lock_);
        // Close() leaves listName_ set, so the name alone cannot tell an open list from a closed
        // one. Opening the same name while a provider is held keeps the subscription and replaces
        // only the filter and the staged rows.
        reopen = name != listName_ || !provider_;
    }
    DataProviderPtr provider;
    DataListManagerPtr manager;
    if (reopen) {
        provider = server_->GetProvider(name);
        manager = provider ? provider->GetManager() : nullptr;
    }
    DataProviderPtr oldProvider;
    {
        std::lock_guard guard(lock_);
        rows_.clear();
        if (reopen) {
            listName_ = name;
            if (provider != provider_) {
                if (provider)
                    provider->Subscribe(shared_from_this());
                oldProvider = std::move(provider_);
                provider_ = std::move(provider);
            }
            manager_ = provider_ ? std::move(manager) : nullptr;
        }
        // Versions seen under the previous name or filter no longer apply, so GetChangeInfo() has
        // to answer with a full reload until the client calls Refresh().
        fullReload_ = true;
        if (provider_)
            filter_.SetFilter(filter, provider_->GetKeyFieldName(), provider_->GetFieldList());
        else
            filter_.SetFilter(QString(), QString(), nullptr);
    }
    // Outside the list lock: the last unsubscription may drop the old list.
    if (oldProvider)
        oldProvider->Unsubscribe(this);
}

// Expects the list lock to be held. The provider is moved out, not dropped, so that the caller
// chooses when to unsubscribe: Close() after releasing the lock, Reload() while holding it.
DataProviderPtr TInternalRemoteDataListClass::CloseLocked()
{
    rows_.clear();
    DataProviderPtr provider = std::move(provider_);
    provider_.reset();
    manager_.reset();
    return provider;
}

void TInternalRemoteDataListClass::Close()
{
    DataProviderPtr provider;
    {
        std::lock_guard guard(lock_);
        provider = CloseLocked();
    }
    // Outside the list lock: the last unsubscription takes the data-list
    // server's lock, under which sources are loaded, and sources notify
    // this list with their own lock held.
    if (provider)
        provider->Unsubscribe(this);
}

// Stages the rows that the provider reports for since and that pass the filter; 0 asks for a full
// load. Returns their number, -1 without a provider, and 0 if the source was released, which also
// closes the list. Rows staged earlier and not yet fetched are discarded.
qint32 TInternalRemoteDataListClass::Reload(qint32 since)
{
    std::lock_guard guard(lock_);
    rows_.clear();
    qint32 result = -1;
    if (provider_) {
        const DataProviderPtr provider = provider_;
        std::vector<int> positions;
        bool released = false;
        try {
            positions = provider->GetChangedRows(since);
        } catch (const ESourceReleased&) {
            released = true;
        }
        if (released) {
            // A released provider is detached: its unsubscription calls
            // nobody back, so it may happen under the list lock.
            if (const DataProviderPtr gone = CloseLocked())
                gone->Unsubscribe(this);
            result = 0;
        } else {
            ReadWindow window{*provider};
            for (const int position : positions) {
                IPacket row;
                qint32 key = 0;
                const qint32 version = provider->GetItem(position, row, key);
                IPacket kept = filter_.Apply(row);
                if (!kept)
                    continue;
                rows_.push_back(std::move(kept));
                // Only kept rows raise the version: if rows with versions 5, 9 and 7 are kept
                // after a refresh, it ends at 9, which the next GetChangeInfo() passes as since.
                if (version > highestVersion_)
                    highestVersion_ = version;
            }
            result = qint32(rows_.size());
        }
    }
    fullReload_ = false;
    // From here on the next source change publishes an event again. A callback that waited for the
    // lock during the reload finds the flag cleared and still sends its event.
    notified_ = false;
    return result;
}

qint32 TInternalRemoteDataListClass::Refresh()
{
    std::lock_guard guard(lock_);
    if (!provider_)
        return -1;
    highestVersion_ = 0;
    const qint32 count = Reload(0);
    deletedKeys_.clear();
    return count;
}

TDataListChangeInfo TInternalRemoteDataListClass::GetChangeInfo()
{
    std::lock_guard guard(lock_);
    TDataListChangeInfo info;
    // Version 0 means that no load has kept a row since the last reset, so there is no starting
    // point for a partial load and the client is told to reload in full.
    if (!fullReload_ && provider_ && highestVersion_ != 0) {
        info.DeletedCount = qint32(deletedKeys_.size());
        info.ChangedCount = Reload(highestVersion_);
        info.FullReload = false;
    } else {
        info.FullReload = true;
        // Nothing is loaded here and notified_ stays as it is: the count is what is still staged,
        // and the client has to call Refresh() to get the rows and to allow the next event.
        info.ChangedCount = qint32(rows_.size());
        info.DeletedCount = 0;
        highestVersion_ = 0;
    }
    return info;
}

void TInternalRemoteDataListClass::FetchRows(qint32 start, TPacket& reply)
{
    std::lock_guard guard(lock_);
    if (start < 0 || size_t(start) >= rows_.size())
        return;
    // The whole batch, count and sizes included, stays within the room the
    // client offered; a row larger than that goes alone, so every call makes
    // progress.
    const qint64 room = qint64(reply.Room()) - reply.GetPosition() - 4;
    // A row costs 4 bytes for its size plus its data. With 104 bytes left in the reply, room is
    // 100; rows of 30 bytes cost 34 each, so two fit (68) and the third (102) waits for a call
    // with start 2.
    qint64 used = 0;
    size_t end = size_t(start);
    while (end < rows_.size()) {
        const qint64 size = 4 + qint64(rows_[end]->GetSize());
        if (end > size_t(start) && used + size > room)
            break;
        used += size;
        ++end;
    }
    reply.WriteInteger(qint32(end - size_t(start)));
    for (size_t i = size_t(start); i < end; ++i)
        reply.WritePacket(rows_[i], rows_[i]->GetSize());
    if (end == rows_.size())
        rows_.clear();
}

void TInternalRemoteDataListClass::FetchDeletedKeys(qint32 start, TPacket& reply)
{
    std::lock_guard guard(lock_);
    if (start < 0 || start >= deletedKeys_.size()) {
        reply.WriteInteger(-1);
        return;
    }
    // A key takes 4 bytes and the count another 4: 20 free bytes hold (20 - 4) / 4 = 4 keys, so
    // ten keys go out as 4, 4 and 2. With less than 8 bytes free the count is 0.
    const qint64 fit = qMax<qint64>(0, (qint64(reply.Room()) - reply.GetPosition() - 4) / 4);
    const qint32 count = qint32(qMin<qint64>(deletedKeys_.size() - start, fit));
    reply.WriteInteger(count);
    for (qint32 i = 0; i < count; ++i)
        reply.WriteInteger(deletedKeys_[start + i]);
    if (start + count == deletedKeys_.size())
        deletedKeys_.clear();
}

bool TInternalRemoteDataListClass::IsSnapshotList()
{
    std::lock_guard guard(lock_);
    return provider_ && provider_->IsSnapshotList();
}

bool TInternalRemoteDataListClass::IsReadOnly()
{
    std::lock_guard guard(lock_);
    return !manager_;
}

bool TInternalRemoteDataListClass::IsOpen()
{
    std::lock_guard guard(lock_);
    return provider_ != nullptr;
}

bool TInternalRemoteDataListClass::ChangePending()
{
    std::lock_guard guard(lock_);
    return notified_;
}

qint32 TInternalRemoteDataListClass::ApplyRows(TPacket& args)
{
    // The manager is used without the list lock: the source may notify this list during the update
    // with its own lock held, and taking the two locks in opposite orders could deadlock. The
    // other methods that call the manager, and Perform(), do the same.
    DataListManagerPtr manager;
    {
        std::lock_guard guard(lock_);
        manager = manager_;
    }
    if (!manager)
        return -1;
    qint32 count = 0;
    manager->BeginUpdate();
    try {
        // The request is a run of key and row pairs up to its end. If one pair fails, those before
        // it have already been handed to the manager, and EndUpdate() still closes the update.
        while (!args.Eof()) {
            const qint32 key = args.ReadInteger();
            IPacket row = args.ReadPacket();
            manager->ApplyRow(key, *row);
            ++count;
        }
    } catch (...) {
        manager->EndUpdate();
        throw;
    }
    manager->EndUpdate();
    return count;
}

qint32 TInternalRemoteDataListClass::DeleteRows(const QList<qint32>& keys)
{
    DataListManagerPtr manager;
    {
        std::lock_guard guard(lock_);
        manager = manager_;
    }
    if (!manager)
        return -1;
    manager->BeginUpdate();
    qint32 count = 0;
    try {
        count = manager->DeleteRows(keys);
    } catch (...) {
        manager->EndUpdate();
        throw;
    }
    manager->EndUpdate();
    return count;
}

bool TInternalRemoteDataListClass::ClearRows()
{
    DataListManagerPtr manager;
    {
        std::lock_guard guard(lock_);
        manager = manager_;
    }
    return manager && manager->ClearRows() >= 0;
}

qint32 TInternalRemoteDataListClass::NewKey(qint32 count)
{
    DataListManagerPtr manager;
    {
        std::lock_guard guard(lock_);
        manager = manager_;
    }
    return manager ? manager->NewKey(count) : -1;
}

qint32 TInternalRemoteDataListClass::Perform(const QString& command, const PacketVarsPtr& vars, TPacket& reply)
{
    DataProviderPtr provider;
    {
        std::lock_guard guard(lock_);
        provider = provider_;
    }
    return provider ? provider->Perform(command, vars, reply) : -1;
}

void TInternalRemoteDataListClass::ItemChanged(qint32 key, const IPacket& row)
{
    bool matches = false;
    {
        std::lock_guard guard(lock_);
        try {
            // A null row counts as not matching and so ends up among the deleted keys. The lock is
            // needed because Open() replaces the filter's condition.
            matches = row && filter_.Matches(*row);
        } catch (const Exception&) {
            // A condition that cannot judge the row does not keep it; the
            // thread that changed the source never sees the filter's error.
            matches = false;
        }
    }
    // A row that left the filter is gone for this client.
    if (matches)
        Notify();
    else
        ItemDeleted(key);
}

void TInternalRemoteDataListClass::ItemDeleted(qint32 key)
{
    {
        std::lock_guard guard(lock_);
        // Nothing records which rows the client holds, so it may be sent a key it never had, or
        // the same key twice.
        deletedKeys_.append(key);
    }
    Notify();
}

void TInternalRemoteDataListClass::Reset()
{
    {
        std::lock_guard guard(lock_);
        fullReload_ = true;
    }
    Notify();
}

void TInternalRemoteDataListClass::Notify()
{
    std::lock_guard guard(lock_);
    if (notified_)
        return;
    const auto publisher = GlobalEventPublisher();
    if (!publisher)
        return;
    TPacket data;
    data.WriteString(listName_);
    // The flag is set only on success, so after a failed publish, as after a missing publisher,
    // the next change tries again.
    if (publisher->PublishTo(DataListChangedEventId, ownerId_, &data) == ResultCodes::Ok)
        notified_ = true;
}

// ---- the server object

TInternalRemoteDataListServerObject::TInternalRemoteDataListServerObject(
    const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle)
    : TCustomSrvObject(objectRegister, handle)
{
}

TInternalRemoteDataListServerObject::~TInternalRemoteDataListServerObject()
{
    if (list_)
        list_->Close();
}

void TInternalRemoteDataListServerObject::Init(TPacket&)
{
    list_ = std::make_shared<TInternalRemoteDataListClass>(DataListServer(), SlotId());
}

// The return value only tells whether the method number is known (0 or -1); results go into the
// reply. Without a reply the call still runs in full and writes to scratch. Init() must have run
// before, since list_ is dereferenced here.
qint32 TInternalRemoteDataListServerObject::Call(qint32 method, TPacket& request, TPacket* reply)
{
    TPacket scratch;
    TPacket& out = reply ? *reply : scratch;
    TInternalRemoteDataListClass& list = *list_;
    switch (method) {
    case 1: {
        const IPacket defs = list.GetFieldList();
        out.WritePacket(defs, defs ? defs->GetSize() : 0);
        return 0;
    }
    case 2: {
        const QString name = request.ReadString();
        const QString filter = request.ReadString();
        list.Open(name, filter);
        // One byte: whether a source knows the name.
        out.WriteBoolean(list.IsOpen());
        return 0;
    }
    case 3:
        out.WriteInteger(list.Refresh());
        return 0;
    case 4:
        list.FetchRows(request.ReadInteger(), out);
        return 0;
    case 5: {
        const TDataListChangeInfo info = list.GetChangeInfo();
        out.WriteInteger(info.DeletedCount);
        out.WriteInteger(info.ChangedCount);
        out.WriteByte(info.FullReload ? 1 : 0);
        return 0;
    }
    case 6:
        out.WriteString(list.GetKeyFieldName());
        return 0;
    case 7:
        list.FetchDeletedKeys(request.ReadInteger(), out);
        return 0;
    case 8:
        out.WriteBoolean(list.IsReadOnly());
        return 0;
    case 9:
        out.WriteInteger(list.ApplyRows(request));
        return 0;
    case 10:
        out.WriteInteger(list.DeleteRows(request.ReadIntegerArray()));
        return 0;
    case 11:
        out.WriteBoolean(list.ClearRows());
        return 0;
    case 12: {
        const QString command = request.ReadString();
        const IPacket packet = request.ReadPacket();
        const PacketVarsPtr vars = CreatePacketVars(packet);
        const qint64 start = out.GetPosition();
        // Holds the place of the result, which is known only after Perform() has written its data
        // behind it. The result then overwrites these 4 bytes, and the position goes back to the
        // end so that the data stays part of the reply.
        out.WriteInteger(0);
        const qint32 result = list.Perform(command, vars, out);
        const qint64 end = out.GetPosition();
        out.SetPosition(start);
        out.WriteInteger(result);
        out.SetPosition(end);
        return 0;
    }
    case 13:
        list.Close();
        return 0;
    case 14:
        out.WriteInteger(list.NewKey(request.ReadInteger()));
        return 0;
    case 15:
        out.WriteBoolean(list.IsSnapshotList());
        return 0;
    default:
        return -1;
    }
}

void RegisterRemoteDataListClass()
{
    static const bool registered = [] {
        RegisterServerClass(RemoteDataListClassId, ServerObjectFactory<TInternalRemoteDataListServerObject>());
        return true;
    }();
    (void)registered;
}
