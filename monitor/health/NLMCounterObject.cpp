/*
 * Samples modules either one by one or from a cache shared by the group. The group object fills
 * the cache at the start of a pass, refreshes a profiler it owns, and then lets the base class run
 * the lists; each list reaches back through its owner for its record and processor share. The
 * cache also supplies the instance names, so it can hold names without records.
 */
#include "monitor/health/NLMCounterObject.h"

#include "netware/NWStatistics.h"

namespace {

// The agent lists modules by name ("DS") and records them by file name
// ("DS.NLM"): both find the same entry.
QString cacheKey(const QString& name)
{
    // Only the text before the first dot counts: "ds.nlm" gives "DS", and "A.B.NLM" gives "A", the
    // same key as "A.NLM".
    return name.section(u'.', 0, 0).toUpper();
}

} // namespace

TNLMCounterObject::TNLMCounterObject() : TNWCustomCounterObject(QStringLiteral("Module")) {}

TNLMCounterObject::~TNLMCounterObject()
{
    Clear();
}

void TNLMCounterObject::Clear()
{
    cache_.clear();
    cacheOrder_.clear();
    TNWCustomCounterObject::Clear();
}

void TNLMCounterObject::AddNlmInfo(const TNlmInfo& info)
{
    QString key = cacheKey(info.Name);
    // A repeated module replaces its record but keeps its first place and spelling in the order
    // list.
    if (!cache_.contains(key))
        cacheOrder_ << info.Name;
    cache_.insert(key, info);
}

bool TNLMCounterObject::GetNlmInfo(const QString& name, TNlmInfo& info) const
{
    auto it = cache_.constFind(cacheKey(name));
    if (it == cache_.constEnd() || !it->has_value())
        return false;
    info = **it;
    return true;
}

int TNLMCounterObject::GetNlmUtilization(const QString& name)
{
    return profiler_ ? profiler_->GetValueByName(name) : -1;
}

void TNLMCounterObject::SetProfiler(INlmUtilizationSource* source)
{
    ownedProfiler_.reset();
    profiler_ = source;
}

void TNLMCounterObject::SetOwnedProfiler(std::unique_ptr<INlmUtilizationSource> source)
{
    ownedProfiler_ = std::move(source);
    profiler_ = ownedProfiler_.get();
}

void TNLMCounterObject::GetInstances(QStringList& list)
{
    // While the cache is in use, RetrieveAll() supplies the names. Otherwise they are read at most
    // once per NamesInterval; a failed read keeps the old names and still restarts the interval,
    // so a failing agent is not asked on every call.
    if (!UsesCache() && (!namesRead_ || platform::ticks::hasElapsed(namesTick_, NamesInterval))) {
        QStringList names;
        if (AgentGetModuleNames(connRef_, names)) {
            cache_.clear();
            cacheOrder_.clear();
            for (const QString& n : names) {
                cache_.insert(cacheKey(n), std::nullopt);
                cacheOrder_ << n;
            }
        }
        namesTick_ = platform::ticks::now();
        namesRead_ = true;
    }
    list = cacheOrder_;
}

void TNLMCounterObject::RetrieveAll(ConnHandle handle)
{
    // This has to come before the base class's pass, which matches the lists against these names
    // and then samples them.
    if (UsesCache()) {
        cache_.clear();
        cacheOrder_.clear();
        AgentGetNlmList(handle, [this](const TNlmInfo& info) { AddNlmInfo(info); });
        cacheTick_ = platform::ticks::now();
    }
    if (ownedProfiler_)
        ownedProfiler_->Refresh(connRef_);
    TNWCustomCounterObject::RetrieveAll(handle);
}

TNLMStats::TNLMStats()
{
    SetName(QStringLiteral("Module"));
}

void TNLMStats::Retrieve(ConnHandle handle)
{
    const QString nlm = Parameter();
    if (nlm.isEmpty())
        return;
    BeginSample();
    auto* owner = dynamic_cast<TNLMCounterObject*>(Owner());
    TNlmInfo info;
    bool haveRecord = false;
    if (owner && owner->ListCount() >= TNLMCounterObject::CacheThreshold) {
        haveRecord = owner->GetNlmInfo(nlm, info);
        // The tick is that of the list request, not of this call, because the values were read
        // then.
        SetSampleTick(owner->CacheTick());
    } else {
        haveRecord = AgentGetNlmInfoByName(GetConnRef(handle), nlm, info);
        if (haveRecord) {
            AddCost(140);
        } else {
            SetError(QStringLiteral("svr_GetNlmInfo Error"));
            AddCost(15);
        }
        SetSampleTick(platform::ticks::now());
    }
    int utilization = owner ? owner->GetNlmUtilization(nlm) : -1;
    if (haveRecord) {
        SetValue(QStringLiteral("Corrupted Nodes"), info.CorruptedNodes);
        SetValue(QStringLiteral("Memory Used"), info.MemoryUsed);
        SetValue(QStringLiteral("Memory Free"), info.MemoryFree);
        SetValue(QStringLiteral("Allocated Memory"), info.Values.AllocatedMemory);
        SetValue(QStringLiteral("Total Memory"), qint64(NlmTotalMemory(info)));
    } else {
        Clear();
    }
    // The share has its own source, so it is set even without an agent record. 125 is stored as 12
    // by integer division; -1 is kept apart, since -1 / 10 would give 0.
    SetValue(QStringLiteral("% Utilization x 10"), utilization);
    SetValue(QStringLiteral("% Utilization"), utilization == -1 ? -1 : utilization / 10);
}

void TNLMStats::GetInstances(ConnRef ref, QStringList& list)
{
    (void)ref;
    if (auto* owner = dynamic_cast<TNLMCounterObject*>(Owner()))
        owner->GetInstances(list);
}
