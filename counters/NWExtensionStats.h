#pragma once
// Two groups whose counters the server names: "NCP" (one text counter per
// registered NCP extension, its version) and "Protocol" (a stack's packet
// totals and its custom counters, read in pages). The protocol group keeps
// its counters when a call fails.
#include "counters/NWCustomCountersList.h"

class TNCPStats : public TNWCustomCountersList {
public:
    TNCPStats();
    void Retrieve(ConnHandle handle) override;
};

class TProtocolStats : public TNWCustomCountersList {
public:
    TProtocolStats();
    void Retrieve(ConnHandle handle) override;

    // A hostile server cannot keep the paging loop going for ever.
    static constexpr int MaxCustomCounters = 4096;
};
