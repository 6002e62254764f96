#pragma once
// The monitor's "Module" group: one list per monitored NLM (TNLMStats)
// with its memory and, from the server's portal, its processor share.
// Below five monitored NLMs each list asks the agent for its own NLM
// (opcode 247); from five on, or with "*", one list request (opcode 249)
// per pass fills a cache that every list reads.
#include "counters/NlmProfiler.h"
#include "monitor/health/NWCounterObject.h"
#include "netware/AgentRequests.h"

#include <QMap>
#include <optional>

class TNLMCounterObject : public TNWCustomCounterObject {
public:
    TNLMCounterObject();
    ~TNLMCounterObject() override;

    void Clear() override;
    void GetInstances(QStringList& list) override;
    void RetrieveAll(ConnHandle handle) override;

    // A copy of the cached record of the NLM, when the cache holds one.
    bool GetNlmInfo(const QString& name, TNlmInfo& info) const;
    // The source's value for the NLM; -1 without a source.
    int GetNlmUtilization(const QString& name);
    // Uses a source shared with the server's other module objects (not
    // owned); frees one it owned.
    void SetProfiler(INlmUtilizationSource* source);
    void SetOwnedProfiler(std::unique_ptr<INlmUtilizationSource> source);
    // The agent's NLM list callback.
    void AddNlmInfo(const TNlmInfo& info);
    platform::ticks::Tick CacheTick() const { return cacheTick_; }

    // From this many lists on, the list request serves them all.
    static constexpr int CacheThreshold = 5;
    static constexpr platform::ticks::Tick NamesInterval = 3000;

private:
    bool UsesCache() const { return allInstances_ || ListCount() >= CacheThreshold; }

    // NLM name without extension, upper case -> its record, or none when
    // only names were read.
    QMap<QString, std::optional<TNlmInfo>> cache_;
    QStringList cacheOrder_;
    platform::ticks::Tick namesTick_ = 0;
    bool namesRead_ = false;
    platform::ticks::Tick cacheTick_ = 0;
    INlmUtilizationSource* profiler_ = nullptr;
    std::unique_ptr<INlmUtilizationSource> ownedProfiler_;
};

// One NLM's memory and processor share; the parameter is the NLM's name.
class TNLMStats : public TNWCustomCountersList {
public:
    TNLMStats();
    void Retrieve(ConnHandle handle) override;
    void GetInstances(ConnRef ref, QStringList& list) override;
};
