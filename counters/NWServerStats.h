#pragma once
// The "Server" group: the file-server information, the agent's server
// information (service processes, disk requests) and the cache call for
// the memory percentages. Without the agent its three counters are -1 and
// the memory comes from the cache call alone.
#include "counters/NWCustomCountersList.h"

class TServerStats : public TNWCustomCountersList {
public:
    TServerStats();
    void Retrieve(ConnHandle handle) override;

    static constexpr std::int32_t HealthNotSet = -2;
    // Set by the owner from the server's health checks.
    void SetHealthProblems(std::int32_t count) { healthProblems_ = count; }

private:
    std::int32_t healthProblems_ = HealthNotSet;
};
