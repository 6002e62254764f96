/*
 * Keeps the monitored servers as items of a lockable list and moves them between that list, the
 * registry and the job pool. Load fills the list from the registry, FindOrAddServer checks a new
 * server before adding and storing it, and RemoveServer drops both key and item; ItemAdded and
 * ItemRemoved keep the pool's jobs in step. Searches walk the items under TStorageWriteLock and
 * hand out shared pointers, so a result outlives the lock. The handlers, the defaults for new
 * servers and the trend database have a mutex each, held just long enough to copy or swap values.
 */
#include "monitor/polling/KlMonitorList.h"

#include "foundation/MainThreadDispatcher.h"
#include "foundation/MessageLog.h"
#include "foundation/ServerAddRefusal.h"
#include "monitor/polling/ServerNames.h"
#include "netware/IPAddress.h"
#include "platform/Registry.h"
#include "foundation/credentials/KlPassDB.h"

#include <QCoreApplication>

#include <mutex>
#include <utility>

using platform::RegRoot;
using platform::RegistryKey;
using S = TKlServerState;

namespace {

QString tr(const char* text) { return QCoreApplication::translate("TKlMonitorList", text); }

const QString DefaultPropertiesKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DefServerProperties\\");

// The Linux data lists' way to the servers; the list itself answers the
// monitor type by id.
class TMonitorListLookup : public IMonitoredServerLookup {
public:
    explicit TMonitorListLookup(std::weak_ptr<TKlMonitorList> list) : list_(std::move(list)) {}
    MonitoredSshServerPtr GetServerById(qint32 id) override
    {
        // Locking gives a temporary owner, so the list cannot be destroyed during the lookup; once
        // the list is gone the answer is null.
        const auto list = list_.lock();
        return list ? MonitoredSshServerPtr(list->GetServerById(id)) : nullptr;
    }

private:
    std::weak_ptr<TKlMonitorList> list_;
};

} // namespace

// logins_ is non-null from here on, which LoginManager() relies on when it dereferences it.
TKlMonitorList::TKlMonitorList(std::shared_ptr<TNWLoginManager> logins, std::weak_ptr<IMonitorJobServer> jobs)
    : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TKlMonitorList")),
      logins_(logins ? std::move(logins) : std::make_shared<TNWLoginManager>()),
      jobs_(std::move(jobs))
{
}

TKlMonitorList::~TKlMonitorList() = default;

// Turns the raw item pointer into a shared owner. The result is null when the item yields no
// TKlMonitor, so the loops below test it before use.
KlMonitorPtr TKlMonitorList::MonitorAt(int index) const
{
    auto* monitor = ItemAs<TKlMonitor>(index);
    return monitor ? monitor->shared_from_this() : nullptr;
}

KlMonitorPtr TKlMonitorList::MakeMonitor(qint32 id)
{
    // The monitor refers to the list weakly: the list holds its monitors, and a strong reference
    // back would keep both alive for good.
    return std::make_shared<TKlMonitor>(std::weak_ptr<IKlMonitorOwner>(Ref<TKlMonitorList>()), id);
}

// The job takes the monitor's name at this moment, so the name has to be set before Add. With the
// pool gone, nothing is registered.
void TKlMonitorList::ItemAdded(QObject* object, int)
{
    const MonitorJobServerPtr jobs = JobServer();
    if (auto* monitor = dynamic_cast<TKlMonitor*>(object); monitor && jobs)
        jobs->AddJob(monitor->shared_from_this(), monitor->GetName(), 0, MonitorJobPriority::Normal);
}

void TKlMonitorList::ItemRemoved(QObject* object, int)
{
    const MonitorJobServerPtr jobs = JobServer();
    if (auto* monitor = dynamic_cast<TKlMonitor*>(object); monitor && jobs)
        jobs->RemoveJob(monitor);
}

// Answers the first item in list order that matches by name, address or connection. The tests are
// alternatives within one pass, so an earlier address match wins over a later name match.
KlMonitorPtr TKlMonitorList::FindServer(const QString& text, quint32 connection)
{
    TStorageWriteLock hold(*this);
    for (int i = 0; i < Count(); ++i) {
        const KlMonitorPtr m = MonitorAt(i);
        if (!m)
            continue;
        // A server without an address is not compared by address, or an empty text would match it.
        const QString address = m->GetIPAddress();
        if (m->GetName().compare(text, Qt::CaseInsensitive) == 0 ||
            (!address.isEmpty() && address.compare(text, Qt::CaseInsensitive) == 0) ||
            (connection != 0 && quint32(m->GetConnRef()) == connection))
            return m;
    }
    return nullptr;
}

bool TKlMonitorList::HasServer(const QString& nameOrAddress, quint32 connection)
{
    return FindServer(nameOrAddress, connection) != nullptr;
}

// A listed server is answered at once; a new one must pass its check before it enters the list,
// and is announced only after it is stored. A candidate that is refused has already used up an id
// from lastId_, so ids can have gaps.
bool TKlMonitorList::FindOrAddServer(const QString& tree, const QString& name, bool findOnly, KlMonitorPtr& monitor,
                                     QString* whyNot)
{
    monitor.reset();
    if (whyNot)
        whyNot->clear();
    KlMonitorPtr found = FindServer(name, 0);
    if (found || findOnly) {
        // The outcome of this repeated check is not looked at: the listed server is answered even
        // if its password is refused again.
        if (found && found->StateValue() == S::scsInvalidPassword)
            found->Check(true);
        monitor = found;
        return bool(monitor);
    }
    // A name that cannot become a registry key and a trend-set folder is
    // refused before anything is asked or written.
    if (!IsPlainServerName(name)) {
        // whyNot stays empty for a refused name; this reason goes to the log alone.
        LogRefusal(name, tr("\"%1\" is not a server name").arg(name));
        return false;
    }
    KlMonitorPtr added = MakeMonitor(++lastId_);
    added->SetTree(tree);
    added->SetName(name);
    if (IsIPAddressText(name))
        added->SetAddress(name);
    // Caller and log get texts from different sources: the caller the bindery login failure, the
    // log the failure of the check as a whole.
    if (!added->Check(true)) {
        if (whyNot)
            *whyNot = added->BinderyLoginFailure();
        LogRefusal(name, added->CheckFailure());
        return false;
    }
    const QString reported = added->GetName();
    if (reported.compare(name, Qt::CaseInsensitive) != 0) {
        if (KlMonitorPtr existing = FindServer(reported, 0)) {
            monitor = existing;
            return true;
        }
        if (!IsPlainServerName(reported)) {
            LogRefusal(name, tr("the server calls itself \"%1\", which is not a server name").arg(reported));
            return false;
        }
    }
    // A new server starts with the default counters of its kind; it is
    // Linux or NetWare only once its check has answered.
    added->AddDefaultCounters();
    Add(std::static_pointer_cast<QObject>(added));
    // The server is already in the list at this point, so a failed save has to take it out again.
    // No change has been fired yet, and RemoveFromList fires none.
    try {
        added->SaveSettings();
    } catch (...) {
        // A server that is not stored is not answered as added.
        RemoveFromList(added->GetId());
        throw;
    }
    // Save() skips monitors without this mark, so it is set only after the settings have been
    // written.
    added->SetStored(true);
    FireChange(added->GetId());
    monitor = added;
    return true;
}

void TKlMonitorList::LogRefusal(const QString& name, const QString& reason)
{
    LogMessage(tmsWarning, ServerAddRefusalSource(), ServerAddRefusalText(name, reason));
}

KlMonitorPtr TKlMonitorList::GetServerById(qint32 id)
{
    TStorageWriteLock hold(*this);
    for (int i = 0; i < Count(); ++i)
        if (KlMonitorPtr m = MonitorAt(i); m && m->GetId() == id)
            return m;
    return nullptr;
}

KlMonitorPtr TKlMonitorList::GetServer(int index) { return MonitorAt(index); }

void TKlMonitorList::ShowMonitorWindow() { RunWindowHook(&TKlMonitorList::showWindow_); }
void TKlMonitorList::ShowAddServer() { RunWindowHook(&TKlMonitorList::addServer_); }

// The member pointer lets both hooks share one path. The hook is copied under handlerLock_ and
// dispatched after its release, so a hook may itself call SetWindowHooks without blocking on the
// non-recursive mutex.
void TKlMonitorList::RunWindowHook(std::function<void()> TKlMonitorList::*which)
{
    std::function<void()> hook;
    {
        std::lock_guard hold(handlerLock_);
        hook = this->*which;
    }
    if (hook)
        MainThreadDispatcher::Call(hook);
}

void TKlMonitorList::SetWindowHooks(std::function<void()> showWindow, std::function<void()> addServer)
{
    std::lock_guard hold(handlerLock_);
    showWindow_ = std::move(showWindow);
    addServer_ = std::move(addServer);
}

void TKlMonitorList::LoadDefaultProperties()
{
    try {
        const auto key = RegistryKey::open(RegRoot::CurrentUser, DefaultPropertiesKey);
        if (!key)
            return;
        // Starting from the current defaults keeps the properties that are not read below.
        TDefaultServerProperties d = DefaultProperties();
        // Only the exact text True counts; a missing value, "true" or "1" reads as false.
        auto flag = [&](const char* name) {
            return key->readString(QLatin1String(name), QString()) == QLatin1String("True");
        };
        // toInt() gives 0 for missing or non-numeric text: "60" reads as 60, "abc" as 0.
        auto number = [&](const char* name) { return key->readString(QLatin1String(name), QString()).toInt(); };
        d.HealthMonitoring = flag("cbHealthMonitoring.Checked");
        d.Monitoring = flag("cbMonitoring.Checked");
        d.XMLMonitoring = flag("cbXMLMonitoring.Checked");
        d.NoKLAGENT = flag("cbNeverLoadNLM.Checked");
        d.StatusCheckTime = number("edNLMMonitoringTime.Tag");
        d.HealthMonitoringTime = number("edHealthMonitoringTime.Tag");
        SetDefaultProperties(d);
    } catch (const std::exception&) {
        // a damaged key leaves the defaults as they were
    }
}

TDefaultServerProperties TKlMonitorList::DefaultProperties()
{
    std::lock_guard hold(newServersLock_);
    return defaults_;
}

void TKlMonitorList::SetDefaultProperties(const TDefaultServerProperties& properties)
{
    std::lock_guard hold(newServersLock_);
    defaults_ = properties;
}

TMonitorPartFactories TKlMonitorList::PartFactories()
{
    std::lock_guard hold(newServersLock_);
    return parts_;
}

void TKlMonitorList::SetPartFactories(TMonitorPartFactories factories)
{
    std::lock_guard hold(newServersLock_);
    parts_ = std::move(factories);
}

TrendDBPtr TKlMonitorList::TrendDatabase()
{
    std::lock_guard hold(trendDBLock_);
    return trendDB_;
}

void TKlMonitorList::SetTrendDatabase(TrendDBPtr database)
{
    // Declared before the guard, so it is destroyed after the mutex is released. If this was the
    // last reference, the old database closes down without holding up threads that call
    // TrendDatabase().
    TrendDBPtr previous;
    std::lock_guard hold(trendDBLock_);
    previous = std::exchange(trendDB_, std::move(database));
}

// The name is filled in last, so a name that contains %1 is not taken for a placeholder.
void TKlMonitorList::GetServerNames(QStringList& list)
{
    list.clear();
    TStorageWriteLock hold(*this);
    for (int i = 0; i < Count(); ++i)
        if (const KlMonitorPtr m = MonitorAt(i))
            list << QStringLiteral("%1=%2").arg(m->GetId()).arg(m->GetName());
}

void TKlMonitorList::GetServerList(QStringList& list)
{
    list.clear();
    TStorageWriteLock hold(*this);
    // The top bit of the state is masked off: 0x83 is listed as 3.
    for (int i = 0; i < Count(); ++i)
        if (const KlMonitorPtr m = MonitorAt(i))
            list << QStringLiteral("%1=%2,%3,%4,%5")
                        .arg(m->GetId())
                        .arg(m->GetName(), m->GetInfo())
                        .arg(m->GetState() & 0x7F)
                        .arg(m->GetConnState());
}

void TKlMonitorList::Load()
{
    try {
        // The list is emptied before the registry is touched, so if the key cannot be opened the
        // list stays empty.
        Clear();
        lastId_ = 0;
        auto servers = RegistryKey::create(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath());
        // A missing value counts as 1, so password caching is on by default.
        cachePasswords_ = servers.readInteger(QStringLiteral("CachePasswords"), 1) != 0;
        for (const QString& name : servers.subKeyNames()) {
            if (!IsPlainServerName(name))
                continue; // not a key this list writes
            // The starting id of -1 is below the counter, so it cannot raise lastId_ by itself.
            KlMonitorPtr m = MakeMonitor(-1);
            m->SetName(name);
            m->SetStored(m->LoadSettings(TKlMonitor::ServersKeyPath() + name));
            // Raises lastId_ to the highest id loaded; a failed exchange refreshes last and the
            // test is repeated. Ids 4, 9 and 2 leave it at 9, so the next new server gets 10.
            qint32 last = lastId_;
            while (m->GetId() > last && !lastId_.compare_exchange_weak(last, m->GetId())) {
            }
            Add(std::static_pointer_cast<QObject>(m));
        }
    } catch (const std::exception&) {
        // the servers read so far stay
    }
    // Outside the try block, so listeners are told of a partial load too. New ids start at 1, so 0
    // stands for no single added server.
    FireChange(0);
    firstFlag_ = false;
    secondFlag_ = false;
}

// A failure for one server is logged and the loop goes on to the next. A failure to open the key
// or write CachePasswords comes before the loop and reaches the caller.
void TKlMonitorList::Save()
{
    TStorageWriteLock hold(*this);
    auto servers = RegistryKey::create(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath());
    servers.writeInteger(QStringLiteral("CachePasswords"), cachePasswords_ ? 1 : 0);
    for (int i = 0; i < Count(); ++i) {
        const KlMonitorPtr m = MonitorAt(i);
        if (!m || !m->Stored())
            continue; // a key read only in part is not written over
        try {
            m->SaveSettings();
        } catch (const std::exception& e) {
            LogMessage(tmsError, QStringLiteral("Kalmora Monitor"),
                       QStringLiteral("The settings of %1 cannot be saved: %2").arg(m->GetName(), QString::fromUtf8(e.what())));
        }
    }
}

// Walks backwards, so deleting an item does not shift the indexes still to be visited. It fires no
// change; that is left to the caller.
void TKlMonitorList::RemoveFromList(qint32 id)
{
    TStorageWriteLock hold(*this);
    for (int i = Count() - 1; i >= 0; --i)
        if (const KlMonitorPtr m = MonitorAt(i); m && m->GetId() == id)
            Delete(i);
}

void TKlMonitorList::SetCachePasswords(bool value)
{
    // The new value applies in memory before the registry write begins.
    cachePasswords_ = value;
    platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
        RegistryKey::create(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath())
            .writeInteger(QStringLiteral("CachePasswords"), value ? 1 : 0);
    });
}

// The key is deleted by the monitor's name first, then the item. The change is fired even when no
// server has the id.
void TKlMonitorList::RemoveServer(qint32 id)
{
    {
        TStorageWriteLock hold(*this);
        for (int i = Count() - 1; i >= 0; --i) {
            const KlMonitorPtr m = MonitorAt(i);
            if (!m || m->GetId() != id)
                continue;
            try {
                platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
                    if (auto servers = RegistryKey::open(RegRoot::CurrentUser, TKlMonitor::ServersKeyPath()))
                        servers->deleteSubKeyTree(m->GetName());
                });
            } catch (const std::exception& e) {
                // The server goes from the list all the same; the log says
                // that its key stays.
                LogMessage(tmsError, QStringLiteral("Kalmora Monitor"),
                           QStringLiteral("The settings of %1 cannot be deleted: %2")
                               .arg(m->GetName(), QString::fromUtf8(e.what())));
            }
            Delete(i);
            break;
        }
    }
    // Fired after the list lock's scope has ended, so the handler does not run under this method's
    // lock.
    FireChange(id);
}

// With caching off the credential store is not asked at all. The values looked up are discarded;
// only whether they were found is answered.
bool TKlMonitorList::HasTreeCredentials(const QString& tree)
{
    if (!cachePasswords_ || tree.isEmpty())
        return false;
    QString user, context, password;
    return LookupTreeCredentials(tree, user, context, password);
}

void TKlMonitorList::StoreTreeCredentials(const QString& tree, const QString& user, const QString& context,
                                          const QString& password)
{
    StoreCredentials(tree, user, context, password);
}

void TKlMonitorList::SetOnChange(ChangeHandler handler)
{
    std::lock_guard hold(handlerLock_);
    onChange_ = std::move(handler);
}

// The handler is copied and called without the mutex, so it may call SetOnChange itself. A handler
// replaced meanwhile can still receive this one call.
void TKlMonitorList::FireChange(qint32 data)
{
    ChangeHandler handler;
    {
        std::lock_guard hold(handlerLock_);
        handler = onChange_;
    }
    if (handler)
        handler(data);
}

// Whatever the value, the second flag is cleared.
void TKlMonitorList::SetListFlags(bool value)
{
    firstFlag_ = value;
    secondFlag_ = false;
}

void TKlMonitorList::CheckAllSoon()
{
    TStorageWriteLock hold(*this);
    for (int i = 0; i < Count(); ++i)
        if (const KlMonitorPtr m = MonitorAt(i))
            m->SetLastCheckTick(0);
}

// Counts below zero are left out rather than subtracted: 3, -1 and 2 give 5, and
// ServersWithProblems() gives 2 for the same servers.
qint32 TKlMonitorList::TotalHealthProblems()
{
    TStorageWriteLock hold(*this);
    qint32 total = 0;
    for (int i = 0; i < Count(); ++i)
        if (const KlMonitorPtr m = MonitorAt(i))
            if (const qint32 n = m->HealthProblems(); n > 0)
                total += n;
    return total;
}

qint32 TKlMonitorList::ServersWithProblems()
{
    TStorageWriteLock hold(*this);
    qint32 servers = 0;
    for (int i = 0; i < Count(); ++i)
        if (const KlMonitorPtr m = MonitorAt(i); m && m->HealthProblems() > 0)
            ++servers;
    return servers;
}

MonitoredServerLookupPtr TKlMonitorList::ServerLookup()
{
    return std::make_shared<TMonitorListLookup>(Ref<TKlMonitorList>());
}
