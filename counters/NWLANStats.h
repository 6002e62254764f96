#pragma once
// The "LAN" group of one board (the list's parameter): its configuration,
// its common counters (block 0) and the names of the protocols bound to it.
#include "counters/NWCustomCountersList.h"

class TLANStats : public TNWCustomCountersList {
public:
    TLANStats();
    void Retrieve(ConnHandle handle) override;
};
