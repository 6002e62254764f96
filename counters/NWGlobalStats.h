#pragma once
// The "Global" group: the agent's own counters (opcode 130 on
// "TOVIK:STD5"), read in pages of at most 36 records. A server without the
// agent gives no counters and no error.
#include "counters/NWCustomCountersList.h"

class TGlobalStats : public TNWCustomCountersList {
public:
    TGlobalStats();
    void Retrieve(ConnHandle handle) override;
    // Pages read in the last Retrieve (tests and cost checks).
    int PagesRead() const { return pages_; }

    static constexpr int MaxPages = 256;

private:
    QByteArray reply_; // the last page, at most 1,912 bytes
    int pages_ = 0;
};
