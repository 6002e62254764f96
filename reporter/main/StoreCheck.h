#pragma once
// A cached look into the template or report store: looked at again only
// when a minute has passed on the tick counter (wrap-safe) or when made
// stale. Staleness is a flag of its own, so a stale check looks again
// even while the counter is within a minute of 0.
#include "platform/Ticks.h"

#include <functional>

class TStoreCheck {
public:
    explicit TStoreCheck(std::function<bool()> look) : look_(std::move(look)) {}

    static constexpr platform::ticks::Tick kInterval = 60000;

    // The stored answer, or a new look inside a busy-cursor bracket.
    bool Get();
    void MakeStale() { stale_ = true; }

private:
    std::function<bool()> look_;
    platform::ticks::Tick checkedAt_ = 0;
    bool stale_ = true;
    bool exists_ = false;
};
