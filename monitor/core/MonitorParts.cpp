/*
 * Supplies two replaceable parts of server monitoring, the collector and the counter list, and
 * keeps the process-wide list of default counters. The Make functions ask the factory set through
 * SetMonitorPartFactories and fall back to the basic classes here, so a caller gets an object with
 * or without a factory. The basic counter list samples a server's counters into short histories,
 * from which history, last value and summary are read. The default counters live in memory behind
 * a lock of their own and are stored in the current user's registry.
 */
#include "monitor/core/MonitorParts.h"

#include "foundation/SmartArray.h"
#include "platform/Registry.h"

#include <mutex>
#include <vector>

namespace {

constexpr char DefaultListKey[] = "Software\\Tovik\\Kalmora\\7.0\\DefCntList\\";

// No collection: every counter without a value, no health page.
class TBasicCollector : public IServerCollector {
public:
    void SetConnection(std::uint32_t) override {}
    void SetErrorCallback(ErrorCallback) override {}
    void Collect(IKlMonitor&) override {}
    void GoIdle() override {}
    void Abort() override {}
    bool GetValue(const QString&, qint64& value, QDateTime&) override
    {
        // -1 marks a missing value here as it does in the counter list, whose summaries leave it
        // out of maximum and average.
        value = -1;
        return false;
    }
    bool GetPortalPage(const QString&, QString& text) override
    {
        text.clear();
        return false;
    }
    bool GetNlmLoadList(QStringList& list) override
    {
        list.clear();
        // Unlike the two getters above, this one reports success: the empty list counts as an
        // answer.
        return true;
    }
    void GetLinuxInstances(const QString&, QStringList& list) override { list.clear(); }
    QString CollectorStatusText() override { return QStringLiteral("Disconnected"); }
    bool CollectorReady() override { return true; }
    qint32 HealthProblemCount() override { return -1; }
};

// The paths with their last 60 values; no trend samples.
class TBasicCounterList : public IMonitoredCounterList {
public:
    // False means the path is already listed, ignoring case; the first spelling and its values
    // stay.
    bool Add(const QString& path) override
    {
        std::lock_guard hold(lock_);
        if (IndexOf(path) >= 0)
            return false;
        entries_.push_back({path, {}});
        return true;
    }
    void Remove(const QString& path) override
    {
        std::lock_guard hold(lock_);
        const int i = IndexOf(path);
        if (i >= 0)
            entries_.erase(entries_.begin() + i);
    }
    void Exchange(const QString& path, int index) override
    {
        std::lock_guard hold(lock_);
        const int i = IndexOf(path);
        // An unknown path, an index out of range or the path's own index changes nothing. Whole
        // entries are swapped, so the values move along with their path.
        if (i >= 0 && index != i && index >= 0 && index < int(entries_.size()))
            std::swap(entries_[size_t(i)], entries_[size_t(index)]);
    }
    void Clear() override
    {
        std::lock_guard hold(lock_);
        entries_.clear();
    }
    QStringList Paths() override
    {
        std::lock_guard hold(lock_);
        QStringList paths;
        for (const Entry& e : entries_)
            paths << e.path;
        return paths;
    }
    // The array holds the samples oldest first, -1 entries included. A kind other than 0 still
    // succeeds for a listed path but gives an empty array; an unknown path returns false and
    // leaves history null.
    bool GetHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history) override
    {
        std::lock_guard hold(lock_);
        history.reset();
        const int i = IndexOf(path);
        if (i < 0)
            return false;
        history = std::make_unique<TDynSmartArray>(0, TElementKind::Int64);
        if (kind == 0)
            for (qint64 v : entries_[size_t(i)].values)
                history->Add(v);
        return true;
    }
    // A listed path without samples returns true with -1, so the result tells whether the path is
    // known, not whether a value exists.
    bool LastValue(const QString& path, qint64& value) override
    {
        std::lock_guard hold(lock_);
        value = -1;
        const int i = IndexOf(path);
        if (i < 0)
            return false;
        if (!entries_[size_t(i)].values.empty())
            value = entries_[size_t(i)].values.back();
        return true;
    }
    void Summaries(QStringList& list) override
    {
        std::lock_guard hold(lock_);
        list.clear();
        for (const Entry& e : entries_) {
            const qint64 last = e.values.empty() ? -1 : e.values.back();
            // Samples of 10, -1 and 21 give "path=21,21,15": the -1 is skipped and 31 / 2 is cut
            // to 15. Without samples all three numbers are -1.
            qint64 maximum = e.values.empty() ? -1 : 0, sum = 0, n = 0;
            for (qint64 v : e.values)
                if (v != -1) {
                    maximum = std::max(maximum, v);
                    sum += v;
                    ++n;
                }
            list << QStringLiteral("%1=%2,%3,%4").arg(e.path).arg(last).arg(maximum).arg(n ? sum / n : -1);
        }
    }
    void Sample(IKlMonitor& server) override
    {
        // The values are read outside the lock: the server's collector has
        // locks of its own.
        const QStringList paths = Paths();
        for (const QString& path : paths) {
            const qint64 value = server.GetCounterValue(path);
            std::lock_guard hold(lock_);
            // Looked up anew for each value, since the path may have moved or been removed while
            // the lock was free; the value of a removed path is dropped.
            const int i = IndexOf(path);
            if (i < 0)
                continue;
            auto& values = entries_[size_t(i)].values;
            values.push_back(value);
            if (values.size() > 60)
                values.erase(values.begin());
        }
    }
    // Clear and each Add lock on their own, so a reader on another thread can meet a partly loaded
    // list. Clear also drops the histories, and Add folds paths that differ only in case.
    void LoadFrom(const platform::RegistryKey& key) override
    {
        Clear();
        const int count = key.readInteger(QStringLiteral("Count"));
        for (int i = 0; i < count; ++i)
            Add(key.readString(QString::number(i)));
    }
    // Works on a copy of the paths, so the registry is written without holding the lock. Histories
    // are not stored. Names left over from a longer earlier list do no harm, as LoadFrom stops at
    // Count.
    void SaveTo(platform::RegistryKey& key) override
    {
        const QStringList paths = Paths();
        key.writeInteger(QStringLiteral("Count"), qint32(paths.size()));
        for (int i = 0; i < paths.size(); ++i)
            key.writeString(QString::number(i), paths.at(i));
    }

private:
    struct Entry {
        QString path;
        std::vector<qint64> values;
    };
    // The caller holds lock_, and the index is good only until that lock is released.
    int IndexOf(const QString& path) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].path.compare(path, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    // Not recursive: a method that holds it must not call Add, Paths or Clear.
    std::mutex lock_;
    std::vector<Entry> entries_;
};

// Guards Factories. Both are function-local statics built on first use, so they also work while
// other globals are still being initialised.
std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}
TMonitorPartFactories& Factories()
{
    static TMonitorPartFactories factories;
    return factories;
}

std::mutex& DefaultsLock()
{
    static std::mutex lock;
    return lock;
}
// The caller holds DefaultsLock. The list starts with the built-in counters, so DefaultCounterList
// has an answer even before LoadDefaultCounterList has run.
QStringList& Defaults()
{
    static QStringList list = BuiltInDefaultCounters();
    return list;
}

} // namespace

// Replaces both factories together; parts already made stay as they are. An empty factory brings
// back the basic class.
void SetMonitorPartFactories(TMonitorPartFactories factories)
{
    std::lock_guard hold(FactoryLock());
    Factories() = std::move(factories);
}

// Never null: an unset factory and one that returns null both lead to the basic collector.
ServerCollectorPtr MakeServerCollector()
{
    std::function<ServerCollectorPtr()> make;
    {
        std::lock_guard hold(FactoryLock());
        // Copied so that the factory runs outside the lock and may itself call back into these
        // functions without a deadlock.
        make = Factories().collector;
    }
    if (make)
        if (ServerCollectorPtr made = make())
            return made;
    return std::make_unique<TBasicCollector>();
}

MonitoredCounterListPtr MakeMonitoredCounterList()
{
    std::function<MonitoredCounterListPtr()> make;
    {
        std::lock_guard hold(FactoryLock());
        make = Factories().counters;
    }
    if (make)
        if (MonitoredCounterListPtr made = make())
            return made;
    return std::make_unique<TBasicCounterList>();
}

QStringList BuiltInDefaultCounters()
{
    return {QStringLiteral("Server|% Memory used"),       QStringLiteral("Server|% Utilization"),
            QStringLiteral("Connections|Total"),          QStringLiteral("OES.Memory|% Used by Processes"),
            QStringLiteral("OES.Processor|% Utilization|_Total"), QStringLiteral("OES.System|Users"),
            QStringLiteral("OES.Processes|Total"),        QStringLiteral("OES.Swap|% Used")};
}

// Reads into a local list and assigns it under the lock at the end, so other threads see the old
// list or the new one, not a half-read one. A missing key, a read error or nothing but blank
// entries ends in the built-in counters, and so does an empty list saved earlier.
void LoadDefaultCounterList()
{
    QStringList list;
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, QLatin1String(DefaultListKey))) {
            const int count = key->readInteger(QStringLiteral("Count"));
            for (int i = 0; i < count; ++i) {
                const QString path = key->readString(QStringLiteral("String%1").arg(i)).trimmed();
                if (!path.isEmpty())
                    list << path;
            }
        }
    } catch (const std::exception&) {
        list.clear(); // a damaged list counts as none
    }
    if (list.isEmpty())
        list = BuiltInDefaultCounters();
    std::lock_guard hold(DefaultsLock());
    Defaults() = list;
}

QStringList DefaultCounterList()
{
    std::lock_guard hold(DefaultsLock());
    return Defaults();
}

// The new list is in force in memory before it is stored. An exception from the registry reaches
// the caller with the memory already changed.
void SetDefaultCounterList(const QStringList& paths)
{
    {
        std::lock_guard hold(DefaultsLock());
        Defaults() = paths;
    }
    auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, QLatin1String(DefaultListKey));
    key.writeInteger(QStringLiteral("Count"), qint32(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        key.writeString(QStringLiteral("String%1").arg(i), paths.at(i));
}
