#include "monitor/core/KlServerMonitor.h"

#include "foundation/DataFolder.h"
#include "foundation/MessageLog.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/polling/KlTrendCompressor.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/settings/RegConfigStorage.h"
#include "monitor/core/SrvKlClient.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendFiles.h"
#include "monitor/health/VolumeInventory.h"
#include "netware/NlmMgr.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "foundation/credentials/KlPassDB.h"

#include <QDir>

#include <utility>
#include <vector>

namespace {

QString WithSlash(QString path)
{
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// One step of the start or the shutdown: a failure is logged and the next
// step follows.
template <class F>
void Step(TMessageLevel level, const QString& source, F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        LogMessage(level, source, QString::fromUtf8(e.what()));
    }
}

} // namespace

TKlServerMonitor::TKlServerMonitor(std::shared_ptr<TNWLoginManager> logins) : logins_(std::move(logins)) {}

TKlServerMonitor::~TKlServerMonitor() { Shutdown(); }

void TKlServerMonitor::AddClassRegistration(RegistrationHook hook) { registrations_.push_back(std::move(hook)); }

const QString TKlServerMonitor::TrendsPathKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Options");

QString TKlServerMonitor::GetTrendsPath(TConfigStorage* storage)
{
    using platform::RegistryKey;
    using platform::RegRoot;
    const QString value = QStringLiteral("TrendsPath.Text");
    QString path;
    try {
        // The one key the console's Options and this program share.
        const auto shared = RegistryKey::open(RegRoot::CurrentUser, TrendsPathKey);
        if (shared && shared->valueExists(value)) {
            path = shared->readString(value, QString()).trimmed();
        } else if (auto* registry = dynamic_cast<TRegConfigStorage*>(storage)) {
            // Older settings kept it under the monitor's own key: taken over
            // once, then read from the shared key only.
            const QString old = registry->Key() + QStringLiteral("Options");
            if (const auto options = RegistryKey::open(RegRoot::CurrentUser, old))
                path = options->readString(value, QString()).trimmed();
            if (!path.isEmpty())
                RegistryKey::create(RegRoot::CurrentUser, TrendsPathKey).writeString(value, path);
        }
    } catch (const std::exception&) {
        path.clear();
    }
    if (path.isEmpty())
        path = GetDataFolder();
    return WithSlash(path);
}

void TKlServerMonitor::Start(TConfigStorage* storage)
{
    try {
        // 1. The pool (it logs its own failure).
        pool_ = MakeMonitorThreadPool(storage);
        // 2, 3. The trends folder and its database.
        const QString folder = GetTrendsPath(storage);
        trendfiles::MakeFolders(folder);
        if (WithSlash(GetDataFolder()).compare(folder, Qt::CaseInsensitive) == 0) {
            // The default trends folder is the monitor's own under the
            // home (the shared data folder code makes it open to all).
            Step(tmsWarning, KlMonitorLogSource, [&] { platform::paths::ensureFolder(folder, true); });
        }
        // The local server serves it; it listens once the classes are in.
        localServer_ = std::make_shared<TKlMonServer>();
        localServer_->SetTrendsFolder(folder);
        trendDB_ = OpenTrendDB(folder);
        // 4. The storage is the monitor's user storage.
        storage_ = storage;
        // 5. The password database (it logs its own failure).
        CreatePasswordDatabase();
        // 6. The agent with the NLM manager.
        Step(tmsError, KlMonitorLogSource, [] {
            NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"),
                            4.11);
        });
        // The agent settings: the XML counter collection reads its options
        // through the same storage.
        SetNWXMLConfigStorage(storage);
        // 7. The default counter list and the monitor list; the pool runs.
        CreateDefaultCounterList();
        list_ = std::make_shared<TKlMonitorList>(logins_, pool_);
        list_->SetTrendDatabase(trendDB_);
        if (pool_) {
            pool_->SetEnabled(true);
            pool_->SetMonitoringStarted(true);
        }
        // 8. The trend compressor.
        if (pool_)
            compressor_ = AddTrendCompressor(*pool_, [list = std::weak_ptr(list_)]() -> TrendDBPtr {
                const auto held = list.lock();
                return held ? held->TrendDatabase() : nullptr;
            });
        // 9. The classes, then the local server; its objects work on this
        // owner's list.
        AddMonitorObjectClasses(localServer_->ObjectRegister(), std::weak_ptr(list_));
        for (const RegistrationHook& hook : registrations_)
            Step(tmsError, KlMonServerLogSource, hook);
        localServer_->Start(); // logs its own failure
        // 10. List changes reach the windows.
        list_->SetOnChange([this](qint32 data) { MonitorListChanged(data); });
        // 11.
        if (OnStarted)
            OnStarted();
    } catch (const std::exception& e) {
        LogMessage(tmsError, KlMonitorLogSource, QString::fromUtf8(e.what()));
    }
}

void TKlServerMonitor::LoadData()
{
    try {
        LoadPasswordDatabase();
        if (list_)
            list_->Load();
    } catch (const std::exception& e) {
        LogMessage(tmsError, KlMonitorLogSource, QString::fromUtf8(e.what()));
    }
}

void TKlServerMonitor::SaveData()
{
    try {
        SavePasswordDatabase();
        if (list_)
            list_->Save();
    } catch (const std::exception& e) {
        LogMessage(tmsError, KlMonitorLogSource, QString::fromUtf8(e.what()));
    }
}

void TKlServerMonitor::SetActive(bool value)
{
    if (value == active_)
        return;
    active_ = value;
    if (pool_) {
        pool_->SetEnabled(value);
        pool_->SetMonitoringStarted(value);
    }
}

void TKlServerMonitor::CheckTrendsPath(TConfigStorage* storage)
{
    TrendDBPtr current = trendDB_;
    if (!current)
        return;
    const QString folder = GetTrendsPath(storage);
    if (localServer_)
        localServer_->SetTrendsFolder(folder);
    if (WithSlash(current->GetBasePath()).compare(folder, Qt::CaseInsensitive) == 0)
        return;
    trendfiles::MakeFolders(folder);
    TrendDBPtr next = OpenTrendDB(folder);
    if (!next)
        return; // the current one stays while the new folder does not open
    trendDB_ = next;
    if (list_)
        list_->SetTrendDatabase(next);
    ReleaseTrendDB(current);
}

void TKlServerMonitor::MonitorListChanged(qint32 data) { notifier_.Notify(this, 1, data); }

void TKlServerMonitor::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    try {
        // 1. The clients hear that the monitor closes.
        if (localServer_)
            localServer_->NotifyClientsAndStop();
        // 2. The compressor.
        if (pool_)
            RemoveTrendCompressor(*pool_, compressor_);
        compressor_.reset();
        // 3. The pool stops; running jobs end.
        if (pool_)
            pool_->StopAll();
        // 4.
        if (OnStopping)
            OnStopping();
        // 6 (before 5: the local server's objects hold servers of the list).
        if (const auto server = std::move(localServer_))
            Step(tmsWarning, KlMonServerLogSource, [&] { server->Stop(); });
        // 7. The list, then the pool.
        if (const auto list = std::exchange(list_, nullptr)) {
            list->SetOnChange({});
            list->Clear(); // the servers' jobs leave the pool
            FreeDefaultCounterList();
        }
        pool_.reset();
        // 8. The trend databases.
        TrendDBPtr current = std::exchange(trendDB_, nullptr);
        if (current)
            ReleaseTrendDB(current);
        CloseAllTrendDBs();
        // 9. The password database.
        Step(tmsWarning, QStringLiteral("Password Database"), [] { FreePasswordDatabase(); });
        SetNWXMLConfigStorage(nullptr);
        storage_ = nullptr;
    } catch (const std::exception& e) {
        LogMessage(tmsError, KlMonitorLogSource, QString::fromUtf8(e.what()));
    }
}
