#pragma once
// The monitor's "Connections" group: the agent's connection counts (opcode
// 212). It sets no sample tick, so its rates stay 0.
#include "counters/NWCustomCountersList.h"

class TConnectionStats : public TNWCustomCountersList {
public:
    TConnectionStats();
    void Retrieve(ConnHandle handle) override;
};
