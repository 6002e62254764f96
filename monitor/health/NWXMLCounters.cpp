/*
 * Keeps the counters that are read from XML files on a server, grouped so that counters of one
 * file share one job. AddCounter turns a definition and its instance names into a TCounterData,
 * hands it to the file's job and keeps a plain pointer in index_. Readings come in through
 * StoreRaw and Store, and Value and Rate answer from the last two of them, with -1 for no value.
 * Purge drops counters nobody reads, and a job goes with its last counter. lock_ guards the index
 * and the jobs and is taken before the locks in the shared state_, which guard the readings and
 * the portal access.
 */
#include "monitor/health/NWXMLCounters.h"

#include "counters/NWXMLCounterDefs.h"
#include "foundation/MessageLog.h"
#include "monitor/health/XMLFileData.h"

#include <cmath>
#include <limits>

using platform::ticks::Tick;

namespace {

constexpr qint64 MaxValue = 2147483647;

// An instance name becomes part of a server path and a tag path.
bool safeInstanceName(const QString& name)
{
    // A separator would split the name into several path parts, and ".." would climb out of the
    // directory, so the name has to stay one part of the path.
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QString placeholder(int level)
{
    // Level 2 gives "%Inst2%": only the inner "%1" is replaced.
    return QStringLiteral("%Inst%1%").arg(level);
}

} // namespace

QString XMLCounterKey(const QString& object, const QString& counter, const QString& instance)
{
    // The key keeps its letter case; callers lower it before they use the index. An empty instance
    // adds no last part.
    QString key = object + QLatin1Char('|') + counter;
    if (!instance.isEmpty())
        key += QLatin1Char('|') + instance;
    return key;
}

std::vector<TTagPathItem> ParseTagPathItems(const QString& tagPath)
{
    std::vector<TTagPathItem> items;
    // "Volumes\Volume[Name=SYS]" gives two items: "Volumes" alone, then "Volume" with attribute
    // "Name" and value "SYS".
    for (const QString& part : tagPath.split(u'\\')) {
        TTagPathItem item;
        const qsizetype open = part.indexOf(u'[');
        if (open < 0) {
            item.elementName = part;
        } else {
            item.elementName = part.left(open);
            const qsizetype equals = part.indexOf(u'=', open);
            // The last bracket closes the item, so a value may itself contain "]". Without a
            // closing bracket the value stays empty.
            const qsizetype close = part.lastIndexOf(u']');
            if (equals >= 0) {
                item.attributeName = part.mid(open + 1, equals - open - 1);
                if (close > equals)
                    item.attributeValue = part.mid(equals + 1, close - equals - 1);
            }
        }
        items.push_back(item);
    }
    return items;
}

qint64 ParseCounterValueText(const QString& text)
{
    QString digits;
    bool negative = false;
    // Characters that are not digits are skipped, so grouping marks and units do no harm:
    // "1,234.56 KB" gives 1234. A minus counts only before the first digit.
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (c == u'-' && digits.isEmpty()) {
            negative = true;
        } else if (c == u'.' && !digits.isEmpty()) {
            break; // the fraction is dropped
        }
    }
    if (digits.isEmpty())
        return -1;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Too many digits for 64 bits read as no value, just like a text without digits.
    if (!ok)
        return -1;
    return negative ? -value : value;
}

qint64 ScaleCounterValue(qint64 value, int divider)
{
    // 2500 with divider 1000 is 2.5 and gives 2, 3500 gives 4. A divider of 0 or less counts as 1.
    // A result above MaxValue becomes -1 and is not cut to the limit.
    const double scaled = std::nearbyint(double(value) / double(divider > 0 ? divider : 1)); // ties to even
    if (scaled > double(MaxValue))
        return -1;
    return qint64(scaled);
}

TCounterData::TCounterData(std::shared_ptr<TNWXMLCollectionState> state, const TNWXMLCounter& definition,
                           const QString& instance)
    : state_(std::move(state)),
      filePath_(definition.Get_Filepath()),
      tagPath_(definition.Get_Tagpath()),
      forbiddenValue_(definition.Get_Forbiddenvalue()),
      divider_(definition.Get_Valuedivider()),
      lastReadTick_(platform::ticks::now())
{
    if (!instance.isEmpty())
        instanceNames_ = instance.split(u',');
    // The names are numbered from 1: with "SYS,Q1" the first placeholder becomes "SYS" and the
    // second "Q1", in both paths.
    for (int n = 1; n <= instanceNames_.size(); ++n) {
        filePath_.replace(placeholder(n), instanceNames_[n - 1]);
        tagPath_.replace(placeholder(n), instanceNames_[n - 1]);
    }
    // Split only after the names are filled in, so the items hold the real attribute values.
    tagPathItems_ = ParseTagPathItems(tagPath_);
}

void TCounterData::StoreRaw(qint64 value)
{
    // The forbidden value is compared with the number as read, before the divider is applied.
    Store(value == forbiddenValue_ ? -1 : value);
}

void TCounterData::Store(qint64 value)
{
    TXLocker guard(state_->valueLock);
    // A failed reading of -1 moves the pair along as well, so Rate needs two good readings in a
    // row.
    previousValue_ = currentValue_;
    previousTick_ = currentTick_;
    currentValue_ = value;
    currentTick_ = platform::ticks::now();
    valueTime_ = QDateTime::currentDateTime();
}

qint64 TCounterData::Value(QDateTime& time)
{
    TXLocker guard(state_->valueLock);
    // -1 must not be scaled: with divider 10 it would round to 0 and look like a real value.
    const qint64 value = currentValue_ == -1 ? -1 : ScaleCounterValue(currentValue_, divider_);
    time = valueTime_;
    lastReadTick_ = platform::ticks::now();
    return value;
}

qint64 TCounterData::Rate(QDateTime& time)
{
    TXLocker guard(state_->valueLock);
    qint64 value = -1;
    // Two readings in the same tick would divide by zero. From 1500 to 2500 in 2000 ms the rate is
    // 500 per second, and with divider 10 it is 50.
    if (previousValue_ != -1 && currentValue_ != -1 && previousTick_ != currentTick_) {
        const qint64 elapsed = qint64(platform::ticks::elapsedSince(previousTick_, currentTick_));
        // Wide enough for any two 64-bit values times 1000; beyond 64 bits
        // the scaled rate is far past the largest one reported.
        const __int128 perSecond = (__int128(currentValue_) - previousValue_) * 1000 / elapsed;
        if (perSecond > std::numeric_limits<qint64>::max())
            value = -1;
        else
            value = ScaleCounterValue(qint64(std::max<__int128>(perSecond, std::numeric_limits<qint64>::min())),
                                      divider_);
    }
    time = valueTime_;
    lastReadTick_ = platform::ticks::now();
    return value;
}

bool TCounterData::InUse(Tick now, int intervalSeconds)
{
    TXLocker guard(state_->valueLock);
    // With an interval of 1 second a counter is in use for less than 10000 ms after its last read,
    // with 5 seconds for less than 50000.
    return lastReadTick_ == 0 ||
           platform::ticks::elapsedSince(lastReadTick_, now) < Tick(std::max(intervalSeconds, 1)) * 10000u;
}

TNWXMLCounters::TNWXMLCounters(std::weak_ptr<IMonitorJobServer> jobs)
    : TNWXMLCounters(LoadNWXMLCounterDefsLogged(QStringLiteral("NetWare Monitor"), tmsError), std::move(jobs))
{
}

TNWXMLCounters::TNWXMLCounters(std::shared_ptr<const TNWXMLCounterDefs> defs, std::weak_ptr<IMonitorJobServer> jobs)
    : defs_(std::move(defs)), jobs_(std::move(jobs)), state_(std::make_shared<TNWXMLCollectionState>())
{
}

TNWXMLCounters::~TNWXMLCounters()
{
    // Empties the index and, through Unregister, takes the files' jobs off the job server.
    Purge(true);
    // A run still going holds its own references; it ends at its next check.
    for (const auto& job : fileJobs_)
        job->Abort();
}

void TNWXMLCounters::AddCounter(const QString& object, const QString& counter, const QString& instance)
{
    TXLocker guard(lock_);
    const QString key = XMLCounterKey(object, counter, instance).toLower();
    // Without definitions, or for a counter already held, nothing happens, so callers may ask
    // again freely.
    if (!defs_ || index_.contains(key))
        return;
    const TNWXMLCounter* definition = defs_->FindCounter(object, counter);
    if (!definition)
        return;
    // One refused name refuses the whole counter. This comes before the names are put into the
    // paths.
    if (!instance.isEmpty())
        for (const QString& name : instance.split(u','))
            if (!safeInstanceName(name))
                return;
    auto data = std::make_unique<TCounterData>(state_, *definition, instance);
    // The job becomes the owner when data is moved into it; index_ keeps this plain pointer, which
    // is good until Unregister.
    TCounterData* raw = data.get();
    const QString fileName = QStringLiteral("\\\\") + ServerName() + QLatin1Char('\\') + data->FilePath();
    std::shared_ptr<TXMLFileData> job;
    for (const auto& candidate : fileJobs_)
        if (candidate->GetFileName().compare(fileName, Qt::CaseInsensitive) == 0)
            job = candidate;
    if (job) {
        job->AddCounter(std::move(data));
    } else {
        job = std::make_shared<TXMLFileData>(fileName, state_);
        // Added before the job is queued, so the first run already finds a counter.
        job->AddCounter(std::move(data));
        fileJobs_.push_back(job);
        if (const MonitorJobServerPtr jobs = jobs_.lock())
            jobs->AddJob(job, QStringLiteral("NWXMLFileData"), 0, MonitorJobPriority::Normal);
    }
    index_.insert(key, raw);
}

bool TNWXMLCounters::IsCollected(const QString& object, const QString& counter, const QString& instance)
{
    TXLocker guard(lock_);
    // True as soon as the counter is registered, which can be before its file has been read; until
    // then its value is -1.
    return index_.contains(XMLCounterKey(object, counter, instance).toLower());
}

bool TNWXMLCounters::IsDefined(const QString& object, const QString& counter) const
{
    return defs_ && defs_->HasCounter(object, counter);
}

void TNWXMLCounters::GetValue(const QString& object, const QString& counter, const QString& instance,
                              qint64& value, QDateTime& time)
{
    // Held while the counter is read, so Purge cannot destroy it meanwhile. For an unknown counter
    // value becomes -1 and time is left as it was.
    TXLocker guard(lock_);
    TCounterData* data = index_.value(XMLCounterKey(object, counter, instance).toLower());
    value = data ? data->Value(time) : -1;
}

void TNWXMLCounters::GetRate(const QString& object, const QString& counter, const QString& instance,
                             qint64& value, QDateTime& time)
{
    TXLocker guard(lock_);
    TCounterData* data = index_.value(XMLCounterKey(object, counter, instance).toLower());
    value = data ? data->Rate(time) : -1;
}

void TNWXMLCounters::SetInterval(int seconds)
{
    state_->intervalSeconds = std::max(seconds, 1);
}

void TNWXMLCounters::SetServerName(const QString& name)
{
    std::lock_guard guard(state_->accessLock);
    state_->serverName = name;
}

QString TNWXMLCounters::ServerName() const
{
    std::lock_guard guard(state_->accessLock);
    return state_->serverName;
}

void TNWXMLCounters::SetPortalAccess(const QString& url, const QString& userName, const QString& password)
{
    TXLocker guard(lock_);
    // While no counter is registered the login is not stored. Collect passes it again on each
    // pass, so it arrives once there is one.
    if (index_.isEmpty())
        return;
    std::lock_guard access(state_->accessLock);
    state_->portalURL = url;
    state_->portalUser = userName;
    state_->portalPassword = password;
}

void TNWXMLCounters::GetPortalAccess(QString& url, QString& userName, QString& password) const
{
    std::lock_guard access(state_->accessLock);
    url = state_->portalURL;
    userName = state_->portalUser;
    password = state_->portalPassword;
}

void TNWXMLCounters::SetPortalAllowPlainLogin(bool allow)
{
    std::lock_guard access(state_->accessLock);
    state_->portalAllowPlainLogin = allow;
}

bool TNWXMLCounters::HasPortalAccess() const
{
    std::lock_guard access(state_->accessLock);
    return !state_->portalURL.isEmpty();
}

void TNWXMLCounters::Purge(bool all)
{
    TXLocker guard(lock_);
    const Tick now = platform::ticks::now();
    for (auto it = index_.begin(); it != index_.end();) {
        TCounterData* data = it.value();
        if (all || !data->InUse(now, state_->intervalSeconds)) {
            // The index entry goes first, because Unregister may destroy the counter it points to.
            it = index_.erase(it);
            Unregister(data);
        } else {
            ++it;
        }
    }
}

void TNWXMLCounters::Unregister(TCounterData* counter)
{
    // The job that holds the counter: found by holding rather than by file
    // name, which changes with the server's name.
    for (auto it = fileJobs_.begin(); it != fileJobs_.end(); ++it) {
        TXMLFileData& job = **it;
        // False means that another job holds the counter, so the search goes on.
        if (!job.RemoveCounter(counter))
            continue;
        if (job.CounterCount() == 0) {
            if (const MonitorJobServerPtr jobs = jobs_.lock())
                jobs->RemoveJob(&job);
            // Called before the erase, which may drop the last reference to the job. The loop must
            // not go on after the erase, since it invalidates the iterator; hence the return.
            job.Abort();
            fileJobs_.erase(it);
        }
        return;
    }
}

int TNWXMLCounters::CounterCount()
{
    TXLocker guard(lock_);
    return int(index_.size());
}

QStringList TNWXMLCounters::FileNames()
{
    TXLocker guard(lock_);
    QStringList names;
    for (const auto& job : fileJobs_)
        names << job->GetFileName();
    return names;
}
