/*
 * Runs the monitoring pass of one server and answers readers from what the last pass left behind.
 * The first GetValue for a statistics instance leaves an unsampled entry in published_ and a
 * request in requests_; the next Collect turns the request into a list of a counter object,
 * samples it and replaces the entry through Publish. Reading renews the entry's lastRead, and
 * Purge removes entries that are no longer renewed, with their lists. "OES." paths and defined XML
 * counters take their own ways and leave published_ alone. Where counterLock_ and valuesLock_ are
 * both held, counterLock_ is taken first.
 */
#include "monitor/health/NWSrvMonitor.h"

#include "counters/CounterPath.h"
#include "counters/HTMLPageImporter.h"
#include "counters/NWPortalHealthMonitorPageData.h"
#include "counters/NWServerStats.h"
#include "counters/PortalNlmPageReader.h"
#include "foundation/Diagnostics.h"
#include "foundation/KlMonitor.h"
#include "monitor/linux/LinuxPerfMon.h"
#include "monitor/health/NLMCounterObject.h"
#include "monitor/health/NWCounterObject.h"
#include "monitor/health/NWXMLCounters.h"
#include "platform/Paths.h"

#include <QDir>

#include <cmath>
#include <exception>

namespace {

using platform::ticks::Tick;

bool isOesObject(const QString& object) { return object.startsWith(QLatin1String("OES."), Qt::CaseInsensitive); }

std::shared_ptr<IHTMLPageSource> makePageSource(TNWSrvMonitorOptions& options)
{
    if (options.pageSource)
        return options.pageSource;
    auto importer = std::make_shared<THTMLPageImporter>();
    if (options.configureImporter)
        options.configureImporter(*importer);
    return importer;
}

std::unique_ptr<TNlmPageReader> makeNlmReader(TNWSrvMonitorOptions& options)
{
    // The reader is moved out, so options_.nlmReader is null once the monitor is built.
    if (options.nlmReader)
        return std::move(options.nlmReader);
    auto reader = std::make_unique<TPortalNlmPageReader>();
    if (options.configureImporter)
        options.configureImporter(reader->Importer());
    return reader;
}

// "###.#%": one decimal when it is not 0.
QString shareText(int tenths)
{
    // 25 tenths give "2.5%", 30 give "3%".
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += QLatin1Char('.') + QString::number(tenths % 10);
    return text + QLatin1Char('%');
}

// Whether interval ms have passed since last (or the clock went back).
bool due(const std::optional<Tick>& last, Tick now, qint64 intervalMs)
{
    // A step that has never run is due at once. The comparison below is strict: with an interval
    // of 5000 ms, 5000 ms elapsed is not yet due and 5001 is.
    if (!last || now < *last)
        return true;
    return qint64(now - *last) > intervalMs;
}

} // namespace

// One statistics group's instance as readers see it.
struct TNWSrvMonitor::TPublished {
    struct TValue {
        qint64 value = 0;
        qint64 rate = 0;
    };
    QString object, instance;
    // False from the request until the first pass that publishes the instance; GetValue answers
    // false meanwhile.
    bool sampled = false;
    QHash<QString, TValue> counters; // case-folded name
    QDateTime time;
    // Renewed by GetValue and carried over by Publish; Purge measures the unread time from it.
    Tick lastRead = 0;
};

TNWSrvMonitor::TNWSrvMonitor(ConnRef connection) : TNWSrvMonitor(connection, TOptions()) {}

// The members are built in their order of declaration, so options_ is filled before makePageSource
// and makeNlmReader look into it, and pageSource_ exists before healthPage_ takes it.
TNWSrvMonitor::TNWSrvMonitor(ConnRef connection, TOptions options)
    : options_(std::move(options)),
      connection_(connection),
      pageSource_(makePageSource(options_)),
      healthPage_(std::make_unique<TNWPortalHealthMonitorPageData>(pageSource_)),
      profiler_(makeNlmReader(options_))
{
    if (options_.scriptPath.isEmpty())
        options_.scriptPath = QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("linuxcollect.sh"));
    if (!options_.xmlCounters)
        options_.xmlCounters = std::make_shared<TNWXMLCounters>(options_.jobServer);
    // XML reading stays off until a Collect has seen the server's settings.
    options_.xmlCounters->SetEnabled(false);
    if (connection != 0)
        options_.xmlCounters->SetServerName(GetConnServerName(connection));
}

TNWSrvMonitor::~TNWSrvMonitor()
{
    // LinuxCollector() hands out shared references, so the collector can outlive the monitor. The
    // session is therefore closed here rather than left to the last reference.
    std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    if (collector && collector->IsConnected())
        collector->Disconnect();
}

// GetValue and RequestCounter call this with valuesLock_ held, so a clock given in the options
// must not call back into the monitor.
Tick TNWSrvMonitor::Now() const { return options_.clock ? options_.clock() : platform::ticks::now(); }

QString TNWSrvMonitor::Key(const QString& object, const QString& instance)
{
    // The letter case of a path does not matter: "Volume" with "SYS" and "VOLUME" with "sys" both
    // give "volume|sys".
    return object.toCaseFolded() + QLatin1Char('|') + instance.toCaseFolded();
}

void TNWSrvMonitor::SetErrorCallback(ErrorCallback callback)
{
    // Not the counter lock: a pass may hold that for a slow server.
    TXLocker hold(valuesLock_);
    errorCallback_ = std::move(callback);
}

void TNWSrvMonitor::SetConnection(ConnRef connection)
{
    if (connection == connection_.load())
        return;
    // Stored before the groups are reset, because ApplyRequests gives this reference to the groups
    // it creates.
    connection_.store(connection);
    {
        TXLocker hold(counterLock_);
        for (const auto& object : objects_)
            object->SetConnection(connection);
        // The groups dropped their instances: ask for every counter again.
        TXLocker values(valuesLock_);
        // The entries stay in published_, which makes RequestCounter return early for them.
        // Without the requests queued here the lists would not come back while clients keep
        // reading. lastRead is left alone, so an unread counter still runs out on time.
        for (const auto& entry : std::as_const(published_)) {
            entry->sampled = false;
            entry->counters.clear();
            requests_.push_back({entry->object, entry->instance});
        }
    }
    if (connection != 0)
        options_.xmlCounters->SetServerName(GetConnServerName(connection));
    if (connection == 0)
        GoIdle();
}

void TNWSrvMonitor::GoIdle()
{
    // Only what has gone unread too long leaves; counters still being read are kept for the next
    // connection.
    Purge();
    options_.xmlCounters->SetEnabled(false);
}

void TNWSrvMonitor::Abort()
{
    try {
        profiler_.Abort();
        pageSource_->Abort();
    } catch (const std::exception&) {
    }
    // Set even when one of the calls above throws. Those calls are for a request under way, the
    // flag for the checks between the steps of a pass. Collect clears it at its start, so an abort
    // does not carry over to the next pass.
    abort_.store(true);
}

void TNWSrvMonitor::Collect(IKlMonitor& server)
{
    try {
        abort_.store(false);
        // Done before the connection is looked at, so unread counters go even while the server
        // cannot be reached.
        Purge();
        const ConnRef connection = connection_.load();
        if (connection == 0 || connection == ConnRef(-1)) {
            options_.xmlCounters->SetEnabled(false);
            return;
        }
        // Period / 1000 is 1 second, which lets an XML counter go unread for 10 seconds before
        // TNWXMLCounters::Purge drops it.
        options_.xmlCounters->SetInterval(Period / 1000);
        // A licensed handle when the server gives one, else an unlicensed one.
        ConnHandle handle = 0;
        if (nwclient::OpenConnByReference(connection, 1, 0, handle) != 0
            && nwclient::OpenConnByReference(connection, 2, 0, handle) != 0) {
            options_.xmlCounters->SetEnabled(false);
            return;
        }
        // Closes the handle on every way out of the block, also when one of the steps below
        // throws.
        struct Closer {
            ConnHandle handle;
            ~Closer() { nwclient::CloseConn(handle); }
        } closer{handle};

        const bool isLinux = server.GetIsLinux();
        options_.xmlCounters->SetEnabled(server.GetXMLMonitoring() && !isLinux);
        options_.xmlCounters->SetPortalAccess(server.GetPortalURL(), server.GetLogonUserName(),
                                              server.GetLogonPassword());
        // The server gives its check times in seconds; they are multiplied by 1000 for due(),
        // which works in milliseconds.
        const bool health = server.GetHealthMonitoring();
        if (!abort_.load() && health && !isLinux
            && due(lastNlmProfile_, Now(), qint64(server.GetStatusCheckTime()) * 1000))
            ProfileNlms(server);
        if (!abort_.load() && health
            && due(lastHealthFetch_, Now(), qint64(server.GetHealthMonitoringTime()) * 1000))
            ImportHealth(server);
        // With health monitoring off the last page must not linger: the empty text makes
        // GetPortalPage refuse and -1 stands for no problem count.
        if (!health) {
            TXLocker hold(valuesLock_);
            healthProblems_ = -1;
            healthText_.clear();
        }
        if (isLinux)
            CollectLinux(server);
        // Runs last, so the problem count that ImportHealth has just stored goes into this pass's
        // Server statistics.
        CollectStatistics(handle);
    } catch (const std::exception& e) {
        DebugOutput(QStringLiteral("Collect Error:") + ExceptionMessage(e));
    }
}

void TNWSrvMonitor::ProfileNlms(IKlMonitor& server)
{
    profiler_.SetCredentials(server.GetLogonUserName(), server.GetLogonPassword());
    profiler_.SetURL(server.GetPortalURL());
    profiler_.SetServerName(server.GetName());
    // Without a portal URL, or when the refresh fails, the list of the last good refresh stays.
    if (!profiler_.URL().isEmpty() && profiler_.Refresh()) {
        QStringList lines;
        profiler_.Lock();
        for (int i = 0; i < profiler_.GetCount(); ++i) {
            const int tenths = profiler_.GetValue(i);
            // The shares are in tenths of a percent: 10 (1%) is left out, 11 is listed as "1.1%".
            if (tenths > 10)
                lines.append(profiler_.GetName(i) + QLatin1Char(',') + shareText(tenths));
        }
        profiler_.Unlock();
        // Taken only after the profiler is unlocked, so the two locks are not nested here.
        TXLocker hold(valuesLock_);
        busyNlms_ = lines;
    }
    // Set after a failed refresh too, so a portal that does not answer is asked once per interval
    // and not on every pass.
    lastNlmProfile_ = Now();
}

void TNWSrvMonitor::ImportHealth(IKlMonitor& server)
{
    // These defaults are published when there is no host or the import fails, so an old page does
    // not pass for the current one.
    QString text;
    qint32 problems = -1;
    {
        // Held during the fetch, since GetPortalPage uses the same page source. It is released
        // before valuesLock_ is taken, so GetValue does not wait for the portal.
        TXLocker hold(healthLock_);
        pageSource_->SetHost(server.GetPortalURL());
        if (auto* importer = dynamic_cast<THTMLPageImporter*>(pageSource_.get()))
            importer->SetServerName(server.GetName());
        if (!pageSource_->GetHost().isEmpty()) {
            pageSource_->SetCredentials(server.GetLogonUserName(), server.GetLogonPassword());
            if (healthPage_->Import()) {
                text = healthPage_->PageText();
                problems = healthPage_->ProblemCount();
            }
        }
    }
    lastHealthFetch_ = Now();
    TXLocker hold(valuesLock_);
    healthText_ = text;
    healthProblems_ = problems;
}

// Returns true only when the collector is connected and has taken the current login. It reuses a
// live connection, and otherwise connects unless a recent failure asks for a pause.
bool TNWSrvMonitor::EnsureLinuxCollector(IKlMonitor& server)
{
    QString user, password;
    qint32 port = 22;
    server.GetSSHData(user, password, port);
    const QString address = server.GetSSHAddress();
    std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    // A new address is reached at once, as a new login is.
    if (collector && collector->IsConnected() && address != collectorAddress_) {
        collector->Disconnect();
        lastCollectorAttempt_.reset();
    }
    if (collector && collector->IsConnected())
        return collector->SetCredentials(user, password, port, QString());
    if (collector && collector->CredentialsChanged(user, password, port, QString()))
        lastCollectorAttempt_.reset(); // a new login is tried at once
    // After an attempt that left an error text the next one waits 60 seconds. due() compares
    // strictly, so the 1 taken off lets the retry happen at exactly 60000 ms.
    if (collector && !collector->ErrorText().isEmpty() && lastCollectorAttempt_
        && !due(lastCollectorAttempt_, Now(), CollectorRetryMs - 1))
        return false;
    if (!collector) {
        collector = std::make_shared<TLinuxPerfMon>();
        collector->SetKeepScript(true);
        collector->SetServerFolder(options_.serverFolder);
        {
            // Readers fetch collector_ from other threads, so it is set under their lock. This
            // happens once; later passes reuse the same object.
            TXLocker hold(valuesLock_);
            collector_ = collector;
        }
        collector->LoadScript(options_.scriptPath);
    }
    bool ready = false;
    // Without a user name no login is tried or counted, and the pass goes on without Linux
    // counters.
    if (!user.isEmpty() && collector->SetCredentials(user, password, port, QString())) {
        ++collectorAttempts_;
        // Noted before Connect, so that a later pass can tell that a live connection belongs to
        // another address.
        collectorAddress_ = address;
        ready = collector->Connect(address);
    }
    lastCollectorAttempt_ = Now();
    return ready;
}

void TNWSrvMonitor::CollectLinux(IKlMonitor& server)
{
    bool ready = false;
    // Setting up and collecting each catch their own exceptions, so trouble with SSH does not keep
    // Collect from reaching CollectStatistics.
    try {
        ready = EnsureLinuxCollector(server);
    } catch (const std::exception& e) {
        DebugOutput(QStringLiteral("Collect Error:") + ExceptionMessage(e));
    }
    std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    if (!ready) {
        if (collector)
            collector->Reset();
        return;
    }
    if (!due(lastLinuxCollect_, Now(), CollectIntervalMs))
        return;
    try {
        // The time is noted only on success: a good collection is followed by a pause of more than
        // 5 seconds, a failed one is tried again on the next pass.
        if (collector->Collect(false))
            lastLinuxCollect_ = Now();
        else
            DebugOutput(QStringLiteral("Collect Error:") + collector->ErrorText());
    } catch (const std::exception& e) {
        DebugOutput(QStringLiteral("Collect Error:") + ExceptionMessage(e));
    }
}

// The caller holds counterLock_. The pointer stays good while objects_ grows, because the vector
// holds unique pointers, but not past the erase at the end of Purge.
TNWCustomCounterObject* TNWSrvMonitor::FindObject(const QString& group) const
{
    for (const auto& object : objects_)
        if (object->GroupName().compare(group, Qt::CaseInsensitive) == 0)
            return object.get();
    return nullptr;
}

void TNWSrvMonitor::ApplyRequests()
{
    std::vector<TRequest> requests;
    {
        TXLocker hold(valuesLock_);
        // Swapping empties the queue in one short step. Lists are then created without
        // valuesLock_, and requests that arrive meanwhile wait for the next pass.
        requests.swap(requests_);
    }
    for (const TRequest& request : requests) {
        TNWCustomCounterObject* object = FindObject(request.object);
        if (!object) {
            auto made = CreateCounterObject(request.object);
            made->SetConnection(connection_.load());
            if (auto* modules = dynamic_cast<TNLMCounterObject*>(made.get()))
                modules->SetProfiler(&profiler_);
            object = made.get();
            objects_.push_back(std::move(made));
        }
        object->AddInstance(request.instance);
    }
}

void TNWSrvMonitor::CollectStatistics(ConnHandle handle)
{
    // Held through all the network reads below. Whatever else takes this lock, such as
    // StatisticsObjectCount, can wait for a slow server.
    TXLocker hold(counterLock_);
    ApplyRequests();
    qint32 problems = HealthProblems();
    for (const auto& object : objects_) {
        // Groups not reached keep the values and the time of their last published pass.
        if (abort_.load())
            break;
        object->SetErrorHandler([this](TNWCustomCounterObject& source, const QString& text, std::int32_t code) {
            // The callback is copied and then called without valuesLock_, so a slow one does not
            // hold up readers and it may itself read values.
            ErrorCallback callback;
            {
                TXLocker values(valuesLock_);
                callback = errorCallback_;
            }
            if (callback)
                callback(source, text, code);
        });
        // Set before RetrieveAll, so that the sample taken next already includes the count.
        if (object->GroupName().compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0)
            for (int i = 0; i < object->ListCount(); ++i)
                if (auto* stats = dynamic_cast<TServerStats*>(object->List(i)))
                    stats->SetHealthProblems(problems);
        // A group that throws is logged and still published, and the groups after it are sampled
        // as usual.
        try {
            object->RetrieveAll(handle);
        } catch (const std::exception& e) {
            DebugOutput(QStringLiteral("Collect Error:") + ExceptionMessage(e));
        }
        Publish(*object);
    }
}

void TNWSrvMonitor::Publish(TNWCustomCounterObject& object)
{
    // Read the group's lists first; the leaf lock is held only to swap.
    std::vector<std::shared_ptr<TPublished>> fresh;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < object.ListCount(); ++i) {
        TNWCustomCountersList& list = *object.List(i);
        auto entry = std::make_shared<TPublished>();
        entry->object = object.GroupName();
        entry->instance = list.Parameter();
        entry->sampled = true;
        entry->time = now;
        for (int k = 0; k < list.Count(); ++k) {
            const TStatData& data = list.Data(k);
            // Text counters and those without a value yet are not published; GetValue answers
            // false for them.
            if (data.kind == TStatKind::Text || !data.hasValue)
                continue;
            // In the default rounding mode a rate halfway between two numbers goes to the even
            // one: 2.5 becomes 2, 3.5 becomes 4.
            entry->counters.insert(list.FoldedName(k),
                                   {data.value, qint64(std::nearbyint(list.GetRate(k)))});
        }
        fresh.push_back(std::move(entry));
    }
    const Tick tick = Now();
    TXLocker hold(valuesLock_);
    for (auto& entry : fresh) {
        const QString key = Key(entry->object, entry->instance);
        const auto old = published_.constFind(key);
        // Sampling is not reading: the old lastRead is kept, or every pass would renew the entry
        // and Purge would never drop it. An instance published for the first time, such as one
        // found through "*", starts from now.
        entry->lastRead = old != published_.constEnd() ? (*old)->lastRead : tick;
        published_.insert(key, std::move(entry));
    }
}

void TNWSrvMonitor::Purge()
{
    options_.xmlCounters->Purge(false);
    std::vector<TRequest> dropped;
    {
        const Tick now = Now();
        // Given back before counterLock_ is taken further down. Waiting for counterLock_ while
        // holding this one would reverse the order of CollectStatistics and could deadlock.
        TXLocker hold(valuesLock_);
        for (auto it = published_.begin(); it != published_.end();) {
            // The limit is 10000 ms: an entry unread for exactly that long stays, at 10001 it
            // goes.
            if (platform::ticks::elapsedSince((*it)->lastRead, now) > UnreadLimit) {
                dropped.push_back({(*it)->object, (*it)->instance});
                it = published_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (dropped.empty())
        return;
    TXLocker hold(counterLock_);
    for (const TRequest& gone : dropped) {
        if (abort_.load())
            break;
        // There is no object when the request was never applied, for example because no connection
        // opened in the meantime.
        if (TNWCustomCounterObject* object = FindObject(gone.object))
            object->RemoveInstance(gone.instance);
    }
    // A group that follows "*" stays even without lists, since its instances may still appear.
    std::erase_if(objects_, [](const auto& object) { return object->ListCount() == 0 && !object->AllInstances(); });
}

void TNWSrvMonitor::RequestCounter(const QString& path)
{
    const TCounterPathParts parts = SplitCounterPath(path);
    const QString key = Key(parts.object, parts.instance);
    TXLocker hold(valuesLock_);
    // One entry stands for the whole instance, so asking for a second counter of the same instance
    // queues nothing more.
    if (published_.contains(key))
        return;
    auto entry = std::make_shared<TPublished>();
    entry->object = parts.object;
    entry->instance = parts.instance;
    // Gives the new entry the full unread time; with a lastRead of 0 the next Purge could remove
    // it before it was ever sampled.
    entry->lastRead = Now();
    published_.insert(key, entry);
    requests_.push_back({parts.object, parts.instance});
}

bool TNWSrvMonitor::GetValue(const QString& path, qint64& value, QDateTime& time)
{
    // The value in every case that answers false.
    value = -1;
    const TCounterPathParts parts = SplitCounterPath(path);
    if (isOesObject(parts.object)) {
        const std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
        if (!collector)
            return false;
        // mid(4) cuts off "OES.", so "OES.Disk" is looked up as "Disk".
        const QString linuxPath = MakeCounterPath(parts.object.mid(4), parts.counter, parts.instance, false);
        value = parts.perSec ? collector->GetRate(linuxPath) : collector->GetValue(linuxPath);
        time = collector->LastCollectTime();
        return true;
    }
    if (const auto& xml = options_.xmlCounters; xml->IsDefined(parts.object, parts.counter)) {
        if (!xml->IsCollected(parts.object, parts.counter, parts.instance)) {
            // Registers the counter even while XML reading is disabled; the check of Enabled()
            // comes only after this.
            xml->AddCounter(parts.object, parts.counter, parts.instance);
            return false;
        }
        if (!xml->Enabled())
            return false;
        if (parts.perSec)
            xml->GetRate(parts.object, parts.counter, parts.instance, value, time);
        else
            xml->GetValue(parts.object, parts.counter, parts.instance, value, time);
        return true;
    }
    {
        TXLocker hold(valuesLock_);
        const auto found = published_.constFind(Key(parts.object, parts.instance));
        if (found != published_.constEnd()) {
            TPublished& entry = **found;
            // Renewed before the sampled check, so a client polling a new counter keeps its
            // request alive until the first pass.
            entry.lastRead = Now();
            if (!entry.sampled)
                return false;
            const auto counter = entry.counters.constFind(parts.counter.toCaseFolded());
            // The instance is known but has no such number, so asking again would not help and no
            // request is queued.
            if (counter == entry.counters.constEnd())
                return false;
            value = parts.perSec ? counter->rate : counter->value;
            time = entry.time;
            return true;
        }
    }
    // Called outside the block above because RequestCounter takes valuesLock_ itself. It looks for
    // the entry again, so two readers arriving together queue one request.
    RequestCounter(path);
    return false;
}

bool TNWSrvMonitor::GetPortalPage(const QString& path, QString& text)
{
    text.clear();
    {
        TXLocker hold(valuesLock_);
        // Without a page from the last health import no portal page is served at all, not even one
        // that could be fetched now.
        if (healthText_.isEmpty())
            return false;
        if (path.compare(QLatin1String("/NWHealth"), Qt::CaseInsensitive) == 0) {
            text = healthText_;
            return true;
        }
    }
    // The path comes from a client: a page of this server only, never a
    // text that could name another host.
    QString url, error;
    // Only the verdict on the path counts here. The URL built is dropped, and the page is fetched
    // by its path from the host that ImportHealth set.
    if (!THTMLPageImporter::MakePageURL(QStringLiteral("http://127.0.0.1"), 0, false, path, url, error))
        return false;
    TXLocker hold(healthLock_);
    const bool ok = pageSource_->GetPage(path);
    // Read under the same lock as the fetch, since a health import in between would replace the
    // source's page text.
    text = pageSource_->GetPageText();
    return ok;
}

bool TNWSrvMonitor::GetNlmLoadList(QStringList& list) const
{
    TXLocker hold(valuesLock_);
    list = busyNlms_;
    // True also for an empty list, which means no busy module or no refresh yet.
    return true;
}

void TNWSrvMonitor::GetLinuxInstances(const QString& path, QStringList& list) const
{
    list.clear();
    const std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    if (!collector)
        return;
    QString object = SplitCounterPath(path).object;
    // A text that does not split into a counter path is taken as the object name itself. Either
    // way the first four characters are cut off as "OES." without a check, so callers pass names
    // with that prefix.
    if (object.isEmpty())
        object = path;
    collector->GetInstances(object.mid(4), list);
}

QString TNWSrvMonitor::CollectorStatusText() const
{
    const std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    if (!collector)
        return QStringLiteral("Disconnected");
    // An error text of the collector takes precedence over its state.
    const QString error = collector->ErrorText();
    if (!error.isEmpty())
        return error;
    switch (collector->State()) {
    case 0:
    case 1:
    case 6:
        return QStringLiteral("Disconnected");
    case 2:
        return QStringLiteral("Authentication failed");
    case 3:
        return QStringLiteral("Connection error");
    case 4:
        return QStringLiteral("Error");
    case 5:
        return QStringLiteral("Connected");
    default:
        return {};
    }
}

bool TNWSrvMonitor::CollectorReady() const
{
    const std::shared_ptr<TLinuxPerfMon> collector = LinuxCollector();
    if (!collector)
        return true;
    const int state = collector->State();
    // Only states 1 to 4 count as not ready. A server without a collector is ready, and so is
    // state 0, although CollectorStatusText calls it disconnected.
    return state < 1 || state > 4;
}

int TNWSrvMonitor::StatisticsObjectCount()
{
    TXLocker hold(counterLock_);
    return int(objects_.size());
}

qint32 TNWSrvMonitor::HealthProblems() const
{
    TXLocker hold(valuesLock_);
    return healthProblems_;
}

std::shared_ptr<TLinuxPerfMon> TNWSrvMonitor::LinuxCollector() const
{
    // The caller gets its own reference, so it can use the collector after the lock is released.
    TXLocker hold(valuesLock_);
    return collector_;
}
